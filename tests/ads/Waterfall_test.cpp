// The three waterfalls over placeholder sources and the simulated mediation service.
#include <gtest/gtest.h>

#include "ads/AdController.h"
#include "ads/BannerWaterfall.h"
#include "ads/InterstitialWaterfall.h"
#include "ads/RewardedAdOffer.h"
#include "ads/RewardedWaterfall.h"
#include "ads/networks/MediationSources.h"
#include "ads_fixture.h"

namespace {

// Drives a rewarded waterfall directly, without the controller choosing it by name. It still uses
// the game's set-up through Make, so rewards reach the action stored by RewardedAdOffer.
class RewardedWaterfallTest : public AdsFixture {
 protected:
  RewardedWaterfall& Make(std::vector<AdSourceEntry> sources) {
    waterfall_.Init(Placement("reward", AdType::Rewarded, std::move(sources)), GameSetup());
    return waterfall_;
  }
  // Rest is the state before a request and after a full round without a fill: nothing asked,
  // nothing filled, and the index back at the first source.
  bool Resting() const {
    return !waterfall_.Asking && !waterfall_.Filled && waterfall_.AskIndex == 0;
  }
  RewardedWaterfall waterfall_;
};

TEST_F(RewardedWaterfallTest, PassesOverAPlaceholderToTheServiceAndFills) {
  InitService();
  Make({Source("csj", "c1", 0), Source("max", "m1", 1)});
  ASSERT_EQ(waterfall_.Sources.size(), 2u);
  // Both sources are reached within this one call: "csj" answers no at once, which moves AskIndex
  // from 0 to 1, and the service is asked but answers later.
  waterfall_.Request();
  EXPECT_TRUE(log_.Contains("加载激励reward"));
  EXPECT_EQ(waterfall_.AskIndex, 1) << "the placeholder said no within the call";
  EXPECT_EQ(waterfall_.Asking, waterfall_.Sources[1].get());
  EXPECT_FALSE(waterfall_.IsLoaded());

  // A second request while loading only logs; the service sees one load.
  waterfall_.Request();
  EXPECT_EQ(log_.Count("正在加载激励广告"), 1u);
  Wait(1.0);
  EXPECT_TRUE(log_.Contains("加载完成"));
  EXPECT_EQ(log_.Count("加载完成"), 1u) << "one load outstanding, one answer";
  EXPECT_TRUE(waterfall_.IsLoaded());
  // A fill ends the round: the source moves from Asking to Filled and the index returns to 0 for
  // the next load.
  EXPECT_EQ(waterfall_.Filled, waterfall_.Sources[1].get());
  EXPECT_EQ(waterfall_.Asking, nullptr);
  EXPECT_EQ(waterfall_.AskIndex, 0);

  waterfall_.Request();
  EXPECT_TRUE(log_.Contains("有加载好的激励广告"));
}

TEST_F(RewardedWaterfallTest, OnlyPlaceholdersRunThroughAndRest) {
  Make({Source("admob", "a", 0), Source("audiencenetwork", "f", 1), Source("csj", "c", 2)});
  // Each placeholder answers no inside the call, so the whole round is over when Request returns.
  waterfall_.Request();
  EXPECT_EQ(log_.Count("当前激励全部广告均无填充"), 1u);
  EXPECT_TRUE(Resting());
  EXPECT_FALSE(waterfall_.IsLoaded());
  // A play before the retry falls due starts over at once.
  waterfall_.Play();
  EXPECT_EQ(log_.Count("当前激励全部广告均无填充"), 2u);
}

TEST_F(RewardedWaterfallTest, UnknownKeysAreSkippedWithTheirLogLine) {
  Make({Source("MAX", "m0", 0), Source("unity", "u", 1), Source("max", "m2", 2)});
  EXPECT_TRUE(log_.Contains("未知激励广告平台：MAX"));
  EXPECT_TRUE(log_.Contains("未知激励广告平台：unity"));
  // Skipped rows leave no gap in Sources, so "m2" sits at index 0, yet it keeps the order 2 of its
  // row.
  ASSERT_EQ(waterfall_.Sources.size(), 1u);
  EXPECT_EQ(waterfall_.Sources[0]->AdUnitId, "m2");
  EXPECT_EQ(waterfall_.Sources[0]->Order, 2);
}

// With no source made, a request and a play must both leave the index at 0 rather than reach into
// an empty list.
TEST_F(RewardedWaterfallTest, APlacementWithoutKnownSourcesStaysAtRest) {
  Make({Source("nobody", "x", 0)});
  waterfall_.Request();
  waterfall_.Play();
  EXPECT_TRUE(Resting());
  EXPECT_FALSE(waterfall_.IsLoaded());
}

TEST_F(RewardedWaterfallTest, AShownAdPaysOutThenReloadsFromTheFirstSource) {
  InitService();
  Make({Source("admob", "a", 0), Source("max", "m1", 1)});
  int paid = 0;
  RewardedAdOffer::Instance().Show([&] { ++paid; });  // nothing ready: only stored
  EXPECT_EQ(paid, 0);
  waterfall_.Request();
  Wait(1.0);
  ASSERT_TRUE(waterfall_.IsLoaded());
  // Stands for a game halted under the ad; by the end of the ad the scale is expected to be back
  // at 1.
  runtime_->GetEngine().SetTimeScale(0.0f);

  waterfall_.Play();
  EXPECT_TRUE(service_->Showing());
  EXPECT_TRUE(waterfall_.IsLoaded()) << "filled while the ad is on screen";
  log_.Clear();
  Wait(10.0);  // reward, then close, then the new load is asked for
  EXPECT_EQ(paid, 1);
  std::vector<std::string> texts;
  for (const auto& line : log_.Lines()) texts.push_back(line.text);
  const std::vector<std::string> expected = {"播放完成", "领取广告奖励：reward", "关闭广告"};
  ASSERT_GE(texts.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 3), expected);
  EXPECT_EQ(runtime_->GetEngine().TimeScale(), 1.0f);
  EXPECT_FALSE(waterfall_.IsLoaded()) << "paid, but the next ad has not filled yet";
  EXPECT_EQ(waterfall_.Asking, waterfall_.Sources[1].get());
  // The restart detached the handlers and the new request attached them again: once each.
  auto* source = static_cast<MediationRewardedSource*>(waterfall_.Sources[1].get());
  EXPECT_EQ(service_->RewardedEvents().Loaded.Count(), 1u);
  EXPECT_TRUE(service_->RewardedEvents().Hidden.IsAttached(
      source, &MediationRewardedSource::OnRewardedAdDismissedEvent));
  Wait(1.0);
  EXPECT_TRUE(waterfall_.IsLoaded());
}

