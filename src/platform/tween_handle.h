#pragma once
// A handle to one tween and the easing curves: what a caller keeps of a tween it made, and what
// a step routine awaits. The tweens themselves run in platform/tween.h.

#include <cstdint>
#include <functional>
#include <string_view>

namespace platform {

class SceneObject;
class Component;
class Tweens;
namespace detail {
struct TweenAwaiter;
}

enum class Ease : uint8_t {
  OutQuad,
  Linear,
  InQuad,
  InOutQuad,
  OutCubic,
  InOutCubic,
  OutSine,
  InQuint
};
// The curve named in data ("OutQuad", "Linear", ...); false for an unknown name.
bool EaseFromName(std::string_view name, Ease& out);
float Evaluate(Ease ease, float t);

// A handle to one tween; stays safe to use after the tween has ended (it then does nothing).
class Tween {
 public:
  Tween() = default;
  Tween& OnComplete(std::function<void()> callback);
  Tween& SetEase(Ease ease);
  Tween& SetUnscaled(bool unscaled = true);  // advance by real time instead of scaled time
  // The tween is dropped without calling back when `owner` is freed: give the object or
  // component whose members the callback uses. A component on no object cannot be watched, so
  // its tween is dropped at once.
  Tween& SetOwner(const SceneObject& owner);
  Tween& SetOwner(const Component& owner);
  bool Active() const;
  void Kill();  // ends it where it is, without calling back
  friend bool operator==(const Tween&, const Tween&) = default;

 private:
  friend class Tweens;
  friend struct detail::TweenAwaiter;
  Tween(Tweens* service, uint32_t index, uint32_t generation)
      : service_(service), index_(index), generation_(generation) {}
  void SetAwaited();  // a routine waits for its end
  Tweens* service_ = nullptr;
  uint32_t index_ = 0;
  uint32_t generation_ = 0;
};

}  // namespace platform
