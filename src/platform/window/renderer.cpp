#include "platform/window/renderer.h"

#include <GLES3/gl3.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat3x3.hpp>
#include <stdexcept>
#include <string_view>

#include "platform/animation.h"
#include "platform/log.h"
#include "platform/outside_services/simulated_mediation.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/ui.h"
#include "platform/window/meshes.h"
#include "platform/window/pose.h"
#include "platform/window/text.h"

namespace platform::window {

namespace {

constexpr int kMaxDirectional = 4;
constexpr int kMaxPoint = 8;
constexpr unsigned kFrameBinding = 0;  // uniform buffer binding points of the mesh program
constexpr unsigned kDrawsBinding = 1;

// The frame's values and every draw's come from one uniform buffer written once a frame; a draw
// finds its block through an instanced attribute. Uniforms in the default block, or a uniform
// buffer range bound per draw, make a software driver copy state for every draw call: into a
// fresh upload buffer, or into the frame it holds until drawn. The colour is handed on flat, and
// the texture coordinates ride in the fourth components so that three varyings carry everything.
// An unlit draw has a zero normal matrix. DRAWS is defined when the program is built, from the
// driver's largest uniform block.

// Both stages read the frame's block, so they declare it alike, precision included.
const char* kFrameBlock = R"(
layout(std140) uniform Frame {
  highp mat4 u_view_projection;
  highp vec4 u_eye;
  highp vec4 u_ambient;
  highp ivec4 u_counts;       // directional lights, point and spot lights
  highp vec4 u_dir[4];
  highp vec4 u_dir_color[4];
  highp vec4 u_point_pos[8];    // w: range
  highp vec4 u_point_color[8];  // w: cosine of the cone's half angle, -2 for a point light
  highp vec4 u_point_axis[8];
};
)";

const char* kMeshVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in int a_draw;
struct DrawBlock {
  mat4 model;
  mat4 normal_matrix;
  vec4 color;
};
layout(std140) uniform Draws { DrawBlock u_draws[DRAWS]; };
out vec4 v_world_u;
out vec4 v_normal_v;
flat out vec4 v_color;
void main() {
  DrawBlock d = u_draws[a_draw];
  vec4 world = d.model * vec4(a_position, 1.0);
  v_world_u = vec4(world.xyz, a_uv.x);
  v_normal_v = vec4(mat3(d.normal_matrix) * a_normal, 1.0 - a_uv.y);  // picture rows run from the top
  v_color = d.color;
  gl_Position = u_view_projection * world;
}
)";

const char* kMeshFragment = R"(
precision mediump float;
in vec4 v_world_u;
in vec4 v_normal_v;
flat in vec4 v_color;
uniform sampler2D u_texture;
out vec4 frag;
void main() {
  vec4 base = v_color * texture(u_texture, vec2(v_world_u.w, v_normal_v.w));
  if (dot(v_normal_v.xyz, v_normal_v.xyz) == 0.0) { frag = base; return; }
  vec3 v_world = v_world_u.xyz;
  vec3 n = normalize(v_normal_v.xyz);
  // Lit from the side the eye sees: meshes may be mirrored by negative scales.
  if (dot(n, u_eye.xyz - v_world) < 0.0) n = -n;
  vec3 light = u_ambient.rgb;
  for (int i = 0; i < u_counts.x; ++i)
    light += u_dir_color[i].rgb * max(dot(n, -u_dir[i].xyz), 0.0);
  for (int i = 0; i < u_counts.y; ++i) {
    vec3 to = u_point_pos[i].xyz - v_world;
    float d = max(length(to), 1e-4);
    float fall = clamp(1.0 - d / u_point_pos[i].w, 0.0, 1.0);
    float cone = dot(-to / d, u_point_axis[i].xyz) >= u_point_color[i].w ? 1.0 : 0.0;
    light += u_point_color[i].rgb * fall * fall * cone * max(dot(n, to / d), 0.0);
  }
  frag = vec4(base.rgb * light, base.a);
}
)";

const char* kUiVertex = R"(#version 300 es
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform vec2 u_screen;
out vec2 v_uv;
out vec4 v_color;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  gl_Position = vec4(a_position / u_screen * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* kUiFragment = R"(#version 300 es
precision mediump float;
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_texture;
uniform float u_glyphs;  // 1: the glyph atlas, white with its one channel as the coverage
out vec4 frag;
void main() {
  vec4 texel = texture(u_texture, v_uv);
  frag = v_color * mix(texel, vec4(1.0, 1.0, 1.0, texel.r), u_glyphs);
}
)";

unsigned Compile(GLenum kind, const char* source) {
  unsigned shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    throw std::runtime_error(std::string("GL shader does not compile: ") + log);
  }
  return shader;
}

