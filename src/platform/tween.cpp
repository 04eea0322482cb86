/*
 * Keeps tweens in a pool of reusable slots and writes their interpolated values into scene
 * objects, canvas groups and sliders once per step. A factory method claims a slot, records the
 * start value and returns a handle holding the slot index and its generation; later calls on the
 * handle look the slot up again and do nothing once the generation has moved on. Step advances
 * each live slot, and on completion frees it before running the callback and then resuming an
 * awaiting routine. KillAll has to run while an object is being freed, since slots hold raw
 * pointers to it.
 */
#include "platform/tween.h"

#include <tweeny/easing.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/math.h"
#include "platform/random.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace platform {

namespace {
struct EaseName {
  std::string_view name;
  Ease ease;
};
// A new curve needs an entry here to be found by name, and a case in Evaluate to have any shape
// other than linear.
constexpr std::array<EaseName, 8> kEaseNames = {{{"OutQuad", Ease::OutQuad},
                                                 {"Linear", Ease::Linear},
                                                 {"InQuad", Ease::InQuad},
                                                 {"InOutQuad", Ease::InOutQuad},
                                                 {"OutCubic", Ease::OutCubic},
                                                 {"InOutCubic", Ease::InOutCubic},
                                                 {"OutSine", Ease::OutSine},
                                                 {"InQuint", Ease::InQuint}}};
}  // namespace

// Matches the exact spelling, case included. On an unknown name `out` keeps its old value, so a
// caller can preset a default.
bool EaseFromName(std::string_view name, Ease& out) {
  for (const auto& entry : kEaseNames)
    if (entry.name == name) {
      out = entry.ease;
      return true;
    }
  return false;
}

// Maps progress to eased progress, both running from 0 to 1. For example OutQuad at 0.5 gives
// 0.75: most of the way is covered early.
float Evaluate(Ease ease, float t) {
  using tweeny::easing;
  t = std::clamp(t, 0.0f, 1.0f);
  switch (ease) {
    case Ease::OutQuad:
      return easing::quadraticOutEasing::run(t, 0.0f, 1.0f);
    case Ease::Linear:
      return t;
    case Ease::InQuad:
      return easing::quadraticInEasing::run(t, 0.0f, 1.0f);
    case Ease::InOutQuad:
      return easing::quadraticInOutEasing::run(t, 0.0f, 1.0f);
    case Ease::OutCubic:
      return easing::cubicOutEasing::run(t, 0.0f, 1.0f);
    case Ease::InOutCubic:
      return easing::cubicInOutEasing::run(t, 0.0f, 1.0f);
    case Ease::OutSine:
      return easing::sinusoidalOutEasing::run(t, 0.0f, 1.0f);
    case Ease::InQuint:
      return easing::quinticInEasing::run(t, 0.0f, 1.0f);
  }
  // Reached only by a value outside the enum, which then behaves as Linear.
  return t;
}

// --- handle ---

Tween& Tween::OnComplete(std::function<void()> callback) {
  if (service_)
    if (auto* data = service_->Find(index_, generation_)) data->on_complete = std::move(callback);
  return *this;
}

Tween& Tween::SetEase(Ease ease) {
  if (service_)
    if (auto* data = service_->Find(index_, generation_)) data->ease = ease;
  return *this;
}

Tween& Tween::SetUnscaled(bool unscaled) {
  if (service_)
    if (auto* data = service_->Find(index_, generation_)) data->unscaled = unscaled;
  return *this;
}

Tween& Tween::SetOwner(const SceneObject& owner) {
  if (service_)
    if (auto* data = service_->Find(index_, generation_)) data->owner = &owner;
  return *this;
}

// A component is watched through its object, because KillAll compares object pointers only.
Tween& Tween::SetOwner(const Component& owner) {
  if (owner.Attached()) return SetOwner(owner.Object());
  Kill();
  return *this;
}

void Tween::SetAwaited() {
  if (service_)
    if (auto* data = service_->Find(index_, generation_)) data->awaited = true;
}

bool Tween::Active() const {
  return service_ && service_->Find(index_, generation_) != nullptr;
}

void Tween::Kill() {
  if (service_ && service_->Find(index_, generation_)) service_->Release(index_);
}

// --- service ---

Tweens::Tweens(Routines& routines) : routines_(routines) {
  tweens_.reserve(128);
  free_.reserve(128);
}

// The pointer is into tweens_, so it must not be kept across a call to Make, which may reallocate
// the vector.
Tweens::Data* Tweens::Find(uint32_t index, uint32_t generation) {
  if (index >= tweens_.size()) return nullptr;
  Data& data = tweens_[index];
  return data.live && data.generation == generation ? &data : nullptr;
}

