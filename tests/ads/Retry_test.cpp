// The rewarded and interstitial waterfalls ask again on their own after every source said no:
// after a back-off on the game clock, through the controller's preload, from the first source.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "ads/AdController.h"
#include "ads_fixture.h"
#include "core/GameManager.h"

namespace {

// A network whose answers the test writes: each request takes the next one (no once they run
// out), at once; a play ends at once, so the waterfall loads anew as after a closed ad.
std::deque<bool> g_answers;
int g_asked = 0;
bool NextAnswer() {
  ++g_asked;
  if (g_answers.empty()) return false;
  const bool answer = g_answers.front();
  g_answers.pop_front();
  return answer;
}
class ScriptedRewarded : public RewardedAdSource {
 public:
  void RequestReward() override { ReportFill(NextAnswer()); }
  void Play() override { RestartRequestEvent.Raise(); }
};
class ScriptedInterstitial : public InterstitialAdSource {
 public:
  void RequestInterstitial() override { ReportFill(NextAnswer()); }
  void Play() override { RestartRequestEvent.Raise(); }
};

class AdRetryTest : public AdsFixture, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    AdsFixture::SetUp();
    g_answers.clear();
    g_asked = 0;
    // A placeholder first: every retry runs the whole waterfall from its first source.
    GameManager::Instance().Placements->AndroidPlacements = {
        Placement("interstitial", AdType::Interstitial,
                  {Source("csj", "c", 0), Source("scripted", "i1", 1)}),
        Placement("reward", AdType::Rewarded, {Source("csj", "c", 0), Source("scripted", "r1", 1)}),
    };
    AdController& controller = AdController::Instance();
    controller.Sources.Register<ScriptedRewarded>("scripted");
    controller.Sources.Register<ScriptedInterstitial>("scripted");
    controller.Init();
    // The game time of every preload of the placement, as the trace would show it.
    sink_ = platform::log::AddSink([this](platform::log::Level, std::string_view text) {
      if (text == "LoadAds:" + Name()) loads_.push_back(runtime_->GetEngine().Time());
    });
  }
  void TearDown() override {
    platform::log::RemoveSink(sink_);
    AdsFixture::TearDown();
  }
  std::string Name() const { return GetParam(); }
  void Frames(double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60.0 + 0.5); ++i) runtime_->Step();
  }
  // The waits between one preload and the next.
  std::vector<double> Waits() const {
    std::vector<double> waits;
    for (size_t i = 1; i < loads_.size(); ++i) waits.push_back(loads_[i] - loads_[i - 1]);
    return waits;
  }
  void ExpectWaits(const std::vector<double>& expected) const {
    const std::vector<double> waits = Waits();
    ASSERT_EQ(waits.size(), expected.size());
    for (size_t i = 0; i < waits.size(); ++i)
      EXPECT_NEAR(waits[i], expected[i], 1.5 / 60.0) << "wait " << i;
  }
  void Play() {
    if (Name() == "reward")
      AdController::Instance().PlayWithoutDraw("reward");
    else
      AdController::Instance().PlayPlacement(AdType::Interstitial, "interstitial");
  }

  int sink_ = 0;
  std::vector<double> loads_;
};

TEST_P(AdRetryTest, TheBackOffDoublesToItsCapAndAFillStartsItOver) {
  // Eight times no, then a fill.
  g_answers = {false, false, false, false, false, false, false, false, true};
  AdController::Instance().Load(Name());
  Frames(300.0);
  ExpectWaits({2, 4, 8, 16, 32, 64, 64, 64});
  EXPECT_EQ(g_asked, 9);
  EXPECT_EQ(log_.Count("当前激励全部广告均无填充") + log_.Count("当前全部广告均无填充"), 8u);
  Frames(300.0);
  EXPECT_EQ(g_asked, 9) << "a filled placement is not asked again";

  // The shown ad ends: loaded anew at once (no), then retried from the first wait again.
  loads_.clear();
  Play();
  EXPECT_EQ(g_asked, 10);
  Frames(7.0);
  ExpectWaits({4});  // the preloads at 2 s and 6 s after the restart's answer
  EXPECT_EQ(g_asked, 12);
}

TEST_P(AdRetryTest, AHeldGameAsksNothingUntilItGoesOn) {
  AdController::Instance().Load(Name());
  Frames(1.0);
  platform::Engine& engine = runtime_->GetEngine();
  engine.Hold(platform::Engine::kHoldPause);
  Frames(100.0);
  EXPECT_EQ(loads_.size(), 1u) << "retried while held";
  engine.Release(platform::Engine::kHoldPause);
  Frames(0.9);
  EXPECT_EQ(loads_.size(), 1u);
  Frames(0.2);
  ASSERT_EQ(loads_.size(), 2u);
  EXPECT_NEAR(loads_[1] - loads_[0], 2.0, 1.5 / 60.0) << "2 s of game time, the hold not counted";
}

// A load asked for while a retry waits (a play at rest, a restart) replaces the retry: the
// placement is not asked twice.
TEST_P(AdRetryTest, ALoadAskedMeanwhileReplacesTheRetry) {
  AdController::Instance().Load(Name());
  Frames(1.0);
  AdController::Instance().Load(Name());  // fails too, and waits 4 s from now
  Frames(3.5);
  EXPECT_EQ(g_asked, 2) << "the replaced retry came";
  Frames(1.0);
  EXPECT_EQ(g_asked, 3);
}

INSTANTIATE_TEST_SUITE_P(Placements, AdRetryTest, ::testing::Values("reward", "interstitial"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
