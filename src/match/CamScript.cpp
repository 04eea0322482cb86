#include "match/CamScript.h"

#include <glm/geometric.hpp>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/math.h"

namespace {
constexpr float kFlightSeconds = 2.0f;
constexpr float kHoldSeconds = 0.5f;
}  // namespace

void CamScript::Awake() {
  WantUpdates(platform::kLateUpdate);
}

void CamScript::SetPin(platform::SceneObject* pin) {
  if (!pin) {
    platform::log::Error("CamScript.SetPin: no pin given");
    return;
  }
  Object().SetPosition(pin->Position());
  Object().SetRotation(pin->Rotation());
}

void CamScript::GotoPin(platform::SceneObject* pin, std::function<void()> action) {
  if (!pin) {
    platform::log::Error("CamScript.GotoPin: no pin given");
    return;
  }
  // A flight abandons any close-up, including a pending resume after its hold.
  DoneZ = 0.0f;
  IsCloseUP = false;
  Direction = 1;
  GetEngine().CancelInvoke(this);

  Object().SetParent(nullptr, true);

  // The pin's pose is read once: the flight does not chase a pin that moves.
  const glm::vec3 position = pin->Position();
  const glm::quat rotation = pin->Rotation();
  auto& tweens = GetEngine().GetTweens();
  tweens.Move(Object(), position, kFlightSeconds);
  tweens.Rotate(Object(), rotation, kFlightSeconds).OnComplete([action = std::move(action)] {
    if (action) action();
  });
}

void CamScript::SetFollowTarget(platform::SceneObject* target) {
  Object().SetParent(target, true);
}

bool CamScript::Close_up(glm::vec3 target) {
  if (DoneZ != 0.0f) return false;
  IsCloseUP = true;
  Direction = 1;
  DoneZ = 0.0f;
  const glm::vec3 from = Object().LocalPosition();
  TargetQuaternion = platform::math::LookRotation(target - from, glm::vec3(0.0f, 1.0f, 0.0f));
  OldQuaternion = Object().Rotation();
  CloseUpTarget = 0.5f * glm::distance(target, from);
  // A target on the camera itself leaves no way to go: without this the motion would divide
  // by zero and hold again every 0.5 s for ever.
  if (!(CloseUpTarget > 0.0f)) {
    CloseUpTarget = 0.0f;
    IsCloseUP = false;
  }
  return true;
}

void CamScript::LateUpdate() {
  if (!IsCloseUP) return;
  const float dt = GetEngine().DeltaTime();
  const float step = CloseUpTarget * dt * static_cast<float>(Direction);
  DoneZ += step;

  platform::SceneObject& camera = Object();
  camera.SetLocalPosition(camera.LocalPosition() + camera.Forward() * step);
  camera.SetRotation(platform::math::Slerp(OldQuaternion, TargetQuaternion, DoneZ / CloseUpTarget));

  if (DoneZ >= CloseUpTarget) {
    IsCloseUP = false;
    Direction = -1;
    GetEngine().Invoke(this, "DelayCloseUP", kHoldSeconds, [this] { DelayCloseUP(); });
  } else if (DoneZ <= 0.0f) {
    DoneZ = 0.0f;
    IsCloseUP = false;
  }
}

void CamScript::StopCloseup() {
  DoneZ = 0.0f;
  IsCloseUP = false;
  Direction = 1;
  GetEngine().CancelInvoke(this);
}

void CamScript::DelayCloseUP() {
  IsCloseUP = true;
}
