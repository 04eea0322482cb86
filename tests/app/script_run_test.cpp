// Scripts played against a small scene of buttons, through the same hit test as real taps.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "app/run.h"
#include "app/script.h"
#include "platform/runtime.h"
#include "test_dir.h"

namespace runway::app {
namespace {

using platform::SceneObject;
using ::testing::HasSubstr;

// Owns one Runtime over a temp directory per test. Play puts a new ScriptRunner on that same
// runtime each time, so the clock, the frame count and the recorded clicks carry over from one
// Play to the next within a test.
class ScriptRun : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::RuntimeOptions options;
    options.content_dir = dir_.Path() / "content";
    options.data_dir = dir_.Path() / "data";
    runtime_ = std::make_unique<platform::Runtime>(options);
    platform::Scene& scene = runtime_->GetScene();

    SceneObject& ui = scene.Create("UI");
    ui.AddComponent<platform::Canvas>();
    // The full path is UI/Menu/Play, so the "Menu/Play" used in scripts is a tail of it. At {0, 0}
    // the button lies under the overlay too, which is why tests that tap it switch the overlay off
    // first.
    SceneObject& menu = Node("Menu", ui);
    play_ = &Button("Play", menu, {0, 0});
    back_ = &Button("Back", ui, {0, 300});
    // Later siblings lie on top: the overlay covers Back, and Front sits right over it.
    overlay_ = &Node("Overlay", ui);
    overlay_->SetRectSize({720, 1280});
    overlay_->AddComponent<platform::Image>();
    overlay_group_ = &overlay_->AddComponent<platform::CanvasGroup>();
    front_ = &Button("Front", *overlay_, {0, 300});
    // Owner for the calls queued by After. It has its own object so that switching Menu or Overlay
    // off does not touch it.
    timer_ = &scene.Create("Timer").AddComponent<platform::Component>();
  }

  SceneObject& Node(const char* name, SceneObject& parent) {
    SceneObject& node = runtime_->GetScene().Create(name, &parent);
    node.MakeRect();
    return node;
  }

  SceneObject& Button(const char* name, SceneObject& parent, glm::vec2 position) {
    SceneObject& node = Node(name, parent);
    node.SetAnchoredPosition(position);
    node.AddComponent<platform::Image>();
    // The closure refers to the scene's own object, not to a local, so it holds as long as the
    // scene keeps the button. Name and time are pushed together, so the two vectors share their
    // indices.
    node.AddComponent<platform::Button>().AddClick([this, &node] {
      clicks_.push_back(node.Name());
      click_times_.push_back(runtime_->GetEngine().Time());
    });
    return node;
  }

  // Runs the script until it ends, without a time limit.
  RunEnd Play(const std::string& text, std::optional<double> max_seconds = std::nullopt) {
    runner_ = std::make_unique<ScriptRunner>(ParseScript(text, "test.jsonl"));
    return RunFrames(*runtime_, {runner_.get()}, max_seconds);
  }

  // Runs `call` after `seconds` of game time.
  void After(float seconds, std::function<void()> call) {
    runtime_->GetEngine().Invoke(timer_, "later", seconds, std::move(call));
  }

  platform::Engine& Engine() { return runtime_->GetEngine(); }

  // Members are destroyed in reverse order: the runner goes before the runtime, and the directory
  // outlives the runtime opened on it.
  testing::TestDir dir_;
  std::unique_ptr<platform::Runtime> runtime_;
  std::unique_ptr<ScriptRunner> runner_;
  SceneObject* play_ = nullptr;
  SceneObject* back_ = nullptr;
  SceneObject* overlay_ = nullptr;
  SceneObject* front_ = nullptr;
  platform::CanvasGroup* overlay_group_ = nullptr;
  platform::Component* timer_ = nullptr;
  std::vector<std::string> clicks_;
  std::vector<double> click_times_;
};

TEST_F(ScriptRun, TapReachesTheButton) {
  overlay_->SetActive(false);
  // The last step is a tap: the run must not end before the tap is delivered.
  RunEnd end = Play("{\"tap\": \"Menu/Play\"}\n{\"tap\": \"UI/Back\"}");
  EXPECT_EQ(end.exit_code, kExitOk);
  EXPECT_EQ(end.reason, "script");
  EXPECT_THAT(clicks_, ::testing::ElementsAre("Play", "Back"));
  EXPECT_EQ(runner_->StepsDone(), 2u);
}

TEST_F(ScriptRun, TapPassesThroughAGroupWithInputOff) {
  // Front is a child of the overlay and lies at the same spot as Back, so this one switch has to
  // take both the overlay and Front out of the hit test.
  overlay_group_->SetInput(false);
  RunEnd end = Play("{\"tap\": \"Back\"}");
  EXPECT_EQ(end.exit_code, kExitOk);
  EXPECT_THAT(clicks_, ::testing::ElementsAre("Back"));
}

