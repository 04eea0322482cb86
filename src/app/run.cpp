/*
 * Carries a run from the command line to its exit code. RunProgram parses the arguments, answers
 * help, mistakes and the display check itself, lets PlanRun build the drivers, and then runs the
 * game headless or in a window. The RunPlan owns the drivers while the run gets plain pointers to
 * them, so the plan must outlive the run. How a run ended travels back as a RunEnd, whose message
 * is printed and whose code is returned.
 */
#include "app/run.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <string_view>

#include "app/game_drivers.h"
#include "app/script.h"
#include "app/stop_signals.h"
#include "app/window_run.h"
#include "platform/engine.h"
#include "platform/file_ops.h"
#include "platform/log.h"

namespace runway::app {

namespace {

// Writes by length because a string_view need not end in a null character. The flush makes the
// line appear at once, also when the stream is a pipe or a file.
void PrintLine(std::FILE* out, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), out);
  std::fputc('\n', out);
  std::fflush(out);
}

uint64_t SeedFromClock() {
  return static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

}  // namespace

// Defined here, where the driver types are complete, because destroying a unique_ptr needs the
// full type.
RunPlan::RunPlan() = default;
RunPlan::~RunPlan() = default;

// Leaves out drivers that were not planned. The pointers are borrowed from the plan.
std::vector<Driver*> RunPlan::Drivers() const {
  std::vector<Driver*> drivers;
  if (script) drivers.push_back(script.get());
  if (autoplay) drivers.push_back(autoplay.get());
  if (transcript) drivers.push_back(transcript.get());
  return drivers;
}

// Returns nothing on success. On an error the plan may be half filled and is not to be run. The
// flag in PlanError asks for the usage line: true for a mistake in the arguments, false for
// trouble with a file they name.
std::optional<PlanError> PlanRun(const Options& options, uint64_t seed, RunPlan& plan) {
  if (!options.script_file.empty()) {
    try {
      plan.script = std::make_unique<ScriptRunner>(LoadScript(options.script_file));
    } catch (const ScriptError& e) {
      return PlanError{std::string("runway: bad script: ") + e.what(), false};
    }
  }
  if (options.matches && !options.autoplay)
    return PlanError{"runway: --matches goes with --autoplay", true};
  if (!options.services_file.empty()) {
    std::string text;
    if (platform::FileStatus status = platform::ReadDataFile(options.services_file, &text); !status)
      return PlanError{
          "runway: --services: cannot read " + options.services_file + " (" + status.error + ")",
          false};
    std::string error;
    if (!platform::ServicesConfig::Parse(text, plan.services, error))
      return PlanError{"runway: --services " + options.services_file + ": " + error, false};
  }
  if (options.autoplay) {
    AutoplayPolicy policy;
    std::string error;
    if (!AutoplayPolicy::Parse(*options.autoplay, policy, error))
      return PlanError{"runway: " + error, true};
    // The player gets the same seed as the game, so the one printed seed covers both.
    plan.autoplay = std::make_unique<AutoplayDriver>(policy, options.matches.value_or(1), seed);
  }
  return std::nullopt;
}

RunEnd RunFrames(platform::Runtime& runtime, const std::vector<Driver*>& drivers,
                 std::optional<double> max_seconds) {
  FrameLoop loop(runtime, drivers, FrameLoop::Rules{max_seconds, true});
  for (;;) {
    // Checked before each step, so a run whose end is already due draws no further frame.
    if (auto end = loop.Check()) return *end;
    loop.Step(platform::Engine::kHeadlessFrame);
  }
}

RunEnd RunHeadless(const Options& options, uint64_t seed, const StartFunction& start,
                   std::vector<Driver*> drivers, const platform::ServicesConfig& services_config,
                   const Host& host) {
  std::optional<double> max_seconds = options.max_seconds;
  // Any driver lifts this default, even a transcript, which never keeps a run going. RunProgram
  // therefore sets its own limit before it adds one.
  if (!max_seconds && drivers.empty()) max_seconds = kDefaultHeadlessSeconds;
  RunSession run(options, seed, host, services_config);
  // When the start fails no frame runs, but Finish is still called and supplies the RunEnd.
  if (run.Start(start)) {
    FrameLoop& loop = run.Loop(std::move(drivers), FrameLoop::Rules{max_seconds, true});
    run.Guard([&] {
      while (!run.Ended()) {
        if (auto end = loop.Check())
          run.End(*end);
        else
          loop.Step(platform::Engine::kHeadlessFrame);
      }
    });
  }
  return run.Finish();
}

