#include "app/run.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <nlohmann/json.hpp>
#include <string_view>

#include "app/game_drivers.h"
#include "app/script.h"
#include "app/window_run.h"
#include "platform/file_ops.h"
#include "platform/log.h"
#include "platform/outside_services/outside_services.h"
#include "platform/resources.h"
#include "platform/trace.h"

#ifndef RUNWAY_MEDIATION_SDK_KEY
#define RUNWAY_MEDIATION_SDK_KEY ""
#endif

namespace runway::app {

namespace {

constexpr double kTimeSlack = 1e-9;

void PrintLine(std::FILE* out, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), out);
  std::fputc('\n', out);
  std::fflush(out);
}

uint64_t SeedFromClock() {
  return static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

}  // namespace

platform::RuntimeOptions MakeRuntimeOptions(const Options& options, uint64_t seed,
                                            const Host& host) {
  platform::RuntimeOptions out;
  out.worker_threads = host.worker_threads;
  out.content_dir = options.content_dir;
  out.data_dir = options.data_dir;
  out.seed = seed;
  out.trace_file = options.trace_file;
#ifdef NDEBUG
  out.debug_build = false;
#else
  out.debug_build = true;
#endif
  out.config["mediation.sdk_key"] = RUNWAY_MEDIATION_SDK_KEY;
  return out;
}

FrameLoop::FrameLoop(platform::Runtime& runtime, std::vector<Driver*> drivers, Rules rules)
    : runtime_(runtime), drivers_(std::move(drivers)), rules_(rules) {
  done_reason_ = drivers_.empty() ? "idle" : drivers_.front()->DoneReason();
  runtime_.GetEngine().SetAfterFrame([this] {
    for (Driver* driver : drivers_) driver->AfterFrame(runtime_);
  });
}

FrameLoop::~FrameLoop() {
  runtime_.GetEngine().SetAfterFrame({});
}

std::optional<RunEnd> FrameLoop::Check() {
  bool busy = false;
  for (Driver* driver : drivers_) {
    if (auto failure = driver->Failure()) return failure;
    if (driver->Busy()) {
      busy = true;
      done_reason_ = driver->DoneReason();
    }
  }
  if (rules_.max_seconds) {
    if (runtime_.GetEngine().RunTime() + kTimeSlack >= *rules_.max_seconds)
      return RunEnd{"max-seconds", kExitOk, {}};
  } else if (rules_.end_when_idle && !busy) {
    return RunEnd{done_reason_, kExitOk, {}};
  }
  return std::nullopt;
}

RunEnd RunFrames(platform::Runtime& runtime, const std::vector<Driver*>& drivers,
                 std::optional<double> max_seconds) {
  FrameLoop loop(runtime, drivers, FrameLoop::Rules{max_seconds, true});
  for (;;) {
    if (auto end = loop.Check()) return *end;
    loop.Step(platform::Engine::kHeadlessFrame);
  }
}

void TraceCheck::AfterFrame(platform::Runtime& runtime) {
  platform::Trace* trace = runtime.GetTrace();
  if (!failure_ && trace && trace->Failed())
    failure_ = RunEnd{"error", kExitError, "error: " + trace->WriteError()};
}

void TraceCheck::Finish(platform::Runtime& runtime, RunEnd& end) {
  platform::Trace* trace = runtime.GetTrace();
  if (!trace) return;
  trace->Flush();
  if (trace->Failed() && end.exit_code == kExitOk)
    end = RunEnd{"error", kExitError, "error: " + trace->WriteError()};
}

