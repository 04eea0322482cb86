#pragma once
// Small vector and rotation helpers on glm for a left-handed world: x right, y up, z forward.
// A rotation's forward is rot * (0,0,1), right is rot * (1,0,0), up is rot * (0,1,0). Euler
// angles are in degrees.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace platform::math {

inline float Clamp01(float t) {
  return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
}

// t == 1 returns b exactly: a + (b - a) * 1 can miss b by an ulp, and callers compare against it.
inline float LerpUnclamped(float a, float b, float t) {
  return t == 1.0f ? b : a + (b - a) * t;
}
inline glm::vec2 LerpUnclamped(glm::vec2 a, glm::vec2 b, float t) {
  return {LerpUnclamped(a.x, b.x, t), LerpUnclamped(a.y, b.y, t)};
}
inline glm::vec3 LerpUnclamped(glm::vec3 a, glm::vec3 b, float t) {
  return {LerpUnclamped(a.x, b.x, t), LerpUnclamped(a.y, b.y, t), LerpUnclamped(a.z, b.z, t)};
}

// t is clamped to 0..1.
inline float Lerp(float a, float b, float t) {
  return LerpUnclamped(a, b, Clamp01(t));
}
inline glm::vec2 Lerp(glm::vec2 a, glm::vec2 b, float t) {
  return LerpUnclamped(a, b, Clamp01(t));
}
inline glm::vec3 Lerp(glm::vec3 a, glm::vec3 b, float t) {
  return LerpUnclamped(a, b, Clamp01(t));
}

inline glm::vec3 Forward(const glm::quat& q) {
  return q * glm::vec3(0.0f, 0.0f, 1.0f);
}
inline glm::vec3 Right(const glm::quat& q) {
  return q * glm::vec3(1.0f, 0.0f, 0.0f);
}
inline glm::vec3 Up(const glm::quat& q) {
  return q * glm::vec3(0.0f, 1.0f, 0.0f);
}

// Spherical interpolation along the shorter arc; t is clamped to 0..1.
glm::quat Slerp(glm::quat a, glm::quat b, float t);

// Rotation whose forward is `forward` and whose up is as close to `up` as possible. A zero (or
// non-finite) forward gives identity; a forward parallel to up gives the shortest turn from the
// identity's forward, which keeps the rotation a plain pitch for straight up or down.
glm::quat LookRotation(glm::vec3 forward, glm::vec3 up = glm::vec3(0.0f, 1.0f, 0.0f));

// Rotation about z first, then x, then y (q = qy * qx * qz); positive angles follow the
// right-hand rule, so yaw +90 turns forward to +x and pitch +90 turns forward to -y.
glm::quat Euler(glm::vec3 degrees);

// Inverse of Euler, each angle in [0, 360). Pitch comes back within -90..90 (as 270..360 or
// 0..90); at exactly +-90 pitch the roll is folded into the yaw.
glm::vec3 EulerAngles(const glm::quat& q);

// Angle in degrees (0..180) of the rotation taking a to b.
float Angle(const glm::quat& a, const glm::quat& b);

// Moves current straight toward target by at most max_delta, never overshooting.
inline glm::vec3 MoveTowards(glm::vec3 current, glm::vec3 target, float max_delta) {
  const glm::vec3 delta = target - current;
  const float distance = glm::length(delta);
  if (distance <= max_delta || distance == 0.0f) return target;
  return current + delta * (max_delta / distance);
}

}  // namespace platform::math