int Main(int argc, char** argv, const StartFunction& start) {
  // With argc 0 there is no program name to skip, and starting at argv + 1 would run past the end
  // of the range.
  std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return RunProgram(args, NativeHost(argc > 0 ? argv[0] : nullptr), start);
}

// Exceptions stop here and become exit code 1, so none leaves the program.
int RunProgram(const std::vector<std::string_view>& args, const Host& host,
               const StartFunction& start) {
  try {
    platform::log::SetTerminal(true);
    ParseResult parsed = ParseOptions(args, host.environment);
    switch (parsed.action) {
      case ParseResult::Action::kHelp:
        std::fputs(HelpText().c_str(), stdout);
        return kExitOk;
      case ParseResult::Action::kError:
        PrintLine(stderr, "runway: " + parsed.error);
        PrintLine(stderr, UsageLine());
        return kExitUsage;
      case ParseResult::Action::kRun:
        break;
    }
    const Options& options = parsed.options;
    // Answered before planning, so no script or services file is read for it.
    if (options.display_check) {
      std::string driver, error;
      if (!DisplayDriver(driver, error)) {
        PrintLine(stderr, "runway: no display (" + error + ")");
        return kExitUsage;
      }
      PrintLine(stdout, driver);
      return kExitOk;
    }
    if (options.headless && !options.screenshots.empty()) {
      PrintLine(stderr, "runway: --screenshot needs the window; leave out --headless");
      PrintLine(stderr, UsageLine());
      return kExitUsage;
    }

    // Chosen once, before planning, because both the built-in player and the game take it.
    const uint64_t seed = options.seed.value_or(SeedFromClock());
    RunPlan plan;
    if (std::optional<PlanError> error = PlanRun(options, seed, plan)) {
      PrintLine(stderr, error->message);
      if (error->show_usage) PrintLine(stderr, UsageLine());
      return kExitUsage;
    }
    // The 120-second default goes into a copy that only the headless run receives; the windowed
    // run gets the options as given. A script or the built-in player leaves the limit unset.
    Options run_options = options;
    if (!run_options.max_seconds && !plan.script && !plan.autoplay)
      run_options.max_seconds = kDefaultHeadlessSeconds;
    // A person reads the transcript on stdout, or nothing with --quiet; the log's information
    // lines are for whoever asks for them.
    if (options.trace_file.empty() && !options.quiet) {
      plan.transcript = std::make_unique<TranscriptDriver>(stdout);
    }
    platform::log::SetTerminalLevel(options.verbose ? platform::log::Level::Info
                                                    : platform::log::Level::Warning);
    // Goes to stderr, which keeps stdout to the transcript.
    PrintLine(stderr, "seed " + std::to_string(seed));

    // From here on a stop signal ends the run after its frame instead of killing the process.
    StopSignals stop_signals;
    RunEnd end;
    if (options.headless) {
      end = RunHeadless(run_options, seed, start, plan.Drivers(), plan.services, host);
    } else {
      bool no_display = false;
      end = RunWindowed(options, seed, start, plan.Drivers(), no_display, {}, plan.services, host);
      // Here end.message holds the reason there is no display, so it is worked into this line and
      // not printed by itself below.
      if (no_display) {
        PrintLine(stderr, "runway: no display (" + end.message + "); use --headless");
        return kExitUsage;
      }
    }
    if (!end.message.empty()) PrintLine(stderr, end.message);
    return end.exit_code;
  } catch (const std::exception& e) {
    PrintLine(stderr, std::string("error: ") + e.what());
    return kExitError;
  } catch (...) {
    PrintLine(stderr, "error: unknown exception");
    return kExitError;
  }
}

}  // namespace runway::app