Tween Tweens::Make(Kind kind, SceneObject* object, float duration) {
  uint32_t index;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
  } else {
    index = static_cast<uint32_t>(tweens_.size());
    tweens_.emplace_back();
  }
  Data& data = tweens_[index];
  // The generation must survive the reset below. If it went back to 0, an old handle to this slot
  // could match the new tween.
  uint32_t generation = data.generation;
  data = Data{};
  data.generation = generation;
  data.kind = kind;
  data.live = true;
  data.object = object;
  data.duration = std::max(0.0f, duration);
  // Lets Step recognise a tween made while it is running and leave it for the next frame.
  data.made_step = steps_;
  ++live_;
  return Tween(this, index, generation);
}

// The slot must be live: releasing it twice would put its index in free_ twice and hand one slot
// to two tweens. Clearing the callback also frees what it captured, and the new generation turns
// existing handles stale.
void Tweens::Release(uint32_t index) {
  Data& data = tweens_[index];
  data.live = false;
  data.on_complete = nullptr;
  ++data.generation;
  free_.push_back(index);
  --live_;
}

// Each step writes an absolute position between the two stored ends, so changes made to it from
// elsewhere meanwhile are overwritten. With two moves on one object, the one in the higher slot
// wins the frame.
Tween Tweens::Move(SceneObject& object, glm::vec3 world_target, float duration) {
  Tween t = Make(Kind::Move, &object, duration);
  Data& d = tweens_[t.index_];
  d.from = glm::vec4(object.Position(), 0);
  d.to = glm::vec4(world_target, 0);
  return t;
}

Tween Tweens::Rotate(SceneObject& object, glm::quat world_target, float duration) {
  Tween t = Make(Kind::Rotate, &object, duration);
  Data& d = tweens_[t.index_];
  d.from_rotation = object.Rotation();
  d.to_rotation = world_target;
  return t;
}

// The facing is worked out once, from where the object stands now; it does not follow if the
// object or the point moves later.
Tween Tweens::LookAt(SceneObject& object, glm::vec3 world_point, float duration) {
  return Rotate(object, math::LookRotation(world_point - object.Position()), duration);
}

Tween Tweens::Scale(SceneObject& object, glm::vec3 local_target, float duration) {
  Tween t = Make(Kind::Scale, &object, duration);
  Data& d = tweens_[t.index_];
  d.from = glm::vec4(object.LocalScale(), 0);
  d.to = glm::vec4(local_target, 0);
  return t;
}

Tween Tweens::AnchorPos(SceneObject& object, glm::vec2 target, float duration) {
  Tween t = Make(Kind::AnchorPos, &object, duration);
  Data& d = tweens_[t.index_];
  d.from = glm::vec4(object.AnchoredPosition(), 0, 0);
  d.to = glm::vec4(target, 0, 0);
  return t;
}

Tween Tweens::ShakePosition(SceneObject& object, float duration, float strength, int vibrato,
                            float randomness, bool snapping, bool fade_out) {
  Tween t = Make(Kind::Shake, &object, duration);
  Data& d = tweens_[t.index_];
  d.ease = Ease::Linear;
  d.from = glm::vec4(object.LocalPosition(), 0);
  d.strength = strength;
  // At least one shake per second, as Apply divides by this.
  d.vibrato = std::max(1, vibrato);
  d.randomness = std::clamp(randomness, 0.0f, 180.0f);
  d.snapping = snapping;
  d.fade_out = fade_out;
  d.shake_offset = glm::vec3(0.0f);
  d.next_shake = 0.0f;
  return t;
}

Tween Tweens::Fade(CanvasGroup& group, float target, float duration) {
  Tween t = Make(Kind::Fade, &group.Object(), duration);
  Data& d = tweens_[t.index_];
  // Stored untyped; Apply casts it back according to the kind, so kind and control type must
  // agree.
  d.control = &group;
  d.from.x = group.Alpha();
  d.to.x = target;
  return t;
}

Tween Tweens::Value(Slider& slider, float target, float duration) {
  Tween t = Make(Kind::Value, &slider.Object(), duration);
  Data& d = tweens_[t.index_];
  d.control = &slider;
  d.from.x = slider.Value();
  d.to.x = target;
  return t;
}

Tween Tweens::Interval(float duration) {
  return Make(Kind::Interval, nullptr, duration);
}

