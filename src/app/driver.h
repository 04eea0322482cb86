#pragma once
// Something that plays the game from outside during a run (the script runner; later the
// autoplayer and scripted services). The run loop calls every driver once per frame, after the
// frame; a driver keeps the run going while it is busy and may end it with a reason.

#include <optional>
#include <string>

namespace platform {
class Runtime;
}

namespace runway::app {

// Exit codes of the program.
enum ExitCode : int {
  kExitOk = 0,
  kExitError = 1,
  kExitUsage = 2,
  kExitContent = 3,
  kExitTimeout = 4,
  kExitSignal = 128,  // plus the number of the signal that stopped the run, as shells report it
};

// How a run ended: the trace's `end` reason, the exit code, and a line for the terminal.
struct RunEnd {
  std::string reason;
  int exit_code = kExitOk;
  std::string message;  // empty: nothing to print
};

class Driver {
 public:
  virtual ~Driver() = default;
  // Runs once per frame, after everything else in the frame.
  virtual void AfterFrame(platform::Runtime& runtime) = 0;
  // Whether the driver still has work; a run without --max-seconds ends once no driver has.
  virtual bool Busy() const = 0;
  // The `end` reason when the run ends because this driver ran out of work ("script").
  virtual std::string DoneReason() const = 0;
  // Set once the driver wants the run to end now (a script step that timed out).
  virtual std::optional<RunEnd> Failure() const { return std::nullopt; }
};

}  // namespace runway::app