// A reward the service reports after the close is paid, also when the reload that the close
// started has failed in the meantime (that failure detaches the source's other handlers).
TEST_F(RewardedWaterfallTest, ARewardAfterTheCloseIsPaidWhateverTheReloadDoes) {
  platform::ServicesConfig::Mediation config = platform::ServicesConfig{}.mediation;
  // Half the loads fill, each answer comes 0.1 s after its request, and the reward is reported
  // after the close.
  config.rewarded = {0.5, 0.1, platform::AdShowMode::CloseThenReward};
  MakeService(config);
  InitService();
  Make({Source("max", "m", 0)});
  int shown = 0, paid = 0, reload_failed_first = 0;
  // Whether a reload fails is up to chance, so rounds are played until three had the failure
  // before the reward, with 60 as the limit.
  for (int round = 0; round < 60 && reload_failed_first < 3; ++round) {
    // No ad is ready at the start or after a failed load, so such a round asks for one and shows
    // nothing; shown and paid stay equal.
    if (!waterfall_.IsLoaded()) {
      waterfall_.Request();
      Wait(0.1);
      continue;
    }
    RewardedAdOffer::Instance().Show([&] { ++paid; });  // the façade's placement is not this one
    waterfall_.Play();
    ASSERT_TRUE(service_->Showing());
    ++shown;
    log_.Clear();
    Wait(5.0);  // the ad closes and the reload is asked for
    Wait(0.1);  // the reload's answer comes before the reward
    if (log_.Contains("加载失败")) ++reload_failed_first;
    Wait(platform::SimulatedMediation::kRewardAfterClose);
    // One payment per ad shown: a lost reward would leave paid behind, a doubled one would put it
    // ahead.
    EXPECT_EQ(paid, shown) << "round " << round;
  }
  // Without such a round the loop would pass while never having tried the order in question.
  EXPECT_GE(reload_failed_first, 1) << "no round had the reload fail first";
}

