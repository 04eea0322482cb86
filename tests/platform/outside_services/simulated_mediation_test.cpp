/*
 * Most of these tests drive a simulated ad service by a hand-set clock: a test sets the time, the
 * service's Advance raises whatever has fallen due, and the handlers turn each notification into a
 * line of text that is compared in order. Loads and shows therefore need an Advance at a late
 * enough time before their outcome is checked. Two tests work on the notification list alone,
 * covering detaching and changes made during a raise. The rest run the service inside a live
 * runtime, where stepped frames supply the time, to check the trace it writes and the screen an ad
 * puts up.
 */
#include "platform/outside_services/simulated_mediation.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "platform/log.h"
#include "platform/runtime.h"
#include "platform/runtime_fixture.h"
#include "platform/ui.h"

namespace platform {
namespace {

// Records the notifications of both formats as "Name:adUnit" lines.
class MediationTest : public ::testing::Test {
 protected:
  // The clock passed in reads now_ at each call, so a test moves the service's time by assigning
  // now_. A second Make replaces the service but leaves now_ and seen_ as they were; a test that
  // needs a fresh start resets them itself.
  void Make(const ServicesConfig::Mediation& config, uint64_t seed = 1) {
    service_ = std::make_unique<SimulatedMediation>(config, seed, [this] { return now_; });
    auto& r = service_->RewardedEvents();
    r.Loaded.Attach([this](const std::string& u) { seen_.push_back("Loaded:" + u); });
    r.LoadFailed.Attach([this](const std::string& u, const AdErrorInfo& e) {
      // The error code becomes part of the line, so a failed load of "b" with code 204 reads
      // "LoadFailed:b:204".
      seen_.push_back("LoadFailed:" + u + ":" + std::to_string(e.code));
    });
    r.DisplayFailed.Attach([this](const std::string& u, const AdErrorInfo&) {
      seen_.push_back("DisplayFailed:" + u);
    });
    r.Hidden.Attach([this](const std::string& u) { seen_.push_back("Hidden:" + u); });
    r.ReceivedReward.Attach(
        [this](const std::string& u, const AdReward&) { seen_.push_back("Reward:" + u); });
    // Interstitial lines start with "I" to keep them apart from rewarded ones. A failed
    // interstitial load has no handler here and leaves no line.
    auto& i = service_->InterstitialEvents();
    i.Loaded.Attach([this](const std::string& u) { seen_.push_back("ILoaded:" + u); });
    i.Hidden.Attach([this](const std::string& u) { seen_.push_back("IHidden:" + u); });
    i.DisplayFailed.Attach([this](const std::string& u, const AdErrorInfo&) {
      seen_.push_back("IDisplayFailed:" + u);
    });
  }
  // Needs Make first. The ten seconds are meant to outlast the initialisation delay, and the final
  // clear drops whatever was raised on the way, including failures of loads made too early. A test
  // that starts at 0 goes on from now_ == 10.
  void Init() {
    service_->SetSdkKey("k");
    service_->InitializeSdk();
    At(now_ + 10.0);
    seen_.clear();
  }
  // Takes an absolute time, not a step. At(now_) leaves the clock alone and just delivers what is
  // already due.
  void At(double time) {
    now_ = time;
    service_->Advance();
  }

