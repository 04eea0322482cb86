// The controller's dispatch by placement and the probability draw, and the façade.
#include "ads/AdController.h"

#include <gtest/gtest.h>

#include <set>

#include "ads/RewardedAdOffer.h"
#include "ads_fixture.h"
#include "core/GameManager.h"
#include "game_services/AdProbabilityTable.h"
#include "platform/random.h"

namespace {

// Puts three known placements into the game manager and leaves the controller's set-up to the
// first call of Controller(). The waterfalls are built there from the placement list, so a test
// that wants other placements changes the list before that call.
class AdControllerTest : public AdsFixture {
 protected:
  void SetUp() override {
    AdsFixture::SetUp();
    GameManager& manager = GameManager::Instance();
    ASSERT_NE(manager.Placements, nullptr);
    ASSERT_NE(manager.AdProbabilities, nullptr);
    manager.Placements->AndroidPlacements = {
        Placement("banner", AdType::Banner, {Source("admob", "a", 0), Source("max", "b1", 1)}),
        Placement("interstitial", AdType::Interstitial, {Source("csj", "c", 0)}),
        Placement("reward", AdType::Rewarded, {Source("csj", "c", 0), Source("max", "r1", 1)}),
    };
    log_.Clear();
  }

  // Publishes a new rows object instead of editing the current one, so whoever holds the earlier
  // table keeps its rows.
  void Table(std::vector<AdProbability> rows) {
    auto table = std::make_shared<AdProbabilityRows>();
    table->Rows = std::move(rows);
    GameManager::Instance().AdProbabilities->Publish(std::move(table));
  }

  // Null Placements stands for a controller not yet set up. Once it is set, Init is skipped, and
  // later changes to the placement list do not rebuild the waterfalls.
  AdController& Controller() {
    AdController& controller = AdController::Instance();
    if (controller.Placements == nullptr) controller.Init();
    return controller;
  }

  // Plays "interstitial" (a placeholder source, so a play that goes on logs "广告没有") and says
  // whether it went on.
  bool PlayedInterstitial() {
    log_.Clear();
    Controller().Play("interstitial");
    return log_.Contains("广告没有");
  }
};

// Parses the stored text directly, because SetUp has already overwritten the manager's own Android
// list; the probability table is read from the manager, as nothing has replaced it yet.
TEST_F(AdControllerTest, TheStoredTablesLoadWithTheGameManager) {
  // The worktree's own content: three placements, the probability table of the asset.
  std::vector<AdPlacement> stored;
  ASSERT_TRUE(
      ReadPlacementTable(*runtime_->GetResources().LoadText("AdvertisementData_Mediation_Android"),
                         "android", stored));
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored[0].Name, "banner");
  EXPECT_EQ(stored[1].Type, AdType::Interstitial);
  EXPECT_EQ(stored[2].Type, AdType::Rewarded);
  for (const AdPlacement& info : stored) EXPECT_EQ(info.Sources.back().ad_source, "max");
  auto table = GameManager::Instance().AdProbabilities->Current();
  ASSERT_EQ(table->Rows.size(), 3u);
  EXPECT_EQ(table->Rows[1].Placement, "interstitial");
  EXPECT_EQ(table->Rows[1].AndroidProbability, 0.7f);
}

TEST_F(AdControllerTest, BuildsOneWaterfallPerPlacementAndRequestsNothing) {
  AdController& controller = Controller();
  EXPECT_EQ(controller.BannerWaterfalls.size(), 1u);
  EXPECT_EQ(controller.InterstitialWaterfalls.size(), 1u);
  ASSERT_EQ(controller.RewardedWaterfalls.size(), 1u);
  // A rewarded source attaches its Loaded handler when it is asked, so a count of 0 together with
  // a null Asking shows that building the waterfalls started no load.
  EXPECT_EQ(controller.RewardedWaterfalls[0]->Asking, nullptr);
  EXPECT_EQ(service_->RewardedEvents().Loaded.Count(), 0u);
}