unsigned Link(const char* vertex, const char* fragment) {
  unsigned program = glCreateProgram();
  unsigned vs = Compile(GL_VERTEX_SHADER, vertex);
  unsigned fs = Compile(GL_FRAGMENT_SHADER, fragment);
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    throw std::runtime_error(std::string("GL program does not link: ") + log);
  }
  return program;
}

bool IsSoftwareRenderer(const char* name) {
  if (!name) return false;
  const std::string_view renderer(name);
  for (std::string_view rasteriser : {"llvmpipe", "softpipe", "SwiftShader", "Software"})
    if (renderer.find(rasteriser) != std::string_view::npos) return true;
  return false;
}

int U(unsigned program, const char* name) {
  return glGetUniformLocation(program, name);
}

unsigned MakeTexture(int w, int h, const void* rgba) {
  unsigned texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return texture;
}

// The frame's block, read by both stages, laid out as std140 lays out mat4s and vec4s.
struct FrameBlock {
  glm::mat4 view_projection;
  glm::vec4 eye;
  glm::vec4 ambient;
  glm::ivec4 counts;  // directional lights, point and spot lights
  glm::vec4 dir[kMaxDirectional];
  glm::vec4 dir_color[kMaxDirectional];
  glm::vec4 point_pos[kMaxPoint];    // w: range
  glm::vec4 point_color[kMaxPoint];  // w: cosine of the cone's half angle
  glm::vec4 point_axis[kMaxPoint];
};
static_assert(sizeof(FrameBlock) == 624, "std140 layout of the Frame block");

// The vertex stage's block for one draw, an element of the Draws array.
struct DrawBlock {
  glm::mat4 model;
  glm::mat4 normal;  // zero: unlit
  glm::vec4 color;
};
static_assert(sizeof(DrawBlock) == 144, "std140 layout of a DrawBlock");
constexpr int kMaxDrawsPerBlock = 256;

size_t RoundUp(size_t value, size_t step) {
  return (value + step - 1) / step * step;
}

// The animated figure a piece belongs to: its space and its current pose.
struct Figure {
  glm::mat4 to_world;
  glm::mat4 to_local;
  Pose pose;
};

void Collect(SceneObject& object, std::vector<Draw3d>& meshes, FrameBlock& lights,
             std::vector<const ParticleSystem*>& effects, const Figure* figure) {
  if (!object.ActiveSelf() || object.GetComponent<Canvas>()) return;
  Figure own;
  if (auto* animator = object.GetComponent<Animator>()) {
    own.to_world = object.LocalToWorld();
    own.to_local = glm::inverse(own.to_world);
    own.pose = PoseOf(*animator);
    figure = &own;
  }
  for (auto& c : object.Components()) {
    if (auto* mesh = dynamic_cast<const MeshRenderer*>(c.get())) {
      glm::mat4 model = object.LocalToWorld();
      if (figure) {
        glm::mat4 local = figure->to_local * model;
        model = figure->to_world * figure->pose.For(LimbAt(glm::vec3(local[3]))) * local;
      }
      meshes.push_back({mesh, model});
    } else if (auto* light = dynamic_cast<const Light*>(c.get())) {
      glm::vec3 color = light->color * light->intensity;
      if (light->kind == Light::Kind::Directional) {
        if (lights.counts.x < kMaxDirectional) {
          lights.dir[lights.counts.x] = glm::vec4(object.Forward(), 0.0f);
          lights.dir_color[lights.counts.x++] = glm::vec4(color, 0.0f);
        }
      } else if (lights.counts.y < kMaxPoint) {
        const int i = lights.counts.y++;
        const float cosine =
            light->kind == Light::Kind::Spot ? std::cos(glm::radians(light->angle * 0.5f)) : -2.0f;
        lights.point_pos[i] = glm::vec4(object.Position(), std::max(light->range, 0.01f));
        lights.point_color[i] = glm::vec4(color, cosine);
        lights.point_axis[i] = glm::vec4(object.Forward(), 0.0f);
      }
    } else if (auto* effect = dynamic_cast<const ParticleSystem*>(c.get())) {
      if (effect->IsPlaying()) effects.push_back(effect);
    }
  }
  for (size_t i = 0; i < object.ChildCount(); ++i)
    Collect(*object.Child(i), meshes, lights, effects, figure);
}

}  // namespace

