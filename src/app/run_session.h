#pragma once
// One run of the game, from its runtime to the way it ended: the headless runner, the window and
// the browser page start, step and end every run through a RunSession, so each host ends for the
// same reasons, turns the same failures into the same exit codes and closes the trace the same way.

#include <cstdint>
#include <functional>
#include <glm/vec2.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/driver.h"
#include "app/host.h"
#include "app/options.h"
#include "platform/outside_services/services_config.h"

namespace platform {
class OutsideServices;
class Runtime;
struct RuntimeOptions;
}  // namespace platform

namespace runway::app {

// Starts the game in a fresh runtime (the program passes runway::StartGame).
using StartFunction = std::function<void(platform::Runtime&)>;

platform::RuntimeOptions MakeRuntimeOptions(const Options& options, uint64_t seed,
                                            const Host& host);

// A run's drivers and stop rules around the engine's frame. Every host asks Check before a frame
// and then calls Step with the frame's length, so a run ends for the same reasons everywhere.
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
  void Step(double unscaled_seconds);

 private:
  platform::Runtime& runtime_;
  std::vector<Driver*> drivers_;
  Rules rules_;
  std::string done_reason_;
};

class RunSession {
 public:
  RunSession(const Options& options, uint64_t seed, const Host& host,
             const platform::ServicesConfig& services);
  ~RunSession();  // finishes the run when the host has not
  RunSession(const RunSession&) = delete;
  RunSession& operator=(const RunSession&) = delete;

  // What a host sets up between the runtime and the game: sound, drawing, input.
  using Prepare = std::function<void(platform::Runtime&, platform::OutsideServices&)>;
  // Makes the runtime (its screen `screen` pixels when given) and the outside services, runs
  // `prepare`, then `start`. False when one of them failed: the run has then ended.
  bool Start(const StartFunction& start, std::optional<glm::vec2> screen = std::nullopt,
             const Prepare& prepare = {});
  // The frame loop of the started run over `drivers`; the session adds a driver of its own that
  // ends the run once the trace cannot be written.
  FrameLoop& Loop(std::vector<Driver*> drivers, FrameLoop::Rules rules);

  // Runs `work` and returns true; when it throws, ends the run for what it threw (a content error
  // with kExitContent, anything else with kExitError) and returns false.
  bool Guard(const std::function<void()>& work);
  // Ends the run for `end`; the first end given is the one that counts.
  void End(RunEnd end);
  bool Ended() const { return end_.has_value(); }

  // The close of the run, once: the trace's `end` event with the reason, the frame loop gone,
  // `release` (the host lets go of what it gave the runtime), the trace flushed, the services and
  // the runtime gone with their shutdown work. A failure on the way, or a trace that could not be
  // written, turns a clean end into an error. A run that never ended is an error too.
  RunEnd Finish(const std::function<void(platform::Runtime&)>& release = {});

  // The started run's; only between a successful Start and Finish.
  platform::Runtime& Runtime() { return *runtime_; }

 private:
  class TraceCheck;

  Options options_;
  uint64_t seed_;
  Host host_;
  platform::ServicesConfig services_config_;
  std::unique_ptr<platform::Runtime> runtime_;
  // Made after the runtime and gone before it: the game reaches the services while it lives.
  std::unique_ptr<platform::OutsideServices> services_;
  std::unique_ptr<TraceCheck> trace_check_;
  std::unique_ptr<FrameLoop> loop_;
  std::optional<RunEnd> end_;
  std::optional<RunEnd> finished_;
};

}  // namespace runway::app
