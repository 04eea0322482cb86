#include "match/CameraRig.h"

#include <glm/geometric.hpp>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/math.h"
#include "platform/tween.h"

namespace {
constexpr float kFlightSeconds = 2.0f;
constexpr float kHoldSeconds = 0.5f;
}  // namespace

void CameraRig::Awake() {
  WantUpdates(platform::kLateUpdate);
}

void CameraRig::SetPin(platform::SceneObject* pin) {
  if (!pin) {
    platform::log::Error("CamScript.SetPin: no pin given");
    return;
  }
  Object().SetPosition(pin->Position());
  Object().SetRotation(pin->Rotation());
}

void CameraRig::FlyToPin(platform::SceneObject* pin, std::function<void()> action) {
  if (!pin) {
    platform::log::Error("CamScript.GotoPin: no pin given");
    return;
  }
  // A flight abandons any close-up, including a pending resume after its hold.
  TravelledDistance = 0.0f;
  CloseUpRunning = false;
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

void CameraRig::SetFollowTarget(platform::SceneObject* target) {
  Object().SetParent(target, true);
}

bool CameraRig::StartCloseUp(glm::vec3 target) {
  if (TravelledDistance != 0.0f) return false;
  CloseUpRunning = true;
  Direction = 1;
  TravelledDistance = 0.0f;
  const glm::vec3 from = Object().LocalPosition();
  ToRotation = platform::math::LookRotation(target - from, glm::vec3(0.0f, 1.0f, 0.0f));
  FromRotation = Object().Rotation();
  HalfDistanceToTarget = 0.5f * glm::distance(target, from);
  // A target on the camera itself leaves no way to go: without this the motion would divide
  // by zero and hold again every 0.5 s for ever.
  if (!(HalfDistanceToTarget > 0.0f)) {
    HalfDistanceToTarget = 0.0f;
    CloseUpRunning = false;
  }
  return true;
}

void CameraRig::LateUpdate() {
  if (!CloseUpRunning) return;
  const float dt = GetEngine().DeltaTime();
  const float step = HalfDistanceToTarget * dt * static_cast<float>(Direction);
  TravelledDistance += step;

  platform::SceneObject& camera = Object();
  camera.SetLocalPosition(camera.LocalPosition() + camera.Forward() * step);
  camera.SetRotation(
      platform::math::Slerp(FromRotation, ToRotation, TravelledDistance / HalfDistanceToTarget));

  if (TravelledDistance >= HalfDistanceToTarget) {
    CloseUpRunning = false;
    Direction = -1;
    GetEngine().Invoke(this, "DelayCloseUP", kHoldSeconds, [this] { ResumeCloseUp(); });
  } else if (TravelledDistance <= 0.0f) {
    TravelledDistance = 0.0f;
    CloseUpRunning = false;
  }
}

void CameraRig::ResumeCloseUp() {
  CloseUpRunning = true;
}
