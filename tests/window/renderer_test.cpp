// The GL renderer on a small scene built here: meshes and pictures upright and unmirrored, canvas
// group alpha multiplied down the tree, inactive nodes (a toggle's checkmark) not drawn, fills,
// masks, and the UI batched into few draw calls.

#include "platform/window/renderer.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cstdlib>
#include <memory>

#include "app/host.h"
#include "app/test_dir.h"
#include "platform/render.h"
#include "platform/runtime.h"
#include "platform/ui.h"
#include "platform/window/window.h"

namespace platform::window {
namespace {

constexpr int kSize = 200;

class Renderer : public ::testing::Test {
 protected:
  void SetUp() override {
    // A picture in quadrants: red top-left, green top-right, blue bottom half.
    std::vector<unsigned char> rgba(64 * 64 * 4);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        unsigned char* p = &rgba[(y * 64 + x) * 4];
        p[0] = y < 32 && x < 32 ? 255 : 0;
        p[1] = y < 32 && x >= 32 ? 255 : 0;
        p[2] = y >= 32 ? 255 : 0;
        p[3] = 255;
      }
    std::filesystem::create_directories(dir_.Path() / "content" / "Tex");
    stbi_write_png((dir_.Path() / "content" / "Tex" / "Quadrants.png").string().c_str(), 64, 64, 4,
                   rgba.data(), 64 * 4);
    dir_.Write("content/Materials/Quadrants.mat.json", R"({"texture": "Tex/Quadrants"})");

    std::string error;
    window_ = Window::Open({{kSize, kSize}, "test"}, error);
    if (!window_) GTEST_SKIP() << "no video driver: " << error;
    RuntimeOptions options;
    options.content_dir = dir_.Path() / "content";
    options.data_dir = dir_.Path() / "data";
    options.screen = glm::vec2(window_->DrawableSize());
    runtime_ = std::make_unique<Runtime>(options);
    renderer_ = std::make_unique<GlRenderer>(runtime_->GetScene(), window_->DrawableSize(),
                                             runway::app::NativeHost(nullptr).font_files);
  }
  void TearDown() override {
    renderer_.reset();
    runtime_.reset();
    window_.reset();
  }

  Scene& GetScene() { return runtime_->GetScene(); }
  const Sprite* Quadrants() { return runtime_->GetResources().LoadSprite("Tex/Quadrants"); }

  // A screen canvas with one full-screen child, returned.
  SceneObject& CanvasChild(const char* name) {
    SceneObject& canvas = GetScene().Create("Canvas");
    canvas.MakeRect();
    canvas.AddComponent<Canvas>();
    return Stretched(name, canvas);
  }
  SceneObject& Stretched(const char* name, SceneObject& parent) {
    SceneObject& node = GetScene().Create(name, &parent);
    node.MakeRect();
    RectData rect;
    rect.anchor_min = {0, 0};
    rect.anchor_max = {1, 1};
    rect.size_delta = {0, 0};
    node.SetRect(rect);
    return node;
  }

  // The colour at a point given in fractions of the frame, y from the top.
  glm::ivec3 At(float fx, float fy) {
    glm::ivec2 size = renderer_->DrawableSize();
    if (pixels_.empty()) pixels_ = renderer_->ReadPixels();
    const unsigned char* p =
        &pixels_[(static_cast<size_t>(fy * size.y) * size.x + static_cast<size_t>(fx * size.x)) *
                 4];
    return {p[0], p[1], p[2]};
  }
  void Draw() {
    pixels_.clear();
    renderer_->Draw();
  }

  runway::app::testing::TestDir dir_;
  std::unique_ptr<Window> window_;
  std::unique_ptr<Runtime> runtime_;
  std::unique_ptr<GlRenderer> renderer_;
  std::vector<unsigned char> pixels_;
};

void ExpectColour(glm::ivec3 got, glm::ivec3 want, const char* where) {
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 40) << where << " channel " << k;
}

TEST_F(Renderer, AMeshFacingTheCameraShowsItsPictureUpright) {
  SceneObject& eye = GetScene().Create("Eye");
  eye.SetPosition({0, 0, -4});
  Camera& camera = eye.AddComponent<Camera>();
  camera.SetMain(true);
  camera.clear_color = {0, 0, 0, 1};
  SceneObject& board = GetScene().Create("Board");
  board.SetLocalScale({1.5f, 1.5f, 1.5f});
  auto& mesh = board.AddComponent<MeshRenderer>();
  mesh.mesh = "cube";  // its -z face looks at the camera
  mesh.SetMaterial(runtime_->GetResources().LoadMaterial("Materials/Quadrants"));
  SceneObject& sun = GetScene().Create("Sun");
  sun.SetForward({0, 0, 1});  // shines along the view
  sun.AddComponent<Light>();
  Draw();
  glm::ivec3 red = At(0.42f, 0.42f), green = At(0.58f, 0.42f), blue = At(0.5f, 0.6f);
  EXPECT_GT(red.r, 120);
  EXPECT_LT(red.g, 40);
  EXPECT_GT(green.g, 120);
  EXPECT_LT(green.r, 40);
  EXPECT_GT(blue.b, 120);
  EXPECT_LT(blue.r, 40);
  ExpectColour(At(0.05f, 0.05f), {0, 0, 0}, "the clear colour around it");
  EXPECT_EQ(renderer_->DrawCalls(), 1);
}

