#pragma once
// The look of the model's animation clips, made procedurally: the renderer bends the pieces of an
// animated figure (legs, arms, the rest of the body) by the Animator's current state and time.
// The scene's nodes never move for it, so a headless run is the same frame for frame.

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <string_view>

namespace platform {
class Animator;
}

namespace platform::window {

enum class Limb { Body, LegL, LegR, ArmL, ArmR };

// Which limb a piece belongs to, from its position in the figure's own space (x across, y up
// from the feet; a figure about 1.8 tall).
Limb LimbAt(glm::vec3 local);

// A figure's pose at one moment: the body's transform and each limb's turn about its joint.
struct Pose {
  glm::mat4 body{1.0f};  // applied to every piece, in the figure's space
  glm::vec3 leg[2]{};    // Euler radians (pitch forward, yaw, roll out) of left, right
  glm::vec3 arm[2]{};
  // The transform of a piece of this limb, in the figure's space.
  glm::mat4 For(Limb limb) const;
};

// The pose of a clip at `time` seconds into a state of `length` seconds; `contact` is the time
// of the clip's first event (the kick's contact) or negative.
Pose PoseFor(std::string_view state, float time, float length, float contact);

// The current pose of an animator.
Pose PoseOf(const Animator& animator);

}  // namespace platform::window
