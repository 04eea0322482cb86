// The procedural clips: which limb a piece is, kicks reaching full extension at their contact
// event, and the walk styles, pose, fall and dance each looking different.

#include "platform/window/pose.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace platform::window {
namespace {

TEST(Pose, PiecesBelongToTheirLimbs) {
  struct Case {
    glm::vec3 at;
    Limb limb;
  };
  const Case cases[] = {
      {{-0.095f, 0.5f, 0}, Limb::LegL}, {{0.095f, 0.035f, 0.045f}, Limb::LegR},
      {{-0.23f, 1.2f, 0}, Limb::ArmL},  {{0.23f, 0.87f, 0}, Limb::ArmR},
      {{0, 1.24f, 0}, Limb::Body},      {{0, 1.68f, 0}, Limb::Body},
      {{0, 0.96f, 0}, Limb::Body},      {{0, 0.6f, 0}, Limb::Body},  // a skirt hangs from the hips
  };
  for (const Case& c : cases)
    EXPECT_EQ(LimbAt(c.at), c.limb) << c.at.x << "," << c.at.y << "," << c.at.z;
}

// Where the right foot is in the figure's space.
glm::vec3 RightFoot(const Pose& pose) {
  return glm::vec3(pose.For(Limb::LegR) * glm::vec4(0.095f, 0.035f, 0.1f, 1.0f));
}

TEST(Pose, EachKickReachesFullExtensionAtItsContact) {
  struct Kick {
    const char* state;
    float length, contact;
  };
  for (Kick k : {Kick{"Kick1", 1.2f, 0.55f}, Kick{"Kick2", 1.0f, 0.45f}, Kick{"Kick3", 1.4f, 0.65f},
                 Kick{"Kick4", 1.5f, 0.7f}}) {
    SCOPED_TRACE(k.state);
    // How high the kicking foot is, sampled through the clip.
    auto reach = [&](float t) { return RightFoot(PoseFor(k.state, t, k.length, k.contact)).y; };
    float best_time = -1, best = -1;
    for (float t = 0; t <= k.length; t += 0.01f)
      if (reach(t) > best) best = reach(t), best_time = t;
    EXPECT_NEAR(best_time, k.contact, 0.02f);
    // The models stand 1.0 apart to kick: the foot reaches the other's front at the contact.
    const glm::vec3 foot = RightFoot(PoseFor(k.state, k.contact, k.length, k.contact));
    EXPECT_GT(foot.z, 0.85f) << "the foot reaches forward";
    EXPECT_LT(std::abs(foot.x), 0.35f) << "towards the one in front";
    EXPECT_GT(best, 0.4f) << "the foot is up at the contact";
    EXPECT_LT(reach(k.length), 0.1f) << "and back on the floor by the end";
  }
}

TEST(Pose, ClipsLookDifferent) {
  const char* states[] = {"Idle", "Walk", "WalkStyle2", "WalkStyle3", "WalkStyle4",
                          "Pose", "Hit",  "Fall",       "Dance"};
  auto signature = [](const char* state) {
    Pose p = PoseFor(state, 0.3f, 1.0f, -1.0f);
    std::vector<float> out;
    for (Limb limb : {Limb::Body, Limb::LegL, Limb::LegR, Limb::ArmL, Limb::ArmR}) {
      glm::vec4 tip = p.For(limb) * glm::vec4(0.2f, 0.1f, 0.0f, 1.0f);
      out.insert(out.end(), {tip.x, tip.y, tip.z});
    }
    return out;
  };
  for (size_t a = 0; a < std::size(states); ++a)
    for (size_t b = a + 1; b < std::size(states); ++b) {
      auto sa = signature(states[a]), sb = signature(states[b]);
      float diff = 0;
      for (size_t i = 0; i < sa.size(); ++i) diff += std::abs(sa[i] - sb[i]);
      EXPECT_GT(diff, 0.05f) << states[a] << " and " << states[b] << " look the same";
    }
  // Struck, the model is thrown back, away from its kicker in front; the fall ends on its back:
  // the head near the floor, behind the feet.
  const glm::vec4 head(0, 1.68f, 0, 1);
  for (float t : {0.15f, 0.6f})
    EXPECT_LT((PoseFor("Hit", t, 0.6f, -1.0f).For(Limb::Body) * head).z, -0.1f) << t;
  const glm::vec4 down = PoseFor("Fall", 1.0f, 1.0f, -1.0f).For(Limb::Body) * head;
  EXPECT_LT(down.y, 0.4f);
  EXPECT_LT(down.z, -0.5f);
}

}  // namespace
}  // namespace platform::window