// A see-through mesh earlier in the scene than an opaque one behind it (a light beam before a
// model) tints it but does not hide it.
TEST_F(Renderer, ASeeThroughMeshInFrontDoesNotHideWhatIsBehindIt) {
  SceneObject& eye = GetScene().Create("Eye");
  eye.SetPosition({0, 0, -4});
  Camera& camera = eye.AddComponent<Camera>();
  camera.SetMain(true);
  camera.clear_color = {0, 0, 0, 1};
  dir_.Write("content/Materials/Haze.mat.json", R"({"color": [1, 1, 1, 0.2]})");
  dir_.Write("content/Materials/Red.mat.json", R"({"color": [1, 0, 0, 1]})");
  SceneObject& haze = GetScene().Create("Haze");
  haze.SetPosition({0, 0, -2});
  haze.SetLocalScale({2, 2, 0.1f});
  haze.AddComponent<MeshRenderer>().SetMaterial(
      runtime_->GetResources().LoadMaterial("Materials/Haze"));
  SceneObject& body = GetScene().Create("Body");
  body.AddComponent<MeshRenderer>().SetMaterial(
      runtime_->GetResources().LoadMaterial("Materials/Red"));
  SceneObject& sun = GetScene().Create("Sun");
  sun.SetForward({0, 0, 1});
  sun.AddComponent<Light>();
  Draw();
  const glm::ivec3 seen = At(0.5f, 0.5f);
  EXPECT_GT(seen.r, 120) << "the red body shows through";
  EXPECT_GT(seen.r, seen.g + 60);
}

TEST_F(Renderer, ImagesDrawUprightWithGroupAlphaAndInactiveNodesHidden) {
  SceneObject& picture = CanvasChild("Picture");
  picture.AddComponent<Image>().SetSprite(Quadrants());
  // A white veil over the right half at a quarter strength: half the image's alpha times half
  // its group's.
  SceneObject& group = Stretched("Group", *picture.Parent());
  group.AddComponent<CanvasGroup>().SetAlpha(0.5f);
  SceneObject& veil = Stretched("Veil", group);
  RectData rect = veil.Rect();
  rect.anchor_min = {0.5f, 0.0f};
  veil.SetRect(rect);
  veil.AddComponent<Image>().color = {1, 1, 1, 0.5f};
  // A checkmark that is off: black over everything, but inactive.
  SceneObject& check = Stretched("Checkmark", group);
  check.AddComponent<Image>().color = {0, 0, 0, 1};
  check.SetActive(false);
  Draw();
  // The canvas is letter-boxed into the square: sample inside its middle column.
  ExpectColour(At(0.45f, 0.3f), {255, 0, 0}, "top-left");
  ExpectColour(At(0.55f, 0.3f), {64, 255, 64}, "top-right under the veil");
  ExpectColour(At(0.45f, 0.7f), {0, 0, 255}, "bottom");
  ExpectColour(At(0.55f, 0.7f), {64, 64, 255}, "bottom-right under the veil");
}

TEST_F(Renderer, AFillDrawsItsShareFromTheLeft) {
  SceneObject& bar = CanvasChild("Bar");
  auto& image = bar.AddComponent<Image>();
  image.color = {1, 1, 1, 1};
  image.fill = 0.5f;
  Draw();
  const float left = 0.5f - 0.5f * (720.0f / 1280.0f) * 0.9f;  // inside the letter-box
  ExpectColour(At(left, 0.5f), {255, 255, 255}, "the filled share");
  ExpectColour(At(0.6f, 0.5f), {0, 0, 0}, "past the fill: the clear colour");
}

TEST_F(Renderer, ManyImagesOfOnePictureAndTextBatchIntoFewDrawCalls) {
  SceneObject& root = CanvasChild("Root");
  for (int i = 0; i < 100; ++i) {
    SceneObject& tile = GetScene().Create("Tile", &root);
    tile.MakeRect();
    RectData rect;
    rect.anchored_position = {static_cast<float>(i % 10) * 60 - 300,
                              static_cast<float>(i / 10) * 60 - 300};
    rect.size_delta = {50, 50};
    tile.SetRect(rect);
    tile.AddComponent<Image>().SetSprite(Quadrants());
  }
  SceneObject& label = Stretched("Label", root);
  auto& text = label.AddComponent<Text>();
  text.SetText("Runway 123");
  text.font_size = 120;
  Draw();
  EXPECT_LE(renderer_->DrawCalls(), 2) << "one batch for the tiles, one for the text";
  // The text shows: some bright pixels across the middle row.
  int bright = 0;
  for (int x = 0; x < kSize; ++x) bright += At(x / static_cast<float>(kSize), 0.5f).r > 200;
  EXPECT_GT(bright, 3);
}

TEST_F(Renderer, AMaskCutsItsChildrenToItsRectangleKeepingTheirPictureInPlace) {
  // The mask covers the top half of the canvas; the picture under it covers all of it.
  SceneObject& mask = CanvasChild("Mask");
  RectData rect = mask.Rect();
  rect.anchor_min = {0.0f, 0.5f};
  mask.SetRect(rect);
  mask.AddComponent<RectMask>();
  SceneObject& picture = Stretched("Picture", mask);
  rect = picture.Rect();
  rect.anchor_min = {0.0f, -1.0f};  // as tall again below the mask
  picture.SetRect(rect);
  picture.AddComponent<Image>().SetSprite(Quadrants());
  Draw();
  ExpectColour(At(0.45f, 0.3f), {255, 0, 0}, "the picture's top-left, inside the mask");
  ExpectColour(At(0.55f, 0.3f), {0, 255, 0}, "the picture's top-right, inside the mask");
  ExpectColour(At(0.5f, 0.7f), {0, 0, 0}, "its blue half, outside the mask: not drawn");
}

}  // namespace
}  // namespace platform::window
