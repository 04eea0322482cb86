// The shown ad drawn offscreen: an autoplayed match that takes the rewarded kick is first run
// headless to learn from its trace when the ad shows, then run in the window (a fresh first launch)
// on the same seed and fixed clock; the frames just before and 1.5 s into the ad must differ by
// the ad's overlay.

#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "app/StartGame.h"
#include "app/game_drivers.h"
#include "app/run.h"
#include "app/script.h"
#include "app/test_dir.h"
#include "app/window_run.h"

namespace runway::app {
namespace {

namespace fs = std::filesystem;
constexpr uint64_t kSeed = 7;
constexpr const char* kPolicy = "pick=right,kick=2";  // the kick-2 button plays a rewarded ad

struct Frame {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;  // rows from the top

  // The share of the pixels of a region (fractions of the frame, y from the top) that pass.
  template <typename Pass>
  double Share(float x0, float y0, float x1, float y1, Pass pass) const {
    int n = 0, passed = 0;
    for (int y = static_cast<int>(y0 * height); y < static_cast<int>(y1 * height); ++y)
      for (int x = static_cast<int>(x0 * width); x < static_cast<int>(x1 * width); ++x) {
        ++n;
        if (pass(&rgba[(static_cast<size_t>(y) * width + x) * 4])) ++passed;
      }
    return n ? static_cast<double>(passed) / n : 0.0;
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

float Luma(const unsigned char* p) {
  return 0.3f * p[0] + 0.59f * p[1] + 0.11f * p[2];
}
bool Dark(const unsigned char* p) {
  return Luma(p) < 48.0f;
}
bool Bright(const unsigned char* p) {
  return Luma(p) > 180.0f;
}
// Mid grey and without a tint: the close button's face while it counts down.
bool MidGrey(const unsigned char* p) {
  return Luma(p) > 90.0f && Luma(p) < 150.0f && std::abs(p[0] - p[1]) < 30 &&
         std::abs(p[1] - p[2]) < 30;
}

AutoplayPolicy Policy() {
  AutoplayPolicy policy;
  std::string error;
  AutoplayPolicy::Parse(kPolicy, policy, error);
  return policy;
}

class AdOverlay : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testing::TestDir();
    Options options;
    options.content_dir = RUNWAY_SOURCE_CONTENT_DIR;
    options.data_dir = dir_->Path() / "data";
    options.width = 720;
    options.height = 1280;
    options.quiet = true;

    // When the rewarded ad shows and closes, from the trace of a headless run.
    Options headless = options;
    headless.headless = true;
    headless.trace_file = (dir_->Path() / "trace.jsonl").string();
    {
      AutoplayDriver autoplay(Policy(), 1, kSeed);
      RunHeadless(headless, kSeed, runway::StartGame, {&autoplay});
    }
    std::ifstream trace(headless.trace_file);
    std::string line;
    while (std::getline(trace, line)) {
      nlohmann::json event = nlohmann::json::parse(line, nullptr, false);
      if (event.is_discarded() || event.value("ev", "") != "ad") continue;
      if (shown_ < 0 && event.value("call", "") == "ShowRewardedAd") shown_ = event["rt"];
      if (shown_ >= 0 && hidden_ < 0 && event.value("notify", "") == "RewardedAdHidden")
        hidden_ = event["rt"];
    }
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  // The window run with screenshots just before and 1.5 s into the ad.
  static RunEnd RunWindow(bool& no_display) {
    Options run;
    run.content_dir = RUNWAY_SOURCE_CONTENT_DIR;
    run.data_dir = dir_->Path() / "window-data";
    run.width = 720;
    run.height = 1280;
    run.quiet = true;
    fs::create_directories(RUNWAY_SCREENSHOT_DIR);
    run.screenshots.push_back({shown_ - 0.5, Shot("ad_before").string()});
    run.screenshots.push_back({shown_ + 1.5, Shot("ad").string()});
    AutoplayDriver autoplay(Policy(), 1, kSeed);
    WindowRunHooks hooks;
    hooks.fixed_step = true;
    hooks.draw_frame = [](platform::Runtime&) { return false; };
    return RunWindowed(run, kSeed, runway::StartGame, {&autoplay}, no_display, hooks);
  }
  static fs::path Shot(const std::string& name) {
    return fs::path(RUNWAY_SCREENSHOT_DIR) / (name + ".png");
  }

  static inline testing::TestDir* dir_ = nullptr;
  static inline double shown_ = -1.0, hidden_ = -1.0;
};

TEST_F(AdOverlay, TheRewardedKickShowsAnAdLongEnoughToCatch) {
  ASSERT_GE(shown_, 0.0) << "the headless run never showed the rewarded ad";
  EXPECT_GT(hidden_, shown_ + 2.0) << "the ad closed before the screenshot 1.5 s into it";
}

TEST_F(AdOverlay, TheAdCoversTheGameWithABackdropCountdownAndCloseButton) {
  ASSERT_GE(shown_, 0.0);
  bool no_display = false;
  const RunEnd end = RunWindow(no_display);
  if (no_display) GTEST_SKIP() << "no video driver: " << end.message;
  ASSERT_EQ(end.exit_code, kExitOk) << end.message;
  ASSERT_EQ(end.reason, "screenshots");
  const Frame before = Load(Shot("ad_before"));
  const Frame ad = Load(Shot("ad"));
  ASSERT_EQ(before.width, 720);
  ASSERT_EQ(ad.width, 720);
  ASSERT_EQ(ad.height, 1280);

  // Below the overlay's top row the whole game is dimmed, which it was not a moment before.
  EXPECT_LT(before.Share(0.0f, 0.1f, 1.0f, 1.0f, Dark), 0.5) << "the game itself is dark";
  EXPECT_GT(ad.Share(0.0f, 0.1f, 1.0f, 1.0f, Dark), 0.97) << "no backdrop over the game";

  // The countdown: light figures on a dark pill, top left.
  const double figures = ad.Share(0.05f, 0.035f, 0.31f, 0.07f, Bright);
  EXPECT_GT(figures, 0.03) << "no countdown text";
  EXPECT_LT(figures, 0.5) << "the countdown is a light block, not text";
  // The close button, still counting down: a grey face, top right (its left edge, clear of the
  // cross).
  EXPECT_GT(ad.Share(0.857f, 0.035f, 0.87f, 0.07f, MidGrey), 0.9) << "no close button";
  // Between them only the backdrop.
  EXPECT_GT(ad.Share(0.4f, 0.035f, 0.75f, 0.07f, Dark), 0.97);
}

// A script taps the kick buttons under the kick ad and the result buttons under the bonus ad of
// a match the built-in player plays (kick 2, bonus). Headless and in the window, those taps reach
// nothing and the run saves what the same run without them saves.
class ScriptedTapsUnderAds : public ::testing::TestWithParam<bool> {
 protected:
  struct Result {
    RunEnd end;
    bool no_display = false;
    std::map<std::string, int> saved;
    std::vector<nlohmann::json> script_taps;
  };
  static Result Run(bool window, bool with_script) {
    testing::TestDir dir;
    Options options;
    options.content_dir = RUNWAY_SOURCE_CONTENT_DIR;
    options.data_dir = dir.Path() / "data";
    options.width = 360;
    options.height = 640;
    options.quiet = true;
    options.headless = !window;
    options.trace_file = (dir.Path() / "trace.jsonl").string();
    options.autoplay = "pick=right,kick=2,result=bonus";  // the window run ends with the match
    AutoplayPolicy policy;
    std::string error;
    AutoplayPolicy::Parse(*options.autoplay, policy, error);
    AutoplayDriver autoplay(policy, 1, kSeed);
    ScriptRunner script(ParseScript(R"({"until": "AdOverlay", "active": true}
{"tap": "KickBase/Kick4"}
{"tap": "KickBase/Kick1"}
{"until": "AdOverlay", "active": false}
{"until": "AdOverlay", "active": true}
{"tap": "EndUI/BackBut"}
{"tap": "EndUI/AdsBut"}
{"until": "AdOverlay", "active": false}
)",
                                    "under_ads.jsonl"));
    std::vector<Driver*> drivers{&autoplay};
    if (with_script) drivers.push_back(&script);
    Result result;
    if (window) {
      WindowRunHooks hooks;
      hooks.fixed_step = true;
      hooks.draw_frame = [](platform::Runtime&) { return false; };
      result.end =
          RunWindowed(options, kSeed, runway::StartGame, drivers, result.no_display, hooks);
    } else {
      result.end = RunHeadless(options, kSeed, runway::StartGame, drivers);
    }
    std::ifstream trace(options.trace_file);
    for (std::string line; std::getline(trace, line);) {
      nlohmann::json event = nlohmann::json::parse(line, nullptr, false);
      if (event.is_discarded()) continue;
      if (event.value("ev", "") == "setting") result.saved[event["key"]] = event["value"];
      static const std::set<std::string> kScriptPaths = {"KickBase/Kick4", "KickBase/Kick1",
                                                         "EndUI/BackBut", "EndUI/AdsBut"};
      if (event.value("ev", "") == "tap" && kScriptPaths.count(event.value("path", "")))
        result.script_taps.push_back(event);
    }
    return result;
  }
};

TEST_P(ScriptedTapsUnderAds, ReachNothingAndChangeNothing) {
  const bool window = GetParam();
  const Result plain = Run(window, false);
  if (plain.no_display) GTEST_SKIP() << "no video driver: " << plain.end.message;
  ASSERT_EQ(plain.end.exit_code, kExitOk) << plain.end.message;
  const Result tapped = Run(window, true);
  ASSERT_EQ(tapped.end.exit_code, kExitOk) << tapped.end.message;
  EXPECT_EQ(tapped.end.reason, "matches");
  ASSERT_EQ(tapped.script_taps.size(), 4u);
  for (const auto& tap : tapped.script_taps) EXPECT_TRUE(tap["hit"].is_null()) << tap.dump();
  ASSERT_TRUE(plain.saved.count("PlayerScore"));
  EXPECT_EQ(tapped.saved, plain.saved);
}

INSTANTIATE_TEST_SUITE_P(Runs, ScriptedTapsUnderAds, ::testing::Bool(), [](const auto& info) {
  return std::string(info.param ? "Window" : "Headless");
});

}  // namespace
}  // namespace runway::app
