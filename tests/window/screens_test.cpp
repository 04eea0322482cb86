// The game drawn offscreen: an autoplayed match is first run headless to learn when each screen
// shows, then run in the window on the same seed and fixed clock, and the frames at those moments
// are written to the build's screenshots folder and checked for what must be visible.

#include <gtest/gtest.h>
#include <stb_image.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "app/game_drivers.h"
#include "app/run.h"
#include "app/test_dir.h"
#include "app/window_run.h"
#include "core/StartGame.h"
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
      {"start", "start screen:"}, {"offer", "offer 1:"}, {"judging", "judges give you"},
      {"kick", "you kick"},       {"result", "result:"},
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
  }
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

const Shot kShots[] = {
    {"boot", "", 1.0, "BootScreenUI", false, false},
    {"start", "start", 1.0, "StartUI", true, false},  // the autoplayer would leave at once
    {"offer", "offer", 0.4, "GamUI", true, true},
    {"judging", "judging", 0.5, "GamUI", false, true},
    {"kick", "kick", 0.4, "GamUI", false, true},
    {"result", "result", 1.5, "EndUI", true, true},
};

class Screens : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testing::TestDir();
    Options options;
    options.content_dir = RUNWAY_SOURCE_CONTENT_DIR;
    options.data_dir = dir_->Path() / "data";
    options.width = 720;
    options.height = 1280;
    options.quiet = true;
    auto moments = Moments(options);
    fs::create_directories(RUNWAY_SCREENSHOT_DIR);
    for (bool autoplayed : {false, true}) {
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
        run.screenshots.push_back(
            {at, (fs::path(RUNWAY_SCREENSHOT_DIR) / (std::string(shot.name) + ".png")).string()});
      }
      AutoplayPolicy policy;
      std::string error;
      AutoplayPolicy::Parse("", policy, error);
      AutoplayDriver autoplay(policy, 1, kSeed);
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
        CheckControls(runtime, renderer, *shots[next++]);
        drawn = renderer.FramesDrawn();  // the check draws too
      };
      bool no_display = false;
      RunEnd end = RunWindowed(run, kSeed, runway::StartGame, drivers, no_display, hooks);
      no_display_ = no_display_ || no_display;
      if (end.exit_code != kExitOk || end.reason != "screenshots") end_ = end;
    }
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
};

TEST_F(Screens, TheRunEndsOnceEveryScreenshotIsWritten) {
  if (no_display_) GTEST_SKIP() << "no video driver: " << end_.message;
  EXPECT_EQ(missing_, "") << "moments the headless transcript never reached";
  EXPECT_EQ(end_.exit_code, kExitOk) << end_.message;
  EXPECT_EQ(end_.reason, "screenshots");
  for (const Shot& shot : kShots)
    EXPECT_TRUE(fs::exists(fs::path(RUNWAY_SCREENSHOT_DIR) / (std::string(shot.name) + ".png")))
        << shot.name;
}

TEST_F(Screens, EachScreenShowsItsPanelsControls) {
  if (no_display_) GTEST_SKIP() << "no video driver: " << end_.message;
  for (const Shot& shot : kShots) {
    if (!times_.count(shot.name)) continue;
    SCOPED_TRACE(shot.name);
    Frame frame = Load(fs::path(RUNWAY_SCREENSHOT_DIR) / (std::string(shot.name) + ".png"));
    ASSERT_EQ(frame.width, 720);
    ASSERT_EQ(frame.height, 1280);
    ExpectNotBlank(frame);
    EXPECT_EQ(controls_[shot.name], "");
    for (const Region& region : kRegions) {
      if (std::string(region.shot) != shot.name) continue;
      glm::vec3 mean = frame.Mean(region.x0, region.y0, region.x1, region.y1);
      EXPECT_TRUE(region.holds(mean))
          << region.what << ": mean colour " << mean.r << "," << mean.g << "," << mean.b;
    }
  }
}

}  // namespace
}  // namespace runway::app
