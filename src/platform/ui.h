#pragma once
// UI controls on rectangle nodes: canvas, canvas group, image, text label, button, toggle, slider,
// vertical stacking layout; and the hit test that turns a tap at a screen point into a click.
//
// A tap reaches the topmost raycast target under the point, in draw order (depth first, later
// siblings on top), among objects active in their hierarchy whose canvas groups all have input
// on; a group with input off lets the tap pass to what lies behind. The tap then goes to the
// nearest button or toggle at or above the target; a target without one swallows the tap.

#include <functional>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <string>
#include <vector>

#include "platform/frame_stage.h"
#include "platform/scene.h"

namespace platform {

struct Sprite;

// Reports UI changes to the trace; the trace installs one, otherwise nothing is reported.
class UiObserver {
 public:
  virtual ~UiObserver() = default;
  virtual void OnText(SceneObject& /*object*/, const std::string& /*value*/) {}
  virtual void OnSprite(SceneObject& /*object*/, const Sprite* /*sprite*/) {}
  virtual void OnToggle(SceneObject& /*object*/, bool /*value*/) {}
  virtual void OnSlider(SceneObject& /*object*/, float /*value*/) {}
  virtual void OnTap(glm::vec2 /*point*/, const std::string& /*asked*/, SceneObject* /*hit*/) {}
};
// The live runtime's observer (its UiInput's), or null.
UiObserver* GetUiObserver();
void SetUiObserver(UiObserver* observer);

// The UI kinds of component (bits of Component's `ui_kinds`): what the hit test looks for.
enum UiKind : unsigned {
  kCanvasKind = 1u,
  kCanvasGroupKind = 2u,
  kRectMaskKind = 4u,
  kGraphicKind = 8u,
  kSelectableKind = 16u,
};

// The object's first component of T's UI kind, or null; no cast asked of the type system.
template <class T>
T* UiComponent(const SceneObject& object) {
  return static_cast<T*>(object.FirstOfUiKind(T::kUiKind));
}

// The root of a screen-space canvas. Its rectangle is the reference size (720 x 1280 units),
// scaled uniformly to fit the screen and centred (letter-boxed); world units are screen pixels,
// origin at the bottom-left corner.
class Canvas : public Component {
 public:
  static constexpr unsigned kUiKind = kCanvasKind;
  static constexpr glm::vec2 kReference{720.0f, 1280.0f};
  Canvas() : Component(kUiKind) {}
  void Awake() override;
  // Lays the canvas over a screen of this many pixels.
  void Fit(glm::vec2 screen_pixels);
  // A screen over the game (a full-screen ad, the pause screen): it alone takes taps while the
  // engine is held.
  bool OverGame() const { return over_game_; }
  void SetOverGame(bool on);

 private:
  float scale_ = 1.0f;
  bool over_game_ = false;
};

class CanvasGroup : public Component {
 public:
  static constexpr unsigned kUiKind = kCanvasGroupKind;
  CanvasGroup() : Component(kUiKind) {}
  float Alpha() const { return alpha_; }
  void SetAlpha(float alpha);
  // The input flag: whether this group's controls receive taps.
  bool Input() const { return input_; }
  void SetInput(bool on);

 private:
  float alpha_ = 1.0f;
  bool input_ = true;
};

// Clips what its descendants draw, and where they take taps, to its own rectangle (a scrolled
// list's viewport).
class RectMask : public Component {
 public:
  static constexpr unsigned kUiKind = kRectMaskKind;
  RectMask() : Component(kUiKind) {}
};

// Something drawn on the canvas that may take taps.
class Graphic : public Component {
 public:
  static constexpr unsigned kUiKind = kGraphicKind;
  Graphic() : Component(kUiKind) {}
  glm::vec4 color{1.0f};
  bool RaycastTarget() const { return raycast_target_; }
  void SetRaycastTarget(bool on);

 private:
  bool raycast_target_ = true;
};

class Image : public Graphic {
 public:
  const Sprite* GetSprite() const { return sprite_; }
  void SetSprite(const Sprite* sprite);
  // How much of the image is drawn, for fills (0..1, from the left).
  float fill = 1.0f;

 private:
  const Sprite* sprite_ = nullptr;
};

class Text : public Graphic {
 public:
  Text() { SetRaycastTarget(false); }
  const std::string& Value() const { return text_; }
  void SetText(std::string text);
  float font_size = 32.0f;
  int alignment = 1;  // 0 left, 1 centre, 2 right

 private:
  std::string text_;
};

// A control that takes taps (button, toggle).
class Selectable : public Component {
 public:
  static constexpr unsigned kUiKind = kSelectableKind;
  Selectable() : Component(kUiKind) {}
  bool Interactable() const { return interactable_; }
  void SetInteractable(bool on);
  // A tap reached this control (only while it is interactable).
  virtual void Press() = 0;

 private:
  bool interactable_ = true;
};

class Button : public Selectable {
 public:
  void AddClick(std::function<void()> handler) { clicks_.push_back(std::move(handler)); }
  void Press() override;

 private:
  std::vector<std::function<void()>> clicks_;
};

class Toggle : public Selectable {
 public:
  bool IsOn() const { return on_; }
  // Notifies every handler when the state changes, by a tap or by code; setting the state it
  // already has notifies nothing.
  void SetIsOn(bool on);
  void AddChanged(std::function<void(bool)> handler) { changed_.push_back(std::move(handler)); }
  void Press() override { SetIsOn(!on_); }
  // Shown while the toggle is on.
  SceneObject* checkmark = nullptr;

 private:
  bool on_ = false;
  std::vector<std::function<void(bool)>> changed_;
};

// A bar with a value in its range; the fill and handle rectangles follow the value.
class Slider : public Component {
 public:
  void Awake() override { Place(); }  // the bars follow the value from the start
  float Value() const { return value_; }
  void SetValue(float value);
  float min_value = 0.0f;
  float max_value = 1.0f;
  SceneObject* fill_rect = nullptr;
  SceneObject* handle_rect = nullptr;

 private:
  void Place();
  float value_ = 0.0f;
};

// Stacks the active children of its node from the top down by sibling order, while enabled.
class VerticalLayout : public Component {
 public:
  void Awake() override;
  void SetEnabled(bool on);
  void SetEnabledQuietly(bool on) { enabled_ = on; }  // without laying out now
  void OnChildrenChanged() override;
  void Apply();
  float spacing = 0.0f;
  float padding_top = 0.0f;

 private:
  bool enabled_ = true;
  bool applying_ = false;
};

// Hit testing over every canvas of the scene.
class UiInput : public FrameStage {
 public:
  explicit UiInput(Scene& scene) : scene_(scene) {}
  // Queues a tap at a screen point (pixels, origin bottom-left); taps run in the input stage.
  void QueueTap(glm::vec2 point, std::string asked = {});
  void RunStage() override;
  // The control a tap at `point` would reach now, or null (also when a target swallows it).
  // `under_overlays`: as if no canvas over the game were there (where a finger would land on the
  // game's own screen).
  Selectable* HitTest(glm::vec2 point, SceneObject** target = nullptr,
                      bool under_overlays = false) const;
  // The centre of an object's rectangle on the screen.
  static glm::vec2 ScreenCentre(const SceneObject& object);
  UiObserver* Observer() const { return observer_; }
  void SetObserver(UiObserver* observer) { observer_ = observer; }

 private:
  struct Tap {
    glm::vec2 point;
    std::string asked;
  };
  Scene& scene_;
  std::vector<Tap> queue_;
  std::vector<Tap> running_;
  UiObserver* observer_ = nullptr;
};

}  // namespace platform
