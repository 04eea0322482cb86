#pragma once
// The frame loop and the clock. One frame runs, in this order:
//   1. fixed steps: FixedUpdate of FixedDeltaTime() scaled seconds, as many as the accumulated
//      scaled time asks for;
//   2. input: queued taps go through the UI hit test;
//   3. Update of every component that asked for it;
//   4. timed calls that are due;
//   5. step routines whose wait is over;
//   6. tweens;
//   7. animation controllers and particle effects;
//   8. LateUpdate;
//   9. the main-thread queue (work handed over by other threads);
//  10. the outside services hand over the answers that have fallen due;
//  11. saved values: the frame's changes go to the store's writer as one snapshot, and the
//      outcomes of earlier ones come back (the settings);
//  12. the after-frame hook (the script runner, the built-in player, the transcript);
//  13. objects whose destruction was asked are freed;
//  14. drawing (the window front end; nothing headless).
// Every host (the headless runner, the desktop window, the browser page, the tests) runs frames
// through Step, so this order is the same everywhere.
// Time reaches the game only through this clock: DeltaTime() is scaled by TimeScale(),
// UnscaledDeltaTime() is not. The headless clock advances exactly 1/60 s per frame.
//
// A hold (the window lost focus, a full-screen ad owns the screen, the player paused) stops the
// game as a phone pauses an app: a held frame runs only the frame start, the input stage (taps go
// to what owns the screen, never to the game), the outside services (a shown ad counts down and
// closes), the saved values, the after-frame hook, deferred destruction and drawing. The game's
// clocks, timed calls, routines, tweens and sounds stand still, so the first frame after a hold
// carries none of the held time; only RunTime() goes on.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/frame_stage.h"
#include "platform/main_thread_queue.h"

namespace platform {

class Component;
class Routines;
class SceneObject;
class Tweens;

class Engine {
 public:
  static constexpr double kHeadlessFrame = 1.0 / 60.0;

  Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  ~Engine();

  // Runs one frame that lasted `unscaled_seconds` of real time.
  void Step(double unscaled_seconds = kHeadlessFrame);

  float DeltaTime() const { return delta_; }
  float UnscaledDeltaTime() const { return unscaled_delta_; }
  float FixedDeltaTime() const { return 0.02f; }
  float TimeScale() const { return time_scale_; }
  void SetTimeScale(float scale);
  double Time() const { return time_; }           // scaled seconds since start
  double RealTime() const { return real_time_; }  // unscaled seconds since start
  uint64_t FrameCount() const { return frame_; }
  // Seconds of the whole run, held frames included (what a screen over the game and a run's
  // time-outs count by).
  double RunTime() const { return run_time_; }
  std::function<void(float)> on_time_scale;  // the trace listens here

  // Holds, by reason; the game stands still while any is on.
  // Reasons are independent: ending one (focus coming back) leaves the others on.
  enum HoldReason : unsigned { kHoldFocus = 1u, kHoldFullScreenAd = 2u, kHoldPause = 4u };
  void Hold(HoldReason reason);
  void Release(HoldReason reason);
  bool Held() const { return holds_ != 0; }
  bool HeldFor(HoldReason reason) const { return (holds_ & reason) != 0; }
  static const char* HoldName(HoldReason reason);
  // Told when a reason goes on or off, and whether the game is held now (trace, sound).
  std::function<void(HoldReason reason, bool on, bool held)> on_hold;

  // Timed calls: `call` runs after `delay` scaled seconds, held by owner and name.
  void Invoke(Component* owner, std::string_view name, float delay, std::function<void()> call);
  void CancelInvoke(const Component* owner);
  void CancelInvoke(const Component* owner, std::string_view name);
  bool IsInvoking(const Component* owner, std::string_view name) const;
  bool HasPendingInvokes() const;

  // platform/routine.h and platform/tween.h.
  Routines& GetRoutines() { return *routines_; }
  Tweens& GetTweens() { return *tweens_; }
  MainThreadQueue& MainQueue() { return main_queue_; }

  void SetScene(class Scene* scene) { scene_ = scene; }
  void SetInputStage(FrameStage* stage) { input_stage_ = stage; }
  void SetAnimationStage(FrameStage* stage) { animation_stage_ = stage; }
  void SetDrawStage(FrameStage* stage) { draw_stage_ = stage; }
  // The simulated outside services; their answers reach the game at this point of every frame.
  void SetServicesStage(FrameStage* stage) { services_stage_ = stage; }
  // Where the frame's changes of saved values are committed, after everything that may make them.
  void SetSaveStage(FrameStage* stage) { save_stage_ = stage; }
  // Runs first in a frame, once the clock has moved (the trace takes the time here).
  void SetFrameStart(std::function<void()> hook) { frame_start_ = std::move(hook); }
  // Runs after everything else in a frame, before drawing (the script runner, the autoplayer).
  void SetAfterFrame(std::function<void()> hook) { after_frame_ = std::move(hook); }

  // Called by components and the scene.
  void RegisterUpdates(Component* component, unsigned phases);
  void OnObjectDestroyed(SceneObject& object);

 private:
  struct TimedCall {
    Component* owner;
    std::string name;
    double due;
    uint64_t order;
    std::function<void()> call;
    bool live;
  };
  struct UpdateList {
    std::vector<Component*> items;
    bool dirty = false;  // holds nulls to compact after the walk
  };
  void RunUpdates(UpdateList& list, void (Component::*method)());
  void RunTimedCalls();
  static void Compact(UpdateList& list);

  float delta_ = 0.0f;
  float unscaled_delta_ = 0.0f;
  float time_scale_ = 1.0f;
  double time_ = 0.0;
  double real_time_ = 0.0;
  double run_time_ = 0.0;
  unsigned holds_ = 0;
  double fixed_time_ = 0.0;  // scaled time covered by fixed steps
  uint64_t frame_ = 0;
  uint64_t invoke_order_ = 0;

  UpdateList updates_;
  UpdateList late_updates_;
  UpdateList fixed_updates_;
  int walking_ = 0;
  std::vector<TimedCall> timed_;
  // Behind pointers so that what includes the engine does not depend on their layout.
  std::unique_ptr<Routines> routines_;
  std::unique_ptr<Tweens> tweens_;
  MainThreadQueue main_queue_;
  std::vector<uint32_t> due_scratch_;
  class Scene* scene_ = nullptr;
  FrameStage* input_stage_ = nullptr;
  FrameStage* animation_stage_ = nullptr;
  FrameStage* draw_stage_ = nullptr;
  FrameStage* services_stage_ = nullptr;
  FrameStage* save_stage_ = nullptr;
  std::function<void()> frame_start_;
  std::function<void()> after_frame_;
};

}  // namespace platform
