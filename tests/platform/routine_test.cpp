/*
 * Checks how coroutine routines tied to a component are started, resumed, stopped and freed, by
 * running small coroutines on a real runtime. The coroutines report through pointers to locals of
 * the test, and the test compares these after advancing frames with Step, at 60 frames a second. A
 * routine's first step runs inside Start, before any frame passes, so a handle that the test fills
 * from Start's result may be read only after the routine's first wait. The locals must outlive the
 * routines that write to them.
 */
#include "platform/routine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/log.h"
#include "platform/scene.h"
#include "platform/tween.h"
#include "runtime_fixture.h"

namespace platform {
namespace {

using ::testing::ElementsAre;
using RoutineTest = testing::RuntimeTest;

// Routines are started on behalf of a component and end with it, so the tests need one that does
// nothing itself.
struct Owner : Component {};

// Counts its steps into *steps, waiting on the next frame between them, `count` times.
Routine Frames(int* steps, int count) {
  for (int i = 0; i < count; ++i) {
    ++*steps;
    co_await NextFrame{};
  }
  // This last step has no wait after it, so a full run counts `count` + 1 steps: 3 for a count of
  // 2, and a count of 0 ends in the very first step.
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
  // steps goes to 1 in Start, 2 in the first frame and 3 in the second, where the coroutine also
  // runs off its end and gives up its handle.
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
  // Start runs the child's first step at once and returns a handle; awaiting that handle suspends
  // the parent until the child has ended.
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
  // The child is already over here. The parent gets two more frames to go on, so the test pins
  // what it saw, not the exact frame in which it resumed.
  Step(2);
  EXPECT_THAT(seen_after, ElementsAre(3));
}

Routine StopsItself(Routines* routines, RoutineHandle* self, int* steps) {
  ++*steps;
  co_await NextFrame{};
  // *self is filled by the caller once Start returns, after the first step has run, so it must not
  // be read before the wait above.
  ++*steps;
  routines->Stop(*self);  // ends when this step returns
  // Stop does not cut the running step short: control comes back here and the routine ends at this
  // suspension, so the count stays at 2.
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
  // The test starts this routine first and fills *other afterwards, so one wait must come before
  // the handle is read.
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
  // The 1 is the victim's first step inside Start. It was due again in the first frame, but the
  // stopper ran earlier in that walk and Stop took effect at once.
  EXPECT_EQ(steps, 1);
  EXPECT_FALSE(engine().GetRoutines().Running(other));
  EXPECT_EQ(engine().GetRoutines().Count(), 0u);
}

// Counts its own destruction, which tells a coroutine whose locals were destroyed from one that is
// merely never resumed again.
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
  // 0.1 s is about 6 frames, so seven frames hold the first resume and stop short of the second,
  // due around frame 12.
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
  // Ends the other routine without a Step, while other_destroyed is still alive for its Tracker to
  // write to.
  engine().GetRoutines().StopAll(&other);
  EXPECT_EQ(other_destroyed, 1);
}

TEST_F(RoutineTest, StaleHandleDoesNotStopTheRoutineReusingItsSlot) {
  auto& owner = scene().Create("O").AddComponent<Owner>();
  int a = 0, b = 0;
  RoutineHandle first = engine().GetRoutines().Start(&owner, Frames(&a, 0));  // ends in Start
  RoutineHandle second = engine().GetRoutines().Start(&owner, Frames(&b, 5));
  EXPECT_FALSE(engine().GetRoutines().Running(first));
  // The slot of the ended routine may now belong to second, so Stop has to tell a stale handle
  // from a current one by more than the slot.
  engine().GetRoutines().Stop(first);
  EXPECT_TRUE(engine().GetRoutines().Running(second));
}

Routine Throws() {
  // The wait moves the throw to the second step, so the exception comes up while a frame resumes
  // routines and not inside the caller's Start.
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

// Awaits `tween`, recording the frame it went on at and what the await answered.
Routine AwaitsTween(Engine* engine, Tween tween, std::vector<uint64_t>* frames,
                    std::vector<bool>* answers) {
  // True means the tween reached its end; false means it was killed, lost its target or owner, or
  // was already over when awaited.
  const bool reached = co_await tween;
  frames->push_back(engine->FrameCount());
  answers->push_back(reached);
}

TEST_F(RoutineTest, AwaitingATweenGoesOnRightAfterItsCallbackInTheCompletionFrame) {
  auto& owner = scene().Create("O").AddComponent<Owner>();
  SceneObject& target = scene().Create("T");
  std::vector<uint64_t> frames;
  std::vector<bool> answers;
  uint64_t callback_frame = 0;
  // 0.5 s puts completion in frame 30. Had the routine gone on before the callback, frames would
  // already hold an entry when the callback checks it.
  Tween t = engine().GetTweens().Move(target, {3, 0, 0}, 0.5f).OnComplete([&] {
    callback_frame = engine().FrameCount();
    EXPECT_TRUE(frames.empty()) << "the callback runs first";
  });
  engine().GetRoutines().Start(&owner, AwaitsTween(&engine(), t, &frames, &answers));
  Step(40);
  EXPECT_EQ(callback_frame, 30u);
  EXPECT_THAT(frames, ElementsAre(30u));
  EXPECT_THAT(answers, ElementsAre(true));
  EXPECT_EQ(target.Position(), glm::vec3(3, 0, 0));
  // A tween already over answers at once.
  engine().GetRoutines().Start(&owner, AwaitsTween(&engine(), t, &frames, &answers));
  // No Step lies between this start and the check, so the second await went on inside Start, still
  // in frame 40.
  EXPECT_THAT(frames, ElementsAre(30u, 40u));
  EXPECT_THAT(answers, ElementsAre(true, false));
}

TEST_F(RoutineTest, AnAwaitedTweenThatIsKilledOrDroppedLetsTheRoutineGoOn) {
  enum class End { Kill, TargetFreed, TweenOwnerFreed };
  for (End end : {End::Kill, End::TargetFreed, End::TweenOwnerFreed}) {
    SCOPED_TRACE(static_cast<int>(end));
    auto& owner = scene().Create("O").AddComponent<Owner>();
    SceneObject& target = scene().Create("T");
    SceneObject& panel = scene().Create("Panel");
    std::vector<uint64_t> frames;
    std::vector<bool> answers;
    // The tween lasts 60 frames and the checks come after 12, so a false answer can't be mixed up
    // with completion. The routine has a third object as its owner, so freeing target or panel
    // ends the tween without ending the routine directly.
    Tween t = engine().GetTweens().Move(target, {3, 0, 0}, 1.0f).SetOwner(panel);
    engine().GetRoutines().Start(&owner, AwaitsTween(&engine(), t, &frames, &answers));
    Step(10);
    const uint64_t at = engine().FrameCount();
    if (end == End::Kill) t.Kill();
    if (end == End::TargetFreed) scene().Destroy(target);
    if (end == End::TweenOwnerFreed) scene().Destroy(panel);
    Step(2);  // freeing takes effect at the end of a frame, the routine goes on at the next
    EXPECT_THAT(answers, ElementsAre(false));
    ASSERT_EQ(frames.size(), 1u);
    // An upper bound, since the three endings need not let the routine go on in the same frame.
    EXPECT_LE(frames[0], at + 2);
    EXPECT_EQ(engine().GetRoutines().Count(), 0u);
    scene().Destroy(owner.Object());
    Step();
  }
}

TEST_F(RoutineTest, ARoutineWhoseOwnerIsFreedWhileAwaitingATweenEndsWithIt) {
  auto& owner = scene().Create("O").AddComponent<Owner>();
  SceneObject& target = scene().Create("T");
  std::vector<uint64_t> frames;
  std::vector<bool> answers;
  int callbacks = 0;
  Tween t = engine().GetTweens().Move(target, {3, 0, 0}, 0.5f).OnComplete([&] { ++callbacks; });
  engine().GetRoutines().Start(&owner, AwaitsTween(&engine(), t, &frames, &answers));
  Step(10);
  scene().Destroy(owner.Object());
  // Carries the tween from frame 10 past its end at frame 30, the moment at which a waiter left
  // behind would be resumed.
  Step(40);
  EXPECT_EQ(callbacks, 1) << "the tween is not the routine's";
  EXPECT_TRUE(frames.empty()) << "never resumed into its freed owner";
  EXPECT_EQ(engine().GetRoutines().Count(), 0u);
}

struct SequenceCase {
  float move, pause, back;
};

// Out and back with a pause and a callback between; records the frame each step ends.
Routine OutAndBack(Engine* engine, SceneObject* o, SequenceCase c, std::vector<uint64_t>* ends) {
  auto& tweens = engine->GetTweens();
  // Each tween is made when its line is reached, so its time starts counting after the previous
  // step has ended.
  co_await tweens.Move(*o, {1, 0, 0}, c.move);
  ends->push_back(engine->FrameCount());
  co_await tweens.Interval(c.pause);
  ends->push_back(engine->FrameCount());
  co_await tweens.Move(*o, {0, 0, 0}, c.back);
  ends->push_back(engine->FrameCount());
}

TEST_F(RoutineTest, ASequenceOfTweensLastsTheSumOfItsSteps) {
  // What one step lasts on its own, in frames (a tween counts its time in float, so 2.2 s at
  // 60 Hz takes 133 frames).
  auto alone = [&](float seconds) {
    Tween t = engine().GetTweens().Interval(seconds);
    uint64_t frames = 0;
    for (; t.Active(); ++frames) Step();
    return frames;
  };
  for (SequenceCase c : {SequenceCase{0.5f, 0.25f, 0.25f}, SequenceCase{2.2f, 2.0f, 2.2f},
                         SequenceCase{0.6f, 1.0f, 0.6f}, SequenceCase{0.1f, 0.0f, 0.4f}}) {
    SCOPED_TRACE(c.move + c.pause + c.back);
    // Measured before start is read, because alone steps the runtime itself. Adding up whole
    // frames per step keeps each step's own rounding in the expected sum.
    const uint64_t move = alone(c.move), pause = alone(c.pause), back = alone(c.back);
    auto& owner = scene().Create("O").AddComponent<Owner>();
    SceneObject& o = scene().Create("T");
    std::vector<uint64_t> ends;
    const uint64_t start = engine().FrameCount();
    engine().GetRoutines().StartSequence(&owner, OutAndBack(&engine(), &o, c, &ends));
    // Covers the longest case: 2.2 + 2.0 + 2.2 s is about 384 frames.
    Step(500);
    // No frame lost or added between the steps.
    EXPECT_THAT(ends, ElementsAre(start + move, start + move + pause, start + move + pause + back));
    EXPECT_EQ(o.Position(), glm::vec3(0, 0, 0));
    scene().Destroy(owner.Object());
    Step();
  }
}

// Resumes once after a second, noting its name.
Routine Named(std::vector<char>* order, char name) {
  co_await WaitSeconds{1.0f};
  order->push_back(name);
}
Routine Idles(float seconds) {
  co_await WaitSeconds{seconds};
}

TEST_F(RoutineTest, SequencesLeaveTheTurnsOfStepRoutinesAsTheyWere) {
  // Two step routines due in the same frame go in slot order, and slots are reused last freed
  // first; the same history with sequences started and ended in between gives the same turns.
  auto turns = [&](bool with_sequences) {
    auto& owner = scene().Create("O").AddComponent<Owner>();
    std::vector<char> order;
    auto& routines = engine().GetRoutines();
    routines.Start(&owner, Idles(0.1f));
    routines.Start(&owner, Idles(0.2f));
    // Lasts about 18 frames, so it is still running when the next routines start after 15.
    if (with_sequences) routines.StartSequence(&owner, Idles(0.3f));
    Step(15);  // the first idler ends, and its slot is the one reused first
    if (with_sequences) routines.StartSequence(&owner, Idles(0.05f));
    routines.Start(&owner, Named(&order, 'a'));
    routines.Start(&owner, Named(&order, 'b'));
    Step(90);
    // The routines write to order, so they are ended with their owner before it goes out of scope.
    scene().Destroy(owner.Object());
    Step();
    return order;
  };
  const std::vector<char> alone = turns(false);
  ASSERT_EQ(alone.size(), 2u);
  // Remakes the runtime so that the second history does not start from the slots the first one
  // left behind.
  Start({720.0f, 1280.0f});
  EXPECT_EQ(turns(true), alone);
}

// Never ends by itself, so all twenty of these are still live when StopAll is called.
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
    // These end within the ten frames, so a round frees routines both by finishing and by StopAll.
    for (int i = 0; i < 5; ++i) engine().GetRoutines().Start(&owner, Frames(&steps, 2));
    Step(10);
    engine().GetRoutines().StopAll(&owner);
  };
  round();
  const size_t warm = detail::RoutinePoolSystemAllocations();
  // Makes 250 more starts; an unchanged count means their memory was reused.
  for (int i = 0; i < 10; ++i) round();
  EXPECT_EQ(detail::RoutinePoolSystemAllocations(), warm);
}

}  // namespace
}  // namespace platform