GlRenderer::GlRenderer(Scene& scene, glm::ivec2 drawable,
                       const std::vector<std::filesystem::path>& font_files)
    : scene_(scene), drawable_(drawable) {
  software_ = IsSoftwareRenderer(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  // As many draws a block as the driver's largest uniform block holds (16 KiB at least).
  GLint align = 0, block_size = 0;
  glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &align);
  glGetIntegerv(GL_MAX_UNIFORM_BLOCK_SIZE, &block_size);
  ubo_align_ = static_cast<size_t>(std::max(align, 16));
  draws_per_block_ =
      std::clamp(block_size / static_cast<int>(sizeof(DrawBlock)), 1, kMaxDrawsPerBlock);
  const std::string vertex = "#version 300 es\n#define DRAWS " + std::to_string(draws_per_block_) +
                             kFrameBlock + kMeshVertex;
  const std::string fragment = std::string("#version 300 es\n") + kFrameBlock + kMeshFragment;
  mesh_program_ = Link(vertex.c_str(), fragment.c_str());
  ui_program_ = Link(kUiVertex, kUiFragment);
  glUniformBlockBinding(mesh_program_, glGetUniformBlockIndex(mesh_program_, "Frame"),
                        kFrameBinding);
  glUniformBlockBinding(mesh_program_, glGetUniformBlockIndex(mesh_program_, "Draws"),
                        kDrawsBinding);
  glGenBuffers(1, &scene_ubo_);
  // The draw attribute: each draw reads one element of 0, 1, 2, ... as its only instance.
  int places[kMaxDrawsPerBlock];
  for (int i = 0; i < kMaxDrawsPerBlock; ++i) places[i] = i;
  glGenBuffers(1, &draw_places_);
  glBindBuffer(GL_ARRAY_BUFFER, draw_places_);
  glBufferData(GL_ARRAY_BUFFER, sizeof places, places, GL_STATIC_DRAW);
  // The samplers read texture unit 0 throughout.
  glUseProgram(mesh_program_);
  glUniform1i(U(mesh_program_, "u_texture"), 0);
  glUseProgram(ui_program_);
  glUniform1i(U(ui_program_, "u_texture"), 0);
  glUseProgram(0);
  glGenVertexArrays(1, &mesh_vao_);
  glBindVertexArray(mesh_vao_);
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glEnableVertexAttribArray(2);
  glEnableVertexAttribArray(3);
  glVertexAttribDivisor(3, 1);
  glGenVertexArrays(1, &ui_vao_);
  glGenBuffers(1, &ui_vbo_);
  glBindVertexArray(ui_vao_);
  glBindBuffer(GL_ARRAY_BUFFER, ui_vbo_);
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), nullptr);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                        reinterpret_cast<void*>(offsetof(UiVertex, u)));
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                        reinterpret_cast<void*>(offsetof(UiVertex, r)));
  glBindVertexArray(0);
  const unsigned char white[4] = {255, 255, 255, 255};
  white_ = MakeTexture(1, 1, white);

  std::string error;
  font_ = FontAtlas::Load(font_files, error);
  if (!font_) {
    log::Warning("text is not drawn: " + error);
  } else {
    glGenTextures(1, &font_texture_);
    MakeFontTexture();
  }
}

// The glyph texture at the atlas's height, cleared on the GPU side: the gaps between glyphs must
// read as empty when filtered.
void GlRenderer::MakeFontTexture() {
  font_texture_height_ = font_->Height();
  font_texture_generation_ = font_->Generation();
  glBindTexture(GL_TEXTURE_2D, font_texture_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, FontAtlas::kWidth, font_texture_height_, 0, GL_RED,
               GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  GLint framebuffer = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
  unsigned clear = 0;
  glGenFramebuffers(1, &clear);
  glBindFramebuffer(GL_FRAMEBUFFER, clear);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, font_texture_, 0);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<unsigned>(framebuffer));
  glDeleteFramebuffers(1, &clear);
}

GlRenderer::~GlRenderer() {
  if (fence_) glDeleteSync(static_cast<GLsync>(fence_));
  for (auto& [name, mesh] : meshes_) glDeleteBuffers(mesh.details, mesh.vbo);
  for (auto& [sprite, texture] : textures_) glDeleteTextures(1, &texture);
  glDeleteTextures(1, &white_);
  if (font_texture_) glDeleteTextures(1, &font_texture_);
  glDeleteBuffers(1, &ui_vbo_);
  glDeleteBuffers(1, &scene_ubo_);
  glDeleteBuffers(1, &draw_places_);
  glDeleteVertexArrays(1, &mesh_vao_);
  glDeleteVertexArrays(1, &ui_vao_);
  glDeleteProgram(mesh_program_);
  glDeleteProgram(ui_program_);
}

