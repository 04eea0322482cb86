#pragma once
// The primitive meshes a MeshRenderer names, as triangle lists with normals and texture
// coordinates. Sizes: unit cube, sphere of diameter 1, cylinder and capsule of diameter 1 and
// height 2, cone of base diameter 1 and height 1, plane of 10 x 10 on the XZ plane, unit quad on
// the XY plane facing -z.

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <iterator>
#include <string_view>
#include <vector>

namespace platform::window {

struct MeshVertex {
  float position[3];
  float normal[3];
  float uv[2];
};

// How finely the round primitives are cut at each detail level, finest first; flat-sided ones are
// the same at every level.
struct DetailCut {
  int segments;  // around the axis
  int rings;     // from a pole to the equator of a sphere or a capsule's end
};
constexpr DetailCut kDetailCuts[] = {{24, 8}, {16, 6}, {10, 4}, {6, 2}};
constexpr int kMeshDetails = static_cast<int>(std::size(kDetailCuts));

// The vertices of a primitive (three per triangle) at a detail level; an unknown name gives the
// cube.
std::vector<MeshVertex> PrimitiveMesh(std::string_view name, int detail = 0);

// The radius of the sphere around the origin that holds every vertex.
float BoundingRadius(const std::vector<MeshVertex>& vertices);

// The view volume of a view-projection matrix as six planes, worked out once a frame.
class ViewVolume {
 public:
  explicit ViewVolume(const glm::mat4& view_projection);
  // Whether a sphere (world centre and radius) reaches into the volume; false only when it lies
  // wholly outside one of the planes.
  bool Sees(glm::vec3 centre, float radius) const;

 private:
  glm::vec4 planes_[6];  // unit normal (xyz) and offset (w); inside where dot + w >= 0
};

// Whether the primitive's shape depends on the detail level.
bool IsRoundMesh(std::string_view name);

// The detail level that keeps a round primitive's outline within about a pixel and a half of the
// true curve, for an object whose round cross-section spans `radius_px` pixels on screen.
int DetailForRadius(float radius_px);

// Whether the primitive is a closed solid whose triangles all wind counter-clockwise seen from
// outside, so that its back faces can be culled (the plane and the quad are open).
bool IsClosedMesh(std::string_view name);

}  // namespace platform::window
