#pragma once
// What the renderer draws: cameras, mesh renderers with materials, lights. Headless runs keep
// them as data; the window front end draws them.

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <string>

#include "platform/resources.h"
#include "platform/scene.h"

namespace platform {

class Camera : public Component {
 public:
  void Awake() override;
  void OnDestroy() override;
  void SetMain(bool main);
  bool main = false;
  bool ui = false;  // draws the UI canvas only
  float fov = 60.0f;
  float near_plane = 0.1f;
  float far_plane = 500.0f;
  glm::vec4 clear_color{0.1f, 0.1f, 0.15f, 1.0f};
};

class MeshRenderer : public Component {
 public:
  std::string mesh = "cube";  // a primitive: cube, sphere, cylinder, capsule, plane, quad, cone
  const Material* GetMaterial() const { return material_; }
  void SetMaterial(const Material* material) { material_ = material; }

 private:
  const Material* material_ = nullptr;
};

class Light : public Component {
 public:
  enum class Kind { Directional, Point, Spot } kind = Kind::Directional;
  glm::vec3 color{1.0f};
  float intensity = 1.0f;
  float range = 10.0f;
  float angle = 40.0f;
};

}  // namespace platform
