/*
 * Drives an animator through a small state machine, written as a JSON file and loaded through the
 * resources, and checks which states and clip events come out. Tests set parameters, step whole
 * frames of 1/60 s and then read the state, since a transition is taken in a step and not when its
 * parameter is set. A probe on the same object records the clip events by name, in the order they
 * fire. Two tests stand apart: one for the error a broken controller raises and one for the length
 * of a particle effect.
 */
#include "platform/animation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/log.h"
#include "runtime_fixture.h"

namespace platform {
namespace {

using ::testing::ElementsAre;
using testing::Probe;

// The order of the transitions is part of the data: Walk lists the way to Idle before the way to
// Run. Fall has no parameter to leave by; it waits for the end of its clip, the only one that does
// not loop.
constexpr const char* kController = R"({
  "parameters": [{"name": "walk", "type": "bool"}, {"name": "speed", "type": "float"},
                 {"name": "hit", "type": "trigger"}],
  "clips": [{"name": "idle", "length": 0.5, "loop": true,
             "events": [{"time": 0.0, "function": "IdleStart"}, {"time": 0.25, "function": "Blink"}]},
            {"name": "walk", "length": 1.0, "loop": true},
            {"name": "run", "length": 1.0, "loop": true},
            {"name": "fall", "length": 0.3, "events": [{"time": 0.2, "function": "Land"}]}],
  "states": [{"name": "Idle", "clip": "idle"}, {"name": "Walk", "clip": "walk"},
             {"name": "Run", "clip": "run"}, {"name": "Fall", "clip": "fall"}],
  "entry": "Idle",
  "transitions": [
    {"from": "Idle", "to": "Walk", "when": [{"param": "walk", "is": true}]},
    {"from": "Walk", "to": "Idle", "when": [{"param": "walk", "is": false}]},
    {"from": "Walk", "to": "Run", "when": [{"param": "speed", "greater": 2.5}]},
    {"from": "any", "to": "Fall", "when": [{"param": "hit"}]},
    {"from": "Fall", "to": "Idle", "onClipEnd": true}]})";

class AnimationTest : public testing::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    Write("Animation/Model.controller.json", kController);
    // The name is given without the .controller.json ending that the file was written with.
    const AnimatorController* controller = resources().LoadController("Animation/Model");
    ASSERT_NE(controller, nullptr);
    SceneObject& model = scene().Create("Model");
    probe_ = &model.AddComponent<Probe>(0u);
    animator_ = &model.AddComponent<Animator>(controller);
  }
  Probe* probe_ = nullptr;
  Animator* animator_ = nullptr;
};

TEST_F(AnimationTest, TransitionsOnBoolFloatAndConsumedTrigger) {
  EXPECT_EQ(animator_->StateName(), "Idle");
  animator_->SetBool("walk", true);
  Step();
  EXPECT_EQ(animator_->StateName(), "Walk");
  animator_->SetFloat("speed", 2.0f);
  Step();
  EXPECT_EQ(animator_->StateName(), "Walk");
  // The condition asks for more than 2.5, so 2.0 left the state at Walk and 3.0 moves it on.
  animator_->SetFloat("speed", 3.0f);
  Step();
  EXPECT_EQ(animator_->StateName(), "Run");
  // Run has no transition of its own, so only the any-state one can leave it.
  animator_->SetTrigger("hit");
  EXPECT_TRUE(animator_->TriggerSet("hit"));
  Step();
  EXPECT_EQ(animator_->StateName(), "Fall");
  EXPECT_FALSE(animator_->TriggerSet("hit"));  // consumed by the transition
  // Fall ends on its own after its 0.3 s clip: 18 frames.
  Step(17);
  // 17 frames are 0.283 s, still short of 0.3.
  EXPECT_EQ(animator_->StateName(), "Fall");
  Step();
  EXPECT_EQ(animator_->StateName(), "Idle");
  EXPECT_THAT(probe_->events, ::testing::Contains("Land"));
}

TEST_F(AnimationTest, TheFirstListedTransitionThatHoldsWinsAndAnyStateNeverReentersItself) {
  animator_->SetBool("walk", true);
  Step();
  // Walk to Idle is listed before Walk to Run: with both holding, Idle.
  animator_->SetBool("walk", false);
  animator_->SetFloat("speed", 3.0f);
  Step();
  EXPECT_EQ(animator_->StateName(), "Idle");
  animator_->SetTrigger("hit");
  Step();
  EXPECT_EQ(animator_->StateName(), "Fall");
  // Hit again while falling: the any-state transition leads only into Fall, so it is not taken
  // and the trigger waits.
  Step(5);
  animator_->SetTrigger("hit");
  Step();
  EXPECT_EQ(animator_->StateName(), "Fall");
  // Six frames after entry the state is 0.1 s old; entered afresh it would be no older than one
  // frame, 0.017 s.
  EXPECT_GT(animator_->StateTime(), 0.05f);  // not entered afresh
  EXPECT_TRUE(animator_->TriggerSet("hit"));
}

TEST_F(AnimationTest, ClipEventsFireOnceAtTheirTimeAndAgainEachLoop) {
  // IdleStart comes in frames 1, 31 and 61, and Blink in 16 and 46. The one frame past the full
  // second is what begins the third loop.
  Step(61);  // one second and one frame of the 0.5 s looping idle clip
  // Frame 1 covers [0, 1/60): IdleStart. Blink at 0.25 s falls in frame 16's span.
  EXPECT_THAT(probe_->events, ElementsAre("IdleStart", "Blink", "IdleStart", "Blink", "IdleStart"));
}

TEST_F(AnimationTest, UnknownParameterIsWarnedOnceAndIgnored) {
  log::Capture capture;
  animator_->SetBool("nope", true);
  animator_->SetBool("nope", false);
  // Reading an unknown name gives false, and this third use adds no warning either.
  EXPECT_FALSE(animator_->GetBool("nope"));
  int warnings = 0;
  for (const auto& line : capture.Lines())
    if (line.text.find("nope") != std::string::npos) ++warnings;
  EXPECT_EQ(warnings, 1);
  EXPECT_EQ(animator_->StateName(), "Idle");
}

TEST_F(AnimationTest, InactiveAnimatorDoesNotAdvance) {
  animator_->Object().SetActive(false);
  animator_->SetBool("walk", true);
  Step(5);
  EXPECT_EQ(animator_->StateName(), "Idle");
  // Not even IdleStart at time 0 has fired, since it waits for the first step that advances the
  // clip.
  EXPECT_TRUE(probe_->events.empty());
}

TEST_F(AnimationTest, BrokenControllerNamesTheKey) {
  Write("Animation/Bad.controller.json",
        R"({"parameters": [], "clips": [{"name": "a", "length": 1}],
            "states": [{"name": "A", "clip": "b"}], "entry": "A", "transitions": []})");
  try {
    resources().LoadController("Animation/Bad");
    FAIL() << "no error";
  } catch (const ContentError& e) {
    EXPECT_THAT(e.what(), ::testing::HasSubstr("key 'states[0].clip': names no clip"));
  }
}

TEST_F(AnimationTest, ParticleEffectPlaysForItsDuration) {
  auto& fx = scene().Create("Fx").AddComponent<ParticleSystem>();
  fx.duration = 0.5f;
  fx.Play();
  // 0.5 s is 30 frames: after 29 the effect still plays, and the next one ends it.
  Step(29);
  EXPECT_TRUE(fx.IsPlaying());
  Step();
  EXPECT_FALSE(fx.IsPlaying());
  EXPECT_EQ(fx.plays, 1);
}

}  // namespace
}  // namespace platform
