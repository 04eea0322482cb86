#include "platform/math.h"

#include <cmath>

namespace platform::math {
namespace {

constexpr glm::quat kIdentity(1.0f, 0.0f, 0.0f, 0.0f);

// Shortest turn carrying the identity's forward (0,0,1) onto unit vector f.
glm::quat TurnFromForward(glm::vec3 f) {
  if (f.z < -0.999999f)
    return glm::quat(0.0f, 0.0f, 1.0f, 0.0f);  // backwards: yaw 180, stay upright
  const glm::vec3 c = glm::cross(glm::vec3(0.0f, 0.0f, 1.0f), f);
  return glm::normalize(glm::quat(1.0f + f.z, c.x, c.y, c.z));
}

float WrapDegrees(float degrees) {
  float w = std::fmod(degrees, 360.0f);
  if (w < 0.0f) w += 360.0f;
  if (w >= 360.0f) w = 0.0f;  // -tiny + 360 rounds up to 360
  return w;
}

}  // namespace

glm::quat Slerp(glm::quat a, glm::quat b, float t) {
  t = Clamp01(t);
  float cos_theta = glm::dot(a, b);
  if (cos_theta < 0.0f) {  // q and -q are the same rotation; take the shorter way round
    b = -b;
    cos_theta = -cos_theta;
  }
  if (cos_theta > 0.9995f) {
    // Nearly equal: the sine below would divide by almost zero; a normalised lerp is exact enough.
    return glm::normalize(glm::quat(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t,
                                    a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t));
  }
  const float theta = std::acos(cos_theta);
  const float sin_theta = std::sin(theta);
  const float wa = std::sin((1.0f - t) * theta) / sin_theta;
  const float wb = std::sin(t * theta) / sin_theta;
  return glm::normalize(a * wa + b * wb);
}

glm::quat LookRotation(glm::vec3 forward, glm::vec3 up) {
  const float forward_len2 = glm::dot(forward, forward);
  if (!(forward_len2 > 1e-12f) || !std::isfinite(forward_len2)) return kIdentity;
  const glm::vec3 f = forward / std::sqrt(forward_len2);

  glm::vec3 right = glm::cross(up, f);
  const float right_len2 = glm::dot(right, right);
  if (!(right_len2 > 1e-12f) || !std::isfinite(right_len2)) {
    return TurnFromForward(f);
  }
  right /= std::sqrt(right_len2);
  const glm::vec3 true_up = glm::cross(f, right);
  return glm::normalize(glm::quat_cast(glm::mat3(right, true_up, f)));
}

glm::quat Euler(glm::vec3 degrees) {
  const glm::vec3 r = glm::radians(degrees);
  const glm::quat qx = glm::angleAxis(r.x, glm::vec3(1.0f, 0.0f, 0.0f));
  const glm::quat qy = glm::angleAxis(r.y, glm::vec3(0.0f, 1.0f, 0.0f));
  const glm::quat qz = glm::angleAxis(r.z, glm::vec3(0.0f, 0.0f, 1.0f));
  return qy * qx * qz;
}

glm::vec3 EulerAngles(const glm::quat& q) {
  // For R = Ry(b) Rx(a) Rz(c) (row, column): R12 = -sin a, R10 = sin c cos a,
  // R11 = cos c cos a. glm matrices index [column][row].
  const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  // Pitch from atan2 rather than asin: asin loses precision near +-90 degrees.
  const float sin_pitch = -m[2][1];
  const float cos_pitch = std::sqrt(m[0][1] * m[0][1] + m[1][1] * m[1][1]);
  const float pitch = std::atan2(sin_pitch, cos_pitch);
  // Near +-90 pitch yaw and roll blur into one turn and the small entries they come from get
  // noisy. So take roll first, then read yaw from R * Rz(-roll) = Ry(yaw) Rx(pitch), whose
  // entries stay large: whatever error roll carries, yaw makes up for it.
  const float roll = cos_pitch > 1e-5f ? std::atan2(m[0][1], m[1][1]) : 0.0f;
  const float cr = std::cos(roll);
  const float sr = std::sin(roll);
  const float r00 = m[0][0] * cr - m[1][0] * sr;
  const float r20 = m[0][2] * cr - m[1][2] * sr;
  const float yaw = std::atan2(-r20, r00);
  return {WrapDegrees(glm::degrees(pitch)), WrapDegrees(glm::degrees(yaw)),
          WrapDegrees(glm::degrees(roll))};
}

float Angle(const glm::quat& a, const glm::quat& b) {
  // atan2 of the difference rotation keeps precision near 0, where acos(dot) does not.
  const glm::quat d = glm::conjugate(a) * b;
  const float s = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  return glm::degrees(2.0f * std::atan2(s, std::abs(d.w)));
}

}  // namespace platform::math