RunEnd RunHeadless(const Options& options, uint64_t seed, const StartFunction& start,
                   std::vector<Driver*> drivers, const platform::ServicesConfig& services_config,
                   const Host& host) {
  std::optional<double> max_seconds = options.max_seconds;
  if (!max_seconds && drivers.empty()) max_seconds = kDefaultHeadlessSeconds;
  std::unique_ptr<platform::Runtime> runtime;
  // Made after the runtime and gone before it: the game reaches the services while it lives.
  std::unique_ptr<platform::OutsideServices> services;
  TraceCheck trace_check;
  RunEnd end;
  try {
    runtime = std::make_unique<platform::Runtime>(MakeRuntimeOptions(options, seed, host));
    services = std::make_unique<platform::OutsideServices>(services_config, seed);
    drivers.push_back(&trace_check);
    start(*runtime);
    end = RunFrames(*runtime, drivers, max_seconds);
  } catch (const platform::ContentError& e) {
    end = RunEnd{"content-error", kExitContent, std::string("content error: ") + e.what()};
  } catch (const std::exception& e) {
    end = RunEnd{"error", kExitError, std::string("error: ") + e.what()};
  } catch (...) {
    end = RunEnd{"error", kExitError, "error: unknown exception"};
  }
  if (!runtime) return end;
  try {
    if (platform::Trace* trace = runtime->GetTrace()) {
      nlohmann::json fields{{"reason", end.reason}};
      if (!end.message.empty()) fields["message"] = end.message;
      trace->Event("end", std::move(fields));
    }
    TraceCheck::Finish(*runtime, end);
    services.reset();
    runtime.reset();  // shutdown hooks of the game run here
  } catch (const std::exception& e) {
    if (end.exit_code == kExitOk)
      end = RunEnd{"error", kExitError, std::string("error: ") + e.what()};
  } catch (...) {
    if (end.exit_code == kExitOk) end = RunEnd{"error", kExitError, "error: unknown exception"};
  }
  return end;
}

int Main(int argc, char** argv, const StartFunction& start) {
  std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return RunProgram(args, NativeHost(argc > 0 ? argv[0] : nullptr), start);
}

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

    std::unique_ptr<ScriptRunner> script;
    if (!options.script_file.empty()) {
      try {
        script = std::make_unique<ScriptRunner>(LoadScript(options.script_file));
      } catch (const ScriptError& e) {
        PrintLine(stderr, std::string("runway: bad script: ") + e.what());
        return kExitUsage;
      }
    }
    std::vector<Driver*> drivers;
    if (script) drivers.push_back(script.get());

    std::unique_ptr<AutoplayDriver> autoplay;
    if (options.matches && !options.autoplay) {
      PrintLine(stderr, "runway: --matches goes with --autoplay");
      PrintLine(stderr, UsageLine());
      return kExitUsage;
    }

    platform::ServicesConfig services_config;
    if (!options.services_file.empty()) {
      std::string text;
      if (platform::FileStatus status = platform::ReadDataFile(options.services_file, &text);
          !status) {
        PrintLine(stderr, "runway: --services: cannot read " + options.services_file + " (" +
                              status.error + ")");
        return kExitUsage;
      }
      std::string error;
      if (!platform::ServicesConfig::Parse(text, services_config, error)) {
        PrintLine(stderr, "runway: --services " + options.services_file + ": " + error);
        return kExitUsage;
      }
    }
    const uint64_t seed = options.seed.value_or(SeedFromClock());
    if (options.autoplay) {
      AutoplayPolicy policy;
      std::string error;
      if (!AutoplayPolicy::Parse(*options.autoplay, policy, error)) {
        PrintLine(stderr, "runway: " + error);
        PrintLine(stderr, UsageLine());
        return kExitUsage;
      }
      autoplay = std::make_unique<AutoplayDriver>(policy, options.matches.value_or(1), seed);
      drivers.push_back(autoplay.get());
    }
    Options run_options = options;
    if (!run_options.max_seconds && drivers.empty())
      run_options.max_seconds = kDefaultHeadlessSeconds;
    // A person reads the transcript on stdout; the terminal then shows only warnings and errors.
    std::unique_ptr<TranscriptDriver> transcript;
    if (options.trace_file.empty() && !options.quiet) {
      transcript = std::make_unique<TranscriptDriver>(stdout);
      drivers.push_back(transcript.get());
      platform::log::SetTerminalLevel(platform::log::Level::Warning);
    }
    PrintLine(stderr, "seed " + std::to_string(seed));

    RunEnd end;
    if (options.headless) {
      end = RunHeadless(run_options, seed, start, drivers, services_config, host);
    } else {
      bool no_display = false;
      end = RunWindowed(options, seed, start, drivers, no_display, {}, services_config, host);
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
