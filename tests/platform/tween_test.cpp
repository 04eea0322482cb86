/*
 * Steps the engine at 60 frames a second and checks where tweens leave their targets, when they
 * call back and when they are dropped. A tween is made through GetTweens, set up by chained calls
 * on the returned handle, and then moves only as frames are stepped. Durations therefore turn into
 * frame counts: 0.5 s is 30 steps. The later tests end tweens early, by freeing the object or
 * owner or by Kill, and check that no callback follows.
 */
#include "platform/tween.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/random.h"
#include "platform/ui.h"
#include "runtime_fixture.h"

namespace platform {
namespace {

using ::testing::ElementsAre;
using TweenTest = testing::RuntimeTest;

TEST_F(TweenTest, LandsExactlyOnTargetBeforeItsCallback) {
  SceneObject& o = scene().Create("O");
  o.SetPosition({0.1f, 0.7f, -0.3f});
  // Awkward values: from + (to - from) * 1 is not `to` in float for these.
  const glm::vec3 target{0.3f, 0.1f, 1.7f};
  std::vector<glm::vec3> at_callback;
  Tween t = engine().GetTweens().Move(o, target, 0.5f).SetEase(Ease::InOutCubic).OnComplete([&] {
    at_callback.push_back(o.Position());
  });
  // 0.5 s is 30 frames, so the tween is still active after 29 and ends on the next. Rounding in
  // the summed frame times must not cost it an extra frame.
  Step(29);
  EXPECT_TRUE(t.Active());
  EXPECT_TRUE(at_callback.empty());
  Step();
  ASSERT_EQ(at_callback.size(), 1u);
  EXPECT_EQ(at_callback[0], target);
  EXPECT_FALSE(t.Active());
  // Ten more frames show that the callback ran once and is not repeated.
  Step(10);
  EXPECT_EQ(at_callback.size(), 1u);
}

TEST_F(TweenTest, EveryKindEndsExactlyOnItsTarget) {
  SceneObject& canvas = scene().Create("Canvas");
  canvas.AddComponent<Canvas>();
  SceneObject& node = scene().Create("Node", &canvas);
  node.MakeRect();
  auto& group = node.AddComponent<CanvasGroup>();
  auto& slider = node.AddComponent<Slider>();
  // angleAxis expects an axis of unit length, so the axis is normalised first.
  const glm::quat turn = glm::angleAxis(0.7f, glm::normalize(glm::vec3(0.3f, 1, 0.1f)));
  auto& tweens = engine().GetTweens();
  tweens.Rotate(node, turn, 0.3f);
  tweens.Scale(node, {1.3f, 0.7f, 1.1f}, 0.3f);
  tweens.AnchorPos(node, {12.3f, -4.1f}, 0.3f);
  tweens.Fade(group, 0.3f, 0.3f);
  tweens.Value(slider, 0.7f, 0.3f);
  // 0.3 s is 18 frames, the very frame on which all five must have landed and left the list. The
  // comparisons below are exact, with no tolerance.
  Step(18);
  EXPECT_EQ(tweens.Count(), 0u);
  EXPECT_EQ(node.Rotation(), glm::normalize(turn));
  EXPECT_EQ(node.LocalScale(), glm::vec3(1.3f, 0.7f, 1.1f));
  EXPECT_EQ(node.AnchoredPosition(), glm::vec2(12.3f, -4.1f));
  EXPECT_EQ(group.Alpha(), 0.3f);
  EXPECT_EQ(slider.Value(), 0.7f);
}

TEST_F(TweenTest, MovesAlongItsCurveWithScaledOrRealTime) {
  SceneObject& a = scene().Create("A");
  SceneObject& b = scene().Create("B");
  engine().GetTweens().Move(a, {10, 0, 0}, 1.0f).SetEase(Ease::Linear);
  engine().GetTweens().Move(b, {10, 0, 0}, 1.0f).SetEase(Ease::Linear).SetUnscaled();
  // The scale is set after both tweens exist and must still slow the first. In 30 frames, 0.5 s of
  // real time, a gets 0.25 s and reaches 2.5, while b gets the full 0.5 s and reaches 5.
  engine().SetTimeScale(0.5f);
  Step(30);
  EXPECT_NEAR(a.Position().x, 2.5f, 1e-4f);
  EXPECT_NEAR(b.Position().x, 5.0f, 1e-4f);
  // OutQuad mirrors InQuad: 1 - (1 - 0.5)^2 = 0.75 against 0.5^2 = 0.25.
  EXPECT_FLOAT_EQ(Evaluate(Ease::OutQuad, 0.5f), 0.75f);
  EXPECT_FLOAT_EQ(Evaluate(Ease::InQuad, 0.5f), 0.25f);
  Ease ease;
  EXPECT_TRUE(EaseFromName("OutCubic", ease));
  EXPECT_EQ(ease, Ease::OutCubic);
  EXPECT_FALSE(EaseFromName("Bouncy", ease));
}

TEST_F(TweenTest, TweenMadeInACompletionCallbackStartsNextFrame) {
  SceneObject& o = scene().Create("O");
  std::vector<float> xs;
  // The first tween lasts one frame, and its callback adds another while the tweens are being
  // updated. The new one starts from x = 1 and takes two frames to reach 2, giving 1, 1.5, 2.
  // Advancing it at once would make the first sample 1.5.
  engine().GetTweens().Move(o, {1, 0, 0}, 1.0f / 60.0f).SetEase(Ease::Linear).OnComplete([&] {
    engine().GetTweens().Move(o, {2, 0, 0}, 2.0f / 60.0f).SetEase(Ease::Linear);
  });
  for (int i = 0; i < 3; ++i) {
    Step();
    xs.push_back(o.Position().x);
  }
  EXPECT_NEAR(xs[0], 1.0f, 1e-5f);  // the second has not moved in the first's frame
  EXPECT_NEAR(xs[1], 1.5f, 1e-5f);
  EXPECT_NEAR(xs[2], 2.0f, 1e-5f);
}

TEST_F(TweenTest, FreedObjectDropsItsTweensWithoutCallingBack) {
  SceneObject& o = scene().Create("O");
  auto& group = o.AddComponent<CanvasGroup>();
  int callbacks = 0;
  Tween move = engine().GetTweens().Move(o, {5, 0, 0}, 1.0f).OnComplete([&] { ++callbacks; });
  engine().GetTweens().Fade(group, 0.0f, 1.0f).OnComplete([&] { ++callbacks; });
  Step(5);
  // One tween targets the object and the other a component on it; both must be gone after the next
  // step. The 120 frames that follow go well past their 1 s, so a late callback would show.
  scene().Destroy(o);
  Step();
  EXPECT_FALSE(move.Active());
  EXPECT_EQ(engine().GetTweens().Count(), 0u);
  Step(120);
  EXPECT_EQ(callbacks, 0);
  // The stale handle stays harmless.
  move.Kill();
  move.OnComplete([&] { ++callbacks; });
}

// An owner is a second lifetime tied to a tween, apart from its target. Here the target lives on
// while the owner goes, so the tween must stop without finishing. The last part keeps the owner
// and checks that the callback does come.
TEST_F(TweenTest, FreedOwnerDropsTheTweenOfAnotherObjectWithoutCallingBack) {
  enum class Owner { Object, Component, Unattached };
  for (Owner kind : {Owner::Object, Owner::Component, Owner::Unattached}) {
    SCOPED_TRACE(static_cast<int>(kind));
    SceneObject& target = scene().Create("Target");
    SceneObject& panel = scene().Create("Panel");
    auto& component = panel.AddComponent<testing::Probe>(0u);
    testing::Probe loose(0u);
    int callbacks = 0;
    Tween t = engine().GetTweens().Move(target, {6, 0, 0}, 1.0f).SetEase(Ease::Linear);
    if (kind == Owner::Object) t.SetOwner(panel);
    if (kind == Owner::Component) t.SetOwner(component);
    if (kind == Owner::Unattached) t.SetOwner(loose);  // nothing can tell when it goes: dropped
    t.OnComplete([&] { ++callbacks; });
    Step(30);
    scene().Destroy(panel);
    Step();
    EXPECT_FALSE(t.Active());
    // The position is taken after the drop and compared exactly 60 frames later, by which time a
    // tween still running would have reached x = 6.
    const float x = target.Position().x;
    Step(60);
    EXPECT_EQ(target.Position().x, x) << "stops where it was";
    EXPECT_EQ(callbacks, 0);
    scene().Destroy(target);
    Step();
  }
  // An owner that stays lets it finish as usual.
  SceneObject& target = scene().Create("Target");
  SceneObject& panel = scene().Create("Panel");
  int callbacks = 0;
  engine().GetTweens().Move(target, {6, 0, 0}, 0.5f).SetOwner(panel).OnComplete([&] {
    ++callbacks;
  });
  Step(30);
  EXPECT_EQ(callbacks, 1);
}

TEST_F(TweenTest, KillEndsWhereItIsWithoutCallback) {
  SceneObject& o = scene().Create("O");
  int callbacks = 0;
  Tween t = engine().GetTweens().Move(o, {6, 0, 0}, 1.0f).SetEase(Ease::Linear).OnComplete([&] {
    ++callbacks;
  });
  Step(30);
  t.Kill();
  float x = o.Position().x;
  Step(60);
  EXPECT_NEAR(x, 3.0f, 1e-4f);
  EXPECT_EQ(o.Position().x, x);
  EXPECT_EQ(callbacks, 0);
  // A new tween in the freed slot is not reachable through the old handle.
  Tween fresh = engine().GetTweens().Move(o, {0, 0, 0}, 1.0f);
  // The old handle must not reach the new tween, so a handle has to identify more than a slot
  // number.
  t.Kill();
  EXPECT_TRUE(fresh.Active());
}

TEST_F(TweenTest, ShakeReturnsToWhereItStarted) {
  SceneObject& o = scene().Create("O");
  o.SetLocalPosition({1, 2, 3});
  bool moved = false;
  engine().GetTweens().ShakePosition(o, 0.5f, 0.3f, 10, 90.0f, false, true);
  // 40 frames outlast the 0.5 s shake, so the last ones check the rest position too. The offset
  // may never exceed 0.3, and moved makes sure that a shake which does nothing fails. The end must
  // equal the start exactly.
  for (int i = 0; i < 40; ++i) {
    Step();
    glm::vec3 d = o.LocalPosition() - glm::vec3(1, 2, 3);
    EXPECT_LE(glm::length(d), 0.3f + 1e-4f);
    moved = moved || glm::length(d) > 0.0f;
  }
  EXPECT_TRUE(moved);
  EXPECT_EQ(o.LocalPosition(), glm::vec3(1, 2, 3));
}

TEST_F(TweenTest, ShakeJitterLeavesTheGameStreamAlone) {
  SceneObject& o = scene().Create("O");
  // These are copies of the generator states, compared after the shake. Game draws must come out
  // the same whether or not an effect plays.
  const Random game = GameRandom();
  const Random effects = CosmeticRandom();
  engine().GetTweens().ShakePosition(o, 0.5f, 0.3f, 30, 90.0f, false, true);
  for (int i = 0; i < 40; ++i) Step();
  EXPECT_EQ(GameRandom(), game);
  EXPECT_NE(CosmeticRandom(), effects) << "the jitter was drawn";
}

}  // namespace
}  // namespace platform
