/*
 * Checks which control a tap reaches and how toggles and sliders react to input and code. Tests
 * build nodes under a canvas, then either queue a tap and step a frame, or ask HitTest directly
 * without clicking. Most nodes cover their whole parent, so sibling order, groups, masks and
 * raycast settings decide the result rather than position. Clicks are gathered by name in a list
 * owned by the test.
 */
#include "platform/ui.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "runtime_fixture.h"

namespace platform {
namespace {

using ::testing::ElementsAre;

// A canvas with full-screen rects stacked in sibling order.
class UiTest : public testing::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    canvas_ = &scene().Create("Canvas");
    canvas_->AddComponent<Canvas>();
  }
  // Anchors from {0, 0} to {1, 1} with no offset make the node cover its parent. A null parent
  // means the fixture's canvas.
  SceneObject& Node(const std::string& name, SceneObject* parent = nullptr) {
    SceneObject& n = scene().Create(name, parent ? parent : canvas_);
    n.SetRect(RectData{{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, 0});
    return n;
  }
  // The callback copies the name but keeps only a pointer to the list, so the list must outlive
  // every tap that can reach this button.
  Button& ButtonNode(const std::string& name, std::vector<std::string>* clicks,
                     SceneObject* parent = nullptr) {
    SceneObject& n = Node(name, parent);
    n.AddComponent<Image>();
    auto& b = n.AddComponent<Button>();
    b.AddClick([clicks, name] { clicks->push_back(name); });
    return b;
  }
  // A queued tap is handled during Step(), so clicks can be checked only after the frame has run.
  void Tap(glm::vec2 point = {360, 640}) {
    runtime_->Input().QueueTap(point);
    Step();
  }
  SceneObject* canvas_ = nullptr;
};

TEST_F(UiTest, TapReachesTheTopmostControlInDrawOrder) {
  std::vector<std::string> clicks;
  ButtonNode("Back", &clicks);
  ButtonNode("Front", &clicks);
  Tap();
  EXPECT_THAT(clicks, ElementsAre("Front"));
  // Later siblings lie on top, so moving Back to the end reverses which of the two buttons gets
  // the same tap.
  canvas_->Find("Back")->SetAsLastSibling();
  Tap();
  EXPECT_THAT(clicks, ElementsAre("Front", "Back"));
  // Outside every rect: nothing.
  Tap({-10, -10});
  EXPECT_EQ(clicks.size(), 2u);
}

TEST_F(UiTest, GroupWithInputOffLetsTheTapPassToWhatLiesBehind) {
  std::vector<std::string> clicks;
  ButtonNode("Behind", &clicks);
  SceneObject& panel = Node("Panel");
  auto& group = panel.AddComponent<CanvasGroup>();
  panel.AddComponent<Image>();  // the panel's own background would swallow the tap
  ButtonNode("InPanel", &clicks, &panel);
  Tap();
  EXPECT_THAT(clicks, ElementsAre("InPanel"));
  // Turning input off has to cover the whole subtree: if either the panel's Image or the button
  // inside it still took the tap, Behind would not be clicked.
  group.SetInput(false);
  Tap();
  EXPECT_THAT(clicks, ElementsAre("InPanel", "Behind"));
}

TEST_F(UiTest, AMaskKeepsTapsOutsideItFromItsChildren) {
  std::vector<std::string> clicks;
  ButtonNode("Behind", &clicks);
  // A mask over the top half of the screen, with a full-screen button under it.
  SceneObject& mask = Node("Mask");
  mask.SetRect(RectData{{0, 0.5f}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, 0});
  mask.AddComponent<RectMask>();
  // The anchors are relative to the mask, so y from -1 to 1 reaches one mask height below it. On a
  // screen 1280 high the mask spans 640 to 1280 and this button 0 to 1280, which puts both taps
  // inside the button's own rectangle.
  ButtonNode("Masked", &clicks, &mask)
      .Object()
      .SetRect(RectData{{0, -1}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, 0});
  Tap({360, 1000});  // in the mask
  Tap({360, 300});   // below it: the masked button's rectangle, but cut off
  EXPECT_THAT(clicks, ElementsAre("Masked", "Behind"));
}

TEST_F(UiTest, SwallowingTargetsStopTheTap) {
  struct Case {
    const char* name;
    std::function<void(SceneObject& front)> setup;
    bool reaches_behind;
  };
  const Case cases[] = {
      {"image without a control", [](SceneObject& f) { f.AddComponent<Image>(); }, false},
      {"non-interactable button",
       [](SceneObject& f) {
         f.AddComponent<Image>();
         f.AddComponent<Button>().SetInteractable(false);
       },
       false},
      {"image that is no raycast target",
       [](SceneObject& f) { f.AddComponent<Image>().SetRaycastTarget(false); }, true},
      {"text label", [](SceneObject& f) { f.AddComponent<Text>(); }, true},
      {"inactive image",
       [](SceneObject& f) {
         f.AddComponent<Image>();
         f.SetActive(false);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> clicks;
    Button& behind = ButtonNode("Behind", &clicks);
    SceneObject& front = Node("Front");
    c.setup(front);
    SceneObject* target = nullptr;
    Selectable* hit = runtime_->Input().HitTest({360, 640}, &target);
    EXPECT_EQ(hit == &behind, c.reaches_behind);
    // The out parameter names the object that stopped the tap, even where that object has no
    // control to return.
    if (!c.reaches_behind) {
      EXPECT_EQ(target, &front);
    }
    // Both nodes go before the next case so that leftovers cannot take its tap, and before the
    // click list that Behind points to leaves scope.
    scene().Destroy(behind.Object());
    scene().Destroy(front);
    Step();
  }
}

TEST_F(UiTest, TapOnAChildImageGoesToTheButtonAbove) {
  std::vector<std::string> clicks;
  Button& button = ButtonNode("Button", &clicks);
  SceneObject& icon = Node("Icon", &button.Object());
  icon.AddComponent<Image>();
  SceneObject* target = nullptr;
  // The return value is the control found by going up from the graphic that was hit, while target
  // stays the graphic itself.
  EXPECT_EQ(runtime_->Input().HitTest({360, 640}, &target), &button);
  EXPECT_EQ(target, &icon);
}

TEST_F(UiTest, HitTestUsesScreenPixelsOfAFittedCanvas) {
  Start({1080.0f, 1920.0f});
  SceneObject& canvas = scene().Create("Canvas");
  canvas.AddComponent<Canvas>();
  SceneObject& corner = scene().Create("Corner", &canvas);
  corner.SetRect(RectData{{1, 1}, {1, 1}, {1, 1}, {0, 0}, {100, 100}, 0});
  corner.AddComponent<Image>();
  auto& button = corner.AddComponent<Button>();
  // Top-right 100 x 100 reference units = 150 x 150 pixels.
  EXPECT_EQ(runtime_->Input().HitTest({1079, 1919}), &button);
  // The button begins at 1080 - 150 = 930 across and 1920 - 150 = 1770 up, so this point is 5
  // pixels inside the corner and the next one 5 pixels outside.
  EXPECT_EQ(runtime_->Input().HitTest({935, 1775}), &button);
  EXPECT_EQ(runtime_->Input().HitTest({925, 1765}), nullptr);
  // Half of 150 is 75, which gives 1080 - 75 = 1005 and 1920 - 75 = 1845.
  glm::vec2 centre = UiInput::ScreenCentre(corner);
  EXPECT_NEAR(centre.x, 1005, 1e-3f);
  EXPECT_NEAR(centre.y, 1845, 1e-3f);
}

// A caller keeps a hit test's answer while the UI generation stays the same, so every change
// that turns a tap elsewhere must move it on; a 3D object with no UI below it must not.
TEST_F(UiTest, EveryChangeOfWhatATapReachesMovesTheUiGenerationOn) {
  struct Screen {
    SceneObject* holder;  // a plain 3D node above the canvas
    Canvas* canvas;
    Button* back;
    Button* front;
    SceneObject* cover;  // a rectangle over both, with no graphic yet
  };
  // under_overlays goes to HitTest both before and after the change, so a differing answer comes
  // from the change and not from the flag.
  struct Case {
    const char* name;
    std::function<void(Screen&)> change;
    bool under_overlays = false;
  };
  // Each change must make the test point stop reaching Front, whether the tap then lands on Back,
  // is swallowed or finds nothing. Moving Back under the cover works because Cover is the last
  // sibling, which puts its children above Front.
  const Case cases[] = {
      {"front deactivated", [](Screen& s) { s.front->Object().SetActive(false); }},
      {"plain ancestor moved away",
       [](Screen& s) {
         s.holder->SetLocalPosition({5000, 0, 0});
       }},
      {"plain ancestor turned away",
       [](Screen& s) { s.holder->SetLocalRotation(glm::angleAxis(3.14159f, glm::vec3(0, 1, 0))); }},
      {"front's rectangle moved",
       [](Screen& s) {
         s.front->Object().SetAnchoredPosition({2000, 0});
       }},
      {"front no raycast target",
       [](Screen& s) { s.front->Object().GetComponent<Image>()->SetRaycastTarget(false); }},
      {"front not interactable", [](Screen& s) { s.front->SetInteractable(false); }},
      {"front's group takes no input",
       [](Screen& s) { s.front->Object().GetComponent<CanvasGroup>()->SetInput(false); }},
      {"canvas over the game", [](Screen& s) { s.canvas->SetOverGame(true); }, true},
      {"back brought forward", [](Screen& s) { s.back->Object().SetAsLastSibling(); }},
      {"back moved under the cover", [](Screen& s) { s.back->Object().SetParent(s.cover); }},
      {"front destroyed",
       [](Screen& s) { s.front->Object().GetScene().Destroy(s.front->Object()); }},
      {"graphic added over them", [](Screen& s) { s.cover->AddComponent<Image>(); }},
  };
  const glm::vec2 point{360, 640};
  UiInput& input = runtime_->Input();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen s{};
    s.holder = &scene().Create("Holder");
    SceneObject& root = scene().Create("Canvas", s.holder);
    s.canvas = &root.AddComponent<Canvas>();
    std::vector<std::string> clicks;
    s.back = &ButtonNode("Back", &clicks, &root);
    s.front = &ButtonNode("Front", &clicks, &root);
    s.front->Object().AddComponent<CanvasGroup>();
    s.cover = &Node("Cover", &root);
    SceneObject& world = scene().Create("World");
    scene().Create("Limb", &world);

    Selectable* before = input.HitTest(point, nullptr, c.under_overlays);
    ASSERT_EQ(before, s.front);
    const uint64_t generation = scene().UiGeneration();
    // Moving, turning and adding objects in a tree without UI must leave the generation as it was,
    // or callers would drop answers that still hold.
    world.SetLocalPosition({1, 2, 3});
    world.Child(0)->SetLocalRotation(glm::angleAxis(0.5f, glm::vec3(0, 1, 0)));
    scene().Create("Another", &world).SetActive(false);
    EXPECT_EQ(scene().UiGeneration(), generation);

    c.change(s);
    // In the destroyed case the old pointer may no longer refer to a live button, so it is
    // compared only as an address and never followed.
    EXPECT_NE(input.HitTest(point, nullptr, c.under_overlays), before);
    EXPECT_NE(scene().UiGeneration(), generation);
    scene().Destroy(*s.holder);
    scene().Destroy(world);
    Step();
  }
}

TEST_F(UiTest, ToggleNotifiesEveryChangeByTapOrCodeAndNotARepeat) {
  SceneObject& node = Node("Toggle");
  node.AddComponent<Image>();
  auto& toggle = node.AddComponent<Toggle>();
  SceneObject& check = Node("Check", &node);
  check.SetActive(false);
  toggle.checkmark = &check;
  std::vector<bool> changes;
  // The listener receives the new state. The calls below give true from the tap, nothing from the
  // repeat, false from code and true from the second tap.
  toggle.AddChanged([&](bool on) { changes.push_back(on); });
  Tap();
  EXPECT_TRUE(toggle.IsOn());
  EXPECT_TRUE(check.ActiveSelf());
  toggle.SetIsOn(true);  // already on: nothing
  toggle.SetIsOn(false);
  EXPECT_FALSE(check.ActiveSelf());
  Tap();
  EXPECT_THAT(changes, ElementsAre(true, false, true));
}

TEST_F(UiTest, SliderClampsAndItsBarsFollowTheValue) {
  SceneObject& bar = Node("Bar");
  SceneObject& fill = Node("Fill", &bar);
  SceneObject& handle = Node("Handle", &bar);
  auto& slider = bar.AddComponent<Slider>();
  // The range is set before SetValue() because the value is clamped against it.
  slider.min_value = 10;
  slider.max_value = 20;
  slider.fill_rect = &fill;
  slider.handle_rect = &handle;
  slider.SetValue(12.5f);
  // (12.5 - 10) / (20 - 10) = 0.25. The fill is stretched by its right anchor, while both of the
  // handle's horizontal anchors meet at that point.
  EXPECT_FLOAT_EQ(fill.Rect().anchor_max.x, 0.25f);
  EXPECT_FLOAT_EQ(handle.Rect().anchor_min.x, 0.25f);
  EXPECT_FLOAT_EQ(handle.Rect().anchor_max.x, 0.25f);
  // 99 is clamped to the maximum of 20, which is a full bar, (20 - 10) / 10 = 1.
  slider.SetValue(99);
  EXPECT_EQ(slider.Value(), 20.0f);
  EXPECT_FLOAT_EQ(fill.Rect().anchor_max.x, 1.0f);
}

}  // namespace
}  // namespace platform
