#include "platform/routine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/log.h"
#include "runtime_fixture.h"

namespace platform {
namespace {

using ::testing::ElementsAre;
using RoutineTest = testing::RuntimeTest;

struct Owner : Component {};

// Counts its steps into *steps, waiting on the next frame between them, `count` times.
Routine Frames(int* steps, int count) {
  for (int i = 0; i < count; ++i) {
    ++*steps;
    co_await NextFrame{};
  }
  ++*steps;
}

// Record the frame of each resume around one wait of `seconds`. (Two functions: clang 14 fails
// to split a coroutine with the two waits in the branches of one `if`.)
Routine WaitsScaled(Engine* engine, std::vector<uint64_t>* frames, float seconds) {
  frames->push_back(engine->FrameCount());
  co_await WaitSeconds{seconds};
  frames->push_back(engine->FrameCount());
}
Routine WaitsReal(Engine* engine, std::vector<uint64_t>* frames, float seconds) {
  frames->push_back(engine->FrameCount());
  co_await WaitRealSeconds{seconds};
  frames->push_back(engine->FrameCount());
}

TEST_F(RoutineTest, FirstStepRunsInsideStartThenOncePerFrame) {
  auto& owner = scene().Create("O").AddComponent<Owner>();
  int steps = 0;
  RoutineHandle h = engine().GetRoutines().Start(&owner, Frames(&steps, 2));
  EXPECT_EQ(steps, 1);
  EXPECT_TRUE(engine().GetRoutines().Running(h));
  Step();
  EXPECT_EQ(steps, 2);
  Step();
  EXPECT_EQ(steps, 3);
  EXPECT_FALSE(engine().GetRoutines().Running(h));
  EXPECT_EQ(engine().GetRoutines().Count(), 0u);
}

TEST_F(RoutineTest, ScaledWaitsStretchWithTimeScaleRealWaitsDoNot) {
  auto& owner = scene().Create("O").AddComponent<Owner>();
  std::vector<uint64_t> scaled, real;
  engine().SetTimeScale(0.5f);
  engine().GetRoutines().Start(&owner, WaitsScaled(&engine(), &scaled, 0.5f));
  engine().GetRoutines().Start(&owner, WaitsReal(&engine(), &real, 0.5f));
  Step(70);
  // 0.5 s scaled at half speed: 60 frames; 0.5 s real: 30 frames.
  EXPECT_THAT(scaled, ElementsAre(0u, 60u));
  EXPECT_THAT(real, ElementsAre(0u, 30u));
}

Routine Child(int* steps) {
  ++*steps;
  co_await NextFrame{};
  ++*steps;
  co_await NextFrame{};
  ++*steps;
}

Routine Parent(Routines* routines, Component* owner, int* child_steps,
               std::vector<int>* seen_after) {
  co_await routines->Start(owner, Child(child_steps));
  seen_after->push_back(*child_steps);
}

TEST_F(RoutineTest, AwaitingAnotherRoutineResumesAfterItsEnd) {
  auto& owner = scene().Create("O").AddComponent<Owner>();
  int child_steps = 0;
  std::vector<int> seen_after;
  engine().GetRoutines().Start(&owner,
                               Parent(&engine().GetRoutines(), &owner, &child_steps, &seen_after));
  Step(2);
  EXPECT_EQ(child_steps, 3);
  Step(2);
  EXPECT_THAT(seen_after, ElementsAre(3));
}

Routine StopsItself(Routines* routines, RoutineHandle* self, int* steps) {
  ++*steps;
  co_await NextFrame{};
  ++*steps;
  routines->Stop(*self);  // ends when this step returns
  co_await NextFrame{};
  ++*steps;
}

TEST_F(RoutineTest, RoutineMayStopItselfInsideItsStep) {
  auto& owner = scene().Create("O").AddComponent<Owner>();
  int steps = 0;
  RoutineHandle self;
  self = engine().GetRoutines().Start(&owner, StopsItself(&engine().GetRoutines(), &self, &steps));
  Step(3);
  EXPECT_EQ(steps, 2);
  EXPECT_FALSE(engine().GetRoutines().Running(self));
}

Routine StopsOther(Routines* routines, RoutineHandle* other) {
  co_await NextFrame{};
  routines->Stop(*other);
}

TEST_F(RoutineTest, RoutineMayStopAnotherFromItsStep) {
  auto& owner = scene().Create("O").AddComponent<Owner>();
  int steps = 0;
  RoutineHandle other;
  // The stopper is resumed first in the frame, the victim later in the same walk.
  engine().GetRoutines().Start(&owner, StopsOther(&engine().GetRoutines(), &other));
  other = engine().GetRoutines().Start(&owner, Frames(&steps, 100));
  Step(5);
  EXPECT_EQ(steps, 1);
  EXPECT_FALSE(engine().GetRoutines().Running(other));
  EXPECT_EQ(engine().GetRoutines().Count(), 0u);
}

struct Tracker {
  int* destroyed;
  ~Tracker() { ++*destroyed; }
};

Routine HoldsLocal(int* destroyed, int* resumed) {
  Tracker local{destroyed};
  for (;;) {
    co_await WaitSeconds{0.1f};
    ++*resumed;
  }
}

TEST_F(RoutineTest, OwnerDestructionEndsItsRoutinesAndDestroysTheirLocals) {
  auto& owner = scene().Create("O").AddComponent<Owner>();
  auto& other = scene().Create("Other").AddComponent<Owner>();
  int destroyed = 0, resumed = 0, other_destroyed = 0, other_resumed = 0;
  RoutineHandle h = engine().GetRoutines().Start(&owner, HoldsLocal(&destroyed, &resumed));
  engine().GetRoutines().Start(&other, HoldsLocal(&other_destroyed, &other_resumed));
  Step(7);
  EXPECT_EQ(resumed, 1);
  scene().Destroy(owner.Object());
  Step();
  EXPECT_EQ(destroyed, 1);
  EXPECT_FALSE(engine().GetRoutines().Running(h));
  Step(20);
  EXPECT_EQ(resumed, 1);
  EXPECT_EQ(other_destroyed, 0);
  EXPECT_GT(other_resumed, 1);
  engine().GetRoutines().StopAll(&other);
  EXPECT_EQ(other_destroyed, 1);
}

TEST_F(RoutineTest, StaleHandleDoesNotStopTheRoutineReusingItsSlot) {
  auto& owner = scene().Create("O").AddComponent<Owner>();
  int a = 0, b = 0;
  RoutineHandle first = engine().GetRoutines().Start(&owner, Frames(&a, 0));  // ends in Start
  RoutineHandle second = engine().GetRoutines().Start(&owner, Frames(&b, 5));
  EXPECT_FALSE(engine().GetRoutines().Running(first));
  engine().GetRoutines().Stop(first);
  EXPECT_TRUE(engine().GetRoutines().Running(second));
}

Routine Throws() {
  co_await NextFrame{};
  throw std::runtime_error("boom");
}

TEST_F(RoutineTest, ThrowingRoutineIsEndedAndLogged) {
  log::Capture capture;
  auto& owner = scene().Create("O").AddComponent<Owner>();
  RoutineHandle h = engine().GetRoutines().Start(&owner, Throws());
  Step();
  EXPECT_FALSE(engine().GetRoutines().Running(h));
  ASSERT_FALSE(capture.Lines().empty());
  EXPECT_THAT(capture.Lines().back().text, ::testing::HasSubstr("boom"));
}

Routine Loop(float seconds) {
  for (;;) {
    co_await NextFrame{};
    co_await WaitSeconds{seconds};
  }
}

TEST_F(RoutineTest, StartingRoutinesAfterWarmUpTakesNoSystemAllocation) {
  auto& owner = scene().Create("O").AddComponent<Owner>();
  auto round = [&] {
    for (int i = 0; i < 20; ++i) engine().GetRoutines().Start(&owner, Loop(0.05f));
    int steps = 0;
    for (int i = 0; i < 5; ++i) engine().GetRoutines().Start(&owner, Frames(&steps, 2));
    Step(10);
    engine().GetRoutines().StopAll(&owner);
  };
  round();
  const size_t warm = detail::RoutinePoolSystemAllocations();
  for (int i = 0; i < 10; ++i) round();
  EXPECT_EQ(detail::RoutinePoolSystemAllocations(), warm);
}

}  // namespace
}  // namespace platform
