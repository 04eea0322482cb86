// The game drawn offscreen: an autoplayed match is first run headless to learn when each screen
// shows, then run in the window on the same seed and fixed clock, and the frames at those moments
// are written to the build's screenshots folder and checked for what must be visible.

#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "app/StartGame.h"
#include "app/game_drivers.h"
#include "app/run.h"
#include "app/test_dir.h"
#include "app/window_run.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/ui.h"
#include "platform/window/renderer.h"

namespace runway::app {
namespace {

namespace fs = std::filesystem;
constexpr uint64_t kSeed = 7;

struct Frame {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;  // rows from the top
  // Mean colour of a region given in fractions of the frame, y from the top.
  glm::vec3 Mean(float x0, float y0, float x1, float y1) const {
    glm::dvec3 sum(0.0);
    int n = 0;
    for (int y = static_cast<int>(y0 * height); y < static_cast<int>(y1 * height); ++y)
      for (int x = static_cast<int>(x0 * width); x < static_cast<int>(x1 * width); ++x) {
        const unsigned char* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
        sum += glm::dvec3(p[0], p[1], p[2]);
        ++n;
      }
    return n ? glm::vec3(sum / static_cast<double>(n)) : glm::vec3(0.0f);
  }
};

Frame Load(const fs::path& file) {
  Frame f;
  int channels = 0;
  unsigned char* pixels = stbi_load(file.string().c_str(), &f.width, &f.height, &channels, 4);
  if (pixels) {
    f.rgba.assign(pixels, pixels + static_cast<size_t>(f.width) * f.height * 4);
    stbi_image_free(pixels);
  }
  return f;
}

// Not blank: many colours and some contrast.
void ExpectNotBlank(const Frame& f) {
  std::set<int> colours;
  double sum = 0, sum2 = 0;
  const size_t n = f.rgba.size() / 4;
  for (size_t i = 0; i < n; i += 7) {
    const unsigned char* p = &f.rgba[i * 4];
    colours.insert((p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4));
    double l = 0.3 * p[0] + 0.59 * p[1] + 0.11 * p[2];
    sum += l;
    sum2 += l * l;
  }
  double samples = static_cast<double>((n + 6) / 7);
  double spread = std::sqrt(std::max(0.0, sum2 / samples - (sum / samples) * (sum / samples)));
  EXPECT_GT(colours.size(), 40u);
  EXPECT_GT(spread, 12.0);
}

// A colour a region must show, where the layout puts it, with room for driver differences.
struct Region {
  const char* shot;
  const char* what;
  float x0, y0, x1, y1;  // fractions of the frame, y from the top
  bool (*holds)(glm::vec3 mean);
};

bool Pink(glm::vec3 c) {
  return c.r > 170 && c.r > c.g + 70 && c.r > c.b + 30;
}
bool Blue(glm::vec3 c) {
  return c.b > 160 && c.b > c.r + 70;
}
bool Light(glm::vec3 c) {
  return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b > 120;
}

const Region kRegions[] = {
    {"boot", "the progress bar's pink fill", 0.2f, 0.785f, 0.5f, 0.80f, Pink},
    {"start", "the pink play button", 0.3f, 0.70f, 0.7f, 0.78f, Pink},
    {"offer", "the row of light item cards", 0.05f, 0.70f, 0.95f, 0.78f, Light},
    {"judging", "the rival's blue score bar", 0.06f, 0.065f, 0.18f, 0.075f, Blue},
    {"judging", "the player's pink score bar", 0.59f, 0.065f, 0.7f, 0.075f, Pink},
    {"kick", "the rival's blue score bar", 0.06f, 0.065f, 0.18f, 0.075f, Blue},
    {"kick", "the player's pink score bar", 0.59f, 0.065f, 0.7f, 0.075f, Pink},
    {"result", "the player's pink leaderboard row", 0.4f, 0.45f, 0.8f, 0.49f, Pink},
};

// The moments of the run, from the transcript of a headless run with the same seed.
std::map<std::string, double> Moments(const Options& options) {
  char* text = nullptr;
  size_t size = 0;
  std::FILE* out = open_memstream(&text, &size);
  AutoplayPolicy policy;
  std::string error;
  AutoplayPolicy::Parse("", policy, error);
  AutoplayDriver autoplay(policy, 1, kSeed);
  TranscriptDriver transcript(out);
  Options headless = options;
  headless.headless = true;
  RunHeadless(headless, kSeed, runway::StartGame, {&autoplay, &transcript});
  std::fclose(out);
  std::string lines(text, size);
  std::free(text);
  const std::pair<const char*, const char*> wanted[] = {
      {"start", "start screen:"}, {"walk", "walk starts"},        {"offer", "offer 1:"},
      {"pick", "you put on"},     {"judging", "judges give you"}, {"kick", "you kick"},
      {"result", "result:"},
  };
  std::map<std::string, double> moments;
  std::istringstream in(lines);
  std::string line;
  while (std::getline(in, line)) {
    // "[   3.32] start screen: ..."
    size_t close = line.find("] ");
    if (line.empty() || line[0] != '[' || close == std::string::npos) continue;
    const std::string text = line.substr(close + 2);
    for (auto [name, prefix] : wanted)
      if (!moments.count(name) && text.rfind(prefix, 0) == 0)
        moments[name] = std::stod(line.substr(1, close - 1));
    // The start screen after the match is where the interstitial shows.
    if (moments.count("result") && !moments.count("start again") &&
        text.rfind("start screen:", 0) == 0)
      moments["start again"] = std::stod(line.substr(1, close - 1));
  }
  // The result screen opens 3 s after the kick lands.
  if (moments.count("result")) moments["contact"] = moments["result"] - 3.0;
  return moments;
}

platform::SceneObject* FindNamed(platform::SceneObject& object, const std::string& name) {
  if (!object.ActiveInHierarchy()) return nullptr;
  if (object.Name() == name) return &object;
  for (size_t i = 0; i < object.ChildCount(); ++i)
    if (auto* found = FindNamed(*object.Child(i), name)) return found;
  return nullptr;
}

void Controls(platform::SceneObject& object, std::vector<platform::Selectable*>& out) {
  if (!object.ActiveInHierarchy()) return;
  if (auto* control = object.GetComponent<platform::Selectable>()) out.push_back(control);
  for (size_t i = 0; i < object.ChildCount(); ++i) Controls(*object.Child(i), out);
}

float Visibility(const platform::SceneObject& object) {
  float alpha = 1.0f;
  for (const platform::SceneObject* o = &object; o; o = o->Parent())
    if (auto* group = o->GetComponent<platform::CanvasGroup>()) alpha *= group->Alpha();
  return alpha;
}

struct Shot {
  const char* name;
  const char* moment;  // from the transcript; empty: `offset` is the time itself
  double offset;
  const char* panel;   // whose controls must show where the layout puts them
  bool needs_control;  // whether at least one control must show then
  bool autoplay;       // taken in the autoplayed run (else in a run nobody plays)
};

// In the order of a match, which is the order of the contact sheet.
const Shot kShots[] = {
    {"boot", "", 1.0, "BootScreenUI", false, false},
    {"start", "start", 1.0, "StartUI", true, false},  // the autoplayer would leave at once
    {"walk", "walk", 0.8, "GamUI", false, true},
    {"offer", "offer", 0.4, "GamUI", true, true},
    {"close-up", "pick", 1.0, "GamUI", false, true},
    {"judging", "judging", 0.5, "GamUI", false, true},
    {"kick", "kick", 0.4, "GamUI", false, true},
    {"contact", "contact", -0.05, "GamUI", false, true},
    {"knocked", "contact", 0.35, "GamUI", false, true},
    {"result", "result", 1.5, "EndUI", true, true},
    {"climb", "result", 3.0, "EndUI", false, true},
    {"ad", "start again", 1.0, "", false, true},  // a dim backdrop over the game: no panel
};

// The least share of the frame's height each model's drawn box must take, and whether it must
// stay above the offer panel.
struct Framing {
  const char* shot;
  float min_height;
  bool above_panel;
};
const Framing kFramings[] = {
    {"offer", 0.30f, true}, {"judging", 0.35f, false}, {"kick", 0.35f, false}};

// The window sizes the screens are drawn at: the phone size the game opens at, and the canvas's.
const glm::ivec2 kSizes[] = {{720, 1280}, {450, 800}};

std::string SizeName(glm::ivec2 size) {
  return std::to_string(size.x) + "x" + std::to_string(size.y);
}

// Where a shot's picture is written: the canvas size straight in the folder, others beneath.
fs::path ShotFile(glm::ivec2 size, const std::string& shot) {
  fs::path dir = RUNWAY_SCREENSHOT_DIR;
  if (size != kSizes[0]) dir /= SizeName(size);
  return dir / (shot + ".png");
}

// A model's box on screen, in pixels with rows from the top; empty when nothing of it shows.
struct Box {
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
  bool Empty() const { return x1 < x0; }
};

class Screens : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testing::TestDir();
    Options options;
    options.content_dir = RUNWAY_SOURCE_CONTENT_DIR;
    options.data_dir = dir_->Path() / "data";
    options.quiet = true;
    auto moments = Moments(options);
    for (glm::ivec2 size : kSizes) {
      fs::create_directories(ShotFile(size, "x").parent_path());
      options.width = size.x;
      options.height = size.y;
      for (bool autoplayed : {false, true}) RunShots(options, moments, size, autoplayed);
      WriteContactSheet(size);
    }
  }

