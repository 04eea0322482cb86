#pragma once
// The headless program: builds the runtime from the options, starts the game, runs the fixed
// 60 Hz clock as fast as it can with the drivers, and ends the run with its reason in the trace.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "app/driver.h"
#include "app/options.h"
#include "platform/runtime.h"

namespace platform {
class OutsideServices;
}
#include "platform/services_config.h"

namespace runway::app {

// Starts the game in a fresh runtime (the program passes runway::StartGame).
using StartFunction = std::function<void(platform::Runtime&)>;

platform::RuntimeOptions MakeRuntimeOptions(const Options& options, uint64_t seed);

// Steps frames until a driver fails, `max_seconds` of unscaled clock time have passed, or, without
// a limit, no driver is busy any more. Drivers run once per frame, after the frame. Exceptions
// from the frames pass through.
RunEnd RunFrames(platform::Runtime& runtime, const std::vector<Driver*>& drivers,
                 std::optional<double> max_seconds);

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

// Hands the simulated outside services' answers over once per frame, after the frame.
class ServicesDriver : public Driver {
 public:
  explicit ServicesDriver(platform::OutsideServices& services) : services_(services) {}
  void AfterFrame(platform::Runtime&) override;
  bool Busy() const override { return false; }
  std::string DoneReason() const override { return "idle"; }

 private:
  platform::OutsideServices& services_;
};

// One whole headless run: content and other errors become exit codes, and the trace gets its
// `end` event. Prints nothing; the caller shows RunEnd::message.
// The simulated outside services run with `services` (their defaults when not given).
RunEnd RunHeadless(const Options& options, uint64_t seed, const StartFunction& start,
                   std::vector<Driver*> drivers,
                   const platform::ServicesConfig& services = platform::ServicesConfig{});

// The program: parses the command line, prints what a user must see, returns the exit code.
int Main(int argc, char** argv, const StartFunction& start);

}  // namespace runway::app