// Here `t` is raw progress, which may exceed 1 on the last step; 1 or more means finished.
void Tweens::Apply(Data& d, float t) {
  if (d.kind == Kind::Interval) return;
  // At the end the target itself: from + (to - from) * 1 may differ from `to` in the last bit.
  float k = t >= 1.0f ? 1.0f : Evaluate(d.ease, t);
  if (t >= 1.0f) {
    switch (d.kind) {
      case Kind::Move:
        d.object->SetPosition(glm::vec3(d.to));
        return;
      case Kind::Rotate:
        d.object->SetRotation(d.to_rotation);
        return;
      case Kind::Scale:
        d.object->SetLocalScale(glm::vec3(d.to));
        return;
      case Kind::AnchorPos:
        d.object->SetAnchoredPosition(glm::vec2(d.to));
        return;
      case Kind::Fade:
        static_cast<CanvasGroup*>(d.control)->SetAlpha(d.to.x);
        return;
      case Kind::Value:
        static_cast<Slider*>(d.control)->SetValue(d.to.x);
        return;
      // A shake has no target value; it falls through to the second switch, which puts back its
      // origin.
      case Kind::Shake:
      case Kind::Interval:
        break;
    }
  }
  switch (d.kind) {
    case Kind::Move:
      d.object->SetPosition(glm::vec3(d.from + (d.to - d.from) * k));
      break;
    case Kind::Rotate:
      // Slerp turns at an even rate along the shorter arc.
      d.object->SetRotation(glm::slerp(d.from_rotation, d.to_rotation, k));
      break;
    case Kind::Scale:
      d.object->SetLocalScale(glm::vec3(d.from + (d.to - d.from) * k));
      break;
    case Kind::AnchorPos:
      d.object->SetAnchoredPosition(glm::vec2(d.from + (d.to - d.from) * k));
      break;
    case Kind::Fade:
      static_cast<CanvasGroup*>(d.control)->SetAlpha(d.from.x + (d.to.x - d.from.x) * k);
      break;
    case Kind::Value:
      static_cast<Slider*>(d.control)->SetValue(d.from.x + (d.to.x - d.from.x) * k);
      break;
    case Kind::Shake: {
      glm::vec3 origin(d.from);
      if (t >= 1.0f) {
        d.object->SetLocalPosition(origin);
        break;
      }
      // With vibrato 10 a new offset is picked about every 0.1 seconds, the first at once, and
      // held in between. When fading, strength 2 at a quarter of the duration gives an offset of
      // length 1.5.
      float elapsed = t * d.duration;
      if (elapsed >= d.next_shake) {
        // A new direction, turned at most `randomness` degrees from the opposite of the last.
        float power = d.fade_out ? d.strength * (1.0f - t) : d.strength;
        glm::vec2 r = CosmeticRandom().InsideUnitCircle();
        glm::vec3 dir = glm::length(d.shake_offset) > 0.0f ? -glm::normalize(d.shake_offset)
                                                           : glm::vec3(1, 0, 0);
        float angle = glm::radians(d.randomness) * r.x;
        dir = glm::angleAxis(angle, glm::vec3(0, 0, 1)) * dir;
        d.shake_offset = dir * power;
        d.next_shake += 1.0f / static_cast<float>(d.vibrato);
      }
      glm::vec3 p = origin + d.shake_offset;
      if (d.snapping) p = glm::round(p);
      d.object->SetLocalPosition(p);
      break;
    }
    case Kind::Interval:
      break;
  }
}

void Tweens::Step(float dt, float unscaled_dt) {
  ++steps_;
  // Fixed up front, so slots appended by callbacks are not visited. A freed slot further on that a
  // callback reuses is caught by the made_step check instead.
  const size_t count = tweens_.size();
  for (uint32_t i = 0; i < count; ++i) {
    Data& d = tweens_[i];
    if (!d.live || d.made_step == steps_) continue;
    d.elapsed += d.unscaled ? unscaled_dt : dt;
    bool done = d.elapsed >= d.duration;
    // A zero duration counts as finished, which also avoids dividing by zero: such a tween lands
    // on its target in its first step.
    Apply(d, d.duration > 0.0f ? d.elapsed / d.duration : 1.0f);
    if (!done) continue;
    // Taken before Release raises the generation, so it equals the handle the awaiting routine
    // holds. The callback is moved out for the same reason: Release would clear it.
    const Tween ended(this, i, d.generation);
    const bool awaited = d.awaited;
    std::function<void()> callback = std::move(d.on_complete);
    Release(i);
    // Either may make new tweens and grow tweens_.
    if (callback) callback();
    if (awaited) routines_.OnTweenCompleted(ended);
  }
}

// Releasing never resizes tweens_, so a callback may call this in the middle of Step; the dropped
// slots are then skipped as not live.
void Tweens::KillAll(const SceneObject& object) {
  for (uint32_t i = 0; i < tweens_.size(); ++i)
    if (tweens_[i].live && (tweens_[i].object == &object || tweens_[i].owner == &object))
      Release(i);
}

}  // namespace platform