  static void RunShots(const Options& options, std::map<std::string, double>& moments,
                       glm::ivec2 size, bool autoplayed) {
    fs::remove_all(dir_->Path() / "data");  // each run starts from a first launch
    Options run = options;
    std::vector<const Shot*> shots;
    for (const Shot& shot : kShots) {
      if (shot.autoplay != autoplayed) continue;
      double at = shot.offset;
      if (*shot.moment) {
        if (!moments.count(shot.moment)) {
          missing_ += std::string(" ") + shot.moment;
          continue;
        }
        at += moments[shot.moment];
      }
      times_[shot.name] = at;
      shots.push_back(&shot);
      run.screenshots.push_back({at, ShotFile(size, shot.name).string()});
    }
    AutoplayPolicy policy;
    std::string error;
    AutoplayPolicy::Parse("", policy, error);
    // A second match keeps the run going past the start screen, where the ad shows.
    AutoplayDriver autoplay(policy, 2, kSeed);
    std::vector<Driver*> drivers;
    if (autoplayed) drivers.push_back(&autoplay);
    WindowRunHooks hooks;
    hooks.fixed_step = true;
    hooks.draw_frame = [](platform::Runtime&) { return false; };
    uint64_t drawn = 0;
    size_t next = 0;
    hooks.after_frame = [&](platform::Runtime& runtime, platform::window::GlRenderer& renderer,
                            platform::window::Window&) {
      if (renderer.FramesDrawn() == drawn || next >= shots.size()) return;
      const Shot& shot = *shots[next++];
      if (size == kSizes[0]) CheckControls(runtime, renderer, shot);
      MeasureFraming(runtime, renderer, size, shot);
      drawn = renderer.FramesDrawn();  // the checks draw too
    };
    bool no_display = false;
    RunEnd end = RunWindowed(run, kSeed, runway::StartGame, drivers, no_display, hooks);
    no_display_ = no_display_ || no_display;
    if (end.exit_code != kExitOk || end.reason != "screenshots") end_ = end;
  }

