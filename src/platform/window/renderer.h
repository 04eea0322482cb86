#pragma once
// Draws a frame on OpenGL ES 3.0: the 3D scene from the main camera (primitive meshes with their
// materials' colour and texture, directional, point and spot lights, particle effects), then every
// screen canvas over it in draw order, batched into a few draw calls per texture. Needs a current
// GL context for its whole life.

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.h"
#include "platform/scene.h"
#include "platform/window/meshes.h"
#include "platform/window/text.h"

namespace platform {
struct Sprite;
class Image;
class MeshRenderer;
class ParticleSystem;
}  // namespace platform

namespace platform::window {

// A mesh to draw in this frame, with its place in the world.
struct Draw3d {
  const MeshRenderer* renderer;
  glm::mat4 model;
};

class GlRenderer : public FrameStage {
 public:
  // Throws std::runtime_error when the shaders do not build.
  // Text is drawn from `font_files`, the first that has a glyph; none that opens: no text.
  GlRenderer(Scene& scene, glm::ivec2 drawable,
             const std::vector<std::filesystem::path>& font_files);
  ~GlRenderer() override;
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  void SetDrawableSize(glm::ivec2 size) { drawable_ = size; }
  glm::ivec2 DrawableSize() const { return drawable_; }
  // Skips drawing while off (a test that only wants some frames).
  void SetEnabled(bool on) { enabled_ = on; }
  void RunStage() override {
    if (enabled_) Draw();
  }
  void Draw();
  // The ad service whose shown ad is drawn last, above the UI: a dim backdrop, the seconds left
  // and a close button. Null: none. The service must outlive the renderer or be unset first.
  int DrawCalls() const { return draw_calls_; }
  // Triangles handed to the driver by the last frame (culled ones included).
  int Triangles() const { return triangles_; }
  // Wall-clock seconds spent in Draw() so far (GL calls, the driver's share included).
  double DrawSeconds() const { return draw_seconds_; }
  uint64_t FramesDrawn() const { return frames_; }
  // The pixels of the frame just drawn, RGBA rows from the top.
  std::vector<unsigned char> ReadPixels() const;

 private:
  // A primitive's vertex buffers, one per detail level (a flat-sided one has only the first).
  struct MeshBuffer {
    unsigned vbo[kMeshDetails] = {};
    int count[kMeshDetails] = {};
    int details = 1;
    bool closed = false;
    float radius = 0.0f;  // of the sphere around the origin that holds it
  };
  struct UiVertex {
    float x, y, u, v;
    float r, g, b, a;
  };
  // UI quads drawn in one call, and the screen box they cover.
  struct Batch {
    unsigned texture;
    int first;
    int count;
    glm::vec2 low, high;
  };
  // A mesh draw of the frame, worked out before any is issued.
  struct MeshDraw {
    const MeshBuffer* mesh;
    int detail;
    unsigned texture;
    bool cull;         // back faces culled
    bool mirrored;     // the model matrix turns the winding over
    bool see_through;  // drawn after the opaque ones, without writing depth
  };
  static constexpr int kUiLookBack = 32;  // batches a quad may move back over
  const MeshBuffer& Mesh(const std::string& name);
  unsigned Texture(const Sprite* sprite);
  void WaitForPreviousFrame();
  void DrawScene();
  void DrawCanvases();
  void CollectQuads();  // the UI's quads and batches for this frame
  void MakeFontTexture();
  void WalkUi(SceneObject& object, float alpha);
  // A label's glyph quads, laid out in the box [x0,x1] x [y0,y1] (see FontAtlas::Layout).
  void AddText(std::string_view text, float size, int alignment, float x0, float y0, float x1,
               float y1, const float color[4]);
  void AddQuad(unsigned texture, const glm::vec2 corners[4], glm::vec2 uv0, glm::vec2 uv1,
               const float color[4]);

  Scene& scene_;
  glm::ivec2 drawable_;
  bool enabled_ = true;
  int draw_calls_ = 0;
  int triangles_ = 0;
  uint64_t frames_ = 0;
  double draw_seconds_ = 0.0;
  void* fence_ = nullptr;  // the previous frame's GLsync
  bool software_ = false;  // a rasteriser on the CPU (llvmpipe, SwiftShader)
  unsigned mesh_program_ = 0;
  unsigned ui_program_ = 0;
  unsigned mesh_vao_ = 0;
  unsigned scene_ubo_ = 0;    // the frame's uniform block, then the draws' blocks
  unsigned draw_places_ = 0;  // 0, 1, 2, ...: the draw attribute's source
  size_t scene_ubo_capacity_ = 0;
  size_t ubo_align_ = 16;
  int draws_per_block_ = 1;
  glm::ivec2 ui_screen_{0, 0};  // the UI program's u_screen as last set
  bool ui_glyphs_ = false;      // the UI program's u_glyphs as last set
  unsigned ui_vao_ = 0;
  unsigned ui_vbo_ = 0;
  size_t ui_capacity_ = 0;
  unsigned white_ = 0;
  unsigned font_texture_ = 0;
  int font_texture_height_ = 0, font_texture_generation_ = 0;
  std::unique_ptr<FontAtlas> font_;
  std::map<std::string, MeshBuffer> meshes_;
  std::map<const Sprite*, unsigned> textures_;
  std::vector<UiVertex> quad_vertices_;  // six a quad, in the order added
  std::vector<int> quad_batches_;        // each quad's batch
  std::vector<UiVertex> ui_vertices_;    // in batch order, as uploaded
  std::vector<Batch> batches_;
  std::vector<GlyphQuad> glyphs_;  // of the label being laid out
  // This frame's meshes and particle effects, kept to spare an allocation a frame.
  std::vector<Draw3d> draws_;
  std::vector<const ParticleSystem*> effects_;
  std::vector<MeshDraw> mesh_draws_;
  std::vector<unsigned char> uniforms_;            // the frame's uniform buffer contents
  glm::vec2 clip_low_{-1e30f}, clip_high_{1e30f};  // the masks' rectangle around the UI walk
};

// Writes RGBA rows from the top as a PNG; false when the file cannot be written.
bool WritePng(const std::string& file, int width, int height,
              const std::vector<unsigned char>& rgba);

}  // namespace platform::window