const GlRenderer::MeshBuffer& GlRenderer::Mesh(const std::string& name) {
  auto it = meshes_.find(name);
  if (it != meshes_.end()) return it->second;
  MeshBuffer buffer;
  buffer.details = IsRoundMesh(name) ? kMeshDetails : 1;
  buffer.closed = IsClosedMesh(name);
  glGenBuffers(buffer.details, buffer.vbo);
  for (int detail = 0; detail < buffer.details; ++detail) {
    std::vector<MeshVertex> vertices = PrimitiveMesh(name, detail);
    glBindBuffer(GL_ARRAY_BUFFER, buffer.vbo[detail]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(MeshVertex)),
                 vertices.data(), GL_STATIC_DRAW);
    buffer.count[detail] = static_cast<int>(vertices.size());
    if (detail == 0) buffer.radius = BoundingRadius(vertices);
  }
  return meshes_.emplace(name, buffer).first->second;
}

unsigned GlRenderer::Texture(const Sprite* sprite) {
  if (!sprite) return white_;
  auto it = textures_.find(sprite);
  if (it != textures_.end()) return it->second;
  int w = 0, h = 0, channels = 0;
  unsigned texture = white_;
  if (unsigned char* pixels = stbi_load(sprite->file.string().c_str(), &w, &h, &channels, 4)) {
    texture = MakeTexture(w, h, pixels);
    stbi_image_free(pixels);
  } else {
    log::Warning(sprite->file.string() + ": cannot decode the picture (" + stbi_failure_reason() +
                 "); drawn plain");
  }
  textures_.emplace(sprite, texture);
  return texture;
}

