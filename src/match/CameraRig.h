#pragma once
// The camera rig on the main camera: puts the camera on a pin at once, flies it to a pin, lets it
// ride along with the player, and makes the short close-up toward a newly picked item.

#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/scene.h"

class CameraRig : public platform::Component {
 public:
  void Awake() override;
  // The close-up motion, after every per-frame update.
  void LateUpdate() override;

  // Sets the camera's world position and rotation to the pin's, at once.
  void SetPin(platform::SceneObject* pin);
  // Flies to the pin in 2 s; `action` (may be empty) runs when the flight's rotation completes.
  void FlyToPin(platform::SceneObject* pin, std::function<void()> action);
  // Makes the camera a child of `target`, keeping its world pose.
  void SetFollowTarget(platform::SceneObject* target);
  // Starts a close-up toward a point in the coordinates of the camera's parent; false while one
  // is in progress.
  bool StartCloseUp(glm::vec3 target);

  // Read by tests.
  bool CloseUpMoving() const { return CloseUpRunning; }
  float Travelled() const { return TravelledDistance; }
  float HalfDistance() const { return HalfDistanceToTarget; }
  int MoveDirection() const { return Direction; }
  glm::quat TargetRotation() const { return ToRotation; }
  glm::quat StartRotation() const { return FromRotation; }

 private:
  void ResumeCloseUp();

  glm::quat FromRotation{1, 0, 0, 0};
  glm::quat ToRotation{1, 0, 0, 0};
  bool CloseUpRunning = false;
  int Direction = 0;
  float HalfDistanceToTarget = 0.0f;
  float TravelledDistance = 0.0f;
};
