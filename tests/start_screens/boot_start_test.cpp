/*
 * Runs the game from launch through the boot screen to the start screen and checks timing, saved
 * settings, ad requests, sounds and taps. Launch() builds a new runtime on the test's data folder
 * with a recording mediation service and sound observer, and Boot() goes on until the start screen
 * is ready. Launching again within a test keeps the folder, so it acts as the player's next
 * launch. Panels, sounds and settings belong to the current launch, so they are looked up again
 * after each one.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/GameComponents.h"
#include "app/StartGame.h"
#include "core/GameManager.h"
#include "core/SavedProgress.h"
#include "game_services/SoundRegistry.h"
#include "platform/log.h"
#include "platform/outside_services/mediation.h"
#include "platform/runtime.h"
#include "start_screens/BootScreen.h"
#include "start_screens/StartScreen.h"
#include "ui/UiManager.h"

namespace {

namespace fs = std::filesystem;

constexpr double kFrame = platform::Engine::kHeadlessFrame;
// 86 characters, like the real key; distinctive enough to spot in any log line.
const std::string kSdkKey = "TestKey_9x-" + std::string(64, 'q') + "-endOfKey_7";

// Records what the game asks of the service and holds its handlers until ReportInitialised(), so
// the test decides when initialisation completes.
class FakeMediation : public platform::MediationService {
 public:
  // The flag is worked out afresh on each call: it is true only if no InitializeSdk() call came
  // before the latest key.
  void SetSdkKey(const std::string& k) override { key = k, key_before_init = inits == 0; }
  void InitializeSdk() override { ++inits; }
  void ShowMediationDebugger() override { ++debugger; }
  void AddSdkInitializedHandler(std::function<void()> h) override { handlers.push_back(h); }
  // The boot screen only starts the service; the ads themselves are not exercised here.
  void LoadRewardedAd(const std::string&) override {}
  bool IsRewardedAdReady(const std::string&) override { return false; }
  void ShowRewardedAd(const std::string&) override {}
  void LoadInterstitial(const std::string&) override {}
  bool IsInterstitialReady(const std::string&) override { return false; }
  void ShowInterstitial(const std::string&) override {}
  void CreateBanner(const std::string&, platform::BannerPosition) override {}
  void SetBannerExtraParameter(const std::string&, const std::string&,
                               const std::string&) override {}
  void SetBannerBackgroundColor(const std::string&, float, float, float, float) override {}
  void ShowBanner(const std::string&) override {}
  // Runs the handlers while iterating over the list, so a handler must not register another one.
  void ReportInitialised() {
    for (auto& h : handlers) h();
  }
  std::string key;
  bool key_before_init = false;
  int inits = 0;
  int debugger = 0;
  std::vector<std::function<void()>> handlers;
};

// Keeps only the addresses of the sources that were played. Count() compares them with the source
// the registry holds now, so records from an earlier launch must not remain.
class SoundLog : public platform::AudioObserver {
 public:
  void OnPlay(const platform::AudioSource& s) override { plays.push_back(&s); }
  void OnStop(const platform::AudioSource&) override {}
  void OnPause(const platform::AudioSource&) override {}
  int Count(const std::string& name) const {
    Sound* sound = SoundRegistry::Instance().FindSound(name);
    int n = 0;
    // Each match adds 1. An unknown name gives a null sound and so a count of 0.
    for (auto* p : plays) n += sound && p == sound->source;
    return n;
  }
  int Backgrounds() const {
    int n = 0;
    for (int k = 1; k <= 4; ++k) n += Count("BG" + std::to_string(k));
    return n;
  }
  std::vector<const platform::AudioSource*> plays;
};

// The whole game started on the shipped content, as the program starts it; each test gets a
// fresh install (an empty data folder) unless it launches twice.
class BootStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::log::SetTerminal(false);
    std::string pattern = (fs::path(::testing::TempDir()) / "boot_start_XXXXXX").string();
    // mkdtemp writes the unique name over the X characters in place, so the pattern becomes the
    // folder's path only after this call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    data_ = pattern;
  }
  void TearDown() override {
    // The runtime is shut down before its data folder is deleted from under it.
    Quit();
    fs::remove_all(data_);
  }

  // The old runtime ends first, but data_ is kept, so settings saved by an earlier launch in the
  // same test are found again.
  void Launch(bool debug_build = false) {
    Quit();
    mediation_ = FakeMediation();
    platform::RuntimeOptions options;
    options.content_dir = RUNWAY_SOURCE_CONTENT_DIR;
    options.data_dir = data_;
    options.debug_build = debug_build;
    options.config = {{"mediation.sdk_key", kSdkKey}};
    runtime_ = std::make_unique<platform::Runtime>(options);
    // The fake service and the observer are in place before StartGame(), because the key, the
    // initialisation call and the first sounds are expected from the launch itself.
    platform::SetMediation(&mediation_);
    runway::LinkGame(*runtime_);
    platform::SetAudioObserver(&sounds_);
    runway::StartGame(*runtime_);
  }
  void Quit() {
    // The observer is detached and its records dropped before the runtime goes, so no stale source
    // address is matched later. Calling this with no runtime is fine.
    platform::SetAudioObserver(nullptr);
    sounds_.plays.clear();
    runtime_.reset();
  }

  double Now() const { return runtime_->GetEngine().Time(); }
  // Steps until `done` holds (true) or `seconds` of game time have passed (false).
  bool StepUntil(const std::function<bool()>& done, double seconds) {
    // The condition is tested before the time limit, so a state that already holds returns true
    // without a step, and one reached on the last step still counts.
    double end = Now() + seconds;
    while (!done()) {
      if (Now() > end) return false;
      runtime_->Step();
    }
    return true;
  }
  void StepFor(double seconds) {
    // Ending half a frame early keeps rounding in the clock from adding a step. For a length of
    // three frames the loop runs at 0, 1 and 2 and stops at 3, since the limit is 2.5.
    double end = Now() + seconds - kFrame / 2;
    while (Now() < end) runtime_->Step();
  }

  template <class T>
  T& PanelNamed(const std::string& name) {
    // Searches the middle layer only. Throwing lets the method return a reference and makes a
    // missing panel fail the test at once.
    T* panel = UiManager::Instance().FindPanel<T>(name, UiLayer::Middle);
    if (!panel) throw std::runtime_error("no panel " + name);
    return *panel;
  }
  StartScreen& Start() { return PanelNamed<StartScreen>("StartUI"); }
  // Searches the map itself, so it can be polled before the panel exists, when Start() would
  // throw.
  bool StartShown() {
    auto it = UiManager::Instance().Panels.find("StartUI");
    return it != UiManager::Instance().Panels.end() && it->second->Object().ActiveInHierarchy();
  }
  static bool InputOn(Panel& panel) {
    return panel.Object().GetComponent<platform::CanvasGroup>()->Input();
  }
  // Launches and runs the boot until the start screen has opened and the mask has cleared.
  void Boot(bool debug_build = false) {
    // The mask needs about 0.3 seconds to clear once the start screen opens, and the 0.4 below
    // covers that. A failed assertion here leaves only this helper, not the calling test.
    Launch(debug_build);
    ASSERT_TRUE(StepUntil([&] { return StartShown(); }, 5.0)) << "the start screen never opened";
    StepFor(0.4);
  }
  // Opening the panel again makes it read the settings anew and starts a new background track.
  void Reopen() {
    UiManager::Instance().ClosePanel("StartUI");
    UiManager::Instance().OpenPanel("StartUI", UiLayer::Middle);
  }

  fs::path data_;
  FakeMediation mediation_;
  SoundLog sounds_;
  std::unique_ptr<platform::Runtime> runtime_;
};

TEST_F(BootStartTest, BootFillsTheBarForThreeSecondsThenFadesOverToTheStartScreen) {
  Launch();
  BootScreen& boot = PanelNamed<BootScreen>("BootScreenUI");
  platform::CanvasGroup& mask = *UiManager::Instance().Mask;
  ASSERT_NE(boot.ProgressBar, nullptr);
  EXPECT_TRUE(boot.Object().ActiveSelf());
  float start_value = boot.ProgressBar->Value();
  EXPECT_LT(start_value, 1.0f);

  // A value of -1 means the moment has not been seen yet, so each time is recorded once, at the
  // first frame where its condition holds.
  double bar_full = -1, mask_dark = -1, start_open = -1, mask_clear = -1;
  float last_value = start_value;
  while (Now() < 4.5) {
    runtime_->Step();
    ASSERT_FALSE(InputOn(boot)) << "the boot screen takes no taps, t=" << Now();
    ASSERT_GE(boot.ProgressBar->Value(), last_value) << "the bar only fills";
    last_value = boot.ProgressBar->Value();
    if (bar_full < 0 && boot.ProgressBar->Value() >= 1.0f) bar_full = Now();
    if (mask_dark < 0 && mask.Alpha() >= 1.0f) mask_dark = Now();
    if (start_open < 0 && StartShown()) {
      start_open = Now();
      EXPECT_FALSE(boot.Object().ActiveSelf()) << "the boot screen is hidden as the start opens";
      EXPECT_TRUE(InputOn(Start()));
    }
    // A clear mask counts only after the start screen has opened, because the mask may also be
    // clear before the fade begins.
    if (start_open >= 0 && mask_clear < 0 && mask.Alpha() <= 0.0f) mask_clear = Now();
    if (start_open < 0) {
      EXPECT_TRUE(boot.Object().ActiveSelf()) << Now();
    }
  }
  // A tween made inside a completion starts moving at the next frame, so each later stage of
  // the chain may land a frame after its nominal time, never before it.
  auto within = [](double t, double nominal, int frames_late) {
    return t >= nominal - 1e-6 && t <= nominal + frames_late * kFrame + 1e-6;
  };
  // The chain is 3.0 seconds of filling, 0.3 of darkening and 0.3 of clearing, so the stages fall
  // at 3.0, 3.3 and 3.6. The last stage is allowed two late frames because delays from earlier
  // handovers add up.
  EXPECT_PRED3(within, bar_full, 3.0, 1);
  EXPECT_PRED3(within, mask_dark, 3.3, 1);
  EXPECT_PRED3(within, start_open, 3.3, 1);
  EXPECT_PRED3(within, mask_clear, 3.6, 2);
  EXPECT_FLOAT_EQ(mask.Alpha(), 0.0f);
  EXPECT_FALSE(boot.Object().ActiveSelf());
}

TEST_F(BootStartTest, ABootScreenFreedBeforeItsFadeEndsNeverCallsBack) {
  // While the bar fills (its own node) and while the mask (not its own) fades in.
  for (double freed_at : {1.0, 3.1}) {
    SCOPED_TRACE(freed_at);
    Launch();
    BootScreen& boot = PanelNamed<BootScreen>("BootScreenUI");
    StepFor(freed_at);
    // The manager's entry goes first, so the panel map never holds a pointer to a destroyed panel.
    UiManager::Instance().Panels.erase("BootScreenUI");
    runtime_->GetScene().Destroy(boot.Object());
    StepFor(2.0);
    EXPECT_FALSE(StartShown()) << "the fade's completion ran for a freed panel";
  }
}

TEST_F(BootStartTest, OnlyLaunchesAfterTheFirstRequestTheOpeningInterstitial) {
  platform::log::Capture capture;
  Boot();
  EXPECT_EQ(capture.Count("PlayAds:interstitial"), 0u) << "first launch";
  // The default of 1 differs from the expected 0, so this passes only if the flag was really
  // stored.
  EXPECT_EQ(runtime_->GetSettings().GetInt(SavedProgress::kFirstLaunch, 1), 0);

  for (int launch = 2; launch <= 3; ++launch) {
    SCOPED_TRACE(launch);
    // Clearing before the launch makes the counts below apply to this launch alone.
    capture.Clear();
    Launch();
    ASSERT_TRUE(StepUntil([&] { return StartShown(); }, 5.0));
    EXPECT_EQ(capture.Count("PlayAds:interstitial"), 1u) << "requested as the start screen opens";
    StepFor(1.0);
    // Still one after another second, so the request is not repeated while the start screen stays
    // open.
    EXPECT_EQ(capture.Count("PlayAds:interstitial"), 1u);
    EXPECT_EQ(runtime_->GetSettings().GetInt(SavedProgress::kFirstLaunch, 1), 0);
  }
}

TEST_F(BootStartTest, PlayOpenAdsTurnsTheFirstLaunchFlagOffOnce) {
  Launch();
  platform::log::Capture capture;
  BootScreen& boot = PanelNamed<BootScreen>("BootScreenUI");
  // The first call finds the flag still set, so it only turns it off. The two later calls request
  // one interstitial each, which gives the count of 2.
  boot.PlayLaunchAd();
  EXPECT_EQ(runtime_->GetSettings().GetInt(SavedProgress::kFirstLaunch, -1), 0);
  EXPECT_EQ(capture.Count("PlayAds:interstitial"), 0u);
  boot.PlayLaunchAd();
  boot.PlayLaunchAd();
  EXPECT_EQ(capture.Count("PlayAds:interstitial"), 2u);
  EXPECT_EQ(runtime_->GetSettings().GetInt(SavedProgress::kFirstLaunch, -1), 0);
}

TEST_F(BootStartTest, MediationGetsTheKeyAndItsInitialisationRequestsTheAds) {
  for (bool debug : {false, true}) {
    SCOPED_TRACE(debug ? "debug build" : "release build");
    platform::log::Capture capture;
    Launch(debug);
    EXPECT_EQ(mediation_.key, kSdkKey);
    EXPECT_TRUE(mediation_.key_before_init);
    EXPECT_EQ(mediation_.inits, 1);
    ASSERT_EQ(mediation_.handlers.size(), 1u);
    EXPECT_EQ(
        UiManager::Instance().FindPanel<Panel>("CoinCollect", UiLayer::Top)->Object().Parent(),
        UiManager::Instance().Layer(UiLayer::Top))
        << "the coin burst panel is made on the top layer at boot";

    StepFor(1.0);
    // Drops what the boot has logged so far, leaving only the requests that the initialisation
    // handler makes.
    capture.Clear();
    mediation_.ReportInitialised();
    EXPECT_EQ(mediation_.debugger, debug ? 1 : 0);
    std::vector<std::string> ads;
    // Finding the prefix at position 0 means the line starts with it. The order of the lines is
    // kept, because the comparison below checks the order of the requests too.
    for (const auto& line : capture.Lines())
      if (line.text.rfind("PlayAds:", 0) == 0 || line.text.rfind("LoadAds:", 0) == 0)
        ads.push_back(line.text);
    EXPECT_EQ(ads, (std::vector<std::string>{"PlayAds:banner", "LoadAds:interstitial",
                                             "LoadAds:reward"}));
    StepFor(3.0);
    for (const auto& line : capture.Lines())
      EXPECT_EQ(line.text.find(kSdkKey), std::string::npos) << "the key reached the log";
  }
}

TEST_F(BootStartTest, StartScreenShowsLevelTitleAndCappedCoins) {
  Boot();
  // Replaces the shipped titles so that the expected texts do not depend on the content.
  GameManager::Instance().GradeTitleByLevel = {{1, "Rookie"}, {5, "Stylist"}, {10, "Icon"}};
  struct Case {
    int level, coin;
    std::string level_text, title, coin_text;
  };
  // Level 7 has no title of its own and takes the one for 5, while level 0 lies below the lowest
  // key and gets none. Coins above 9999 are cut to that in the text, but a negative amount is
  // shown as it is.
  const Case cases[] = {
      {12, 12000, "Level 12", "Icon", "9999"}, {1, 0, "Level 1", "Rookie", "0"},
      {5, 9999, "Level 5", "Stylist", "9999"}, {7, 10000, "Level 7", "Stylist", "9999"},
      {10, 345, "Level 10", "Icon", "345"},    {0, -20, "Level 0", "", "-20"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level_text);
    runtime_->GetSettings().SetInt(SavedProgress::kLevel, c.level);
    runtime_->GetSettings().SetInt(SavedProgress::kCoin, c.coin);
    Reopen();
    EXPECT_EQ(Start().LevelText->Value(), c.level_text);
    EXPECT_EQ(Start().TitleText->Value(), c.title);
    EXPECT_EQ(Start().CoinText->Value(), c.coin_text);
    // The cap applies to the label only; the saved amount must survive the screen being opened.
    EXPECT_EQ(runtime_->GetSettings().GetInt(SavedProgress::kCoin, 0), c.coin) << "never clipped";
  }
}

TEST_F(BootStartTest, GradeTitleFallsBackToTheHighestAuthoredLevelBelow) {
  Launch();
  GameManager::Instance().GradeTitleByLevel = {{2, "Two"}, {5, "Five"}, {9, "Nine"}};
  // Covers levels below the first key, exactly on a key, between two keys and far past the last.
  // For example, 8 lies between 5 and 9 and gives "Five".
  const std::map<int, std::string> expected = {
      {-4, ""},    {0, ""},     {1, ""},     {2, "Two"},   {3, "Two"},      {4, "Two"},
      {5, "Five"}, {8, "Five"}, {9, "Nine"}, {10, "Nine"}, {100000, "Nine"}};
  for (const auto& [level, title] : expected)
    EXPECT_EQ(StartScreen::GradeTitle(level), title) << level;
  // With no titles at all the result is an empty string rather than a failed lookup.
  GameManager::Instance().GradeTitleByLevel.clear();
  EXPECT_EQ(StartScreen::GradeTitle(3), "");
}

TEST_F(BootStartTest, ShippedTitlesCoverPlayersPastTheLastAuthoredLevel) {
  Boot();
  const std::map<int, std::string>& titles = GameManager::Instance().GradeTitleByLevel;
  ASSERT_FALSE(titles.empty());
  EXPECT_EQ(Start().TitleText->Value(), titles.begin()->second) << "a fresh install's title";
  // A level 1000 past the last authored one must still show the last title.
  runtime_->GetSettings().SetInt(SavedProgress::kLevel, titles.rbegin()->first + 1000);
  Reopen();
  EXPECT_EQ(Start().TitleText->Value(), titles.rbegin()->second);
}

TEST_F(BootStartTest, PlayButtonTapsOnceClosesTheStartScreenAndOpensTheMatchPanel) {
  Boot();
  StartScreen& start = Start();
  // The point is taken while the panel is open and used again after it closes, to show that the
  // same spot no longer reaches the button.
  glm::vec2 point = platform::UiInput::ScreenCentre(start.PlayButton->Object());
  ASSERT_EQ(runtime_->Input().HitTest(point), start.PlayButton) << "the button takes taps";
  // The boot may already have played this sound, so the check below looks for an increase of
  // exactly one.
  int taps_before = sounds_.Count("TouchBut");

  runtime_->Input().QueueTap(point, "PlayButton");
  runtime_->Step();

  EXPECT_EQ(sounds_.Count("TouchBut"), taps_before + 1);
  // The closed panel is hidden and not destroyed, which is why the reference stays usable here and
  // after the panel is opened again.
  EXPECT_FALSE(start.Object().ActiveSelf());
  EXPECT_FALSE(InputOn(start));
  Panel& match = PanelNamed<Panel>("GamUI");
  EXPECT_TRUE(match.Object().ActiveInHierarchy());
  EXPECT_EQ(match.Object().Parent(), UiManager::Instance().Layer(UiLayer::Middle));
  EXPECT_NE(runtime_->Input().HitTest(point), start.PlayButton)
      << "the closed start screen takes no further taps";

  // Opened again (after a match), it takes taps again.
  UiManager::Instance().OpenPanel("StartUI", UiLayer::Middle);
  EXPECT_TRUE(InputOn(start));
  EXPECT_TRUE(start.Object().ActiveSelf());
}

TEST_F(BootStartTest, TheSoundSwitchSilencesEverySoundAndHoldsAcrossLaunches) {
  // The track is chosen from four, so the loudest is taken: zero proves all four silent, and
  // anything above zero proves at least one audible.
  auto music_volume = [] {
    float loudest = 0.0f;
    for (int k = 1; k <= 4; ++k)
      loudest = std::max(
          loudest, SoundRegistry::Instance().FindSound("BG" + std::to_string(k))->source->volume);
    return loudest;
  };
  // Looks the button up on each call, because the second launch creates a new one. The hit test
  // comes first so that a covered button is reported as such and not as a switch that failed.
  auto tap = [&] {
    const glm::vec2 point = platform::UiInput::ScreenCentre(Start().SoundButton->Object());
    ASSERT_EQ(runtime_->Input().HitTest(point), Start().SoundButton);
    runtime_->Input().QueueTap(point, "SoundButton");
    runtime_->Step();
  };
  Boot();
  ASSERT_NE(Start().SoundButton, nullptr);
  EXPECT_EQ(Start().SoundText->Value(), "Sound ON");
  EXPECT_GT(music_volume(), 0.0f);
  tap();
  EXPECT_EQ(Start().SoundText->Value(), "Sound OFF");
  EXPECT_EQ(music_volume(), 0.0f) << "the playing track falls silent at once";
  // The default is the opposite of the expected value here and in the last check, so a setting
  // that was never written fails both.
  EXPECT_EQ(runtime_->GetSettings().GetInt(SavedProgress::kSoundOff, 0), 1);
  EXPECT_EQ(SoundRegistry::Instance().FindSound("TouchBut")->source->volume, 0.0f);

  Boot();  // the next launch
  EXPECT_EQ(Start().SoundText->Value(), "Sound OFF");
  EXPECT_EQ(music_volume(), 0.0f);
  tap();
  EXPECT_EQ(Start().SoundText->Value(), "Sound ON");
  EXPECT_GT(music_volume(), 0.0f);
  EXPECT_EQ(runtime_->GetSettings().GetInt(SavedProgress::kSoundOff, 1), 0);
}

TEST_F(BootStartTest, EachOpeningStartsExactlyOneBackgroundTrack) {
  Boot();
  EXPECT_EQ(sounds_.Backgrounds(), 1) << "the boot's opening";
  std::map<int, int> chosen;
  for (int i = 0; i < 60; ++i) {
    // Forgets earlier plays so that the count covers this opening only.
    sounds_.plays.clear();
    Reopen();
    ASSERT_EQ(sounds_.Backgrounds(), 1) << "opening " << i;
    // The count above shows that one track was started. This one looks at what is playing now, so
    // it also fails if the previous track was not stopped.
    int playing = 0;
    for (int k = 1; k <= 4; ++k)
      if (SoundRegistry::Instance().FindSound("BG" + std::to_string(k))->source->IsPlaying()) {
        ++playing;
        ++chosen[k];
      }
    ASSERT_EQ(playing, 1) << "opening " << i;
  }
  // Relies on chance: if the draws are even and independent, 60 openings miss one of the four
  // tracks about once in eight million runs.
  EXPECT_EQ(chosen.size(), 4u) << "every track from 1 to 4 is drawn";
}

}  // namespace
