/*
 * Reads a script of JSON lines into checked steps and plays them against the live scene.
 * ParseScript cuts the text into lines and ParseStep checks each one, so a bad line throws
 * ScriptError before any step is played. ScriptRunner then works on one step after each frame: it
 * notes when the step began, asks Try whether it is complete, and either moves on or tests the
 * timeout. Paths are looked up afresh on each try, so a step can wait for an object that does not
 * exist yet. Waits use the game's scaled clock, timeouts the unscaled one.
 */
#include "app/script.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/file_ops.h"
#include "platform/json_input.h"
#include "platform/runtime.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace runway::app {

namespace {

// Clock sums of 1/60 land a hair below whole seconds.
constexpr double kTimeSlack = 1e-9;

// Dropping '\r' lets files with Windows line ends parse. A line of nothing but spaces comes back
// empty, which ParseScript takes as blank.
std::string Trim(std::string_view text) {
  const char* space = " \t\r\n";
  size_t begin = text.find_first_not_of(space);
  if (begin == std::string_view::npos) return {};
  size_t end = text.find_last_not_of(space);
  return std::string(text.substr(begin, end - begin + 1));
}

// Stream formatting drops trailing zeros: 120.0 gives "120" and 2.5 gives "2.5", where
// std::to_string would give "120.000000".
std::string FormatSeconds(double seconds) {
  std::ostringstream out;
  out << seconds;
  return out.str();
}

// Keys may stand in any order in the line, so the loop only collects them. Checks that depend on
// the step's kind wait until the kind is known.
ScriptStep ParseStep(const std::string& text, const std::string& where) {
  auto fail = [&](const std::string& what) -> ScriptError {
    return ScriptError(where + ": " + what);
  };
  nlohmann::json json;
  if (std::optional<std::string> problem = platform::ParseJson(text, &json)) throw fail(*problem);
  if (!json.is_object()) throw fail("a step must be a JSON object");

  ScriptStep step;
  // Counts kinds rather than keeping the last one: a line with both "tap" and "wait" reaches 2 and
  // is refused.
  int kinds = 0;
  for (auto& [key, value] : json.items()) {
    if (key == "tap" || key == "until") {
      ++kinds;
      step.kind = key == "tap" ? ScriptStep::Kind::kTap : ScriptStep::Kind::kUntil;
      if (!value.is_string() || value.get<std::string>().empty())
        throw fail("\"" + key + "\" needs an object path (a non-empty string)");
      step.path = value.get<std::string>();
    } else if (key == "wait") {
      ++kinds;
      step.kind = ScriptStep::Kind::kWait;
      if (!value.is_number() || !std::isfinite(value.get<double>()) || value.get<double>() < 0)
        throw fail("\"wait\" needs a number of seconds, 0 or more");
      // Zero is allowed; such a wait completes the first time it is tried.
      step.seconds = value.get<double>();
    } else if (key != "timeout" && key != "active") {
      throw fail("unknown key \"" + key + "\" (steps are tap, wait and until)");
    }
  }
  if (kinds == 0) throw fail("no step kind (tap, wait or until)");
  if (kinds > 1) throw fail("more than one step kind in one line");

  if (json.contains("active")) {
    if (step.kind != ScriptStep::Kind::kUntil) throw fail("\"active\" belongs to an until step");
    if (!json["active"].is_boolean()) throw fail("\"active\" needs true or false");
    step.active = json["active"].get<bool>();
  } else if (step.kind == ScriptStep::Kind::kUntil) {
    throw fail("an until step needs \"active\": true or false");
  }

  // A wait of 200 s gets 320 s, as the plain default of 120 would end it too early. This comes
  // before the "timeout" key is read, so an explicit value replaces it.
  if (step.kind == ScriptStep::Kind::kWait) step.timeout = step.seconds + kDefaultStepTimeout;
  if (json.contains("timeout")) {
    const auto& value = json["timeout"];
    if (!value.is_number() || !std::isfinite(value.get<double>()) || value.get<double>() <= 0)
      throw fail("\"timeout\" needs a number of seconds above 0");
    step.timeout = value.get<double>();
  }
  return step;
}

// The control that takes a tap may be the object itself or one of its ancestors, as when a label
// sits inside a button. A null control means the tap would hit nothing.
bool ReachesObject(const platform::Selectable* control, const platform::SceneObject& object) {
  if (!control) return false;
  const platform::SceneObject& owner = control->Object();
  return &owner == &object || object.IsDescendantOf(owner);
}

// Depth first, building each path once on the way down.
platform::SceneObject* Search(platform::SceneObject& object, std::string& path,
                              std::string_view wanted, bool tail) {
  // Skips the whole subtree: children of an object being destroyed are not found either.
  if (object.DestroyRequested()) return nullptr;
  // One buffer serves the whole search. Cutting it back to this length below leaves the parent's
  // path intact for the next sibling.
  const size_t length = path.size();
  if (!path.empty()) path += '/';
  path += object.Name();
  // A tail must begin at a path separator. For "Play", "Menu/Play" matches because character 9 - 4
  // - 1 = 4 is '/', while "Menu/AutoPlay" has 'o' at 13 - 4 - 1 = 8. The size test comes first and
  // keeps that index from going below zero.
  bool match = tail ? path.size() > wanted.size() && path.ends_with(wanted) &&
                          path[path.size() - wanted.size() - 1] == '/'
                    : path == wanted;
  platform::SceneObject* found = match ? &object : nullptr;
  for (size_t i = 0; !found && i < object.ChildCount(); ++i)
    found = Search(*object.Child(i), path, wanted, tail);
  path.resize(length);
  return found;
}

}  // namespace

