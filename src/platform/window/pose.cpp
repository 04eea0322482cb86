#include "platform/window/pose.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/animation.h"

namespace platform::window {

namespace {

constexpr float kHipY = 0.95f, kHipX = 0.095f;
constexpr float kShoulderY = 1.45f, kShoulderX = 0.23f;

float Smooth(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

float Deg(float degrees) {
  return glm::radians(degrees);
}

glm::mat4 Turn(glm::vec3 joint, glm::vec3 euler) {
  glm::mat4 m = glm::translate(glm::mat4(1.0f), joint);
  m = glm::rotate(m, euler.y, glm::vec3(0, 1, 0));
  m = glm::rotate(m, euler.z, glm::vec3(0, 0, 1));
  m = glm::rotate(m, -euler.x, glm::vec3(1, 0, 0));  // positive pitch swings forward (+z)
  return glm::translate(m, -joint);
}

// A leg or arm swinging forward and back with the walk's phase.
void Walk(Pose& p, float phase, float leg_swing, float arm_swing, float bob, float sway) {
  float s = std::sin(phase);
  p.leg[0].x = Deg(leg_swing) * s;
  p.leg[1].x = -Deg(leg_swing) * s;
  p.arm[0].x = -Deg(arm_swing) * s;
  p.arm[1].x = Deg(arm_swing) * s;
  p.arm[0].z = -Deg(4);
  p.arm[1].z = Deg(4);
  float up = bob * std::abs(std::cos(phase));
  p.body = glm::translate(glm::mat4(1.0f), glm::vec3(sway * s, up, 0));
  p.body = glm::rotate(p.body, Deg(3) * sway * 25.0f * s, glm::vec3(0, 0, 1));
}

// The kicking leg winds up, reaches full extension exactly at the contact, and returns; no
// swing passes the horizontal, so the foot is furthest out at the contact itself. The kind is the
// digit of the state's name.
void KickPose(Pose& p, char kind, float time, float length, float contact) {
  const float two_pi = glm::two_pi<float>();
  const float hit = contact > 0.0f ? contact : length * 0.5f;
  // Accelerating into the contact (a sharp peak there), easing out after it.
  float in = std::clamp(time / hit, 0.0f, 1.0f);
  float reach = time < hit ? in * in : 1.0f - Smooth((time - hit) / (length - hit));
  float wind = time < hit ? std::sin(glm::pi<float>() * std::min(time / (hit * 0.6f), 1.0f)) : 0;
  p.arm[0] = {Deg(-30) * reach, 0, Deg(-30) * reach};
  p.arm[1] = {Deg(-30) * reach, 0, Deg(30) * reach};
  if (kind == '1') {  // front kick
    p.leg[1].x = Deg(86) * reach - Deg(35) * wind;
    p.body = glm::rotate(glm::mat4(1.0f), Deg(-2) * reach, glm::vec3(1, 0, 0));
  } else if (kind == '2') {  // side kick: turned side-on, the leg out, the body leaning away
    float turn = time < hit ? Smooth(time / (hit * 0.5f)) : reach;
    p.leg[1].z = Deg(85) * reach;
    p.body = glm::rotate(glm::mat4(1.0f), Deg(-90) * turn, glm::vec3(0, 1, 0));
    p.body = glm::rotate(p.body, Deg(-20) * reach, glm::vec3(0, 0, 1));
  } else if (kind == '3') {  // spinning kick: one turn that ends with the leg out
    float spin = Smooth(std::min(time / hit, 1.0f));
    p.body = glm::rotate(glm::mat4(1.0f), two_pi * spin, glm::vec3(0, 1, 0));
    p.leg[1].x = Deg(80) * reach;
  } else {  // jumping kick: both feet leave the floor, the right leg strikes
    float jump = time < hit ? std::sin(glm::half_pi<float>() * in)
                            : std::cos(glm::half_pi<float>() *
                                       std::clamp((time - hit) / (length - hit), 0.0f, 1.0f));
    p.body = glm::translate(glm::mat4(1.0f), glm::vec3(0, 0.45f * jump, 0));
    p.leg[0].x = Deg(-40) * jump;
    p.leg[1].x = Deg(85) * reach;
  }
}

}  // namespace

Limb LimbAt(glm::vec3 p) {
  // A piece on the middle line below the hips (a skirt, a train) hangs from the body.
  if (p.y < kHipY - 0.02f && std::abs(p.x) > 0.03f && std::abs(p.x) < 0.2f)
    return p.x < 0 ? Limb::LegL : Limb::LegR;
  if (std::abs(p.x) > 0.17f && p.y > 0.75f && p.y < kShoulderY + 0.05f)
    return p.x < 0 ? Limb::ArmL : Limb::ArmR;
  return Limb::Body;
}

glm::mat4 Pose::For(Limb limb) const {
  switch (limb) {
    case Limb::LegL:
      return body * Turn({-kHipX, kHipY, 0}, leg[0]);
    case Limb::LegR:
      return body * Turn({kHipX, kHipY, 0}, leg[1]);
    case Limb::ArmL:
      return body * Turn({-kShoulderX, kShoulderY, 0}, {arm[0].x, arm[0].y, -arm[0].z});
    case Limb::ArmR:
      return body * Turn({kShoulderX, kShoulderY, 0}, arm[1]);
    case Limb::Body:
      break;
  }
  return body;
}

Pose PoseFor(std::string_view state, float time, float length, float contact) {
  Pose p;
  const float two_pi = glm::two_pi<float>();
  const float cycle = length > 0.0f ? time / length : 0.0f;
  if (state == "Walk") {
    Walk(p, two_pi * cycle, 24, 20, 0.03f, 0.0f);
  } else if (state == "WalkStyle2") {  // the catwalk: hips sway, small arm swing
    Walk(p, two_pi * cycle, 20, 8, 0.02f, 0.025f);
    p.leg[0].y = p.leg[1].y = 0.0f;
    p.leg[0].z = Deg(-4);
    p.leg[1].z = Deg(4);
  } else if (state == "WalkStyle3") {  // the strut: long steps, big arm swing, bounce
    Walk(p, two_pi * cycle, 32, 38, 0.06f, 0.0f);
  } else if (state == "WalkStyle4") {  // walking with a prop held up in the right hand
    Walk(p, two_pi * cycle, 22, 18, 0.03f, 0.01f);
    p.arm[1] = {Deg(70), 0, Deg(10)};
  } else if (state == "Pose") {  // hand on the hip, the other raised, a lean
    float in = Smooth(time / 0.35f);
    p.arm[0] = {Deg(10) * in, 0, Deg(-45) * in};
    p.arm[1] = {Deg(20) * in, 0, Deg(150) * in};
    p.leg[1] = {Deg(12) * in, 0, Deg(6) * in};
    p.body = glm::rotate(glm::mat4(1.0f), Deg(6) * in, glm::vec3(0, 0, 1));
  } else if (state.rfind("Kick", 0) == 0) {
    KickPose(p, state.size() > 4 ? state[4] : '1', time, length, contact);
  } else if (state == "Hit") {  // struck: snapped back off the feet at once, arms flung out
    float t = std::clamp(time / std::max(length, 0.01f), 0.0f, 1.0f);
    float k = 1.0f - (1.0f - t) * (1.0f - t);  // the blow's speed is all at the start
    p.body = glm::translate(glm::mat4(1.0f), glm::vec3(0, 0.15f * k, -0.15f * k)) *
             Turn({0, kHipY, 0}, {Deg(30) * k, 0, 0});
    p.arm[0] = {Deg(70) * k, 0, Deg(-75) * k};
    p.arm[1] = {Deg(70) * k, 0, Deg(75) * k};
    p.leg[0].x = Deg(30) * k;
    p.leg[1].x = Deg(45) * k;
  } else if (state == "Fall") {  // tumbling over backwards, tucked, until flat on the back
    float k = Smooth(time / std::max(length, 0.01f));
    float tuck = std::sin(glm::pi<float>() * k);  // curled up while in the air
    p.body = glm::translate(glm::mat4(1.0f), glm::vec3(0, 0.15f - 1.0f * k, -0.15f)) *
             Turn({0, kHipY, 0}, {Deg(30 + 420 * k), 0, 0});
    p.arm[0] = {Deg(70 + 40 * tuck), 0, Deg(-75 + 40 * tuck)};
    p.arm[1] = {Deg(70 + 40 * tuck), 0, Deg(75 - 40 * tuck)};
    p.leg[0].x = Deg(30 + 60 * tuck);
    p.leg[1].x = Deg(45 + 50 * tuck);
  } else if (state == "Dance") {  // sway, bounce, arms up in turn
    float beat = two_pi * time / 0.6f;
    p.body = glm::translate(glm::mat4(1.0f), glm::vec3(0, 0.04f * std::abs(std::sin(beat)), 0));
    p.body = glm::rotate(p.body, Deg(20) * std::sin(beat * 0.5f), glm::vec3(0, 1, 0));
    p.arm[0] = {0, 0, Deg(-100) - Deg(60) * std::sin(beat)};
    p.arm[1] = {0, 0, Deg(100) - Deg(60) * std::sin(beat)};
    p.leg[0].x = Deg(15) * std::max(0.0f, std::sin(beat));
    p.leg[1].x = Deg(15) * std::max(0.0f, -std::sin(beat));
  } else {  // idle: breathing, the arms at rest
    float breath = std::sin(two_pi * cycle);
    p.body = glm::translate(glm::mat4(1.0f), glm::vec3(0, 0.006f * breath, 0));
    p.arm[0] = {Deg(2) * breath, 0, Deg(-4)};
    p.arm[1] = {Deg(-2) * breath, 0, Deg(4)};
  }
  return p;
}

Pose PoseOf(const Animator& animator) {
  const AnimatorController* controller = animator.Controller();
  const std::string& state = animator.StateName();
  float time = animator.StateTime();
  int index = controller ? controller->StateIndex(state) : -1;
  if (index < 0) return PoseFor(state, time, 1.0f, -1.0f);
  const auto& clip = controller->clips[static_cast<size_t>(controller->states[index].clip)];
  float contact = clip.events.empty() ? -1.0f : clip.events.front().time;
  if (clip.length > 0.0f)
    time = clip.loop ? std::fmod(time, clip.length) : std::min(time, clip.length);
  return PoseFor(state, time, clip.length, contact);
}

}  // namespace platform::window