void GlRenderer::Draw() {
  const auto start = std::chrono::steady_clock::now();
  // Without a presenting surface (offscreen) nothing else holds the game back, and the driver
  // would queue frame after frame, each with its own memory. A GPU may work on the previous frame
  // while this one is recorded; a software rasteriser keeps every triangle and state change of a
  // frame until it draws them, so there the previous frame is finished before this one starts
  // and only one frame's worth is ever held.
  if (software_) WaitForPreviousFrame();
  draw_calls_ = 0;
  triangles_ = 0;
  glViewport(0, 0, drawable_.x, drawable_.y);
  Camera* camera = scene_.MainCamera();
  glm::vec4 clear = camera ? camera->clear_color : glm::vec4(0, 0, 0, 1);
  glClearColor(clear.r, clear.g, clear.b, 1.0f);
  glClearDepthf(1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (camera && !camera->ui) DrawScene();
  DrawCanvases();
#ifndef __EMSCRIPTEN__
  // A software driver would otherwise queue frame after frame; a browser presents once per
  // animation frame by itself, and WebGL allows no blocking wait.
  WaitForPreviousFrame();
  fence_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
#endif
  glFlush();
  ++frames_;
  draw_seconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void GlRenderer::WaitForPreviousFrame() {
  if (!fence_) return;
  glClientWaitSync(static_cast<GLsync>(fence_), GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000ull);
  glDeleteSync(static_cast<GLsync>(fence_));
  fence_ = nullptr;
}

void GlRenderer::DrawScene() {
  Camera* camera = scene_.MainCamera();
  SceneObject& eye = camera->Object();
  glm::mat4 view = glm::inverse(glm::translate(glm::mat4(1.0f), eye.Position()) *
                                glm::mat4_cast(eye.Rotation()));
  float aspect = drawable_.y > 0 ? static_cast<float>(drawable_.x) / drawable_.y : 1.0f;
  glm::mat4 projection = glm::perspectiveLH_NO(glm::radians(camera->fov), aspect,
                                               camera->near_plane, camera->far_plane);
  glm::mat4 view_projection = projection * view;
  const ViewVolume volume(view_projection);

  draws_.clear();
  effects_.clear();
  FrameBlock frame{};
  for (size_t i = 0; i < scene_.RootCount(); ++i)
    Collect(*scene_.Root(i), draws_, frame, effects_, nullptr);
  if (frame.counts.x == 0 && frame.counts.y == 0) {  // an unlit stage still shows its shapes
    frame.dir[0] = glm::vec4(glm::normalize(glm::vec3(0.3f, -1.0f, 0.5f)), 0.0f);
    frame.dir_color[0] = glm::vec4(0.8f);
    frame.counts.x = 1;
  }
  frame.eye = glm::vec4(eye.Position(), 1.0f);
  frame.ambient = glm::vec4(0.38f, 0.38f, 0.42f, 1.0f);
  frame.view_projection = view_projection;

  // Every draw of the frame is worked out first, so that the uniforms of all of them go to the
  // driver in one buffer write: the frame's block, then blocks of draws_per_block_ draws each.
  const size_t frame_bytes = RoundUp(sizeof(FrameBlock), ubo_align_);
  const size_t block_bytes = RoundUp(sizeof(DrawBlock) * draws_per_block_, ubo_align_);
  mesh_draws_.clear();
  uniforms_.resize(frame_bytes);
  std::memcpy(uniforms_.data(), &frame, sizeof frame);
  // Round primitives are drawn at the detail their size on screen needs: a far audience costs a
  // few dozen triangles a figure instead of hundreds, which matters most on a software rasteriser
  // that holds all of a frame's triangles until it draws them.
  const float pixels_per_unit =
      0.5f * static_cast<float>(drawable_.y) / std::tan(glm::radians(camera->fov) * 0.5f);
  auto add = [&](const std::string& mesh_name, const glm::mat4& model, glm::vec4 color,
                 unsigned texture, bool lit) {
    const MeshBuffer& mesh = Mesh(mesh_name);
    // An object wholly outside the view costs no draw call (and no state change in the driver).
    const float scale =
        std::max({glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[1])),
                  glm::length(glm::vec3(model[2]))});
    if (!volume.Sees(glm::vec3(model[3]), mesh.radius * scale)) return;
    int detail = 0;
    if (mesh.details > 1) {
      const float radius = 0.5f * scale;                   // of the round cross-section
      const float depth = (view_projection * model[3]).w;  // distance along the view axis
      if (depth > radius)
        detail = std::min(DetailForRadius(radius * pixels_per_unit / depth), mesh.details - 1);
    }
    // The back faces of a closed opaque solid are hidden behind its front: culled, they never
    // reach the driver's binning, which on a software rasteriser holds every triangle of the
    // frame in memory. A mirroring model matrix turns the winding over.
    const bool cull = mesh.closed && color.a >= 1.0f;
    const bool mirrored = glm::determinant(glm::mat3(model)) < 0.0f;
    const int place = static_cast<int>(mesh_draws_.size()) % draws_per_block_;
    if (place == 0) uniforms_.resize(uniforms_.size() + block_bytes);
    mesh_draws_.push_back({&mesh, detail, texture, cull, mirrored, color.a < 1.0f});
    DrawBlock block;
    block.model = model;
    block.normal =
        lit ? glm::mat4(glm::transpose(glm::inverse(glm::mat3(model)))) : glm::mat4(0.0f);
    block.color = color;
    std::memcpy(uniforms_.data() + uniforms_.size() - block_bytes + place * sizeof(DrawBlock),
                &block, sizeof block);
  };
  // Opaque meshes first, then the see-through ones, which keep the depth buffer as it is: a light
  // beam drawn before a model would otherwise hide it.
  for (bool see_through : {false, true}) {
    for (const Draw3d& d : draws_) {
      const Material* material = d.renderer->GetMaterial();
      glm::vec4 color = material ? material->color : glm::vec4(0.8f, 0.8f, 0.8f, 1.0f);
      if ((color.a < 1.0f) != see_through) continue;
      add(d.renderer->mesh, d.model, color, Texture(material ? material->texture : nullptr), true);
    }
  }
  // Particle effects: a burst of small unlit cubes flying out and fading over the duration. They
  // keep the scene's depth state, like its other see-through meshes: another pipeline state would
  // cost a shader build on a software rasteriser for no visible difference at their size.
  for (const ParticleSystem* effect : effects_) {
    float t = effect->duration > 0.0f ? std::min(effect->Elapsed() / effect->duration, 1.0f) : 1.0f;
    glm::vec3 origin = effect->Object().Position();
    for (int i = 0; i < 14; ++i) {
      float a = 2.399963f * static_cast<float>(i);  // golden angle: an even spread
      float up = 0.4f + 0.6f * std::fmod(0.37f * static_cast<float>(i), 1.0f);
      glm::vec3 dir(std::cos(a), up, std::sin(a));
      glm::vec3 p = origin + dir * (0.3f + 1.6f * t) + glm::vec3(0, -1.2f * t * t, 0);
      float size = 0.14f * (1.0f - 0.6f * t);
      glm::mat4 model = glm::scale(glm::translate(glm::mat4(1.0f), p), glm::vec3(size));
      glm::vec4 color = effect->color;
      color.a *= 1.0f - t;
      add("cube", model, color, white_, false);
    }
  }

  glBindBuffer(GL_UNIFORM_BUFFER, scene_ubo_);
  if (uniforms_.size() > scene_ubo_capacity_)
    scene_ubo_capacity_ = std::max(uniforms_.size(), scene_ubo_capacity_ * 2);
  // A fresh store each frame: a GPU may still read last frame's.
  glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(scene_ubo_capacity_), nullptr,
               GL_STREAM_DRAW);
  glBufferSubData(GL_UNIFORM_BUFFER, 0, static_cast<GLsizeiptr>(uniforms_.size()),
                  uniforms_.data());
  glBindBufferRange(GL_UNIFORM_BUFFER, kFrameBinding, scene_ubo_, 0, sizeof(FrameBlock));

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(mesh_program_);
  glBindVertexArray(mesh_vao_);
  glActiveTexture(GL_TEXTURE0);
  glFrontFace(GL_CCW);
  const MeshBuffer* bound = nullptr;
  int bound_detail = -1;
  bool culling = false;
  bool depth_kept = false;  // depth writes off
  GLenum front = GL_CCW;
  for (size_t i = 0; i < mesh_draws_.size(); ++i) {
    const MeshDraw& d = mesh_draws_[i];
    const int place = static_cast<int>(i) % draws_per_block_;
    if (place == 0) {
      const size_t block = i / static_cast<size_t>(draws_per_block_);
      // Offsets keep the driver's alignment; the range is the block's own size, which the
      // driver's largest uniform block holds.
      glBindBufferRange(GL_UNIFORM_BUFFER, kDrawsBinding, scene_ubo_,
                        static_cast<GLintptr>(frame_bytes + block * block_bytes),
                        static_cast<GLsizeiptr>(sizeof(DrawBlock) * draws_per_block_));
    }
    if (d.mesh != bound || d.detail != bound_detail) {
      glBindBuffer(GL_ARRAY_BUFFER, d.mesh->vbo[d.detail]);
      glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), nullptr);
      glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                            reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
      glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                            reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
      bound = d.mesh;
      bound_detail = d.detail;
    }
    glBindBuffer(GL_ARRAY_BUFFER, draw_places_);
    glVertexAttribIPointer(3, 1, GL_INT, sizeof(int),
                           reinterpret_cast<void*>(sizeof(int) * static_cast<size_t>(place)));
    if (d.cull != culling) {
      if (d.cull)
        glEnable(GL_CULL_FACE);
      else
        glDisable(GL_CULL_FACE);
      culling = d.cull;
    }
    if (d.see_through != depth_kept) {
      glDepthMask(d.see_through ? GL_FALSE : GL_TRUE);
      depth_kept = d.see_through;
    }
    const GLenum want = d.mirrored ? GL_CCW : GL_CW;
    if (d.cull && want != front) {
      glFrontFace(want);
      front = want;
    }
    glBindTexture(GL_TEXTURE_2D, d.texture);
    const int count = d.mesh->count[d.detail];
    glDrawArraysInstanced(GL_TRIANGLES, 0, count, 1);
    ++draw_calls_;
    triangles_ += count / 3;
  }
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_TRUE);
  glFrontFace(GL_CCW);
  glBindVertexArray(0);
}