  // Each model's box as drawn: the pixels that change when the model is drawn see-through.
  static void MeasureFraming(platform::Runtime& runtime, platform::window::GlRenderer& renderer,
                             glm::ivec2 size, const Shot& shot) {
    const std::string key = SizeName(size) + " " + shot.name;
    const std::vector<unsigned char> shown = renderer.ReadPixels();
    const glm::ivec2 px = renderer.DrawableSize();
    platform::Material clear;
    clear.color = glm::vec4(0.0f);
    for (const char* model : {"Player", "AI"}) {
      platform::SceneObject* root = nullptr;
      for (size_t i = 0; i < runtime.GetScene().RootCount() && !root; ++i)
        if (runtime.GetScene().Root(i)->Name() == "ModelBase")
          root = FindNamed(*runtime.GetScene().Root(i), model);
      Box box;
      if (root) {
        std::vector<std::pair<platform::MeshRenderer*, const platform::Material*>> meshes;
        CollectMeshes(*root, meshes);
        for (auto& [mesh, material] : meshes) mesh->SetMaterial(&clear);
        renderer.Draw();
        const std::vector<unsigned char> hidden = renderer.ReadPixels();
        for (auto& [mesh, material] : meshes) mesh->SetMaterial(material);
        box = {px.x, px.y, -1, -1};
        for (int y = 0; y < px.y; ++y)
          for (int x = 0; x < px.x; ++x) {
            const size_t i = (static_cast<size_t>(y) * px.x + x) * 4;
            int diff = 0;
            for (int k = 0; k < 3; ++k) diff += std::abs(shown[i + k] - hidden[i + k]);
            if (diff < 40) continue;
            box = {std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x),
                   std::max(box.y1, y)};
          }
      }
      boxes_[key + " " + model] = box;
    }
    // The offer panel's top edge, in rows from the top.
    for (size_t i = 0; i < runtime.GetScene().RootCount(); ++i)
      if (auto* panel = FindNamed(*runtime.GetScene().Root(i), "ButBase")) {
        glm::vec3 c[4];
        panel->WorldCorners(c);
        panel_top_[key] = px.y - static_cast<int>(std::max(c[1].y, c[2].y));
      }
    renderer.Draw();
  }

  static void CollectMeshes(
      platform::SceneObject& object,
      std::vector<std::pair<platform::MeshRenderer*, const platform::Material*>>& out) {
    if (object.Name() == "YouMarker") return;  // over the model, not part of its figure
    for (auto& c : object.Components())
      if (auto* mesh = dynamic_cast<platform::MeshRenderer*>(c.get()))
        out.push_back({mesh, mesh->GetMaterial()});
    for (size_t i = 0; i < object.ChildCount(); ++i) CollectMeshes(*object.Child(i), out);
  }

  // The shots of a match side by side in one picture, for a person to look at in one glance.
  static void WriteContactSheet(glm::ivec2 size) {
    std::vector<Frame> frames;
    for (const Shot& shot : kShots) {
      Frame f = Load(ShotFile(size, shot.name));
      if (f.width != size.x || f.height != size.y) return;  // reported by the tests below
      frames.push_back(std::move(f));
    }
    const int gap = 8, width = static_cast<int>(frames.size()) * (size.x + gap) - gap;
    std::vector<unsigned char> sheet(static_cast<size_t>(width) * size.y * 4, 40);
    for (size_t k = 0; k < frames.size(); ++k)
      for (int y = 0; y < size.y; ++y)
        std::copy_n(&frames[k].rgba[static_cast<size_t>(y) * size.x * 4], size.x * 4,
                    &sheet[(static_cast<size_t>(y) * width + k * (size.x + gap)) * 4]);
    const fs::path file =
        fs::path(RUNWAY_SCREENSHOT_DIR) / ("contact_sheet_" + SizeName(size) + ".png");
    platform::window::WritePng(file.string(), width, size.y, sheet);
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  // Every control of the panel that shows is drawn where the layout puts it: hiding its image
  // changes the pixels inside its rectangle.
  static void CheckControls(platform::Runtime& runtime, platform::window::GlRenderer& renderer,
                            const Shot& shot) {
    std::string& report = controls_[shot.name];
    if (!*shot.panel) return;
    platform::SceneObject* panel = nullptr;
    for (size_t i = 0; i < runtime.GetScene().RootCount() && !panel; ++i)
      panel = FindNamed(*runtime.GetScene().Root(i), shot.panel);
    if (!panel || !panel->ActiveInHierarchy()) {
      report = std::string("panel ") + shot.panel + " is not showing";
      return;
    }
    std::vector<platform::Selectable*> controls;
    Controls(*panel, controls);
    const std::vector<unsigned char> shown = renderer.ReadPixels();
    const glm::ivec2 size = renderer.DrawableSize();
    int checked = 0;
    for (platform::Selectable* control : controls) {
      platform::SceneObject& node = control->Object();
      auto* image = node.GetComponent<platform::Image>();
      if (!image || image->color.a * Visibility(node) < 0.5f) continue;
      glm::vec3 c[4];
      node.WorldCorners(c);
      int x0 = std::max(0, static_cast<int>(std::min(c[0].x, c[2].x)) + 2);
      int x1 = std::min(size.x, static_cast<int>(std::max(c[0].x, c[2].x)) - 2);
      int y0 = std::max(0, static_cast<int>(std::min(c[0].y, c[2].y)) + 2);
      int y1 = std::min(size.y, static_cast<int>(std::max(c[0].y, c[2].y)) - 2);
      if (x1 - x0 < 6 || y1 - y0 < 6) continue;  // off screen
      float alpha = image->color.a;
      image->color.a = 0.0f;
      renderer.Draw();
      std::vector<unsigned char> hidden = renderer.ReadPixels();
      image->color.a = alpha;
      double diff = 0;
      int n = 0;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
          size_t i = (static_cast<size_t>(size.y - 1 - y) * size.x + x) * 4;  // rows from the top
          for (int k = 0; k < 3; ++k) diff += std::abs(shown[i + k] - hidden[i + k]);
          ++n;
        }
      ++checked;
      if (diff / (3.0 * n) < 4.0) report += " " + node.Path() + " is not drawn;";
    }
    renderer.Draw();
    if (checked == 0 && shot.needs_control)
      report += std::string(" no control of ") + shot.panel + " showed";
  }

  static inline testing::TestDir* dir_ = nullptr;
  static inline RunEnd end_{"screenshots", kExitOk, {}};  // the first run that ended otherwise
  static inline bool no_display_ = false;
  static inline std::string missing_;
  static inline std::map<std::string, double> times_;
  static inline std::map<std::string, std::string> controls_;
  static inline std::map<std::string, Box> boxes_;      // "<size> <shot> <model>"
  static inline std::map<std::string, int> panel_top_;  // "<size> <shot>"
};

