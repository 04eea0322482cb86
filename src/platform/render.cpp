/*
 * Registers a camera as its scene's main one on request or on waking with the flag set; withdrawal
 * leaves another camera's registration alone.
 */
#include "platform/render.h"

namespace platform {

void Camera::Awake() {
  if (main) SetMain(true);
}

void Camera::SetMain(bool on) {
  main = on;
  Scene& scene = Object().GetScene();
  if (on)
    scene.SetMainCamera(this);
  else if (scene.MainCamera() == this)
    scene.SetMainCamera(nullptr);
}

void Camera::OnDestroy() {
  if (Object().GetScene().MainCamera() == this) Object().GetScene().SetMainCamera(nullptr);
}

}  // namespace platform