// No request was made, so Asking is null and the report has no source to credit. It must not mark
// "m1" as filled merely because the index stands at 0.
TEST_F(RewardedWaterfallTest, AFillReportWhileNotAskingLeavesNothingFilled) {
  Make({Source("max", "m1", 0)});
  waterfall_.OnFill(true);
  EXPECT_FALSE(waterfall_.IsLoaded());
  EXPECT_EQ(waterfall_.Filled, nullptr);
}

TEST_F(RewardedWaterfallTest, ALoadFailureMovesOnAndDetaches) {
  auto config = platform::ServicesConfig{}.mediation;
  config.rewarded.fill = 0.0;
  MakeService(config);
  InitService();
  Make({Source("max", "m0", 0), Source("max", "m1", 1)});
  waterfall_.Request();
  EXPECT_EQ(service_->RewardedEvents().Loaded.Count(), 1u);
  Wait(1.0);  // m0 fails; m1 attaches its own handlers
  EXPECT_EQ(log_.Count("加载失败"), 1u);
  EXPECT_EQ(waterfall_.AskIndex, 1);
  EXPECT_EQ(service_->RewardedEvents().Loaded.Count(), 1u) << "m0 detached, m1 attached";
  // Now m1 fails as well, which ends the round: a second failure line, one line for the whole
  // waterfall, and no handler left on the service.
  Wait(1.0);
  EXPECT_EQ(log_.Count("加载失败"), 2u);
  EXPECT_EQ(log_.Count("当前激励全部广告均无填充"), 1u);
  EXPECT_EQ(service_->RewardedEvents().Loaded.Count(), 0u);
}

TEST_F(RewardedWaterfallTest, ADisplayFailureRestartsTheLoad) {
  auto config = platform::ServicesConfig{}.mediation;
  config.rewarded.show = platform::AdShowMode::DisplayFailed;
  MakeService(config);
  InitService();
  Make({Source("max", "m0", 0)});
  int paid = 0;
  RewardedAdOffer::Instance().Show([&] { ++paid; });
  waterfall_.Request();
  Wait(1.0);
  waterfall_.Play();
  // No time is given for an answer, so the new load that the failure starts is still open and its
  // source is still in Asking.
  Wait(0.0);
  EXPECT_TRUE(log_.Contains("播放失败"));
  EXPECT_EQ(paid, 0);
  EXPECT_FALSE(waterfall_.IsLoaded());
  EXPECT_EQ(waterfall_.Asking, waterfall_.Sources[0].get());
}

// Two placements on the service: each adapter takes only its own ad unit's answers.
TEST_F(RewardedWaterfallTest, AnAdapterIgnoresOtherAdUnits) {
  // m1 is asked at 0 s and m2 at 0.3 s, each answered 0.5 s later. The check at 0.6 s falls
  // between the answers at 0.5 and 0.8 s, and the one at 0.9 s comes after both.
  InitService();
  RewardedWaterfall other;
  other.Init(Placement("reward2", AdType::Rewarded, {Source("max", "m2", 0)}), GameSetup());
  Make({Source("max", "m1", 0)});
  waterfall_.Request();  // m1's answer is due 0.5 s from now
  Wait(0.3);
  other.Request();  // m2's answer comes 0.3 s after m1's
  Wait(0.3);
  EXPECT_TRUE(waterfall_.IsLoaded());
  EXPECT_FALSE(other.IsLoaded()) << "m1's fill reached the other placement";
  EXPECT_EQ(other.Asking, other.Sources[0].get());
  Wait(0.3);
  EXPECT_TRUE(other.IsLoaded());
  EXPECT_EQ(log_.Count("加载完成"), 2u);
}

// A network a test registers: fills at once when told to, and a play earns the reward and closes.
class FakeReward : public RewardedAdSource {
 public:
  explicit FakeReward(const AdSetup& given) : setup(given) {}
  void RequestReward() override {
    ++asked;
    ReportFill(true);
  }
  // The restart runs within its Raise, so the next ad is asked for, and here filled, before Play
  // returns; the reward is reported before that.
  void Play() override {
    RewardEarnedEvent.Raise();
    RestartRequestEvent.Raise();
  }
  AdSetup setup;
  int asked = 0;
};