  // Starts from the default settings; a test changes what it needs before it calls Make.
  ServicesConfig::Mediation config_ = ServicesConfig{}.mediation;
  std::unique_ptr<SimulatedMediation> service_;
  std::vector<std::string> seen_;
  double now_ = 0.0;
};

TEST_F(MediationTest, InitialisesAfterItsDelay) {
  config_.initDelay = 2.0;
  Make(config_);
  int called = 0;
  service_->AddSdkInitializedHandler([&] { ++called; });
  service_->InitializeSdk();
  // 1.9 and 2.0 bracket the delay of 2.0: nothing may happen just before it, and the handler must
  // have run once on reaching it.
  At(1.9);
  EXPECT_FALSE(service_->Initialized());
  EXPECT_EQ(called, 0);
  At(2.0);
  EXPECT_TRUE(service_->Initialized());
  EXPECT_EQ(called, 1);
  // A second call on an initialised service must not start another round. By 10.0 a new delay of
  // 2.0 would long have ended and raised the count to 2.
  service_->InitializeSdk();
  At(10.0);
  EXPECT_EQ(called, 1) << "initialises once";
}

TEST_F(MediationTest, LoadsAnswerAfterTheDelayByTheFill) {
  config_.rewarded.loadDelay = 1.0;
  config_.interstitial.fill = 0.0;
  Make(config_);
  service_->LoadRewardedAd("early");
  Init();  // the load made before initialisation fails
  // Init moved the clock ten seconds on, well past the load delay of 1.0, so a load that had
  // merely been postponed would be ready by now.
  EXPECT_FALSE(service_->IsRewardedAdReady("early"));

  // Times are taken from here because Init has already moved the clock. With start at 10, the load
  // is still open at 10.99 and answered at 11.
  const double start = now_;
  service_->LoadRewardedAd("r");
  At(start + 0.99);
  EXPECT_TRUE(seen_.empty());
  EXPECT_FALSE(service_->IsRewardedAdReady("r"));
  At(start + 1.0);
  EXPECT_EQ(seen_, std::vector<std::string>{"Loaded:r"});
  EXPECT_TRUE(service_->IsRewardedAdReady("r"));
  EXPECT_FALSE(service_->IsRewardedAdReady("other")) << "readiness is per ad unit";

  seen_.clear();
  // With a fill of 0.0 the load cannot succeed, so neither "ILoaded:i" nor a line from the
  // rewarded handlers may turn up.
  service_->LoadInterstitial("i");
  At(now_ + 1.0);
  EXPECT_TRUE(seen_.empty()) << "the interstitial list saw no load";
  EXPECT_FALSE(service_->IsInterstitialReady("i"));
}

TEST_F(MediationTest, NoFillAndNotInitialisedCarryTheirCodes) {
  config_.rewarded.fill = 0.0;
  Make(config_);
  // This load precedes initialisation, and Init clears its outcome from seen_. That leaves the
  // load of "b", made on a ready service with no fill, as the single line compared.
  service_->LoadRewardedAd("a");
  At(1.0);
  Init();
  service_->LoadRewardedAd("b");
  At(now_ + 1.0);
  EXPECT_EQ(seen_, std::vector<std::string>{"LoadFailed:b:204"});
}

TEST_F(MediationTest, ShowModesRunTheirCourse) {
  // at_end holds the lines due when the ad's time is up, after the lines due kRewardAfterClose
  // later. Keeping them apart proves that a late reward really comes late and that the other modes
  // add nothing.
  struct Case {
    AdShowMode mode;
    std::vector<std::string> at_end;
    std::vector<std::string> after;
  };
  const std::vector<Case> cases = {
      {AdShowMode::RewardThenClose, {"Reward:r", "Hidden:r"}, {}},
      {AdShowMode::CloseThenReward, {"Hidden:r"}, {"Reward:r"}},
      {AdShowMode::Close, {"Hidden:r"}, {}},
  };
  for (const Case& c : cases) {
    config_.rewarded.show = c.mode;
    config_.adSeconds = 4.0;
    // Each mode gets a new service on a clock set back to zero, so nothing carries over from the
    // case before.
    now_ = 0.0;
    seen_.clear();
    Make(config_);
    Init();
    service_->LoadRewardedAd("r");
    At(now_ + 1.0);
    seen_.clear();
    // Init ends at 10 and the load takes the clock to 11, so shown is 11. One second into the 4 s
    // ad leaves 3.0 s, and the ad ends at 15.
    const double shown = now_;
    service_->ShowRewardedAd("r");
    EXPECT_FALSE(service_->IsRewardedAdReady("r")) << "a shown ad is used up";
    At(shown + 1.0);
    EXPECT_TRUE(service_->Showing());
    EXPECT_EQ(service_->ShowingAdUnit(), "r");
    EXPECT_DOUBLE_EQ(service_->RemainingSeconds(), 3.0);
    EXPECT_TRUE(seen_.empty());
    At(shown + 4.0);
    EXPECT_FALSE(service_->Showing());
    EXPECT_EQ(seen_, c.at_end) << AdShowModeName(c.mode);
    seen_.clear();
    At(shown + 4.0 + SimulatedMediation::kRewardAfterClose);
    EXPECT_EQ(seen_, c.after) << AdShowModeName(c.mode);
  }
}

TEST_F(MediationTest, ShowsThatCannotRunReportADisplayFailure) {
  config_.rewarded.show = AdShowMode::DisplayFailed;
  config_.interstitial.show = AdShowMode::RewardThenClose;  // interstitials never reward
  Make(config_);
  Init();
  service_->ShowRewardedAd("none");  // nothing loaded
  // Runs Advance without moving the clock: the failure must not need any waiting time.
  At(now_);
  EXPECT_EQ(seen_, std::vector<std::string>{"DisplayFailed:none"});
  seen_.clear();
  service_->LoadRewardedAd("r");
  service_->LoadInterstitial("i");
  At(now_ + 1.0);
  // Drops the lines of the two loads, so that the next comparison sees the show alone.
  seen_.clear();
  // This ad is loaded, unlike "none" above, and fails because of its DisplayFailed mode. It must
  // not count as showing even for a moment.
  service_->ShowRewardedAd("r");
  EXPECT_FALSE(service_->Showing());
  At(now_);
  EXPECT_EQ(seen_, std::vector<std::string>{"DisplayFailed:r"});
  seen_.clear();
  service_->ShowInterstitial("i");
  service_->ShowRewardedAd("r");  // another ad is on screen
  At(now_ + 10.0);
  // The refused show is reported while the interstitial is still up, hence before "IHidden:i". No
  // reward line follows, although the interstitial's mode is RewardThenClose.
  EXPECT_EQ(seen_, (std::vector<std::string>{"DisplayFailed:r", "IHidden:i"}));
}

TEST_F(MediationTest, BannersShowOnlyWhenTheyFill) {
  config_.banner.fill = 0.0;
  Make(config_);
  Init();
  log::Capture log;
  // Showing a banner that was never created is tolerated and leaves exactly one log line.
  service_->ShowBanner("never-made");
  EXPECT_EQ(log.Lines().size(), 1u);
  service_->CreateBanner("b", BannerPosition::BottomCenter);
  service_->SetBannerExtraParameter("b", "adaptive_banner", "true");
  service_->SetBannerBackgroundColor("b", 0, 0, 0, 1);
  service_->ShowBanner("b");
  // An assertion rather than an expectation, since the lines below dereference the result.
  ASSERT_NE(service_->FindBanner("b"), nullptr);
  // With a fill of 0.0 the banner exists and keeps its extra parameters, but a call to ShowBanner
  // does not make it visible.
  EXPECT_FALSE(service_->FindBanner("b")->visible);
  EXPECT_EQ(service_->FindBanner("b")->extras.at("adaptive_banner"), "true");

  config_.banner.fill = 1.0;
  // The new service knows nothing of the earlier banner, so it has to be created again. Shown
  // before initialisation it stays hidden; shown again after Init, with a fill of 1.0, it appears.
  Make(config_);
  service_->CreateBanner("b", BannerPosition::TopCenter);
  service_->ShowBanner("b");
  EXPECT_FALSE(service_->FindBanner("b")->visible) << "not before initialisation";
  Init();
  service_->ShowBanner("b");
  EXPECT_TRUE(service_->FindBanner("b")->visible);
}

TEST_F(MediationTest, TheSameSeedGivesTheSameFills) {
  config_.rewarded.fill = 0.5;
  // Resets the clock, so the seed is the one thing that differs between runs. The result is a copy
  // of seen_, which the next run's Init clears.
  auto run = [&](uint64_t seed) {
    now_ = 0.0;
    Make(config_, seed);
    Init();
    for (int i = 0; i < 40; ++i) service_->LoadRewardedAd("r" + std::to_string(i));
    At(now_ + 1.0);
    return seen_;
  };
  const auto first = run(5);
  EXPECT_EQ(run(5), first);
  // With even, independent chances, two seeds would agree on all 40 fills about once in 2^40
  // tries.
  EXPECT_NE(run(6), first);
  size_t filled = 0;
  // A search that may start at position 0 alone is a prefix test, so "LoadFailed:" lines are not
  // counted.
  for (const auto& s : first) filled += s.rfind("Loaded:", 0) == 0;
  // A fill of 0.5 gives about 20 of 40. The wide band rules out a fill that is ignored without
  // pinning the exact draws.
  EXPECT_GT(filled, 5u);
  EXPECT_LT(filled, 35u);
}

// Both methods have the same signature, so a detach has to tell them apart by the method itself
// and not by its type.
struct Listener {
  void On(const std::string& u) { got.push_back(u); }
  void Other(const std::string& u) { got.push_back("other:" + u); }
  std::vector<std::string> got;
};

TEST(NotificationTest, DetachByHandleOrByObjectAndMethod) {
  Notification<const std::string&> list;
  Listener a, b;
  list.Attach(&a, &Listener::On);
  list.Attach(&a, &Listener::Other);
  list.Attach(&b, &Listener::On);
  std::vector<std::string> plain;
  // A lambda has no object and method to name it by, so the returned handle is the way to detach
  // it.
  auto handle = list.Attach([&](const std::string& u) { plain.push_back(u); });
  list.Raise("x");
  EXPECT_EQ(a.got, (std::vector<std::string>{"x", "other:x"}));

  // Removes one pair of object and method. a's Other and b's On stay attached, which is why "y"
  // still reaches both of them below.
  EXPECT_TRUE(list.Detach(&a, &Listener::On));
  EXPECT_FALSE(list.Detach(&a, &Listener::On)) << "only what was attached";
  EXPECT_TRUE(list.IsAttached(&a, &Listener::Other));
  EXPECT_TRUE(list.IsAttached(&b, &Listener::On));
  EXPECT_TRUE(list.Detach(handle));
  EXPECT_FALSE(list.Detach(handle));
  list.Raise("y");
  EXPECT_EQ(a.got, (std::vector<std::string>{"x", "other:x", "other:y"}));
  EXPECT_EQ(b.got, (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(plain, std::vector<std::string>{"x"});
}

TEST(NotificationTest, ARaiseCallsTheHandlersAttachedWhenItBegan) {
  Notification<int> list;
  std::vector<int> order;
  Notification<int>::Handle second = 0;
  // On every raise this handler detaches the second one and attaches a new one. Raise(1) still
  // calls the second, giving 1 and 11, and skips the newcomer. Raise(2) calls that newcomer but
  // not the one added meanwhile, giving 2 and 102.
  list.Attach([&](int v) {
    order.push_back(v);
    list.Detach(second);
    list.Attach([&](int w) { order.push_back(100 + w); });
  });
  // Assigned after the first handler is attached; that handler captured the variable by reference
  // and so sees the real handle when it runs.
  second = list.Attach([&](int v) { order.push_back(10 + v); });
  list.Raise(1);
  EXPECT_EQ(order, (std::vector<int>{1, 11}));
  order.clear();
  list.Raise(2);
  EXPECT_EQ(order, (std::vector<int>{2, 102}));
}

TEST(MediationTraceTest, CallsAndNotificationsAreTracedWithoutTheKey) {
  log::SetTerminal(false);
  std::string pattern = (std::filesystem::path(::testing::TempDir()) / "med_XXXXXX").string();
  // mkdtemp replaces the X's in place, so the string must be writable and afterwards holds the
  // name of the new folder. It returns null on failure.
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path dir = pattern;
  const std::string key = "SECRETKEY0123456789";
  {
    // The inner block destroys the service and then the runtime before the trace file is opened
    // for reading.
    RuntimeOptions options;
    options.content_dir = dir;
    options.data_dir = dir;
    options.trace_file = (dir / "trace.jsonl").string();
    Runtime runtime(options);
    ServicesConfig::Mediation config;
    SimulatedMediation service(config, 3);
    service.SetSdkKey(key);
    service.InitializeSdk();
    // No clock is passed to the service here, so stepping the runtime is what makes its time pass.
    // One Advance afterwards raises all that fell due.
    for (int i = 0; i < 40; ++i) runtime.Step();
    service.Advance();
    service.LoadInterstitial("unit-7");
    for (int i = 0; i < 40; ++i) runtime.Step();
    service.Advance();
  }
  std::ifstream in(dir / "trace.jsonl");
  std::stringstream text;
  text << in.rdbuf();
  const std::string trace = text.str();
  std::filesystem::remove_all(dir);
  // Searches the whole file, not just the ad events, so the key may not appear in an entry of
  // another kind either.
  EXPECT_EQ(trace.find(key), std::string::npos);
  std::vector<std::string> events;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    const auto event = nlohmann::json::parse(line);
    if (event.value("ev", "") != "ad") continue;
    // An ad event carries either a call or a notification. The ad unit is added where there is
    // one, giving "call LoadInterstitial unit-7", while "call InitializeSdk" stands alone.
    std::string text = event.contains("call") ? "call " + event["call"].get<std::string>()
                                              : "notify " + event["notify"].get<std::string>();
    if (event.contains("adUnit")) text += " " + event["adUnit"].get<std::string>();
    events.push_back(text);
  }
  EXPECT_EQ(events, (std::vector<std::string>{
                        "call SetSdkKey", "call InitializeSdk", "notify SdkInitialized",
                        "call LoadInterstitial unit-7", "notify InterstitialLoaded unit-7"}));
}

// The ad's own screen in a live runtime: the service runs on the engine's clock and the close
// button is tapped through the hit test.
class AdScreenTest : public testing::RuntimeTest {
 protected:
  // Returns with a 5 s rewarded ad just put on screen and its close button locked for the first 2
  // s. Each second of frames before that lets the initialisation and then the load finish.
  void Make(bool closes_itself) {
    ServicesConfig::Mediation config;
    config.adSeconds = 5.0;
    config.closeAfter = 2.0;
    config.rewarded.show = AdShowMode::RewardThenClose;
    service_ = std::make_unique<SimulatedMediation>(config, 1);
    service_->SetClosesItself(closes_itself);
    auto& events = service_->RewardedEvents();
    events.Hidden.Attach([this](const std::string&) { seen_.push_back("Hidden"); });
    events.ReceivedReward.Attach(
        [this](const std::string&, const AdReward&) { seen_.push_back("Reward"); });
    service_->SetSdkKey("k");
    service_->InitializeSdk();
    Frames(1.0);
    service_->LoadRewardedAd("r");
    Frames(1.0);
    ASSERT_TRUE(service_->IsRewardedAdReady("r"));
    service_->ShowRewardedAd("r");
  }
  void TearDown() override {
    // The service goes first, because it works with the runtime that the base fixture looks after.
    service_.reset();
    RuntimeTest::TearDown();
  }
  void Frames(double seconds) {
    // Adding 0.5 rounds to the nearest frame; plain truncation could lose one when a product lands
    // just below a whole number. 5.0 - 1/60 gives 299 frames, and 0.0 gives none, which also works
    // without a service.
    for (int i = 0; i < static_cast<int>(seconds * 60.0 + 0.5); ++i) {
      runtime_->Step();
      service_->Advance();
    }
  }
  SceneObject* Close() const { return scene().Find(SimulatedMediation::kClosePath); }
  void TapClose() {
    ASSERT_NE(Close(), nullptr);
    // The tap is only queued here; the frame that follows handles it, so every TapClose also moves
    // time on by 1/60 s.
    runtime_->Input().QueueTap(UiInput::ScreenCentre(*Close()));
    Frames(1.0 / 60.0);
  }
  std::string Countdown() const {
    SceneObject* pill = scene().Find("AdOverlay/Countdown");
    // An empty string means that no countdown is on screen.
    return pill ? pill->GetComponent<Text>()->Value() : "";
  }
  Scene& scene() const { return runtime_->GetScene(); }

  std::unique_ptr<SimulatedMediation> service_;
  std::vector<std::string> seen_;
};

TEST_F(AdScreenTest, TheCloseButtonCountsDownThenClosesTheAdWithItsOutcome) {
  Make(false);
  EXPECT_TRUE(runtime_->GetEngine().Held());
  EXPECT_EQ(Countdown(), "Ad 0:05");
  Frames(1.0);
  // This tap lands about 1.02 s in, before the 2 s limit, and must be ignored. Some 3.98 s remain,
  // which the countdown rounds up to 0:04. The next tap comes at about 2.03 s and closes the ad.
  TapClose();
  EXPECT_TRUE(service_->Showing()) << "closed during the countdown";
  EXPECT_EQ(Countdown(), "Ad 0:04");
  Frames(1.0);
  TapClose();
  EXPECT_FALSE(service_->Showing());
  // Closing by hand, well before the 5 s are over, still gives the full outcome of
  // RewardThenClose, in that order.
  EXPECT_EQ(seen_, (std::vector<std::string>{"Reward", "Hidden"}));
  EXPECT_FALSE(runtime_->GetEngine().Held());
  EXPECT_EQ(scene().Find(SimulatedMediation::kOverlayName), nullptr);
}

// Shown at run times that (start + 5) - now rounds above 5 for (the first at frame 241), as the
// run clock after a pause gives them: the countdown never reads more than the ad's 5 s.
TEST_F(AdScreenTest, TheCountdownNeverShowsMoreThanTheAdsLength) {
  Make(true);
  Frames(5.0);
  ASSERT_FALSE(service_->Showing());
  for (int shown = 0; shown < 40; ++shown) {
    SCOPED_TRACE("ad " + std::to_string(shown) + " at frame " +
                 std::to_string(runtime_->GetEngine().FrameCount()));
    service_->LoadRewardedAd("r");
    // The extra 0 to 3 frames vary where each ad starts, so the 40 ads meet many different
    // roundings of the clock.
    Frames(1.0 + (shown % 4) / 60.0);
    service_->ShowRewardedAd("r");
    // Collects each distinct reading once. A single frame showing 0:06 or 0:00 would add an entry
    // and fail the comparison.
    std::set<std::string> read;
    while (service_->Showing()) {
      read.insert(Countdown());
      Frames(1.0 / 60.0);
    }
    EXPECT_EQ(read, (std::set<std::string>{"Ad 0:01", "Ad 0:02", "Ad 0:03", "Ad 0:04", "Ad 0:05"}));
  }
}

TEST_F(AdScreenTest, AnAdNobodyClosesClosesItselfOnlyWhenAskedTo) {
  for (bool closes_itself : {true, false}) {
    SCOPED_TRACE(closes_itself ? "closes itself" : "waits for its close button");
    seen_.clear();
    Make(closes_itself);
    // Stops one frame short of the ad's length, where it must still be up in both modes.
    Frames(5.0 - 1.0 / 60.0);
    EXPECT_TRUE(service_->Showing());
    Frames(5.0);
    EXPECT_EQ(service_->Showing(), !closes_itself);
    EXPECT_EQ(runtime_->GetEngine().Held(), !closes_itself);
    // Two lines, the reward and the hiding, if the ad closed itself; none while it waits for a
    // tap.
    EXPECT_EQ(seen_.size(), closes_itself ? 2u : 0u);
    if (!closes_itself) {
      EXPECT_EQ(Countdown(), "Ad 0:00");
      TapClose();
      EXPECT_EQ(seen_.size(), 2u);
    }
    // Without this, the next Make would build its service while the old one still existed, since
    // the assignment destroys the old one last.
    service_.reset();
    Frames(0.0);
  }
}

}  // namespace
}  // namespace platform
