#include "platform/window/meshes.h"

#include <algorithm>
#include <cmath>
#include <glm/glm.hpp>
#include <glm/gtc/constants.hpp>

namespace platform::window {

namespace {

void Push(std::vector<MeshVertex>& out, glm::vec3 p, glm::vec3 n, glm::vec2 uv) {
  out.push_back({{p.x, p.y, p.z}, {n.x, n.y, n.z}, {uv.x, uv.y}});
}

// Two triangles a-c-b, a-d-c with one normal: counter-clockwise seen from outside when a, b, c, d
// run clockwise (as Face lays them out).
void Quad(std::vector<MeshVertex>& out, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d,
          glm::vec3 n) {
  Push(out, a, n, {0, 0});
  Push(out, c, n, {1, 1});
  Push(out, b, n, {1, 0});
  Push(out, a, n, {0, 0});
  Push(out, d, n, {0, 1});
  Push(out, c, n, {1, 1});
}

// A square face of half-size h around c with outward normal n and `up` in its plane: u runs to
// the right of a viewer looking at the face from outside, v runs up.
void Face(std::vector<MeshVertex>& out, glm::vec3 c, glm::vec3 n, glm::vec3 up, glm::vec2 h) {
  glm::vec3 right = glm::cross(up, -n) * h.x;
  glm::vec3 u = up * h.y;
  Quad(out, c - right - u, c + right - u, c + right + u, c - right + u, n);
}

std::vector<MeshVertex> Cube() {
  std::vector<MeshVertex> v;
  const glm::vec3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
  for (glm::vec3 n : {x, -x, z, -z}) Face(v, n * 0.5f, n, y, glm::vec2(0.5f));
  Face(v, y * 0.5f, y, z, glm::vec2(0.5f));
  Face(v, -y * 0.5f, -y, -z, glm::vec2(0.5f));
  return v;
}

// A surface of revolution around y from a profile of (radius, y) points with their normals.
std::vector<MeshVertex> Lathe(const std::vector<glm::vec2>& profile,
                              const std::vector<glm::vec2>& normals, int segments) {
  std::vector<MeshVertex> v;
  for (size_t i = 0; i + 1 < profile.size(); ++i)
    for (int s = 0; s < segments; ++s) {
      float a0 = glm::two_pi<float>() * s / segments;
      float a1 = glm::two_pi<float>() * (s + 1) / segments;
      auto at = [&](size_t k, float a) {
        return glm::vec3(profile[k].x * std::cos(a), profile[k].y, profile[k].x * std::sin(a));
      };
      auto nat = [&](size_t k, float a) {
        glm::vec3 n(normals[k].x * std::cos(a), normals[k].y, normals[k].x * std::sin(a));
        float len = glm::length(n);
        return len > 0.0f ? n / len : glm::vec3(0, 1, 0);
      };
      glm::vec2 uv0(static_cast<float>(s) / segments, static_cast<float>(i) / profile.size());
      glm::vec2 uv1(static_cast<float>(s + 1) / segments,
                    static_cast<float>(i + 1) / profile.size());
      // The rings at a pole or a hard edge repeat points: their zero-area triangles are left out.
      auto triangle = [&](size_t ka, float aa, glm::vec2 ua, size_t kb, float ab, glm::vec2 ub,
                          size_t kc, float ac, glm::vec2 uc) {
        glm::vec3 a = at(ka, aa), b = at(kb, ab), c = at(kc, ac);
        if (glm::length(glm::cross(b - a, c - a)) < 1e-7f) return;
        Push(v, a, nat(ka, aa), ua);
        Push(v, b, nat(kb, ab), ub);
        Push(v, c, nat(kc, ac), uc);
      };
      triangle(i, a0, uv0, i + 1, a0, {uv0.x, uv1.y}, i + 1, a1, uv1);
      triangle(i, a0, uv0, i + 1, a1, uv1, i, a1, {uv1.x, uv0.y});
    }
  return v;
}

std::vector<MeshVertex> Rounded(float radius, float half_straight, int segments, int rings) {
  std::vector<glm::vec2> p, n;
  for (int i = 0; i <= rings; ++i) {  // bottom cap
    float a = -glm::half_pi<float>() + glm::half_pi<float>() * i / rings;
    p.push_back({radius * std::cos(a), -half_straight + radius * std::sin(a)});
    n.push_back({std::cos(a), std::sin(a)});
  }
  for (int i = 0; i <= rings; ++i) {  // top cap
    float a = glm::half_pi<float>() * i / rings;
    p.push_back({radius * std::cos(a), half_straight + radius * std::sin(a)});
    n.push_back({std::cos(a), std::sin(a)});
  }
  return Lathe(p, n, segments);
}

}  // namespace

bool IsClosedMesh(std::string_view name) {
  return name != "plane" && name != "quad";
}

float BoundingRadius(const std::vector<MeshVertex>& vertices) {
  float r2 = 0.0f;
  for (const MeshVertex& v : vertices)
    r2 = std::max(r2, v.position[0] * v.position[0] + v.position[1] * v.position[1] +
                          v.position[2] * v.position[2]);
  return std::sqrt(r2);
}

ViewVolume::ViewVolume(const glm::mat4& m) {
  // The planes are sums and differences of the matrix's rows: w +- x, w +- y, w +- z >= 0.
  const glm::vec4 row_x(m[0][0], m[1][0], m[2][0], m[3][0]);
  const glm::vec4 row_y(m[0][1], m[1][1], m[2][1], m[3][1]);
  const glm::vec4 row_z(m[0][2], m[1][2], m[2][2], m[3][2]);
  const glm::vec4 row_w(m[0][3], m[1][3], m[2][3], m[3][3]);
  const glm::vec4 planes[6] = {row_w + row_x, row_w - row_x, row_w + row_y,
                               row_w - row_y, row_w + row_z, row_w - row_z};
  for (int i = 0; i < 6; ++i) {
    const float length = glm::length(glm::vec3(planes[i]));
    // A degenerate plane (a zero matrix) keeps everything.
    planes_[i] = length > 0.0f ? planes[i] / length : glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
  }
}

bool ViewVolume::Sees(glm::vec3 centre, float radius) const {
  for (const glm::vec4& p : planes_)
    if (glm::dot(glm::vec3(p), centre) + p.w < -radius) return false;
  return true;
}

bool IsRoundMesh(std::string_view name) {
  return name == "sphere" || name == "capsule" || name == "cylinder" || name == "cone";
}

int DetailForRadius(float radius_px) {
  // A circle cut into n segments strays r * (1 - cos(pi / n)) from the curve. The coarsest level
  // within a pixel and a half wins (smooth shading hides the rest); the finest takes what is left.
  // The rings to a hemisphere are always finer than the segments around.
  for (int detail = kMeshDetails - 1; detail > 0; --detail)
    if (radius_px * (1.0f - std::cos(glm::pi<float>() / kDetailCuts[detail].segments)) <= 1.5f)
      return detail;
  return 0;
}

std::vector<MeshVertex> PrimitiveMesh(std::string_view name, int detail) {
  detail = std::clamp(detail, 0, kMeshDetails - 1);
  const int segments = kDetailCuts[detail].segments;
  const int rings = kDetailCuts[detail].rings;
  if (name == "sphere") return Rounded(0.5f, 0.0f, segments, rings);
  if (name == "capsule") return Rounded(0.5f, 0.5f, segments, rings);
  if (name == "cylinder")
    return Lathe({{0, -1}, {0.5f, -1}, {0.5f, -1}, {0.5f, 1}, {0.5f, 1}, {0, 1}},
                 {{0, -1}, {0, -1}, {1, 0}, {1, 0}, {0, 1}, {0, 1}}, segments);
  if (name == "cone")
    return Lathe({{0, -0.5f}, {0.5f, -0.5f}, {0.5f, -0.5f}, {0, 0.5f}},
                 {{0, -1}, {0, -1}, {2, 1}, {2, 1}}, segments);
  std::vector<MeshVertex> v;
  if (name == "plane") {
    Face(v, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, glm::vec2(5.0f));
    return v;
  }
  if (name == "quad") {
    Face(v, {0, 0, 0}, {0, 0, -1}, {0, 1, 0}, glm::vec2(0.5f));
    return v;
  }
  return Cube();
}

}  // namespace platform::window
