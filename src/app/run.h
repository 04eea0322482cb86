#pragma once
// The headless program: builds the runtime from the options, starts the game, runs the fixed
// 60 Hz clock as fast as it can with the drivers, and ends the run with its reason in the trace.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/driver.h"
#include "app/host.h"
#include "app/options.h"
#include "app/run_session.h"
#include "platform/outside_services/services_config.h"

namespace runway::app {

class AutoplayDriver;
class ScriptRunner;
class TranscriptDriver;

// What a command line asks a run to be, besides its options: the drivers that play it and how
// the simulated outside services behave. Every host builds it with PlanRun.
struct RunPlan {
  RunPlan();
  ~RunPlan();
  std::unique_ptr<ScriptRunner> script;
  std::unique_ptr<AutoplayDriver> autoplay;
  std::unique_ptr<TranscriptDriver> transcript;  // the native program's, on stdout
  platform::ServicesConfig services;
  // In the order they run after each frame: script, built-in player, transcript.
  std::vector<Driver*> Drivers() const;
};
// A command line the run cannot be made from: the line to show (exit code kExitUsage), and
// whether the usage line follows it.
struct PlanError {
  std::string message;
  bool show_usage = false;
};
// Reads the script, the services file and the built-in player's policy the options name.
std::optional<PlanError> PlanRun(const Options& options, uint64_t seed, RunPlan& plan);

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