TEST_F(RewardedWaterfallTest, ASourceKindRegisteredByATestIsMadeFromItsRow) {
  // The fake kind goes into a registry local to the test. setup points at it, so it has to live as
  // long as sources are being made from setup.
  AdSourceRegistry registry;
  RegisterAdNetworks(registry);
  registry.Register<FakeReward>("fake");
  AdSetup setup = GameSetup();
  setup.sources = &registry;
  int paid = 0;
  // Takes the place of the usual payment, so the reward is counted without going through
  // RewardedAdOffer.
  setup.payReward = [&] { ++paid; };
  // Names match whole: "fake2" is unknown though "fake" is registered. The fake source ends at
  // index 1 with order 3, as order is the row's value and not the position.
  waterfall_.Init(
      Placement("reward", AdType::Rewarded,
                {Source("csj", "c", 0), Source("fake", "f1", 3), Source("fake2", "x", 4)}),
      setup);
  EXPECT_TRUE(log_.Contains("未知激励广告平台：fake2"));
  ASSERT_EQ(waterfall_.Sources.size(), 2u);
  auto* fake = dynamic_cast<FakeReward*>(waterfall_.Sources[1].get());
  ASSERT_NE(fake, nullptr) << "the row named the registered kind";
  EXPECT_EQ(fake->AdUnitId, "f1");
  EXPECT_EQ(fake->Order, 3);
  EXPECT_EQ(fake->setup.sources, &registry) << "made with the waterfall's set-up";

  waterfall_.Request();  // the placeholder says no, the fake fills
  EXPECT_EQ(waterfall_.Filled, fake);
  waterfall_.Play();
  EXPECT_EQ(paid, 1) << "paid through the set-up's reaction";
  EXPECT_EQ(fake->asked, 2) << "asked again after the close, from the first source on";

  // Registered for rewarded ads only: another ad type does not know the name.
  InterstitialWaterfall interstitial;
  interstitial.Init(Placement("i", AdType::Interstitial, {Source("fake", "f", 0)}), setup);
  EXPECT_TRUE(log_.Contains("未知插屏广告平台：fake"));
  EXPECT_TRUE(interstitial.Sources.empty());
}

class InterstitialWaterfallTest : public AdsFixture {
 protected:
  InterstitialWaterfall waterfall_;
};

TEST_F(InterstitialWaterfallTest, PlayAtRestWhileLoadingAndFilled) {
  InitService();
  waterfall_.Init(Placement("interstitial", AdType::Interstitial,
                            {Source("csj", "c", 0), Source("max", "i1", 1)}),
                  GameSetup());
  // A play at rest shows nothing and starts a load, which passes the placeholder and waits on
  // index 1.
  waterfall_.Play();
  EXPECT_TRUE(log_.Contains("广告没有"));
  EXPECT_EQ(waterfall_.AskIndex, 1);
  waterfall_.Play();
  EXPECT_TRUE(log_.Contains("正在加载插屏广告"));
  Wait(1.0);
  ASSERT_NE(waterfall_.Filled, nullptr);
  EXPECT_FALSE(service_->Showing()) << "a play before the fill shows nothing";

  log_.Clear();
  // Differs from the rewarded waterfall, whose request while filled writes a line.
  waterfall_.Request();
  EXPECT_TRUE(log_.Lines().empty()) << "a preload while filled logs nothing";
  waterfall_.Play();
  EXPECT_TRUE(log_.Contains("广告有"));
  EXPECT_TRUE(service_->Showing());
  Wait(10.0);
  EXPECT_TRUE(log_.Contains("关闭广告"));
  EXPECT_EQ(waterfall_.Filled, nullptr);
  // Loading anew from the first source, which passes over to the service at once.
  EXPECT_EQ(waterfall_.Asking, waterfall_.Sources[1].get());
  EXPECT_EQ(waterfall_.AskIndex, 1);
}