TEST_F(Screens, TheRunEndsOnceEveryScreenshotIsWritten) {
  if (no_display_) GTEST_SKIP() << "no video driver: " << end_.message;
  EXPECT_EQ(missing_, "") << "moments the headless transcript never reached";
  EXPECT_EQ(end_.exit_code, kExitOk) << end_.message;
  EXPECT_EQ(end_.reason, "screenshots");
  for (const Shot& shot : kShots)
    for (glm::ivec2 size : kSizes)
      EXPECT_TRUE(fs::exists(ShotFile(size, shot.name))) << SizeName(size) << " " << shot.name;
  for (glm::ivec2 size : kSizes)
    EXPECT_TRUE(
        fs::exists(fs::path(RUNWAY_SCREENSHOT_DIR) / ("contact_sheet_" + SizeName(size) + ".png")));
}

TEST_F(Screens, EachScreenShowsItsPanelsControls) {
  if (no_display_) GTEST_SKIP() << "no video driver: " << end_.message;
  for (const Shot& shot : kShots) {
    if (!times_.count(shot.name)) continue;
    SCOPED_TRACE(shot.name);
    Frame frame = Load(ShotFile(kSizes[0], shot.name));
    ASSERT_EQ(frame.width, 720);
    ASSERT_EQ(frame.height, 1280);
    if (*shot.panel) ExpectNotBlank(frame);
    EXPECT_EQ(controls_[shot.name], "");
    for (const Region& region : kRegions) {
      if (std::string(region.shot) != shot.name) continue;
      glm::vec3 mean = frame.Mean(region.x0, region.y0, region.x1, region.y1);
      EXPECT_TRUE(region.holds(mean))
          << region.what << ": mean colour " << mean.r << "," << mean.g << "," << mean.b;
    }
  }
}