Script ParseScript(std::string_view text, const std::string& file) {
  Script script;
  script.file = file;
  int line_number = 0;
  size_t pos = 0;
  // A last line without a newline ends at text.size(), which sets pos one past it and stops the
  // loop. A final newline only adds one empty line, which is skipped.
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    // Counted before blank lines are skipped, so messages give the line number an editor shows.
    ++line_number;
    std::string line = Trim(text.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty()) continue;
    ScriptStep step = ParseStep(line, file + " line " + std::to_string(line_number));
    step.line = line_number;
    step.text = line;
    script.steps.push_back(std::move(step));
  }
  return script;
}

Script LoadScript(const std::string& file) {
  std::string text;
  // A folder or FIFO named as the script is refused rather than read as an empty script.
  if (platform::FileStatus status = platform::ReadDataFile(file, &text); !status)
    throw ScriptError(file + ": cannot be read (" + status.error + ")");
  return ParseScript(text, file);
}

platform::SceneObject* FindByPath(const platform::Scene& scene, std::string_view path) {
  if (path.empty()) return nullptr;
  std::string scratch;
  // All roots are tried for a whole path before any tail is considered. "Menu/Play" thus finds the
  // root Menu's child even when "Popup/Menu/Play" comes earlier in the scene. Inactive objects are
  // found too; callers check that themselves.
  for (bool tail : {false, true}) {
    for (size_t i = 0; i < scene.RootCount(); ++i) {
      scratch.clear();
      if (auto* found = Search(*scene.Root(i), scratch, path, tail)) return found;
    }
  }
  return nullptr;
}

void ScriptRunner::AfterFrame(platform::Runtime& runtime) {
  // Also guarantees that next_ is a valid index below. Once failure_ is set the runner is no
  // longer busy, so no further step is played.
  if (!Busy()) return;
  const platform::Engine& engine = runtime.GetEngine();
  if (!started_) {
    // Both clocks start at the first try of a step, so time spent on earlier steps does not count
    // against it.
    started_ = true;
    start_time_ = engine.Time();
    start_run_time_ = engine.RunTime();
  }
  const ScriptStep& step = script_.steps[next_];
  // Tried before the timeout is tested, so a step that completes on its last frame still passes.
  // The next step is first looked at after another frame, even if its condition already holds.
  if (Try(step, runtime)) {
    ++next_;
    started_ = false;
    return;
  }
  // A queued tap completes at the next try, so it is not timed out in between.
  if (!tap_queued_ && engine.RunTime() - start_run_time_ + kTimeSlack >= step.timeout) {
    failure_ = RunEnd{"script-timeout", kExitTimeout,
                      "script " + script_.file + " line " + std::to_string(step.line) + ": step " +
                          step.text + " timed out after " + FormatSeconds(step.timeout) + " s"};
  }
}

bool ScriptRunner::Try(const ScriptStep& step, platform::Runtime& runtime) {
  switch (step.kind) {
    case ScriptStep::Kind::kWait:
      return runtime.GetEngine().Time() - start_time_ + kTimeSlack >= step.seconds;
    case ScriptStep::Kind::kUntil: {
      const platform::SceneObject* object = FindByPath(runtime.GetScene(), step.path);
      // A missing object counts as inactive: an until step with "active": false is also met when
      // nothing is at the path.
      const bool active = object && object->ActiveInHierarchy();
      return active == step.active;
    }
    case ScriptStep::Kind::kTap: {
      // Done once the frame that delivered the queued tap has run.
      if (tap_queued_) {
        // Cleared here so that the next tap step starts by queueing its own tap.
        tap_queued_ = false;
        return true;
      }
      platform::SceneObject* object = FindByPath(runtime.GetScene(), step.path);
      // Not an error yet: the step is tried again after each frame until the object is ready or
      // the timeout passes.
      if (!object || !object->ActiveInHierarchy() || !object->IsRect()) return false;
      const glm::vec2 point = platform::UiInput::ScreenCentre(*object);
      // Under a shown ad a finger lands on the ad, which takes the tap: the tap is made all the
      // same, as a person would make it.
      if (!ReachesObject(runtime.Input().HitTest(point), *object) &&
          !ReachesObject(runtime.Input().HitTest(point, nullptr, true), *object))
        return false;
      runtime.Input().QueueTap(point, step.path);
      // Returning false holds the script for one more frame. Otherwise the next step would judge
      // the scene before the tap had any effect.
      tap_queued_ = true;
      return false;
    }
  }
  return false;
}

}  // namespace runway::app
