#pragma once
// Scripted runs: a file of JSON lines, one step each, played in order against the live scene.
//   {"tap": PATH}                      tap the object once a tap at its centre would reach it
//   {"wait": SECONDS}                  let game seconds (scaled) pass
//   {"until": PATH, "active": BOOL}    wait for the object's active-in-hierarchy state
// Any step may carry "timeout": SECONDS (default 120) of unscaled clock time, so a paused game
// cannot hold a run forever; a wait's default is its own length plus 120.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/driver.h"

namespace platform {
class Scene;
class SceneObject;
}  // namespace platform

namespace runway::app {

inline constexpr double kDefaultStepTimeout = 120.0;

// A script file that cannot be read or holds a bad line; what() names the file and line.
class ScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ScriptStep {
  enum class Kind { kTap, kWait, kUntil };
  Kind kind = Kind::kWait;
  std::string path;     // tap, until
  double seconds = 0;   // wait
  bool active = false;  // until
  double timeout = kDefaultStepTimeout;
  int line = 0;      // 1-based line in the file
  std::string text;  // the line as written, for messages
};

struct Script {
  std::string file;
  std::vector<ScriptStep> steps;
};

// Blank lines are skipped. `file` is only used in messages.
Script ParseScript(std::string_view text, const std::string& file);
Script LoadScript(const std::string& file);

// The object a script path names: a whole path from the scene root, or else the first object in
// depth-first order whose whole path ends with "/" + path. Objects being destroyed are skipped.
platform::SceneObject* FindByPath(const platform::Scene& scene, std::string_view path);

class ScriptRunner : public Driver {
 public:
  explicit ScriptRunner(Script script) : script_(std::move(script)) {}

  void AfterFrame(platform::Runtime& runtime) override;
  bool Busy() const override { return !failure_ && next_ < script_.steps.size(); }
  std::string DoneReason() const override { return "script"; }
  std::optional<RunEnd> Failure() const override { return failure_; }

  size_t StepsDone() const { return next_; }

 private:
  // Whether the current step is complete; a tap step queues its tap and completes a frame later.
  bool Try(const ScriptStep& step, platform::Runtime& runtime);

  Script script_;
  size_t next_ = 0;
  bool started_ = false;     // the current step's start times are set
  bool tap_queued_ = false;  // the current tap step's tap waits for the next input stage
  double start_time_ = 0;
  double start_run_time_ = 0;
  std::optional<RunEnd> failure_;
};

}  // namespace runway::app