// Both models whole in the frame and large: in the walk above the offer panel, at judging and the
// kick a good part of the screen; measured from the drawn frames at every window size.
TEST_F(Screens, BothModelsAreWholeAndLargeInTheirShots) {
  if (no_display_) GTEST_SKIP() << "no video driver: " << end_.message;
  for (glm::ivec2 size : kSizes)
    for (const Framing& framing : kFramings)
      for (const char* model : {"Player", "AI"}) {
        const std::string key = SizeName(size) + " " + framing.shot;
        SCOPED_TRACE(key + " " + model);
        ASSERT_TRUE(boxes_.count(key + " " + model));
        const Box box = boxes_[key + " " + model];
        ASSERT_FALSE(box.Empty()) << "the model is not drawn";
        EXPECT_GT(box.x0, 0);
        EXPECT_GT(box.y0, 0);
        EXPECT_LT(box.x1, size.x - 1);
        EXPECT_LT(box.y1, size.y - 1);
        const float height = static_cast<float>(box.y1 - box.y0 + 1) / size.y;
        std::printf("framing %s %s: box x %d-%d y %d-%d, %.0f%% of the height\n", key.c_str(),
                    model, box.x0, box.x1, box.y0, box.y1, 100.0 * height);
        EXPECT_GE(height, framing.min_height);
        if (framing.above_panel) {
          ASSERT_TRUE(panel_top_.count(key)) << "no offer panel";
          EXPECT_LT(box.y1, panel_top_[key]) << "the feet are under the offer panel";
        }
      }
}

