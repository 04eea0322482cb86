// The primitive meshes' triangles: the renderer culls the back faces of the closed ones, so a
// triangle wound the wrong way would vanish from the screen.

#include "platform/window/meshes.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>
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

TEST_P(ClosedMesh, EveryTriangleHasAreaAndWindsCounterClockwiseFromOutside) {
  ASSERT_TRUE(IsClosedMesh(GetParam()));
  const std::vector<MeshVertex> v = PrimitiveMesh(GetParam());
  ASSERT_FALSE(v.empty());
  ASSERT_EQ(v.size() % 3, 0u);
  for (size_t i = 0; i < v.size(); i += 3) {
    glm::vec3 face = glm::cross(P(v[i + 1]) - P(v[i]), P(v[i + 2]) - P(v[i]));
    ASSERT_GT(glm::length(face), 1e-7f) << GetParam() << " triangle " << i / 3 << " is flat";
    // Counter-clockwise seen from outside: the right-hand normal points the way the surface faces.
    for (int k = 0; k < 3; ++k)
      ASSERT_GT(glm::dot(face, N(v[i + k])), 0.0f)
          << GetParam() << " triangle " << i / 3 << " winds inward";
  }
}

INSTANTIATE_TEST_SUITE_P(Primitives, ClosedMesh,
                         testing::Values("cube", "sphere", "capsule", "cylinder", "cone"));

TEST(OpenMesh, PlaneAndQuadAreNotCulled) {
  EXPECT_FALSE(IsClosedMesh("plane"));
  EXPECT_FALSE(IsClosedMesh("quad"));
}

}  // namespace
}  // namespace platform::window
