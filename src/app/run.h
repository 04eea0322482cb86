#pragma once
// The headless program: builds the runtime from the options, starts the game, runs the fixed
// 60 Hz clock as fast as it can with the drivers, and ends the run with its reason in the trace.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "app/driver.h"
#include "app/host.h"
#include "app/options.h"
#include "platform/runtime.h"

namespace platform {
class OutsideServices;
}
#include "platform/outside_services/services_config.h"

namespace runway::app {

// Starts the game in a fresh runtime (the program passes runway::StartGame).
using StartFunction = std::function<void(platform::Runtime&)>;

platform::RuntimeOptions MakeRuntimeOptions(const Options& options, uint64_t seed,
                                            const Host& host);

// A run whose trace file could not be created ends before the game starts, with the usage code
// and a line naming the file, as a bad script does: the trace is what the run was asked for.
std::optional<RunEnd> TraceNotCreated(const platform::Runtime& runtime);

// Ends the run as an error once the trace cannot be written: a run whose trace is lost has
// nothing to show for itself.
class TraceCheck : public Driver {
 public:
  void AfterFrame(platform::Runtime& runtime) override;
  bool Busy() const override { return false; }
  std::string DoneReason() const override { return "idle"; }
  std::optional<RunEnd> Failure() const override { return failure_; }
  // At the end of a run: flushes the trace and turns a clean end into an error if that failed.
  static void Finish(platform::Runtime& runtime, RunEnd& end);

 private:
  std::optional<RunEnd> failure_;
};

// A run's drivers and stop rules around the engine's frame. Every host (the headless runner, the
// window, the browser page) asks Check before a frame and then calls Step with the frame's length,
// so a run ends for the same reasons everywhere.
class FrameLoop {
 public:
  struct Rules {
    std::optional<double> max_seconds;  // of the run clock (held time included)
    bool end_when_idle = true;          // end once no driver is busy (without max_seconds)
  };
  FrameLoop(platform::Runtime& runtime, std::vector<Driver*> drivers, Rules rules);
  ~FrameLoop();  // clears the engine's after-frame hook, which points here
  FrameLoop(const FrameLoop&) = delete;
  FrameLoop& operator=(const FrameLoop&) = delete;

  // How the run ends now, or nothing when another frame is due: a driver failed, the time limit
  // was reached, or no driver is busy any more.
  std::optional<RunEnd> Check();
  // One frame; the drivers run at its end. Exceptions from the frame pass through.
  void Step(double unscaled_seconds) { runtime_.Step(unscaled_seconds); }

 private:
  platform::Runtime& runtime_;
  std::vector<Driver*> drivers_;
  Rules rules_;
  std::string done_reason_;
};

// Steps fixed 60 Hz frames until a driver fails, `max_seconds` of unscaled clock time have
// passed, or, without a limit, no driver is busy any more.
RunEnd RunFrames(platform::Runtime& runtime, const std::vector<Driver*>& drivers,
                 std::optional<double> max_seconds);

// One whole headless run: content and other errors become exit codes, and the trace gets its
// `end` event. Prints nothing; the caller shows RunEnd::message.
// The simulated outside services run with `services` (their defaults when not given).
RunEnd RunHeadless(const Options& options, uint64_t seed, const StartFunction& start,
                   std::vector<Driver*> drivers,
                   const platform::ServicesConfig& services = platform::ServicesConfig{},
                   const Host& host = NativeHost(nullptr));

// The program: parses the command line, prints what a user must see, returns the exit code.
int Main(int argc, char** argv, const StartFunction& start);
// Runs one parsed command line on `host`.
int RunProgram(const std::vector<std::string_view>& args, const Host& host,
               const StartFunction& start);

}  // namespace runway::app
