// Script files. A script is either refused with a ScriptError or read into one step per
// non-blank line, each runnable: a path to tap or wait for, or a wait of finite seconds.

#include <cmath>

#include "app/script.h"
#include "fuzz_support.h"

using namespace runway::fuzz;
using runway::app::ScriptStep;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Quiet();
  runway::app::Script script;
  try {
    script = runway::app::ParseScript(Text(data, size), "fuzz.jsonl");
  } catch (const runway::app::ScriptError& e) {
    if (std::string_view(e.what()).find("fuzz.jsonl line ") != 0)
      Fault("a script error does not name the file and line");
    return 0;
  }
  int last_line = 0;
  for (const ScriptStep& step : script.steps) {
    if (step.line <= last_line || step.text.empty()) Fault("a step has no line of its own");
    last_line = step.line;
    if (!(step.timeout > 0) || std::isnan(step.timeout)) Fault("a step has no timeout");
    if (step.kind == ScriptStep::Kind::kWait && !(std::isfinite(step.seconds) && step.seconds >= 0))
      Fault("a wait of no finite length was accepted");
    if (step.kind != ScriptStep::Kind::kWait && step.path.empty())
      Fault("a step without a path was accepted");
  }
  return 0;
}