// 0.7 gives 70 in single precision: draws 0..69 play, 70..99 do not.
TEST_F(AdControllerTest, ThePlayChanceIsTheThresholdInAHundred) {
  Table({{"interstitial", 0.7f, 0.0f}});
  std::set<int> played, held;
  // Runs until each of the 100 draws has turned up. With 5000 plays as the bound, a given number
  // is missed with a chance of about 0.99^5000, far below one in a billion.
  for (int i = 0; i < 5000 && played.size() + held.size() < 100; ++i) {
    // A copy of the game's generator tells the number the play is about to draw without using it
    // up.
    platform::Random next = platform::GameRandom();
    const int r = next.Range(0, 100);
    (PlayedInterstitial() ? played : held).insert(r);
  }
  ASSERT_EQ(played.size() + held.size(), 100u) << "every draw seen";
  EXPECT_EQ(*played.begin(), 0);
  EXPECT_EQ(*played.rbegin(), 69);
  EXPECT_EQ(*held.begin(), 70);
  EXPECT_EQ(*held.rbegin(), 99);
  EXPECT_EQ(played.size(), 70u);
}

TEST_F(AdControllerTest, ProbabilityEdges) {
  struct Case {
    std::vector<AdProbability> rows;
    bool plays;
    bool draws;
  };
  // The second value of a row decides here, and the third has no effect. Exactly 1 plays without a
  // draw, while 1.5 still draws against 150. 0.009 gives 0.9, cut to a threshold of 0 that not
  // even a draw of 0 is below; -2 gives -200. 1e30 gives a threshold no int can hold, and must
  // still play.
  const std::vector<Case> cases = {
      {{{"interstitial", 1.0f, 0.0f}}, true, false},
      {{{"interstitial", 1.5f, 0.0f}}, true, true},
      {{{"interstitial", 0.0f, 1.0f}}, false, true},
      {{{"interstitial", 0.009f, 1.0f}}, false, true},
      {{{"interstitial", -2.0f, 1.0f}}, false, true},
      {{{"interstitial", 1e30f, 1.0f}}, true, true},
      {{{"Interstitial", 0.0f, 0.0f}}, true, false},  // no row of that exact name
      {{}, true, false},
      {{{"interstitial", 1.0f, 0.0f}, {"interstitial", 0.0f, 0.0f}}, true, false},  // first row
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    Table(cases[i].rows);
    // Repeats because one play could match by luck: a wrong threshold of 50, for example, would
    // pass half the time.
    for (int repeat = 0; repeat < 20; ++repeat) {
      platform::Random before = platform::GameRandom();
      EXPECT_EQ(PlayedInterstitial(), cases[i].plays) << "case " << i;
      // Both sides draw from copies, so the check itself leaves the game's generator where the
      // play left it. Equal numbers mean the play took no draw.
      const bool drew = before.NextU32() != platform::Random(platform::GameRandom()).NextU32();
      EXPECT_EQ(drew, cases[i].draws) << "case " << i;
    }
  }
}

TEST_F(AdControllerTest, PlayTakesTheTableOnceAndKeepsIt) {
  Table({{"reward", 1.0f, 1.0f}});
  Controller().Play("reward");
  auto seen = Controller().LastProbabilities;
  ASSERT_NE(seen, nullptr);
  Table({});
  EXPECT_EQ(seen->Rows.size(), 1u) << "a later publish does not touch a held table";
  Controller().Play("reward");
  EXPECT_TRUE(Controller().LastProbabilities->Rows.empty());
}

TEST_F(AdControllerTest, LogLinesOfTheControllerOperations) {
  AdController& controller = Controller();
  controller.Load("banner");
  std::vector<std::string> texts;
  for (const auto& line : log_.Lines()) texts.push_back(line.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"LoadAds:banner", "Banner不需要加载"}));

  log_.Clear();
  // A placement that exists but has nothing loaded and a name that does not exist give the same
  // line, so the log alone does not tell them apart.
  EXPECT_FALSE(controller.IsLoaded("interstitial"));
  EXPECT_TRUE(log_.Contains("没有该广告：interstitial"));
  log_.Clear();
  EXPECT_FALSE(controller.IsLoaded("nothing"));
  EXPECT_TRUE(log_.Contains("没有该广告：nothing"));

  log_.Clear();
  // An unknown name is no error: each operation writes its trace line and does nothing more that
  // logs.
  controller.Play("nothing");
  controller.PlayWithoutDraw("nothing");
  controller.Load("nothing");
  texts.clear();
  for (const auto& line : log_.Lines()) texts.push_back(line.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"PlayAds:nothing", "StraightPlayAds:nothing",
                                             "LoadAds:nothing"}));
}