TEST_F(InterstitialWaterfallTest, UnknownKeysAreLoggedAndTheRestKeepOrder) {
  waterfall_.Init(
      Placement("i", AdType::Interstitial,
                {Source("admob", "a", 0), Source("Max", "x", 1), Source("max", "m", 2)}),
      GameSetup());
  EXPECT_TRUE(log_.Contains("未知插屏广告平台：Max"));
  ASSERT_EQ(waterfall_.Sources.size(), 2u);
  EXPECT_EQ(waterfall_.Sources[0]->AdUnitId, "a");
  EXPECT_EQ(waterfall_.Sources[1]->AdUnitId, "m");
  // Without the service initialised the load fails and the waterfall rests.
  waterfall_.Request();
  Wait(1.0);
  EXPECT_TRUE(log_.Contains("当前全部广告均无填充"));
  EXPECT_EQ(waterfall_.AskIndex, 0);
}

class BannerWaterfallTest : public AdsFixture {
 protected:
  BannerWaterfall waterfall_;
};

TEST_F(BannerWaterfallTest, StaysOnTheMediationSourceAndHidesTheFrame) {
  InitService();
  platform::SceneObject& frame = runtime_->GetScene().Create("BannerImage");
  AdController::Instance().BannerFrame = &frame;
  waterfall_.AttachHandlers();
  waterfall_.MakeSources(
      Placement("banner", AdType::Banner,
                {Source("admob", "a", 0), Source("unknown", "u", 1), Source("max", "b1", 2)}),
      GameSetup());
  ASSERT_EQ(waterfall_.Sources.size(), 2u) << "unknown banner keys are skipped";
  EXPECT_EQ(waterfall_.Sources[1]->Name, "banner");
  // The placeholder logs its no, and "b1" follows at index 1, since the unknown row took no place.
  waterfall_.Request();
  EXPECT_TRUE(log_.Contains("是否找到BannerFalse"));
  EXPECT_FALSE(frame.ActiveSelf()) << "hidden within the same call";
  const auto* banner = service_->FindBanner("b1");
  ASSERT_NE(banner, nullptr);
  EXPECT_TRUE(banner->visible);
  EXPECT_EQ(banner->position, platform::BannerPosition::BottomCenter);
  EXPECT_EQ(banner->extras.at("adaptive_banner"), "true");
  EXPECT_EQ(banner->color[3], 1.0f);
  // The service has made the banner, but no fill has been reported to the waterfall, so it still
  // counts as asking. That is why the next request only logs.
  EXPECT_FALSE(waterfall_.Shown);
  EXPECT_EQ(waterfall_.AskIndex, 1);
  EXPECT_EQ(waterfall_.Asking, waterfall_.Sources[1].get());

  waterfall_.Request();
  EXPECT_EQ(log_.Count("正在加载Banner广告"), 1u);
}

TEST_F(BannerWaterfallTest, TheFirstFillIsKeptAndLaterReportsOnlyLog) {
  waterfall_.Init(
      Placement("banner", AdType::Banner, {Source("max", "b", 0), Source("csj", "c", 1)}),
      GameSetup());
  // Sets by hand the state of a waterfall asking its first source, so OnFill can be tried without
  // the service.
  waterfall_.AskIndex = 0;
  waterfall_.Asking = waterfall_.Sources[0].get();
  waterfall_.OnFill(true);
  EXPECT_TRUE(waterfall_.Shown);
  EXPECT_EQ(waterfall_.Filled, waterfall_.Sources[0].get());
  // Before a fill, a no would move on to the next source; after it, the report logs and changes
  // neither Filled nor AskIndex.
  waterfall_.OnFill(false);
  EXPECT_TRUE(log_.Contains("是否找到BannerFalse"));
  EXPECT_EQ(waterfall_.Filled, waterfall_.Sources[0].get());
  EXPECT_EQ(waterfall_.AskIndex, 0);
}

TEST_F(BannerWaterfallTest, OnlyPlaceholdersRestWithTheFrameVisible) {
  platform::SceneObject& frame = runtime_->GetScene().Create("BannerImage");
  AdController::Instance().BannerFrame = &frame;
  waterfall_.Init(
      Placement("banner", AdType::Banner, {Source("admob", "a", 0), Source("csj", "c", 1)}),
      GameSetup());
  // Both sources answer no within the call, one line each, and the frame stays visible because
  // neither of them brings a banner.
  waterfall_.Request();
  EXPECT_EQ(log_.Count("是否找到BannerFalse"), 2u);
  EXPECT_TRUE(log_.Contains("当前全部广告均无填充"));
  EXPECT_TRUE(frame.ActiveSelf());
  EXPECT_EQ(waterfall_.Asking, nullptr);
}

}  // namespace
