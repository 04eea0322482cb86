#include "app/run_session.h"

#include <exception>
#include <nlohmann/json.hpp>
#include <utility>

#include "app/stop_signals.h"
#include "platform/engine.h"
#include "platform/outside_services/outside_services.h"
#include "platform/resources.h"
#include "platform/runtime.h"
#include "platform/trace.h"

#ifndef RUNWAY_MEDIATION_SDK_KEY
#define RUNWAY_MEDIATION_SDK_KEY ""
#endif

namespace runway::app {

namespace {

constexpr double kTimeSlack = 1e-9;

// What ends a run that threw `error`.
RunEnd EndFor(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const platform::ContentError& e) {
    return RunEnd{"content-error", kExitContent, std::string("content error: ") + e.what()};
  } catch (const std::exception& e) {
    return RunEnd{"error", kExitError, std::string("error: ") + e.what()};
  } catch (...) {
    return RunEnd{"error", kExitError, "error: unknown exception"};
  }
}

// Keeps `end` unless it is a clean one: a later failure then says how the run really ended.
void Worsen(RunEnd& end, RunEnd failure) {
  if (end.exit_code == kExitOk) end = std::move(failure);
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
  if (const int signal = StopSignals::Caught())
    return RunEnd{"signal", kExitSignal + signal,
                  std::string("stopped by ") + StopSignals::Name(signal)};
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

void FrameLoop::Step(double unscaled_seconds) {
  runtime_.Step(unscaled_seconds);
}

// Ends the run as an error once the trace cannot be written: a run whose trace is lost has
// nothing to show for itself.
class RunSession::TraceCheck : public Driver {
 public:
  void AfterFrame(platform::Runtime& runtime) override {
    platform::Trace* trace = runtime.GetTrace();
    if (!failure_ && trace && trace->Failed())
      failure_ = RunEnd{"error", kExitError, "error: " + trace->WriteError()};
  }
  bool Busy() const override { return false; }
  std::string DoneReason() const override { return "idle"; }
  std::optional<RunEnd> Failure() const override { return failure_; }

 private:
  std::optional<RunEnd> failure_;
};

RunSession::RunSession(const Options& options, uint64_t seed, const Host& host,
                       const platform::ServicesConfig& services)
    : options_(options),
      seed_(seed),
      host_(host),
      services_config_(services),
      trace_check_(std::make_unique<TraceCheck>()) {}

RunSession::~RunSession() {
  Finish();
}

bool RunSession::Start(const StartFunction& start, std::optional<glm::vec2> screen,
                       const Prepare& prepare) {
  bool trace_created = true;
  const bool started = Guard([&] {
    platform::RuntimeOptions runtime_options = MakeRuntimeOptions(options_, seed_, host_);
    if (screen) runtime_options.screen = *screen;
    // A person at a window or a page: a frame never waits for the disk.
    runtime_options.wait_for_saves = !screen;
    runtime_ = std::make_unique<platform::Runtime>(runtime_options);
    // A trace file that cannot be created ends the run before the game starts, with the usage
    // code and a line naming the file, as a bad script does: the trace is what the run was asked
    // for.
    if (const std::string& error = runtime_->TraceOpenError(); !error.empty()) {
      End(RunEnd{"usage", kExitUsage, "runway: " + error});
      trace_created = false;
      return;
    }
    services_ = std::make_unique<platform::OutsideServices>(services_config_, seed_);
    if (prepare) prepare(*runtime_, *services_);
    start(*runtime_);
  });
  return started && trace_created;
}

FrameLoop& RunSession::Loop(std::vector<Driver*> drivers, FrameLoop::Rules rules) {
  drivers.push_back(trace_check_.get());
  loop_ = std::make_unique<FrameLoop>(*runtime_, std::move(drivers), rules);
  return *loop_;
}

bool RunSession::Guard(const std::function<void()>& work) {
  try {
    work();
    return true;
  } catch (...) {
    End(EndFor(std::current_exception()));
    return false;
  }
}

void RunSession::End(RunEnd end) {
  if (!end_) end_ = std::move(end);
}

RunEnd RunSession::Finish(const std::function<void(platform::Runtime&)>& release) {
  if (finished_) return *finished_;
  RunEnd end = end_.value_or(RunEnd{"error", kExitError, "error: the run stopped without an end"});
  if (runtime_) {
    try {
      // Gone before the end line: an ad shown when the run stops closes as they go, and its
      // events belong before the line that closes the trace.
      services_.reset();
      if (platform::Trace* trace = runtime_->GetTrace()) {
        nlohmann::json fields{{"reason", end.reason}};
        if (!end.message.empty()) fields["message"] = end.message;
        trace->Event("end", std::move(fields));
      }
      loop_.reset();
      if (release) release(*runtime_);
      if (platform::Trace* trace = runtime_->GetTrace()) {
        trace->Flush();
        if (trace->Failed())
          Worsen(end, RunEnd{"error", kExitError, "error: " + trace->WriteError()});
      }
      runtime_.reset();  // the game's shutdown hooks run here
    } catch (...) {
      Worsen(end, EndFor(std::current_exception()));
    }
  }
  loop_.reset();
  services_.reset();
  runtime_.reset();
  finished_ = end;
  return end;
}

}  // namespace runway::app
