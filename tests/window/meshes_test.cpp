// The primitive meshes' triangles: the renderer culls the back faces of the closed ones, so a
// triangle wound the wrong way would vanish from the screen.

#include "platform/window/meshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <string>

namespace platform::window {
namespace {

glm::vec3 P(const MeshVertex& v) {
  return {v.position[0], v.position[1], v.position[2]};
}
glm::vec3 N(const MeshVertex& v) {
  return {v.normal[0], v.normal[1], v.normal[2]};
}

class ClosedMesh : public testing::TestWithParam<std::string> {};

TEST_P(ClosedMesh, EveryTriangleHasAreaAndWindsCounterClockwiseFromOutsideAtEveryDetail) {
  ASSERT_TRUE(IsClosedMesh(GetParam()));
  for (int detail = 0; detail < kMeshDetails; ++detail) {
    SCOPED_TRACE("detail " + std::to_string(detail));
    const std::vector<MeshVertex> v = PrimitiveMesh(GetParam(), detail);
    ASSERT_FALSE(v.empty());
    ASSERT_EQ(v.size() % 3, 0u);
    glm::vec3 low(1e9f), high(-1e9f);
    for (size_t i = 0; i < v.size(); i += 3) {
      glm::vec3 face = glm::cross(P(v[i + 1]) - P(v[i]), P(v[i + 2]) - P(v[i]));
      ASSERT_GT(glm::length(face), 1e-7f) << GetParam() << " triangle " << i / 3 << " is flat";
      // Counter-clockwise seen from outside: the right-hand normal points the way the surface
      // faces.
      for (int k = 0; k < 3; ++k) {
        ASSERT_GT(glm::dot(face, N(v[i + k])), 0.0f)
            << GetParam() << " triangle " << i / 3 << " winds inward";
        low = glm::min(low, P(v[i + k]));
        high = glm::max(high, P(v[i + k]));
      }
    }
    // A coarser cut keeps the primitive's size: the outline stays where the object is.
    EXPECT_NEAR(high.x - low.x, 1.0f, 0.02f) << GetParam();
    EXPECT_NEAR(high.y - low.y, GetParam() == "capsule" || GetParam() == "cylinder" ? 2.0f : 1.0f,
                0.02f)
        << GetParam();
  }
}

TEST(MeshDetail, RoundShapesGetCheaperWithEachLevelFlatOnesStayTheSame) {
  for (std::string name : {"sphere", "capsule", "cylinder", "cone"}) {
    ASSERT_TRUE(IsRoundMesh(name));
    for (int detail = 1; detail < kMeshDetails; ++detail)
      EXPECT_LT(PrimitiveMesh(name, detail).size(), PrimitiveMesh(name, detail - 1).size())
          << name << " at detail " << detail;
  }
  for (std::string name : {"cube", "plane", "quad"}) {
    EXPECT_FALSE(IsRoundMesh(name));
    EXPECT_EQ(PrimitiveMesh(name, 2).size(), PrimitiveMesh(name, 0).size()) << name;
  }
}

TEST(MeshDetail, SmallerOnScreenMeansCoarserAndOutOfRangeLevelsClamp) {
  const struct {
    float radius_px;
    int detail;
  } cases[] = {{0.0f, 3},  {11.0f, 3}, {11.3f, 2}, {30.0f, 2},
               {31.5f, 1}, {77.0f, 1}, {79.0f, 0}, {2000.0f, 0}};
  for (const auto& c : cases) EXPECT_EQ(DetailForRadius(c.radius_px), c.detail) << c.radius_px;
  EXPECT_EQ(PrimitiveMesh("sphere", 99).size(), PrimitiveMesh("sphere", kMeshDetails - 1).size());
  EXPECT_EQ(PrimitiveMesh("sphere", -3).size(), PrimitiveMesh("sphere", 0).size());
}

INSTANTIATE_TEST_SUITE_P(Primitives, ClosedMesh,
                         testing::Values("cube", "sphere", "capsule", "cylinder", "cone"));

TEST(OpenMesh, PlaneAndQuadAreNotCulled) {
  EXPECT_FALSE(IsClosedMesh("plane"));
  EXPECT_FALSE(IsClosedMesh("quad"));
}

TEST(MeshBounds, TheBoundingSphereHoldsThePrimitive) {
  EXPECT_NEAR(BoundingRadius(PrimitiveMesh("cube")), std::sqrt(0.75f), 1e-4f);
  EXPECT_NEAR(BoundingRadius(PrimitiveMesh("sphere")), 0.5f, 1e-4f);
  EXPECT_NEAR(BoundingRadius(PrimitiveMesh("capsule")), 1.0f, 1e-4f);
  EXPECT_EQ(BoundingRadius({}), 0.0f);
}

TEST(MeshBounds, OnlySpheresWhollyOutsideTheViewAreLeftOut) {
  // The eye at the origin looking down +z, 60 degrees high, square, seeing from 0.3 to 100.
  const glm::mat4 view_projection = glm::perspectiveLH_NO(glm::radians(60.0f), 1.0f, 0.3f, 100.0f);
  const struct {
    glm::vec3 centre;
    float radius;
    bool seen;
  } cases[] = {
      {{0, 0, 10}, 1.0f, true},      // straight ahead
      {{0, 0, -10}, 1.0f, false},    // behind the eye
      {{0, 0, -0.5f}, 1.0f, true},   // the eye inside it
      {{100, 0, 10}, 1.0f, false},   // far off to the right
      {{100, 0, 10}, 200.0f, true},  // off to the right but big enough to reach in
      {{0, -30, 10}, 1.0f, false},   // below
      {{0, 0, 150}, 1.0f, false},    // beyond the far plane
      {{0, 0, 100.5f}, 1.0f, true},  // across the far plane
      {{6.2f, 0, 10}, 1.0f, true},   // just across the right edge (tan 30 * 10 = 5.77)
  };
  for (const auto& c : cases)
    EXPECT_EQ(ViewVolume(view_projection).Sees(c.centre, c.radius), c.seen)
        << c.centre.x << "," << c.centre.y << "," << c.centre.z << " r " << c.radius;
}

}  // namespace
}  // namespace platform::window