TEST_F(AdControllerTest, TheBannerShowsOnceAndASecondPlayOnlyLogs) {
  InitService();
  platform::SceneObject& frame = runtime_->GetScene().Create("BannerImage");
  Controller().BannerFrame = &frame;
  Table({{"banner", 1.0f, 1.0f}});
  Controller().Play("banner");
  EXPECT_FALSE(frame.ActiveSelf());
  ASSERT_NE(service_->FindBanner("b1"), nullptr);
  Controller().Play("banner");
  EXPECT_EQ(log_.Count("正在加载Banner广告"), 1u);
}

TEST_F(AdControllerTest, TwoPlacementsOfOneNameTheFirstServes) {
  // Replaced before Controller() is first called, so both waterfalls come from this list. The
  // lookup by name settles on the first match, which leaves the second waterfall unasked.
  GameManager::Instance().Placements->AndroidPlacements = {
      Placement("reward", AdType::Rewarded, {Source("max", "first", 0)}),
      Placement("reward", AdType::Rewarded, {Source("max", "second", 0)}),
  };
  AdController& controller = Controller();
  ASSERT_EQ(controller.RewardedWaterfalls.size(), 2u);
  InitService();
  controller.Load("reward");
  EXPECT_NE(controller.RewardedWaterfalls[0]->Asking, nullptr);
  EXPECT_EQ(controller.RewardedWaterfalls[1]->Asking, nullptr);
  Wait(1.0);
  EXPECT_TRUE(controller.IsLoaded("reward"));
}

// The action of the last Show is the one that runs.
TEST_F(AdControllerTest, OnlyTheLatestRewardActionRuns) {
  InitService();
  std::vector<char> ran;
  // Nothing is loaded, so this action is only stored; the next Show replaces it, and 'a' is never
  // run.
  RewardedAdOffer::Instance().Show([&] { ran.push_back('a'); });
  EXPECT_FALSE(RewardedAdOffer::Instance().IsLoaded());
  EXPECT_EQ(service_->RewardedEvents().Loaded.Count(), 0u) << "no preload from the façade";
  Controller().Load("reward");
  Wait(1.0);
  ASSERT_TRUE(RewardedAdOffer::Instance().IsLoaded());
  RewardedAdOffer::Instance().Show([&] { ran.push_back('b'); });
  EXPECT_TRUE(log_.Contains("StraightPlayAds:reward"));
  EXPECT_TRUE(service_->Showing());
  Wait(10.0);
  EXPECT_EQ(ran, std::vector<char>{'b'});
}

// One full-screen ad at a time: an interstitial asked for while the rewarded ad is on the screen
// is not shown over it, and stays loaded for a later play.
TEST_F(AdControllerTest, NoInterstitialIsAskedForOverAShownRewardedAd) {
  // The placement from SetUp has a placeholder as its one source and could not fill, so one on the
  // service takes its place before the controller is set up.
  GameManager::Instance().Placements->AndroidPlacements[1] =
      Placement("interstitial", AdType::Interstitial, {Source("max", "i1", 0)});
  InitService();
  Controller().Load("reward");
  Controller().Load("interstitial");
  Wait(1.0);
  InterstitialWaterfall& interstitial = *Controller().InterstitialWaterfalls[0];
  ASSERT_NE(interstitial.Filled, nullptr);
  RewardedAdOffer::Instance().Show([] {});
  ASSERT_TRUE(service_->Showing());
  ASSERT_EQ(service_->ShowingAdUnit(), "r1");

  // Both ads were loaded before the rewarded one was shown, so the refused play is due to the ad
  // on the screen and not to a missing fill.
  Controller().PlayWithoutDraw("interstitial");
  EXPECT_EQ(service_->ShowingAdUnit(), "r1");
  Wait(10.0);
  EXPECT_FALSE(service_->Showing());
  EXPECT_NE(interstitial.Filled, nullptr) << "spent under the other ad";
  Controller().PlayWithoutDraw("interstitial");
  EXPECT_EQ(service_->ShowingAdUnit(), "i1");
}

}  // namespace