void GlRenderer::AddQuad(unsigned texture, const glm::vec2 corners[4], glm::vec2 uv0, glm::vec2 uv1,
                         const float color[4]) {
  glm::vec2 c[4] = {corners[0], corners[1], corners[2], corners[3]};
  glm::vec2 low = glm::min(glm::min(c[0], c[1]), glm::min(c[2], c[3]));
  glm::vec2 high = glm::max(glm::max(c[0], c[1]), glm::max(c[2], c[3]));
  // Inside a mask: a quad wholly outside is left out, an upright one is cut to the mask with its
  // texture coordinates, a turned one is drawn whole.
  if (low.x >= clip_high_.x || high.x <= clip_low_.x || low.y >= clip_high_.y ||
      high.y <= clip_low_.y)
    return;
  const bool upright = c[0].x == c[1].x && c[2].x == c[3].x && c[0].y == c[3].y && c[1].y == c[2].y;
  if (upright &&
      (glm::any(glm::lessThan(low, clip_low_)) || glm::any(glm::greaterThan(high, clip_high_)))) {
    const glm::vec2 cut_low = glm::max(low, clip_low_), cut_high = glm::min(high, clip_high_);
    // c[0] is the bottom-left corner, c[2] the top-right (either way round after a mirroring).
    const glm::vec2 span = c[2] - c[0];
    auto uv_at = [&](glm::vec2 p) {
      glm::vec2 t((p.x - c[0].x) / span.x, (p.y - c[0].y) / span.y);
      return uv0 + t * (uv1 - uv0);
    };
    const glm::vec2 from(c[0].x < c[2].x ? cut_low.x : cut_high.x,
                         c[0].y < c[2].y ? cut_low.y : cut_high.y);
    const glm::vec2 to(c[0].x < c[2].x ? cut_high.x : cut_low.x,
                       c[0].y < c[2].y ? cut_high.y : cut_low.y);
    const glm::vec2 new_uv0 = uv_at(from), new_uv1 = uv_at(to);
    c[0] = from;
    c[1] = {from.x, to.y};
    c[2] = to;
    c[3] = {to.x, from.y};
    uv0 = new_uv0;
    uv1 = new_uv1;
    low = cut_low;
    high = cut_high;
  }
  // Each texture change costs a draw call and, on a software rasteriser, a copy of the whole
  // fragment state. So a quad joins the latest batch of its texture when nothing drawn after that
  // batch lies under it (the batches' bounds stand in for their quads); a button's picture and the
  // next button's picture then share a batch, and so do their labels.
  int target = -1;
  const int oldest = std::max(0, static_cast<int>(batches_.size()) - kUiLookBack);
  for (int b = static_cast<int>(batches_.size()) - 1; b >= oldest; --b) {
    const Batch& batch = batches_[b];
    if (batch.texture == texture) {
      target = b;
      break;
    }
    if (low.x < batch.high.x && batch.low.x < high.x && low.y < batch.high.y &&
        batch.low.y < high.y)
      break;
  }
  if (target < 0) {
    target = static_cast<int>(batches_.size());
    batches_.push_back({texture, 0, 0, low, high});
  } else {
    batches_[target].low = glm::min(batches_[target].low, low);
    batches_[target].high = glm::max(batches_[target].high, high);
  }
  batches_[target].count += 6;
  quad_batches_.push_back(target);
  // Corners: bottom-left, top-left, top-right, bottom-right.
  const glm::vec2 uv[4] = {{uv0.x, uv0.y}, {uv0.x, uv1.y}, {uv1.x, uv1.y}, {uv1.x, uv0.y}};
  for (int k : {0, 1, 2, 0, 2, 3})
    quad_vertices_.push_back(
        {c[k].x, c[k].y, uv[k].x, uv[k].y, color[0], color[1], color[2], color[3]});
}