// The kick is seen to land and the loser to go: the kicker reaches the loser at the contact, and
// the loser, thrown back out of its place, is still in the shot a third of a second later.
TEST_F(Screens, TheKnockedOffModelFliesOffInTheKickShot) {
  if (no_display_) GTEST_SKIP() << "no video driver: " << end_.message;
  for (glm::ivec2 size : kSizes) {
    const std::string key = SizeName(size) + " ";
    SCOPED_TRACE(key);
    // The autoplayed player wins: it kicks from the right of the screen, the rival is on the left.
    const Box kicker = boxes_[key + "contact Player"], hit = boxes_[key + "contact AI"];
    ASSERT_FALSE(kicker.Empty());
    ASSERT_FALSE(hit.Empty());
    EXPECT_LE(kicker.x0, hit.x1 + size.x / 100) << "the kick falls short of the rival";
    const int at_contact = (hit.x0 + hit.x1) / 2;
    const Box box = boxes_[key + "knocked AI"];
    std::printf("knock-off %s: box x %d-%d y %d-%d\n", key.c_str(), box.x0, box.x1, box.y0, box.y1);
    ASSERT_FALSE(box.Empty()) << "the knocked-off rival has left the shot";
    const int centre = (box.x0 + box.x1) / 2;
    EXPECT_LT(centre, at_contact - size.x / 40) << "the rival is not thrown back";
    EXPECT_GE(box.x1, size.x / 20) << "only a sliver of the rival shows";
    EXPECT_GT(box.y1 - box.y0, size.y / 10) << "only a sliver of the rival shows";
  }
}

}  // namespace
}  // namespace runway::app
