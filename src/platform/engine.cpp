#include "platform/engine.h"

#include <algorithm>
#include <cmath>

#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/tween.h"

namespace platform {

namespace {
// Exact multiples of the frame time should not miss their frame through rounding.
constexpr double kEpsilon = 1e-6;
}  // namespace

Engine::Engine()
    : routines_(std::make_unique<Routines>(*this)), tweens_(std::make_unique<Tweens>(*routines_)) {
  updates_.items.reserve(256);
  late_updates_.items.reserve(64);
  fixed_updates_.items.reserve(64);
  timed_.reserve(64);
  due_scratch_.reserve(64);
}

Engine::~Engine() = default;

void Engine::SetTimeScale(float scale) {
  if (scale < 0.0f || !std::isfinite(scale)) scale = 0.0f;
  if (scale == time_scale_) return;
  time_scale_ = scale;
  if (on_time_scale) on_time_scale(scale);
}

void Engine::Hold(HoldReason reason) {
  if (holds_ & reason) return;
  holds_ |= reason;
  if (on_hold) on_hold(reason, true, true);
}

void Engine::Release(HoldReason reason) {
  if (!(holds_ & reason)) return;
  holds_ &= ~static_cast<unsigned>(reason);
  if (on_hold) on_hold(reason, false, holds_ != 0);
}

const char* Engine::HoldName(HoldReason reason) {
  switch (reason) {
    case kHoldFocus:
      return "focus";
    case kHoldFullScreenAd:
      return "full-screen-ad";
    case kHoldPause:
      return "pause";
  }
  return "unknown";
}

void Engine::Step(double unscaled_seconds) {
  if (!(unscaled_seconds >= 0.0)) unscaled_seconds = 0.0;
  ++frame_;
  run_time_ += unscaled_seconds;
  if (holds_) {
    // The game sees a frame of no time; what owns the screen still takes taps and draws.
    unscaled_delta_ = 0.0f;
    delta_ = 0.0f;
    if (frame_start_) frame_start_();
    if (input_stage_) input_stage_->RunStage();
    // A shown ad is the service's own screen: it counts down and closes while the game is held.
    if (services_stage_) services_stage_->RunStage();
    if (save_stage_) save_stage_->RunStage();
    if (after_frame_) after_frame_();
    if (scene_) scene_->FlushDestroyed();
    if (draw_stage_) draw_stage_->RunStage();
    return;
  }
  unscaled_delta_ = static_cast<float>(unscaled_seconds);
  delta_ = static_cast<float>(unscaled_seconds * time_scale_);
  real_time_ += unscaled_seconds;
  time_ += unscaled_seconds * time_scale_;
  if (frame_start_) frame_start_();

  // 1. Fixed steps.
  // Accumulated in double at exactly 0.02 s, so 60 Hz frames give 50 steps a second for ever.
  constexpr double fixed = 0.02;
  while (fixed_time_ + fixed <= time_ + kEpsilon) {
    fixed_time_ += fixed;
    RunUpdates(fixed_updates_, &Component::FixedUpdate);
  }

  // 2. Input.
  if (input_stage_) input_stage_->RunStage();
  // 3. Per-frame updates.
  RunUpdates(updates_, &Component::Update);
  // 4. Timed calls.
  RunTimedCalls();
  // 5. Step routines.
  routines_->Step();
  // 6. Tweens.
  tweens_->Step(delta_, unscaled_delta_);
  // 7. Animation and effects.
  if (animation_stage_) animation_stage_->RunStage();
  // 8. Late updates.
  RunUpdates(late_updates_, &Component::LateUpdate);
  // 9. Work handed over by other threads.
  main_queue_.Drain();
  // 10. Outside services.
  if (services_stage_) services_stage_->RunStage();
  // 11. Saved values.
  if (save_stage_) save_stage_->RunStage();
  // 12. Whatever plays the game from outside.
  if (after_frame_) after_frame_();
  // 13. Deferred destruction.
  if (scene_) scene_->FlushDestroyed();
  // 14. Drawing.
  if (draw_stage_) draw_stage_->RunStage();
}

void Engine::RegisterUpdates(Component* component, unsigned phases) {
  if (phases & kUpdate) updates_.items.push_back(component);
  if (phases & kLateUpdate) late_updates_.items.push_back(component);
  if (phases & kFixedUpdate) fixed_updates_.items.push_back(component);
}

void Engine::RunUpdates(UpdateList& list, void (Component::*method)()) {
  ++walking_;
  const size_t count = list.items.size();  // added during the walk: next frame
  for (size_t i = 0; i < count; ++i) {
    Component* c = list.items[i];
    if (c && c->Object().ActiveInHierarchy()) (c->*method)();
  }
  --walking_;
  if (list.dirty && walking_ == 0) Compact(list);
}

void Engine::Compact(UpdateList& list) {
  std::erase(list.items, nullptr);
  list.dirty = false;
}

void Engine::Invoke(Component* owner, std::string_view name, float delay,
                    std::function<void()> call) {
  timed_.push_back(TimedCall{owner, std::string(name), time_ + std::max(0.0f, delay),
                             invoke_order_++, std::move(call), true});
}

void Engine::CancelInvoke(const Component* owner) {
  for (auto& t : timed_)
    if (t.owner == owner) t.live = false;
}

void Engine::CancelInvoke(const Component* owner, std::string_view name) {
  for (auto& t : timed_)
    if (t.owner == owner && t.name == name) t.live = false;
}

bool Engine::IsInvoking(const Component* owner, std::string_view name) const {
  return std::any_of(timed_.begin(), timed_.end(), [&](const TimedCall& t) {
    return t.live && t.owner == owner && t.name == name;
  });
}

bool Engine::HasPendingInvokes() const {
  return std::any_of(timed_.begin(), timed_.end(), [](const TimedCall& t) { return t.live; });
}

void Engine::RunTimedCalls() {
  due_scratch_.clear();
  for (uint32_t i = 0; i < timed_.size(); ++i)
    if (timed_[i].live && timed_[i].due <= time_ + kEpsilon) due_scratch_.push_back(i);
  if (!due_scratch_.empty()) {
    std::sort(due_scratch_.begin(), due_scratch_.end(), [this](uint32_t a, uint32_t b) {
      const TimedCall& x = timed_[a];
      const TimedCall& y = timed_[b];
      return x.due != y.due ? x.due < y.due : x.order < y.order;
    });
    for (uint32_t index : due_scratch_) {
      TimedCall& t = timed_[index];  // calls made below are appended; indices stay valid
      if (!t.live) continue;         // cancelled by an earlier call of this frame
      t.live = false;
      std::function<void()> call = std::move(t.call);
      if (call) call();
    }
  }
  std::erase_if(timed_, [](const TimedCall& t) { return !t.live; });
}

void Engine::OnObjectDestroyed(SceneObject& object) {
  for (auto& component : object.Components()) {
    Component* c = component.get();
    for (UpdateList* list : {&updates_, &late_updates_, &fixed_updates_}) {
      for (auto& item : list->items)
        if (item == c) {
          item = nullptr;
          list->dirty = true;
        }
      if (list->dirty && walking_ == 0) Compact(*list);
    }
    routines_->StopAll(c);
    CancelInvoke(c);
  }
  tweens_->KillAll(object);
}

}  // namespace platform