void GlRenderer::WalkUi(SceneObject& object, float alpha) {
  if (!object.ActiveSelf() || object.DestroyRequested()) return;
  if (auto* group = object.GetComponent<CanvasGroup>()) alpha *= group->Alpha();
  if (alpha <= 0.0f) return;
  const glm::vec2 outer_low = clip_low_, outer_high = clip_high_;
  if (object.IsRect() && object.GetComponent<RectMask>()) {
    glm::vec3 m[4];
    object.WorldCorners(m);
    clip_low_ =
        glm::max(clip_low_, glm::vec2(glm::min(glm::min(m[0], m[1]), glm::min(m[2], m[3]))));
    clip_high_ =
        glm::min(clip_high_, glm::vec2(glm::max(glm::max(m[0], m[1]), glm::max(m[2], m[3]))));
  }
  if (object.IsRect()) {
    glm::vec3 w[4];
    bool have_corners = false;
    for (auto& c : object.Components()) {
      auto* graphic = dynamic_cast<Graphic*>(c.get());
      if (!graphic) continue;
      float color[4] = {graphic->color.r, graphic->color.g, graphic->color.b,
                        graphic->color.a * alpha};
      if (color[3] <= 0.0f) continue;
      if (!have_corners) {
        object.WorldCorners(w);
        have_corners = true;
      }
      if (auto* image = dynamic_cast<Image*>(graphic)) {
        float fill = std::clamp(image->fill, 0.0f, 1.0f);
        if (fill <= 0.0f) continue;
        // Sprite rows come from the top, so v runs from 1 at the bottom to 0 at the top.
        glm::vec2 c[4] = {w[0], w[1], glm::mix(glm::vec2(w[1]), glm::vec2(w[2]), fill),
                          glm::mix(glm::vec2(w[0]), glm::vec2(w[3]), fill)};
        AddQuad(Texture(image->GetSprite()), c, {0.0f, 1.0f}, {fill, 0.0f}, color);
      } else if (auto* text = dynamic_cast<Text*>(graphic); text && font_) {
        glm::vec2 size = object.RectSize();
        float scale = size.x > 0.0f ? glm::length(glm::vec2(w[3] - w[0])) / size.x : 1.0f;
        float x0 = std::min(w[0].x, w[2].x), x1 = std::max(w[0].x, w[2].x);
        float y0 = std::min(w[0].y, w[2].y), y1 = std::max(w[0].y, w[2].y);
        AddText(text->Value(), text->font_size * scale, text->alignment, x0, y0, x1, y1, color);
      }
    }
  }
  for (size_t i = 0; i < object.ChildCount(); ++i) WalkUi(*object.Child(i), alpha);
  clip_low_ = outer_low;
  clip_high_ = outer_high;
}

void GlRenderer::AddText(std::string_view text, float size, int alignment, float x0, float y0,
                         float x1, float y1, const float color[4]) {
  if (!font_) return;
  glyphs_.clear();
  font_->Layout(text, size, alignment, x0, y0, x1, y1, glyphs_);
  for (const GlyphQuad& g : glyphs_) {
    const glm::vec2 c[4] = {{g.x0, g.y0}, {g.x0, g.y1}, {g.x1, g.y1}, {g.x1, g.y0}};
    AddQuad(font_texture_, c, {g.u0, g.v0}, {g.u1, g.v1}, color);
  }
}

