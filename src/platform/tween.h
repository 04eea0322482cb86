#pragma once
// Tweens: a value of a scene object moved to a target over a duration, with an easing curve and a
// completion callback. The start value is taken when the tween is made; the target value of a
// completed tween is set exactly before its callback runs. A tween of a freed object is dropped
// without calling back, and so is a tween whose owner (the object or component its callback
// belongs to) is freed. Tweens made during the tween phase start moving at the next frame.
//
//   GetEngine().GetTweens().Fade(mask, 1.0f, 0.3f).SetOwner(*this).OnComplete([this] { Shown(); });
//
// A step routine may also co_await a tween (platform/routine.h): it goes on at the completion,
// where the callback would run.

#include <cstdint>
#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <vector>

#include "platform/tween_handle.h"

namespace platform {

class SceneObject;
class CanvasGroup;
class Slider;
class Routines;

class Tweens {
 public:
  // Routines that await a tween are resumed through `routines` when it completes.
  explicit Tweens(Routines& routines);
  Tweens(const Tweens&) = delete;
  Tweens& operator=(const Tweens&) = delete;

  Tween Move(SceneObject& object, glm::vec3 world_target, float duration);
  Tween Rotate(SceneObject& object, glm::quat world_target, float duration);
  // Turns the object to face `world_point` (world up as up).
  Tween LookAt(SceneObject& object, glm::vec3 world_point, float duration);
  Tween Scale(SceneObject& object, glm::vec3 local_target, float duration);
  Tween AnchorPos(SceneObject& object, glm::vec2 target, float duration);
  // Shakes the local position around where it is and ends there. strength in units, vibrato in
  // shakes per second, randomness in degrees (0..180) of how far each shake's direction may turn.
  Tween ShakePosition(SceneObject& object, float duration, float strength, int vibrato,
                      float randomness, bool snapping, bool fade_out);
  Tween Fade(CanvasGroup& group, float target, float duration);
  Tween Value(Slider& slider, float target, float duration);
  // Moves nothing: a pause between the tweens of a sequence, timed like a tween so the next one
  // starts where it ends.
  Tween Interval(float duration);

  // Advances every tween; called by the engine once per frame.
  void Step(float dt, float unscaled_dt);
  // Drops the tweens of `object`, and those it owns, without calling back.
  void KillAll(const SceneObject& object);
  size_t Count() const { return live_; }

 private:
  friend class Tween;
  enum class Kind : uint8_t { Move, Rotate, Scale, AnchorPos, Shake, Fade, Value, Interval };
  struct Data {
    Kind kind = Kind::Move;
    Ease ease = Ease::OutQuad;
    bool live = false;
    bool unscaled = false;
    bool snapping = false;
    bool fade_out = false;
    bool awaited = false;  // a routine waits for its completion
    uint32_t generation = 0;
    uint64_t made_step = 0;
    SceneObject* object = nullptr;       // null for an interval
    const SceneObject* owner = nullptr;  // whose freeing drops the tween
    void* control = nullptr;             // CanvasGroup or Slider
    glm::vec4 from{0.0f};
    glm::vec4 to{0.0f};
    glm::quat from_rotation{1, 0, 0, 0};
    glm::quat to_rotation{1, 0, 0, 0};
    float duration = 0.0f;
    float elapsed = 0.0f;
    float strength = 0.0f;
    float randomness = 0.0f;
    int vibrato = 0;
    glm::vec3 shake_offset{0.0f};
    float next_shake = 0.0f;
    std::function<void()> on_complete;
  };
  Tween Make(Kind kind, SceneObject* object, float duration);
  Data* Find(uint32_t index, uint32_t generation);
  void Apply(Data& tween, float t);
  void Release(uint32_t index);

  Routines& routines_;
  std::vector<Data> tweens_;
  std::vector<uint32_t> free_;
  size_t live_ = 0;
  uint64_t steps_ = 0;
};

}  // namespace platform