TEST_F(ScriptRun, ObjectsBehindAnOverlayWithInputOnCannotBeTapped) {
  // Both the control under the overlay and (with input off) the control on it are unreachable.
  struct Case {
    bool input;
    const char* path;
  };
  for (Case c : {Case{true, "Back"}, Case{false, "Overlay/Front"}}) {
    SCOPED_TRACE(c.path);
    overlay_group_->SetInput(c.input);
    clicks_.clear();
    RunEnd end = Play(std::string("{\"tap\": \"") + c.path + "\", \"timeout\": 0.5}");
    EXPECT_EQ(end.exit_code, kExitTimeout);
    EXPECT_TRUE(clicks_.empty());
  }
}

TEST_F(ScriptRun, TapWaitsUntilTheObjectIsActive) {
  overlay_->SetActive(false);
  play_->Parent()->SetActive(false);
  // Only Menu is off; Play's own flag stays on throughout. The step therefore has to wait on the
  // state of the parent before it taps.
  After(0.5f, [this] { play_->Parent()->SetActive(true); });
  RunEnd end = Play("{\"tap\": \"Menu/Play\"}");
  EXPECT_EQ(end.exit_code, kExitOk);
  ASSERT_THAT(clicks_, ::testing::ElementsAre("Play"));
  EXPECT_GE(click_times_[0], 0.5 - 1e-9);
}

TEST_F(ScriptRun, WaitCountsScaledGameSeconds) {
  // At half speed one game second takes two real ones, so a wait of 1 ends near Time 1.0 and
  // RealTime 2.0, with up to two headless frames of slack.
  Engine().SetTimeScale(0.5f);
  RunEnd end = Play("{\"wait\": 1}");
  EXPECT_EQ(end.reason, "script");
  EXPECT_GE(Engine().Time(), 1.0 - 1e-9);
  EXPECT_LT(Engine().Time(), 1.0 + 2 * platform::Engine::kHeadlessFrame);
  EXPECT_NEAR(Engine().RealTime(), 2.0, 2 * platform::Engine::kHeadlessFrame);
}

TEST_F(ScriptRun, AStalledClockStillEndsTheRun) {
  // With a time scale of 0 the wait can never be reached, so the step's timeout has to count real
  // seconds.
  Engine().SetTimeScale(0.0f);
  RunEnd end = Play("{\"wait\": 1, \"timeout\": 2}");
  EXPECT_EQ(end.exit_code, kExitTimeout);
  EXPECT_NEAR(Engine().RealTime(), 2.0, 2 * platform::Engine::kHeadlessFrame);
}

TEST_F(ScriptRun, UntilWaitsForTheActiveState) {
  SceneObject& late = runtime_->GetScene().Create("Late");
  late.SetActive(false);
  After(1.0f, [&late] { late.SetActive(true); });
  After(2.0f, [&late] { late.SetActive(false); });
  RunEnd end = Play("{\"until\": \"Late\", \"active\": true}");
  EXPECT_EQ(end.reason, "script");
  EXPECT_TRUE(late.ActiveInHierarchy());
  EXPECT_GE(Engine().Time(), 1.0 - 1e-9);
  EXPECT_LT(Engine().Time(), 2.0);

  // Continues on the same clock: Late is still on here and goes off at 2.0 through the second
  // queued call.
  end = Play("{\"until\": \"Late\", \"active\": false}");
  EXPECT_EQ(end.reason, "script");
  EXPECT_FALSE(late.ActiveInHierarchy());
  EXPECT_GE(Engine().Time(), 2.0 - 1e-9);
}

TEST_F(ScriptRun, UntilSeesTheHierarchyNotTheObjectAlone) {
  After(0.5f, [this] { play_->Parent()->SetActive(false); });
  RunEnd end = Play("{\"until\": \"Menu/Play\", \"active\": false}");
  EXPECT_EQ(end.reason, "script");
  EXPECT_TRUE(play_->ActiveSelf());
  EXPECT_GE(Engine().Time(), 0.5 - 1e-9);
}

TEST_F(ScriptRun, AMissingObjectCountsAsInactive) {
  EXPECT_EQ(Play("{\"until\": \"Nowhere\", \"active\": false}").exit_code, kExitOk);
  EXPECT_EQ(Engine().FrameCount(), 1u);
  EXPECT_EQ(Play("{\"until\": \"Nowhere\", \"active\": true, \"timeout\": 1}").exit_code,
            kExitTimeout);
}

