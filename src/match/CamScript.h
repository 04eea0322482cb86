#pragma once
// The camera rig on the main camera: puts the camera on a pin at once, flies it to a pin, lets it
// ride along with the player, and makes the short close-up toward a newly picked item.

#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/scene.h"

class CamScript : public platform::Component {
 public:
  void Awake() override;
  // The close-up motion, after every per-frame update.
  void LateUpdate() override;

  // Sets the camera's world position and rotation to the pin's, at once.
  void SetPin(platform::SceneObject* pin);
  // Flies to the pin in 2 s; `action` (may be empty) runs when the flight's rotation completes.
  void GotoPin(platform::SceneObject* pin, std::function<void()> action);
  // Makes the camera a child of `target`, keeping its world pose.
  void SetFollowTarget(platform::SceneObject* target);
  // Starts a close-up toward a point in the coordinates of the camera's parent; false while one
  // is in progress.
  bool Close_up(glm::vec3 target);
  void StopCloseup();

  // Read by tests.
  bool CloseUpMoving() const { return IsCloseUP; }
  float Done() const { return DoneZ; }
  float HalfDistance() const { return CloseUpTarget; }
  int MoveDirection() const { return Direction; }
  glm::quat Target() const { return TargetQuaternion; }
  glm::quat Start() const { return OldQuaternion; }

 private:
  void DelayCloseUP();

  glm::quat OldQuaternion{1, 0, 0, 0};
  glm::quat TargetQuaternion{1, 0, 0, 0};
  bool IsCloseUP = false;
  int Direction = 0;
  float CloseUpTarget = 0.0f;
  float DoneZ = 0.0f;
};
