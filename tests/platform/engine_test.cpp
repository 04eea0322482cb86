/*
 * Drives the engine frame by frame through the runtime fixture and checks what each frame does:
 * fixed steps, clocks, phase order, timed calls, holds and taps. A plain Step() is one frame of
 * 1/60 s and Step(n) is n of them, so the expected numbers follow from frame counts;
 * engine().Step(seconds) makes a single frame of the given length instead. The hold tests run once
 * for each hold reason. Calling Start() inside a test begins a fresh run, with the clock and the
 * installed services set back.
 */
#include "platform/engine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/outside_services/analytics.h"
#include "platform/outside_services/mediation.h"
#include "platform/outside_services/remote_config.h"
#include "platform/random.h"
#include "platform/routine.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "runtime_fixture.h"

namespace platform {
namespace {

using ::testing::ElementsAre;
using testing::Probe;
using EngineTest = testing::RuntimeTest;

// Whatever a run installs, attaches or draws is gone when the next run starts.
TEST_F(EngineTest, ARunLeavesNothingForTheNext) {
  // The callbacks are empty because only the registered pointers matter here; one object can stand
  // in for all three observers.
  struct Hears : UiObserver, AudioObserver, AnimationObserver {
    void OnPlay(const AudioSource&) override {}
    void OnStop(const AudioSource&) override {}
    void OnPause(const AudioSource&) override {}
    void OnParam(SceneObject&, std::string_view, float) override {}
  } hears;
  const ServicesConfig config;
  SimulatedAnalytics analytics(config.analytics, [] { return 0.0; });
  SimulatedRemoteConfig remote(config.remoteConfig, {}, [] { return 0.0; });
  SetUiObserver(&hears);
  SetAudioObserver(&hears);
  SetAnimationObserver(&hears);
  SetAnalytics(&analytics);
  SetRemoteConfig(&remote);
  Mediation().RewardedEvents().Loaded.Attach([](const std::string&) {});
  // One draw moves each generator off its seeded start, so the comparisons below fail unless
  // Start() seeds them again.
  GameRandom().NextU32();
  CosmeticRandom().NextU32();

  Start({720.0f, 1280.0f});
  EXPECT_EQ(GetUiObserver(), nullptr);
  EXPECT_EQ(GetAudioObserver(), nullptr);
  EXPECT_EQ(GetAnimationObserver(), nullptr);
  // The accessors return references, so the new run has services too; the test asks only that they
  // are not the ones installed above.
  EXPECT_NE(&Analytics(), &analytics);
  EXPECT_NE(&RemoteConfig(), &remote);
  EXPECT_EQ(Mediation().RewardedEvents().Loaded.Count(), 0u);
  EXPECT_EQ(GameRandom(), Random(0));
  EXPECT_EQ(CosmeticRandom(), Random(CosmeticSeed(0)));
}

TEST_F(EngineTest, FixedStepsFollowAccumulatedScaledTime) {
  Probe& p = MakeProbe("P", kFixedUpdate);
  std::vector<int> per_frame;
  for (int i = 0; i < 6; ++i) {
    int before = p.fixed_updates;
    Step();
    per_frame.push_back(p.fixed_updates - before);
  }
  // A fixed step is 0.02 s and a frame about 0.0167 s. One frame gathers too little for a step;
  // two gather 0.0333 s, which gives one step and leaves 0.0133 s over; six gather 0.1 s, five
  // steps in all.
  EXPECT_THAT(per_frame, ElementsAre(0, 1, 1, 1, 1, 1));
  Step(54);
  EXPECT_EQ(p.fixed_updates, 50);  // one second
  // With the 60 frames already made this comes to 3600 frames, or 60 s. A remainder dropped in
  // some frame would show here as missing steps.
  Step(60 * 59);
  EXPECT_EQ(p.fixed_updates, 50 * 60);  // a minute: no drift
  engine().SetTimeScale(0.5f);
  // Sixty frames at half speed add 0.5 s of scaled time, hence 25 steps.
  Step(60);
  EXPECT_EQ(p.fixed_updates, 50 * 60 + 25);
  // A long frame takes as many steps as it covers.
  engine().SetTimeScale(1.0f);
  int before = p.fixed_updates;
  engine().Step(0.1);
  EXPECT_EQ(p.fixed_updates - before, 5);
}

TEST_F(EngineTest, ClockScalesDeltaButNotRealTime) {
  engine().SetTimeScale(0.5f);
  Step(60);
  // Sixty frames are one real second and half a scaled one. The frame count takes no notice of the
  // scale.
  EXPECT_NEAR(engine().Time(), 0.5, 1e-9);
  EXPECT_NEAR(engine().RealTime(), 1.0, 1e-9);
  EXPECT_FLOAT_EQ(engine().DeltaTime(), 0.5f / 60.0f);
  EXPECT_FLOAT_EQ(engine().UnscaledDeltaTime(), 1.0f / 60.0f);
  EXPECT_EQ(engine().FrameCount(), 60u);
  engine().SetTimeScale(-3.0f);  // nonsense stops time rather than running it backwards
  EXPECT_EQ(engine().TimeScale(), 0.0f);
}

TEST_F(EngineTest, FramePhasesRunInTheirOrder) {
  std::vector<std::string> order;
  // Each callback appends its name to one shared list, so the list shows the order of the phases
  // within the frame.
  struct Phases : Component {
    std::vector<std::string>* order;
    void Awake() override { WantUpdates(kUpdate | kLateUpdate); }
    void Update() override {
      order->push_back("update");
      // Only the first update queues the extra work. Both pieces must still run in this same
      // frame: the zero-delay call before LateUpdate, the posted one after it.
      if (order->size() == 1) {
        GetEngine().Invoke(this, "call", 0.0f, [this] { order->push_back("timed"); });
        // Copies the list pointer instead of capturing this, so the posted call does not need the
        // component when it runs.
        GetEngine().MainQueue().Post([o = order] { o->push_back("queue"); });
      }
    }
    void LateUpdate() override { order->push_back("late"); }
  };
  auto& c = scene().Create("P").AddComponent<Phases>();
  // Must be set before the first Step(), because Update writes through this pointer.
  c.order = &order;
  engine().SetAfterFrame([&] { order.push_back("after"); });
  Step();
  EXPECT_THAT(order, ElementsAre("update", "timed", "late", "queue", "after"));
}

// --- timed calls ---

struct Caller : Component {};

TEST_F(EngineTest, TimedCallsDueInOneFrameRunInDueOrder) {
  auto& owner = scene().Create("O").AddComponent<Caller>();
  std::vector<std::string> order;
  engine().Invoke(&owner, "late", 0.05f, [&] { order.push_back("late"); });
  engine().Invoke(&owner, "early", 0.01f, [&] { order.push_back("early"); });
  engine().Invoke(&owner, "same1", 0.03f, [&] { order.push_back("same1"); });
  engine().Invoke(&owner, "same2", 0.03f, [&] { order.push_back("same2"); });
  EXPECT_TRUE(engine().IsInvoking(&owner, "late"));
  // One frame covers all four due times, so the order comes from the times themselves: 0.01, 0.03
  // twice, then 0.05. The two equal ones keep the order in which they were added.
  engine().Step(0.1);
  EXPECT_THAT(order, ElementsAre("early", "same1", "same2", "late"));
  EXPECT_FALSE(engine().HasPendingInvokes());
}

TEST_F(EngineTest, TimedCallRunsAtTheFirstFrameItIsDue) {
  auto& owner = scene().Create("O").AddComponent<Caller>();
  int calls = 0;
  engine().Invoke(&owner, "x", 0.5f, [&] { ++calls; });
  // 29 frames reach about 0.483 s, short of 0.5 s; the thirtieth reaches it. The 30 frames after
  // that show that the call does not repeat.
  Step(29);
  EXPECT_EQ(calls, 0);
  Step();
  EXPECT_EQ(calls, 1);
  Step(30);
  EXPECT_EQ(calls, 1);
}

TEST_F(EngineTest, CancelByNameByOwnerAndFromAnotherCallOfTheSameFrame) {
  auto& a = scene().Create("A").AddComponent<Caller>();
  auto& b = scene().Create("B").AddComponent<Caller>();
  std::vector<std::string> ran;
  engine().Invoke(&a, "one", 0.1f, [&] { ran.push_back("a.one"); });
  engine().Invoke(&a, "two", 0.1f, [&] { ran.push_back("a.two"); });
  engine().Invoke(&b, "one", 0.1f, [&] { ran.push_back("b.one"); });
  engine().Invoke(&b, "two", 0.1f, [&] { ran.push_back("b.two"); });
  engine().CancelInvoke(&a, "one");
  EXPECT_FALSE(engine().IsInvoking(&a, "one"));
  EXPECT_TRUE(engine().IsInvoking(&a, "two"));
  // Without a name, every call of the owner is cancelled, which is why neither "b.one" nor "b.two"
  // appears in the result.
  engine().CancelInvoke(&b);
  EXPECT_FALSE(engine().IsInvoking(&b, "two"));
  // Due together: the first cancels the second, which then does not run.
  engine().Invoke(&b, "first", 0.2f, [&] {
    ran.push_back("b.first");
    engine().CancelInvoke(&b, "second");
  });
  engine().Invoke(&b, "second", 0.2f, [&] { ran.push_back("b.second"); });
  // A single frame of 0.5 s makes the calls at 0.1 s and 0.2 s due together, so "second" is
  // already due when "first" cancels it.
  engine().Step(0.5);
  EXPECT_THAT(ran, ElementsAre("a.two", "b.first"));
}

TEST_F(EngineTest, CallMadeFromACallRunsNoEarlierThanNextFrame) {
  auto& a = scene().Create("A").AddComponent<Caller>();
  std::vector<uint64_t> frames;
  // If a zero-delay call made here ran in the same frame, a call that keeps queuing itself could
  // stop the frame from ever ending. So the outer call runs in frame 1 and the inner one in frame
  // 2.
  engine().Invoke(&a, "outer", 0.0f, [&] {
    frames.push_back(engine().FrameCount());
    engine().Invoke(&a, "inner", 0.0f, [&] { frames.push_back(engine().FrameCount()); });
  });
  Step(2);
  EXPECT_THAT(frames, ElementsAre(1u, 2u));
}

TEST_F(EngineTest, DestroyedOwnerEndsItsCallsWithoutCallingBack) {
  auto& owner = scene().Create("O").AddComponent<Caller>();
  int calls = 0;
  engine().Invoke(&owner, "x", 0.1f, [&] { ++calls; });
  // The call is still pending when its owner goes. One frame later it must be off the list, and
  // the 20 frames after that, about 0.33 s, carry the clock past its due time of 0.1 s.
  scene().Destroy(owner.Object());
  Step();
  EXPECT_FALSE(engine().HasPendingInvokes());
  Step(20);
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// Waits once, then counts. The wait is taken by value so that it lives in the coroutine's own
// frame while suspended; marks is a bare pointer, so the counter must outlive the routine.
template <class Wait>
Routine WaitThenMark(Wait wait, int* marks) {
  co_await wait;
  ++*marks;
}

struct HoldOwner : Component {};

class HoldTest : public testing::RuntimeTest,
                 public ::testing::WithParamInterface<Engine::HoldReason> {};

// Everything the game runs by, set going one second before a ten-second hold and due half a
// second after the start of the hold: nothing may move during the hold, and after it each thing
// resumes exactly where it stood.
TEST_P(HoldTest, TheGameStandsStillAndTheFirstFrameAfterCarriesNoneOfTheHeldTime) {
  Probe& probe = MakeProbe("P", kUpdate | kLateUpdate | kFixedUpdate);
  int calls = 0, scaled_marks = 0, real_marks = 0;
  engine().Invoke(&probe, "call", 1.5f, [&] { ++calls; });
  HoldOwner& owner = scene().Create("O").AddComponent<HoldOwner>();
  engine().GetRoutines().Start(&owner, WaitThenMark(WaitSeconds{1.5f}, &scaled_marks));
  engine().GetRoutines().Start(&owner, WaitThenMark(WaitRealSeconds{1.5f}, &real_marks));
  SceneObject& mover = scene().Create("Mover");
  engine().GetTweens().Move(mover, glm::vec3(15.0f, 0.0f, 0.0f), 1.5f);
  AudioClip clip{"c", "c", {}, 1.5f, 44100, 1};
  AudioSource& sound = scene().Create("S").AddComponent<AudioSource>();
  sound.clip = &clip;
  sound.Play();
  Step(60);

  // The state after one second, against which both the hold and the first frame after it are
  // measured.
  const double time = engine().Time(), real = engine().RealTime(), run = engine().RunTime();
  const int updates = probe.updates, late = probe.late_updates, fixed = probe.fixed_updates;
  const float x = mover.Position().x;
  engine().Hold(GetParam());
  EXPECT_TRUE(engine().Held());
  Step(600);
  EXPECT_EQ(engine().Time(), time);
  EXPECT_EQ(engine().RealTime(), real);
  // Run time goes on during a hold: 600 frames of 1/60 s are 10 s. Real time ignores the time
  // scale but stops with the game, and so does a routine waiting in real seconds.
  EXPECT_NEAR(engine().RunTime(), run + 10.0, 1e-9);
  EXPECT_EQ(engine().DeltaTime(), 0.0f);
  EXPECT_EQ(engine().UnscaledDeltaTime(), 0.0f);
  EXPECT_EQ(probe.updates, updates);
  EXPECT_EQ(probe.late_updates, late);
  EXPECT_EQ(probe.fixed_updates, fixed);
  EXPECT_EQ(calls + scaled_marks + real_marks, 0);
  EXPECT_EQ(mover.Position().x, x);
  EXPECT_TRUE(sound.IsPlaying()) << "a 1.5 s sound ran out during the hold";

  engine().Release(GetParam());
  EXPECT_FALSE(engine().Held());
  Step();
  EXPECT_NEAR(engine().Time(), time + 1.0 / 60.0, 1e-9);
  EXPECT_FLOAT_EQ(engine().DeltaTime(), 1.0f / 60.0f);
  EXPECT_EQ(probe.updates, updates + 1);
  // A frame of 1/60 s is shorter than a fixed step of 0.02 s, so it can complete at most one. The
  // ten held seconds would have brought 500.
  EXPECT_LE(probe.fixed_updates, fixed + 1);
  // The tween covers 15 units in 1.5 s, so one frame moves it about 0.17. Had it been given the
  // held time, it would already stand at its end.
  EXPECT_NEAR(mover.Position().x, x + 10.0f / 60.0f * 1.0f, 0.2f);
  EXPECT_EQ(calls + scaled_marks + real_marks, 0) << "due 0.5 s from now, not at once";
  // With the frame above this makes 30 frames, the 0.5 s that was left of each 1.5 s wait.
  Step(29);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(scaled_marks, 1);
  EXPECT_EQ(real_marks, 1);
  // The sound is given one frame more than the calls before it must have ended.
  Step();
  EXPECT_FALSE(sound.IsPlaying());
}

// A tap made while the game is held reaches nothing of the game, then or later; a canvas over
// the game (the ad's screen) still takes its taps.
TEST_P(HoldTest, TapsReachOnlyWhatIsOverTheGame) {
  // Builds a 200 by 200 button on a canvas of its own. The canvas is the button's parent, which
  // lets the click handler below remove the whole screen through Parent().
  auto button = [&](const std::string& name, bool over_game) -> Button& {
    SceneObject& root = scene().Create(name);
    root.AddComponent<Canvas>().SetOverGame(over_game);
    SceneObject& node = scene().Create("B", &root);
    node.MakeRect();
    RectData rect;
    rect.size_delta = {200.0f, 200.0f};
    node.SetRect(rect);
    node.AddComponent<Image>();
    return node.AddComponent<Button>();
  };
  int game = 0, over = 0;
  button("Game", false).AddClick([&] { ++game; });
  Step();
  const glm::vec2 centre{360.0f, 640.0f};
  engine().Hold(GetParam());
  runtime_->Input().QueueTap(centre);
  Step();
  // The frames after the release show that the tap was dropped and not kept for later.
  engine().Release(GetParam());
  Step(2);
  EXPECT_EQ(game, 0);

  // The screen over the game ends the hold with the first tap; the second tap of the same frame
  // was made while it was up and lands on the game once it is gone.
  Button& over_button = button("Over", true);
  over_button.AddClick([&] {
    ++over;
    engine().Release(GetParam());
    // This destroys the canvas under the very button being clicked, so nothing may use over_button
    // afterwards.
    scene().Destroy(*over_button.Object().Parent());
  });
  engine().Hold(GetParam());
  runtime_->Input().QueueTap(centre);
  runtime_->Input().QueueTap(centre);
  Step();
  EXPECT_EQ(over, 1);
  EXPECT_EQ(game, 0);
  EXPECT_FALSE(engine().Held());
  // This also shows that the zeros above come from the hold: a tap at the same point does reach
  // the game's button.
  runtime_->Input().QueueTap(centre);
  Step();
  EXPECT_EQ(game, 1) << "the game takes taps again";
}

INSTANTIATE_TEST_SUITE_P(Reasons, HoldTest,
                         ::testing::Values(Engine::kHoldFocus, Engine::kHoldFullScreenAd,
                                           Engine::kHoldPause),
                         [](const auto& info) {
                           // GoogleTest refuses duplicate test names, so a reason added to the
                           // list above needs a case here; otherwise it would fall to the default
                           // and clash with "Pause".
                           switch (info.param) {
                             case Engine::kHoldFocus:
                               return std::string("Focus");
                             case Engine::kHoldFullScreenAd:
                               return std::string("FullScreenAd");
                             default:
                               return std::string("Pause");
                           }
                         });

// Reasons overlap: the game goes on only when all have ended, and the trace shows each.
TEST_F(EngineTest, OverlappingHoldsEndWithTheLastAndAreTraced) {
  const std::filesystem::path trace = root_ / "hold.jsonl";
  // Begins a new run that writes a trace. Its clock starts at zero, which the check of Time()
  // below relies on.
  Start({720.0f, 1280.0f}, trace.string());
  engine().Hold(Engine::kHoldFullScreenAd);
  engine().Hold(Engine::kHoldFocus);
  engine().Release(Engine::kHoldFullScreenAd);
  EXPECT_TRUE(engine().Held());
  Step();
  EXPECT_EQ(engine().Time(), 0.0);
  engine().Release(Engine::kHoldFocus);
  Step();
  const double resumed = engine().Time();
  EXPECT_GT(resumed, 0.0);
  // The window loses and regains focus while the player has paused: the pause stays.
  engine().Hold(Engine::kHoldPause);
  engine().Hold(Engine::kHoldFocus);
  engine().Release(Engine::kHoldFocus);
  Step();
  EXPECT_TRUE(engine().HeldFor(Engine::kHoldPause));
  EXPECT_EQ(engine().Time(), resumed);
  engine().Release(Engine::kHoldPause);
  // Ends the run before its trace is read back; engine() must not be used after this.
  runtime_.reset();
  std::ifstream in(trace);
  std::vector<std::string> seen;
  for (std::string line; std::getline(in, line);) {
    auto event = nlohmann::json::parse(line);
    // Other events are passed over. The flag tells whether the game is still held after the event:
    // ending the ad's hold gives "held" because focus is still lost, and ending the focus hold
    // then gives "free".
    if (event["ev"] == "hold" || event["ev"] == "hold-end")
      seen.push_back(event["ev"].get<std::string>() + " " + event["reason"].get<std::string>() +
                     (event["held"].get<bool>() ? " held" : " free"));
  }
  EXPECT_THAT(seen,
              ElementsAre("hold full-screen-ad held", "hold focus held",
                          "hold-end full-screen-ad held", "hold-end focus free", "hold pause held",
                          "hold focus held", "hold-end focus held", "hold-end pause free"));
}

}  // namespace
}  // namespace platform