TEST_F(ScriptRun, TimeoutEndsTheRunNamingTheStep) {
  overlay_->SetActive(false);
  RunEnd end = Play(
      "{\"wait\": 0.25}\n"
      "{\"until\": \"Menu\", \"active\": false, \"timeout\": 1.5}\n"
      "{\"tap\": \"Menu/Play\"}");
  EXPECT_EQ(end.exit_code, kExitTimeout);
  EXPECT_EQ(end.reason, "script-timeout");
  EXPECT_THAT(end.message, HasSubstr("test.jsonl line 2"));
  EXPECT_THAT(end.message, HasSubstr("{\"until\": \"Menu\", \"active\": false, \"timeout\": 1.5}"));
  // Only the wait counts as done. The run ends at about 0.25 + 1.5 = 1.75 real seconds.
  EXPECT_EQ(runner_->StepsDone(), 1u);
  EXPECT_TRUE(clicks_.empty()) << "no step after the one that timed out";
  // The timeout counts from the start of its own step.
  EXPECT_NEAR(Engine().RealTime(), 1.75, 2 * platform::Engine::kHeadlessFrame);
}

TEST_F(ScriptRun, MaxSecondsOutlastsAFinishedScriptAndCutsALongOne) {
  RunEnd end = Play("{\"wait\": 0.5}", 1.0);
  EXPECT_EQ(end.reason, "max-seconds");
  EXPECT_EQ(Engine().FrameCount(), 60u);

  // The limit is a point on the engine's clock, not a length counted from this call: the first run
  // already used 60 frames, and 60 more reach 2.0, giving 120 rather than 180.
  end = Play("{\"wait\": 100}", 2.0);
  EXPECT_EQ(end.reason, "max-seconds");
  EXPECT_EQ(end.exit_code, kExitOk);
  EXPECT_EQ(Engine().FrameCount(), 120u);
  EXPECT_TRUE(runner_->Busy());
}

TEST_F(ScriptRun, TheLoopLeavesNoHookBehind) {
  // The limit cuts the script inside its second wait. The 600 steps below add about ten seconds,
  // well past the 5 that wait needs, so a runner still being driven would reach two steps done.
  EXPECT_EQ(Play("{\"wait\": 0.1}\n{\"wait\": 5}", 0.5).reason, "max-seconds");
  ASSERT_EQ(runner_->StepsDone(), 1u);
  // Frames stepped outside the loop must not drive its drivers any more.
  for (int i = 0; i < 600; ++i) runtime_->Step();
  EXPECT_EQ(runner_->StepsDone(), 1u);
}

// Path resolution over a scene with repeated names.
class PathResolution : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::RuntimeOptions options;
    options.content_dir = dir_.Path();
    options.data_dir = dir_.Path();
    runtime_ = std::make_unique<platform::Runtime>(options);
    platform::Scene& scene = runtime_->GetScene();
    // Depth-first order: Shell/A/B/C comes before the root A/B/C.
    shell_c_ = &Chain(scene.Create("Shell"));
    root_c_ = &Chain(scene.Create("A"), false);
    hidden_ = &scene.Create("Hidden", &scene.Create("Box"));
    hidden_->Parent()->SetActive(false);
  }

  // Builds A/B/C below `top` and returns the C. With `nest` false `top` itself serves as the A,
  // which gives the root chain.
  SceneObject& Chain(SceneObject& top, bool nest = true) {
    platform::Scene& scene = runtime_->GetScene();
    SceneObject& a = nest ? scene.Create("A", &top) : top;
    return scene.Create("C", &scene.Create("B", &a));
  }

  SceneObject* Find(std::string_view path) { return FindByPath(runtime_->GetScene(), path); }

  testing::TestDir dir_;
  std::unique_ptr<platform::Runtime> runtime_;
  SceneObject* shell_c_ = nullptr;
  SceneObject* root_c_ = nullptr;
  SceneObject* hidden_ = nullptr;
};

TEST_F(PathResolution, WholePathBeatsAnEarlierTail) {
  EXPECT_EQ(Find("A/B/C"), root_c_);
  EXPECT_EQ(Find("Shell/A/B/C"), shell_c_);
}

TEST_F(PathResolution, TailTakesTheFirstInDepthFirstOrder) {
  EXPECT_EQ(Find("B/C"), shell_c_);
  EXPECT_EQ(Find("C"), shell_c_);
  EXPECT_EQ(Find("Hidden"), hidden_) << "inactive objects are found too";
}

TEST_F(PathResolution, TailsMatchWholeNamesOnly) {
  // "hell/A/B/C" ends the text of "Shell/A/B/C" but cuts into a name. "A/C" and "Shell/C" skip
  // levels, and a leading or trailing slash, like the empty path, leaves an empty name that
  // matches nothing.
  for (std::string_view path : {"/C", "", "B/", "/A/B/C", "hell/A/B/C", "D", "A/C", "Shell/C"})
    EXPECT_EQ(Find(path), nullptr) << path;
}

TEST_F(PathResolution, ObjectsBeingDestroyedAreSkipped) {
  // Lookups skip the object at once, so B/C falls through to the other chain before any frame has
  // run. After the step the path still finds nothing.
  runtime_->GetScene().Destroy(*shell_c_);
  EXPECT_EQ(Find("B/C"), root_c_);
  runtime_->Step();
  EXPECT_EQ(Find("Shell/A/B/C"), nullptr);
}

}  // namespace
}  // namespace runway::app