void GlRenderer::CollectQuads() {
  quad_vertices_.clear();
  quad_batches_.clear();
  batches_.clear();
  clip_low_ = glm::vec2(-1e30f);
  clip_high_ = glm::vec2(1e30f);
  // Canvases in scene order; a canvas is a root canvas when no ancestor has one.
  auto find = [&](auto&& self, SceneObject& object) -> void {
    if (!object.ActiveSelf()) return;
    if (object.GetComponent<Canvas>()) {
      float alpha = 1.0f;
      for (SceneObject* p = object.Parent(); p; p = p->Parent())
        if (auto* group = p->GetComponent<CanvasGroup>()) alpha *= group->Alpha();
      WalkUi(object, alpha);
      return;
    }
    for (size_t i = 0; i < object.ChildCount(); ++i) self(self, *object.Child(i));
  };
  for (size_t i = 0; i < scene_.RootCount(); ++i) find(find, *scene_.Root(i));
}

void GlRenderer::DrawCanvases() {
  CollectQuads();
  // A label laid out before the glyph atlas grew or started afresh points at its old layout: lay
  // them all out again.
  if (font_ && font_->Generation() != font_texture_generation_) {
    CollectQuads();
    MakeFontTexture();
  }
  if (batches_.empty()) return;
  // The quads in batch order, each batch's in the order they were added.
  int first = 0;
  for (Batch& batch : batches_) {
    batch.first = first;
    first += batch.count;
    batch.count = 0;
  }
  ui_vertices_.resize(quad_vertices_.size());
  for (size_t q = 0; q < quad_batches_.size(); ++q) {
    Batch& batch = batches_[quad_batches_[q]];
    std::copy_n(quad_vertices_.begin() + static_cast<std::ptrdiff_t>(q * 6), 6,
                ui_vertices_.begin() + batch.first + batch.count);
    batch.count += 6;
  }
  if (font_) {
    glBindTexture(GL_TEXTURE_2D, font_texture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (const FontAtlas::Upload& glyph : font_->TakeUploads())
      glTexSubImage2D(GL_TEXTURE_2D, 0, glyph.x, glyph.y, glyph.w, glyph.h, GL_RED,
                      GL_UNSIGNED_BYTE, glyph.pixels.data());
  }
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(ui_program_);
  // Set only when it changes: each change of a default-block uniform costs an upload.
  if (ui_screen_ != drawable_) {
    glUniform2f(U(ui_program_, "u_screen"), static_cast<float>(drawable_.x),
                static_cast<float>(drawable_.y));
    ui_screen_ = drawable_;
  }
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(ui_vao_);
  glBindBuffer(GL_ARRAY_BUFFER, ui_vbo_);
  size_t bytes = ui_vertices_.size() * sizeof(UiVertex);
  if (bytes > ui_capacity_) {
    ui_capacity_ = std::max(bytes, ui_capacity_ * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(ui_capacity_), nullptr, GL_DYNAMIC_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), ui_vertices_.data());
  for (const Batch& batch : batches_) {
    glBindTexture(GL_TEXTURE_2D, batch.texture);
    // WebGL has no texture swizzle, so the shader reads the glyph atlas's coverage itself.
    const bool glyphs = batch.texture == font_texture_ && font_texture_ != 0;
    if (glyphs != ui_glyphs_) {
      glUniform1f(U(ui_program_, "u_glyphs"), glyphs ? 1.0f : 0.0f);
      ui_glyphs_ = glyphs;
    }
    glDrawArrays(GL_TRIANGLES, batch.first, batch.count);
    ++draw_calls_;
    triangles_ += batch.count / 3;
  }
  glBindVertexArray(0);
}

std::vector<unsigned char> GlRenderer::ReadPixels() const {
  const int w = drawable_.x, h = drawable_.y;
  std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  std::vector<unsigned char> rows(pixels.size());
  const size_t stride = static_cast<size_t>(w) * 4;
  for (int y = 0; y < h; ++y)
    std::copy_n(pixels.data() + static_cast<size_t>(h - 1 - y) * stride, stride,
                rows.data() + static_cast<size_t>(y) * stride);
  for (size_t i = 3; i < rows.size(); i += 4) rows[i] = 255;  // the screen is opaque
  return rows;
}

bool WritePng(const std::string& file, int width, int height,
              const std::vector<unsigned char>& rgba) {
  return stbi_write_png(file.c_str(), width, height, 4, rgba.data(), width * 4) != 0;
}

}  // namespace platform::window
