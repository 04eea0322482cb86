// The runway program without the window stack: a headless run loads neither SDL nor GL nor the
// sound libraries, which took most of its start-up and memory. A run that needs a window (or asks
// which video driver there is) becomes runway-window, the whole program built beside this one,
// with the same arguments.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#include "app/StartGame.h"
#include "app/driver.h"
#include "app/options.h"
#include "app/run.h"

namespace {

namespace fs = std::filesystem;

// runway-window beside the running binary; empty when this build has none. Found from the
// binary's own path only, never from the command line or PATH.
fs::path WindowProgram() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  fs::path program = self.parent_path() / "runway-window";
  return fs::is_regular_file(program, ec) ? program : fs::path();
}

bool NeedsWindow(int argc, char** argv) {
  std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  runway::app::ParseResult parsed = runway::app::ParseOptions(
      args, runway::app::ProcessEnvironment(argc > 0 ? argv[0] : nullptr));
  // Help and bad options are answered here, in the same words.
  return parsed.action == runway::app::ParseResult::Action::kRun &&
         (!parsed.options.headless || parsed.options.display_check);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 0 && NeedsWindow(argc, argv)) {
    // Without runway-window (a build without SDL) the run goes on here and says it has no window.
    if (const fs::path program = WindowProgram(); !program.empty()) {
      ::execv(program.c_str(), argv);
      std::fprintf(stderr, "runway: cannot start %s (%s)\n", program.c_str(), std::strerror(errno));
      return runway::app::kExitError;
    }
  }
  return runway::app::Main(argc, argv, runway::StartGame);
}
