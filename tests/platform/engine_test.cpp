#include "platform/engine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "runtime_fixture.h"

namespace platform {
namespace {

using ::testing::ElementsAre;
using testing::Probe;
using EngineTest = testing::RuntimeTest;

TEST_F(EngineTest, FixedStepsFollowAccumulatedScaledTime) {
  Probe& p = MakeProbe("P", kFixedUpdate);
  std::vector<int> per_frame;
  for (int i = 0; i < 6; ++i) {
    int before = p.fixed_updates;
    Step();
    per_frame.push_back(p.fixed_updates - before);
  }
  EXPECT_THAT(per_frame, ElementsAre(0, 1, 1, 1, 1, 1));
  Step(54);
  EXPECT_EQ(p.fixed_updates, 50);  // one second
  Step(60 * 59);
  EXPECT_EQ(p.fixed_updates, 50 * 60);  // a minute: no drift
  engine().SetTimeScale(0.5f);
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
  struct Phases : Component {
    std::vector<std::string>* order;
    void Awake() override { WantUpdates(kUpdate | kLateUpdate); }
    void Update() override {
      order->push_back("update");
      if (order->size() == 1) {
        GetEngine().Invoke(this, "call", 0.0f, [this] { order->push_back("timed"); });
        GetEngine().MainQueue().Post([o = order] { o->push_back("queue"); });
      }
    }
    void LateUpdate() override { order->push_back("late"); }
  };
  auto& c = scene().Create("P").AddComponent<Phases>();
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
  engine().Step(0.1);
  EXPECT_THAT(order, ElementsAre("early", "same1", "same2", "late"));
  EXPECT_FALSE(engine().HasPendingInvokes());
}

TEST_F(EngineTest, TimedCallRunsAtTheFirstFrameItIsDue) {
  auto& owner = scene().Create("O").AddComponent<Caller>();
  int calls = 0;
  engine().Invoke(&owner, "x", 0.5f, [&] { ++calls; });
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
  engine().CancelInvoke(&b);
  EXPECT_FALSE(engine().IsInvoking(&b, "two"));
  // Due together: the first cancels the second, which then does not run.
  engine().Invoke(&b, "first", 0.2f, [&] {
    ran.push_back("b.first");
    engine().CancelInvoke(&b, "second");
  });
  engine().Invoke(&b, "second", 0.2f, [&] { ran.push_back("b.second"); });
  engine().Step(0.5);
  EXPECT_THAT(ran, ElementsAre("a.two", "b.first"));
}

TEST_F(EngineTest, CallMadeFromACallRunsNoEarlierThanNextFrame) {
  auto& a = scene().Create("A").AddComponent<Caller>();
  std::vector<uint64_t> frames;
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
  scene().Destroy(owner.Object());
  Step();
  EXPECT_FALSE(engine().HasPendingInvokes());
  Step(20);
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace platform
