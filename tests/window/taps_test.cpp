// Taps from the window reach the controls where the layout puts them: for every button and toggle
// of every panel template, a press at its centre on screen (window points on a high-DPI screen,
// turned into drawable pixels as the window does) reaches that very control; with the panel's
// input off the same press reaches nothing.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "app/GameComponents.h"
#include "app/test_dir.h"
#include "platform/runtime.h"
#include "platform/ui.h"
#include "platform/window/window.h"

namespace platform::window {
namespace {

namespace fs = std::filesystem;

const glm::ivec2 kDrawable{720, 1280};
const glm::ivec2 kWindow{360, 640};  // two pixels a point

void Collect(SceneObject& object, std::vector<Selectable*>& out) {
  if (auto* control = object.GetComponent<Selectable>()) out.push_back(control);
  for (size_t i = 0; i < object.ChildCount(); ++i) Collect(*object.Child(i), out);
}

// Shows the control as the game would: it and every node above it active.
void ShowPath(SceneObject& control, SceneObject& panel) {
  for (SceneObject* o = &control; o; o = o->Parent()) {
    o->SetActive(true);
    if (o == &panel) break;
  }
}

// Where a person presses, in window points, for a point on the drawable.
glm::vec2 PressAt(glm::vec2 pixels) {
  glm::vec2 scale = glm::vec2(kDrawable) / glm::vec2(kWindow);
  return {pixels.x / scale.x, (static_cast<float>(kDrawable.y) - pixels.y) / scale.y};
}

class PanelTaps : public ::testing::TestWithParam<std::string> {
 protected:
  PanelTaps() {
    RuntimeOptions options;
    options.content_dir = RUNWAY_SOURCE_CONTENT_DIR;
    options.data_dir = dir_.Path() / "data";
    options.screen = glm::vec2(kDrawable);
    runtime_ = std::make_unique<Runtime>(options);
    runway::LinkGame(*runtime_);
    runway::RegisterGameComponents(runtime_->GetResources().Components());
  }

  // Makes the panel under a canvas of its own and answers its root.
  SceneObject& MakePanel() {
    SceneObject& canvas = runtime_->GetScene().Create("Canvas");
    canvas.MakeRect();
    canvas.AddComponent<Canvas>().Fit(glm::vec2(kDrawable));
    const Template* prefab = runtime_->GetResources().LoadTemplate("Prefabs/UI/" + GetParam());
    EXPECT_NE(prefab, nullptr);
    SceneObject& panel =
        runtime_->GetResources().Instantiate(*prefab, runtime_->GetScene(), &canvas);
    panel.SetActive(true);
    return panel;
  }

  // Presses at the control's centre through the input stage; answers whether it was pressed.
  bool Press(Selectable& control) {
    bool pressed = false;
    if (auto* button = dynamic_cast<Button*>(&control)) button->AddClick([&] { pressed = true; });
    bool was_on = false;
    auto* toggle = dynamic_cast<Toggle*>(&control);
    if (toggle) was_on = toggle->IsOn();
    glm::vec2 point =
        WindowPointToPixels(PressAt(UiInput::ScreenCentre(control.Object())), kWindow, kDrawable);
    runtime_->Input().QueueTap(point);
    runtime_->Input().RunStage();
    if (toggle) pressed = toggle->IsOn() != was_on;
    return pressed;
  }

  runway::app::testing::TestDir dir_;
  std::unique_ptr<Runtime> runtime_;
};

TEST_P(PanelTaps, EveryControlIsReachedWhereItShows) {
  SceneObject& panel = MakePanel();
  std::vector<Selectable*> controls;
  Collect(panel, controls);
  ASSERT_FALSE(controls.empty()) << GetParam() << " has no buttons or toggles";
  for (Selectable* control : controls) {
    SCOPED_TRACE(control->Object().Path());
    ShowPath(control->Object(), panel);
    control->SetInteractable(true);
    SceneObject* target = nullptr;
    glm::vec2 centre = UiInput::ScreenCentre(control->Object());
    EXPECT_EQ(runtime_->Input().HitTest(centre, &target), control)
        << "covered by " << (target ? target->Path() : std::string("nothing"));
    EXPECT_TRUE(Press(*control));
  }
}

TEST_P(PanelTaps, WithTheInputOffNothingIsReached) {
  SceneObject& panel = MakePanel();
  auto* group = panel.GetComponent<CanvasGroup>();
  if (!group) group = &panel.AddComponent<CanvasGroup>();
  std::vector<Selectable*> controls;
  Collect(panel, controls);
  ASSERT_FALSE(controls.empty()) << GetParam() << " has no buttons or toggles";
  group->SetInput(false);
  for (Selectable* control : controls) {
    SCOPED_TRACE(control->Object().Path());
    ShowPath(control->Object(), panel);
    control->SetInteractable(true);
    EXPECT_EQ(runtime_->Input().HitTest(UiInput::ScreenCentre(control->Object())), nullptr);
    EXPECT_FALSE(Press(*control));
  }
}

std::vector<std::string> Panels() {
  std::vector<std::string> found;
  for (const auto& entry :
       fs::directory_iterator(fs::path(RUNWAY_SOURCE_CONTENT_DIR) / "Prefabs" / "UI")) {
    std::string name = entry.path().filename().string();
    const std::string suffix = ".prefab.json";
    if (name.size() <= suffix.size() || !name.ends_with(suffix)) continue;
    // Only templates that hold controls: the coin, the banner frame and the like take no taps.
    std::ifstream in(entry.path());
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.find("\"Button\"") == std::string::npos &&
        text.find("\"Toggle\"") == std::string::npos)
      continue;
    found.push_back(name.substr(0, name.size() - suffix.size()));
  }
  std::sort(found.begin(), found.end());
  std::erase(found, "GlobalCanvasGroup");  // the UI root, no panel
  return found;
}

INSTANTIATE_TEST_SUITE_P(Templates, PanelTaps, ::testing::ValuesIn(Panels()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace platform::window
