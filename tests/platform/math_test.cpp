/*
 * Checks the interpolation, Euler, look-rotation and quaternion helpers against hand-worked values
 * and general properties. The axes are +x right, +y up and +z forward, with angles in degrees, and
 * positive pitch looks down. Rotations are compared by the angle between them, since different
 * quaternions or Euler triples can describe the same turn. That makes most rotation checks depend
 * on Angle, which has a test of its own near the end. Tables cover known cases, and seeded random
 * angles cover the rest repeatably.
 */
#include "platform/math.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/random.h"

namespace platform::math {
namespace {

constexpr float kEps = 1e-5f;

// Compares each component with an absolute tolerance of 1e-4. A NaN component fails the match,
// because comparisons with NaN are false.
MATCHER_P(VecNear, expected, "") {
  const glm::vec3 d = arg - expected;
  *result_listener << "is (" << arg.x << ", " << arg.y << ", " << arg.z << ")";
  return std::abs(d.x) < 1e-4f && std::abs(d.y) < 1e-4f && std::abs(d.z) < 1e-4f;
}

// Same rotation: q and -q are equal as rotations.
MATCHER_P(SameRotation, expected, "") {
  // Relies on Angle giving 0 for q and -q, which the Angle test checks.
  const float angle = Angle(arg, expected);
  *result_listener << "differs by " << angle << " degrees";
  return angle < 0.01f;
}

// Angular distance in degrees between two angles, modulo 360.
float AngleDiff(float a, float b) {
  // Full turns drop out first, then the shorter way round is taken: 359.99 and 0.01 differ by
  // 359.98, which becomes 0.02.
  const float d = std::fmod(std::abs(a - b), 360.0f);
  return std::min(d, 360.0f - d);
}

// --- Lerp / MoveTowards ---

TEST(Lerp, ClampsTAndHitsEndsExactly) {
  struct Case {
    float a, b, t, expected;
  };
  // The last row needs the end value returned as it stands. Computing a + (b - a) * t in float
  // loses 3.3 beside 1e30 and gives 0.
  const Case cases[] = {{2, 10, 0, 2},         {2, 10, 1, 10},         {2, 10, 0.25f, 4},
                        {2, 10, -3, 2},        {2, 10, 1.5f, 10},      {10, 2, 0.5f, 6},
                        {0.1f, 0.7f, 1, 0.7f}, {-1e30f, 3.3f, 1, 3.3f}};
  for (const Case& c : cases) {
    EXPECT_EQ(Lerp(c.a, c.b, c.t), c.expected) << c.a << " " << c.b << " t=" << c.t;
  }
}

TEST(Lerp, UnclampedExtrapolates) {
  EXPECT_FLOAT_EQ(LerpUnclamped(0.0f, 10.0f, 1.5f), 15.0f);
  EXPECT_FLOAT_EQ(LerpUnclamped(0.0f, 10.0f, -0.5f), -5.0f);
  EXPECT_THAT(LerpUnclamped(glm::vec3(0, 0, 0), glm::vec3(2, 4, -6), 2.0f),
              VecNear(glm::vec3(4, 8, -12)));
  // Stepping back by one whole span: x is 1 - (3 - 1) = -1, and y is 1 - (-1 - 1) = 3.
  const glm::vec2 v = LerpUnclamped(glm::vec2(1, 1), glm::vec2(3, -1), -1.0f);
  EXPECT_FLOAT_EQ(v.x, -1.0f);
  EXPECT_FLOAT_EQ(v.y, 3.0f);
}

TEST(Lerp, VectorsClampPerCall) {
  const glm::vec3 a(1, 2, 3), b(3, 6, -3);
  EXPECT_THAT(Lerp(a, b, 0.5f), VecNear(glm::vec3(2, 4, 0)));
  EXPECT_THAT(Lerp(a, b, 7.0f), VecNear(b));
  EXPECT_THAT(Lerp(a, b, -7.0f), VecNear(a));
  const glm::vec2 v = Lerp(glm::vec2(0, 0), glm::vec2(4, -8), 2.0f);
  EXPECT_EQ(v, glm::vec2(4, -8));
  EXPECT_EQ(Lerp(glm::vec2(0, 0), glm::vec2(4, -8), 0.25f), glm::vec2(1, -2));
}

TEST(MoveTowards, StepsByAtMostMaxDeltaAndNeverOvershoots) {
  const glm::vec3 from(0, 0, 0), to(3, 0, 4);  // distance 5
  // One unit out of five is a fifth of the way: (3, 0, 4) / 5 = (0.6, 0, 0.8).
  EXPECT_THAT(MoveTowards(from, to, 1.0f), VecNear(glm::vec3(0.6f, 0, 0.8f)));
  // Exact equality, not closeness: once the step covers the distance the target itself must come
  // back. The call with equal points must also avoid dividing by a zero distance.
  EXPECT_EQ(MoveTowards(from, to, 5.0f), to);
  EXPECT_EQ(MoveTowards(from, to, 100.0f), to);
  EXPECT_EQ(MoveTowards(to, to, 1.0f), to);
  EXPECT_EQ(MoveTowards(from, to, 0.0f), from);
  glm::vec3 p = from;
  // Five steps would do without rounding. Two more show that it arrives exactly and then stays.
  for (int i = 0; i < 7; ++i) p = MoveTowards(p, to, 1.0f);
  EXPECT_EQ(p, to);
}

// --- Euler ---

struct EulerCase {
  // Pitch about x, yaw about y and roll about z, followed by where the three local axes must
  // point.
  glm::vec3 degrees;
  glm::vec3 forward, right, up;
};

class EulerTable : public testing::TestWithParam<EulerCase> {};

TEST_P(EulerTable, GivesKnownBasisVectors) {
  const EulerCase& c = GetParam();
  const glm::quat q = Euler(c.degrees);
  EXPECT_THAT(Forward(q), VecNear(c.forward));
  EXPECT_THAT(Right(q), VecNear(c.right));
  EXPECT_THAT(Up(q), VecNear(c.up));
}

// Sine and cosine of 45 degrees, about 0.7071.
const float kH = std::sqrt(0.5f);

// For {90, 90, 0}, pitch turns forward down to -y, and yaw about y leaves it there while taking
// right from +x to -z. With yaw first, forward would end at +x instead.
INSTANTIATE_TEST_SUITE_P(
    KnownAngles, EulerTable,
    testing::Values(EulerCase{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
                    EulerCase{{0, 90, 0}, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}},    // yaw right
                    EulerCase{{0, -90, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},   // yaw left
                    EulerCase{{0, 180, 0}, {0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},  // turn around
                    EulerCase{{90, 0, 0}, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}},    // pitch down
                    EulerCase{{-90, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}},   // pitch up
                    EulerCase{{45, 0, 0}, {0, -kH, kH}, {1, 0, 0}, {0, kH, kH}},
                    EulerCase{{0, 0, 90}, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},  // roll
                    // Order: roll, then pitch, then yaw. Applying them the other way round differs.
                    EulerCase{{90, 90, 0}, {0, -1, 0}, {0, 0, -1}, {1, 0, 0}},
                    EulerCase{{0, 90, 90}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                    EulerCase{{90, 0, 90}, {0, -1, 0}, {0, 0, 1}, {-1, 0, 0}}));

class EulerRoundTrip : public testing::TestWithParam<glm::vec3> {};

TEST_P(EulerRoundTrip, EulerAnglesRecoversTheAngles) {
  const glm::vec3 in = GetParam();
  const glm::vec3 out = EulerAngles(Euler(in));
  // Results are normalised to 0 up to but not including 360, so an input of -30 comes back as 330.
  // AngleDiff treats those as equal.
  for (int i = 0; i < 3; ++i) {
    EXPECT_GE(out[i], 0.0f);
    EXPECT_LT(out[i], 360.0f);
    EXPECT_LT(AngleDiff(out[i], in[i]), 0.01f) << "axis " << i << ": got " << out[i];
  }
}

// Pitch stays inside 90 degrees either way because beyond that a different triple describes the
// same rotation, and the inputs would not come back.
INSTANTIATE_TEST_SUITE_P(PitchWithinNinety, EulerRoundTrip,
                         testing::Values(glm::vec3(0, 0, 0), glm::vec3(30, 45, 60),
                                         glm::vec3(-30, 200, 10), glm::vec3(10, 359, 350),
                                         glm::vec3(89.5f, 10, 20), glm::vec3(-89.5f, 300, 5),
                                         glm::vec3(0, -90, 0), glm::vec3(5, 180, 180),
                                         glm::vec3(0, 0, 720.5f)));

// Here pitch may lie outside 90 degrees, so the recovered angles can differ from the inputs; only
// the rebuilt rotation has to agree. The fixed seed repeats the same angles on each run.
TEST(EulerAngles, AnyRotationSurvivesTheRoundTrip) {
  Random random(4);
  for (int i = 0; i < 500; ++i) {
    const glm::vec3 in(random.Range(-720.0f, 720.0f), random.Range(-720.0f, 720.0f),
                       random.Range(-720.0f, 720.0f));
    const glm::quat q = Euler(in);
    EXPECT_THAT(Euler(EulerAngles(q)), SameRotation(q)) << in.x << " " << in.y << " " << in.z;
  }
  // Within a hair of straight up or down, where yaw and roll are hardest to tell apart.
  for (int i = 0; i < 500; ++i) {
    // Odd rounds look down and even ones up, with pitch up to 0.2 degrees to either side of
    // vertical.
    const float pitch = (i % 2 ? 90.0f : -90.0f) + random.Range(-0.2f, 0.2f);
    const glm::vec3 in(pitch, random.Range(0.0f, 360.0f), random.Range(0.0f, 360.0f));
    const glm::quat q = Euler(in);
    EXPECT_THAT(Euler(EulerAngles(q)), SameRotation(q)) << in.x << " " << in.y << " " << in.z;
  }
}

TEST(EulerAngles, StraightUpOrDownFoldsRollIntoYaw) {
  for (float pitch : {90.0f, -90.0f}) {
    // At vertical, yaw and roll turn about the same line, so only their combination can be
    // recovered. With pitch 90 the roll counts against yaw, 30 - 20 = 10; with pitch -90 it adds,
    // 30 + 20 = 50.
    const glm::quat q = Euler({pitch, 30, 20});
    const glm::vec3 out = EulerAngles(q);
    EXPECT_LT(AngleDiff(out.x, pitch), 0.01f);
    EXPECT_EQ(out.z, 0.0f);
    EXPECT_THAT(Euler(out), SameRotation(q));
  }
}

// --- LookRotation ---

class LookRotationTable : public testing::TestWithParam<glm::vec3> {};

TEST_P(LookRotationTable, ForwardPointsAlongTheDirectionWithUpAsCloseToYAsPossible) {
  const glm::vec3 dir = GetParam();
  const glm::quat q = LookRotation(dir);
  EXPECT_NEAR(glm::length(q), 1.0f, kEps);
  const glm::vec3 f = glm::normalize(dir);
  EXPECT_THAT(Forward(q), VecNear(f));
  // Right is horizontal and to the right of forward; up is the rest of a proper basis.
  EXPECT_THAT(Right(q), VecNear(glm::normalize(glm::cross(glm::vec3(0, 1, 0), f))));
  EXPECT_THAT(Up(q), VecNear(glm::cross(f, Right(q))));
  EXPECT_GT(Up(q).y, 0.0f);
}

// No direction here is parallel to y. The expected right vector normalises a cross product with y,
// which would be zero for such a direction.
INSTANTIATE_TEST_SUITE_P(Directions, LookRotationTable,
                         testing::Values(glm::vec3(0, 0, 1), glm::vec3(0, 0, -1),
                                         glm::vec3(1, 0, 0), glm::vec3(-1, 0, 0),
                                         glm::vec3(0, 0, 5), glm::vec3(1, 1, 1),
                                         glm::vec3(-3, -2, -1), glm::vec3(0.3f, -2, 5),
                                         glm::vec3(-0.01f, 0.5f, -4), glm::vec3(2, 0, -2)));

TEST(LookRotation, AgreesWithEulerForPlainTurns) {
  EXPECT_THAT(LookRotation({0, 0, 1}), SameRotation(glm::quat(1, 0, 0, 0)));
  EXPECT_THAT(LookRotation({1, 0, 0}), SameRotation(Euler({0, 90, 0})));
  EXPECT_THAT(LookRotation({0, 0, -1}), SameRotation(Euler({0, 180, 0})));
  // Equal parts down and forward make a 45 degree slope, and looking down is positive pitch.
  EXPECT_THAT(LookRotation({0, -1, 1}), SameRotation(Euler({45, 0, 0})));
}

TEST(LookRotation, HonoursACustomUp) {
  const glm::quat q = LookRotation({0, 0, 1}, {1, 0, 0});
  EXPECT_THAT(Forward(q), VecNear(glm::vec3(0, 0, 1)));
  EXPECT_THAT(Up(q), VecNear(glm::vec3(1, 0, 0)));
  // Right is up cross forward, so +x cross +z gives -y.
  EXPECT_THAT(Right(q), VecNear(glm::vec3(0, -1, 0)));
  // An up that is not perpendicular is straightened, keeping forward exact.
  const glm::quat tilted = LookRotation({0, 0, 2}, {0, 1, 1});
  EXPECT_THAT(Forward(tilted), VecNear(glm::vec3(0, 0, 1)));
  // Taking the forward part out of (0, 1, 1) leaves (0, 1, 0).
  EXPECT_THAT(Up(tilted), VecNear(glm::vec3(0, 1, 0)));
}

TEST(LookRotation, DegenerateInputsGiveSensibleRotations) {
  const glm::quat identity(1, 0, 0, 0);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_THAT(LookRotation({0, 0, 0}), SameRotation(identity));
  // NaN must be caught explicitly: a check such as "length below a limit" is false for NaN and
  // would let it through.
  EXPECT_THAT(LookRotation({nan, 0, 1}), SameRotation(identity));

  // Looking straight up or down along up: a plain pitch, right stays +x.
  const glm::quat up = LookRotation({0, 3, 0});
  // The same basis as Euler({-90, 0, 0}) in the table above; looking down matches Euler({90, 0,
  // 0}).
  EXPECT_THAT(Forward(up), VecNear(glm::vec3(0, 1, 0)));
  EXPECT_THAT(Right(up), VecNear(glm::vec3(1, 0, 0)));
  EXPECT_THAT(Up(up), VecNear(glm::vec3(0, 0, -1)));
  const glm::quat down = LookRotation({0, -1, 0});
  EXPECT_THAT(Forward(down), VecNear(glm::vec3(0, -1, 0)));
  EXPECT_THAT(Right(down), VecNear(glm::vec3(1, 0, 0)));
  EXPECT_THAT(Up(down), VecNear(glm::vec3(0, 0, 1)));

  // Forward parallel to a custom up, and a zero up: still upright where possible.
  const glm::quat back = LookRotation({0, 0, -1}, {0, 0, 1});
  EXPECT_THAT(Forward(back), VecNear(glm::vec3(0, 0, -1)));
  // The requested up lies along the view line and cannot be used, so +y takes its place. The zero
  // up below falls back the same way.
  EXPECT_THAT(Up(back), VecNear(glm::vec3(0, 1, 0)));
  const glm::quat side = LookRotation({1, 0, 0}, {0, 0, 0});
  EXPECT_THAT(Forward(side), VecNear(glm::vec3(1, 0, 0)));
  EXPECT_THAT(Up(side), VecNear(glm::vec3(0, 1, 0)));
}

// --- Slerp / Angle ---

TEST(Angle, MeasuresTheTurnBetweenRotations) {
  const glm::quat identity(1, 0, 0, 0);
  EXPECT_NEAR(Angle(identity, Euler({0, 90, 0})), 90.0f, 1e-3f);
  // The short way across 0 counts, so this is 20 and not 340.
  EXPECT_NEAR(Angle(Euler({0, 10, 0}), Euler({0, 350, 0})), 20.0f, 1e-3f);
  EXPECT_NEAR(Angle(identity, Euler({0, 180, 0})), 180.0f, 1e-3f);
  const glm::quat q = Euler({20, 30, 40});
  EXPECT_NEAR(Angle(q, -q), 0.0f, 1e-3f);
  // Taking acos of a float dot product would fail here: the cosine of half this angle differs from
  // 1 by about 4e-9, which rounds away and gives 0.
  EXPECT_NEAR(Angle(q, q * Euler({0.01f, 0, 0})), 0.01f, 1e-3f);  // precise near zero
}

TEST(Slerp, EndsMidpointAndClamping) {
  const glm::quat a = Euler({0, 0, 0});
  const glm::quat b = Euler({0, 90, 0});
  EXPECT_THAT(Slerp(a, b, 0.0f), SameRotation(a));
  EXPECT_THAT(Slerp(a, b, 1.0f), SameRotation(b));
  EXPECT_THAT(Slerp(a, b, 0.5f), SameRotation(Euler({0, 45, 0})));
  // A t outside 0 to 1 stops at the nearer end and does not turn past it.
  EXPECT_THAT(Slerp(a, b, -1.0f), SameRotation(a));
  EXPECT_THAT(Slerp(a, b, 3.0f), SameRotation(b));
  EXPECT_NEAR(glm::length(Slerp(a, b, 0.3f)), 1.0f, kEps);
}

TEST(Slerp, TakesTheShortWayRound) {
  // 10 and 350 degrees of yaw are 20 apart; the midpoint is 0, not 180.
  const glm::quat a = Euler({0, 10, 0});
  const glm::quat b = Euler({0, 350, 0});
  EXPECT_THAT(Slerp(a, b, 0.5f), SameRotation(glm::quat(1, 0, 0, 0)));
  // The sign of a quaternion must not change the path.
  EXPECT_THAT(Slerp(a, -b, 0.5f), SameRotation(glm::quat(1, 0, 0, 0)));
}

TEST(Slerp, MovesAtConstantAngularSpeed) {
  const glm::quat a = Euler({10, 20, 30});
  const glm::quat b = Euler({80, 150, -20});
  const float total = Angle(a, b);
  for (float t : {0.1f, 0.25f, 0.5f, 0.9f}) {
    const glm::quat q = Slerp(a, b, t);
    // Both parts are measured, so q must lie on the direct path and divide it in proportion to t.
    // Blending components and normalising would give an uneven speed over a turn this large.
    EXPECT_NEAR(Angle(a, q), total * t, 0.02f) << "t=" << t;
    EXPECT_NEAR(Angle(q, b), total * (1 - t), 0.02f) << "t=" << t;
  }
  // Nearly equal rotations take the normalised-lerp path and stay between the ends.
  const glm::quat c = a * Euler({0, 0.01f, 0});
  // With ends only 0.01 degrees apart the sine that slerp divides by is close to zero, so this
  // checks that the result keeps unit length and sits halfway, at 0.005 degrees.
  EXPECT_NEAR(glm::length(Slerp(a, c, 0.5f)), 1.0f, kEps);
  EXPECT_NEAR(Angle(a, Slerp(a, c, 0.5f)), 0.005f, 1e-3f);
}

}  // namespace
}  // namespace platform::math
