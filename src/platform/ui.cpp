#include "platform/ui.h"

#include <algorithm>

#include "platform/runtime.h"

namespace platform {

UiObserver* GetUiObserver() {
  return Runtime::Exists() ? Runtime::Get().Input().Observer() : nullptr;
}
void SetUiObserver(UiObserver* observer) {
  // Without a run nothing is installed, so there is nothing to take back.
  if (observer || Runtime::Exists()) Runtime::Get().Input().SetObserver(observer);
}

namespace {

// A flag the hit test reads has changed; before the component is attached, attaching tells.
void UiChangedAt(const Component& component) {
  if (component.Attached()) component.Object().GetScene().UiChanged();
}

}  // namespace

// --- canvas ---

void Canvas::Awake() {
  Object().MakeRect();
  // Laid over the runtime's screen, so that world units are that screen's pixels.
  Fit(Runtime::Exists() ? Runtime::Get().Screen() : kReference);
}

void Canvas::Fit(glm::vec2 screen_pixels) {
  RectData rect = Object().Rect();
  rect.anchor_min = rect.anchor_max = rect.pivot = glm::vec2(0.5f);
  rect.size_delta = kReference;
  rect.anchored_position = screen_pixels * 0.5f;
  Object().SetRect(rect);
  scale_ = std::min(screen_pixels.x / kReference.x, screen_pixels.y / kReference.y);
  if (!(scale_ > 0.0f)) scale_ = 1.0f;
  Object().SetLocalScale(glm::vec3(scale_, scale_, 1.0f));
}

void Canvas::SetOverGame(bool on) {
  over_game_ = on;
  UiChangedAt(*this);
}

void CanvasGroup::SetAlpha(float alpha) {
  alpha_ = std::clamp(alpha, 0.0f, 1.0f);
}

void CanvasGroup::SetInput(bool on) {
  input_ = on;
  UiChangedAt(*this);
}

// --- graphics ---

void Graphic::SetRaycastTarget(bool on) {
  raycast_target_ = on;
  UiChangedAt(*this);
}

void Image::SetSprite(const Sprite* sprite) {
  if (sprite_ == sprite) return;
  sprite_ = sprite;
  if (UiObserver* observer = GetUiObserver(); observer && Attached())
    observer->OnSprite(Object(), sprite);
}

void Text::SetText(std::string text) {
  // Reported even when unchanged: a screen that writes its texts shows them in the trace.
  if (text_ != text) text_ = std::move(text);
  if (UiObserver* observer = GetUiObserver(); observer && Attached())
    observer->OnText(Object(), text_);
}

// --- controls ---

void Selectable::SetInteractable(bool on) {
  interactable_ = on;
  UiChangedAt(*this);
}

void Button::Press() {
  // A handler may add handlers; walk the ones there were when the tap came.
  const size_t count = clicks_.size();
  for (size_t i = 0; i < count; ++i) clicks_[i]();
}

void Toggle::SetIsOn(bool on) {
  if (on_ == on) return;
  on_ = on;
  if (checkmark) checkmark->SetActive(on);
  if (UiObserver* observer = GetUiObserver(); observer && Attached())
    observer->OnToggle(Object(), on);
  const size_t count = changed_.size();
  for (size_t i = 0; i < count; ++i) changed_[i](on);
}

void Slider::SetValue(float value) {
  float clamped = std::clamp(value, std::min(min_value, max_value), std::max(min_value, max_value));
  if (clamped == value_) return;
  value_ = clamped;
  Place();
  if (UiObserver* observer = GetUiObserver(); observer && Attached())
    observer->OnSlider(Object(), value_);
}

void Slider::Place() {
  float range = max_value - min_value;
  float t = range != 0.0f ? (value_ - min_value) / range : 0.0f;
  if (fill_rect && fill_rect->IsRect()) {
    RectData r = fill_rect->Rect();
    r.anchor_max.x = t;
    fill_rect->SetRect(r);
  }
  if (handle_rect && handle_rect->IsRect()) {
    RectData r = handle_rect->Rect();
    r.anchor_min.x = r.anchor_max.x = t;
    handle_rect->SetRect(r);
  }
}

// --- layout ---

void VerticalLayout::Awake() {
  if (enabled_) Apply();
}

void VerticalLayout::SetEnabled(bool on) {
  enabled_ = on;
  if (on) Apply();
}

void VerticalLayout::OnChildrenChanged() {
  if (enabled_ && !applying_) Apply();
}

void VerticalLayout::Apply() {
  applying_ = true;
  float cursor = padding_top;
  SceneObject& node = Object();
  for (size_t i = 0; i < node.ChildCount(); ++i) {
    SceneObject* child = node.Child(i);
    if (!child->ActiveSelf() || !child->IsRect()) continue;
    RectData r = child->Rect();
    float height = child->RectSize().y;
    // Anchored to the top edge, keeping the height a vertically stretched child had.
    r.anchor_min.y = r.anchor_max.y = 1.0f;
    r.size_delta.y = height;
    r.anchored_position.y = -(cursor + height * (1.0f - r.pivot.y));
    child->SetRect(r);
    cursor += height + spacing;
  }
  applying_ = false;
}

// --- hit testing ---

namespace {

bool Contains(const SceneObject& object, glm::vec2 point) {
  glm::vec3 c[4];
  object.WorldCorners(c);
  float x0 = std::min({c[0].x, c[1].x, c[2].x, c[3].x});
  float x1 = std::max({c[0].x, c[1].x, c[2].x, c[3].x});
  float y0 = std::min({c[0].y, c[1].y, c[2].y, c[3].y});
  float y1 = std::max({c[0].y, c[1].y, c[2].y, c[3].y});
  return point.x >= x0 && point.x <= x1 && point.y >= y0 && point.y <= y1;
}

// `masked`: an ancestor's mask leaves the point outside, so nothing below takes it.
void Walk(SceneObject& object, bool in_canvas, bool masked, glm::vec2 point, bool skip_over,
          SceneObject*& top) {
  if (!object.UiInSubtree() || !object.ActiveInHierarchy() || object.DestroyRequested()) return;
  const unsigned kinds = object.UiKinds();
  if (kinds & kCanvasGroupKind) {
    if (!UiComponent<CanvasGroup>(object)->Input()) return;
  }
  if (kinds & kCanvasKind) {
    if (skip_over && UiComponent<Canvas>(object)->OverGame()) return;
    in_canvas = true;
  }
  if (in_canvas && object.IsRect()) {
    masked = masked || ((kinds & kRectMaskKind) && !Contains(object, point));
    if (!masked && (kinds & kGraphicKind)) {
      for (auto& c : object.Components()) {
        if (!(c->UiKinds() & kGraphicKind)) continue;
        if (static_cast<const Graphic*>(c.get())->RaycastTarget() && Contains(object, point)) {
          top = &object;
          break;
        }
      }
    }
  }
  for (size_t i = 0; i < object.ChildCount(); ++i)
    Walk(*object.Child(i), in_canvas, masked, point, skip_over, top);
}

bool OverGame(const SceneObject& object) {
  for (const SceneObject* o = &object; o; o = o->Parent())
    if (const Canvas* canvas = UiComponent<Canvas>(*o); canvas && canvas->OverGame()) return true;
  return false;
}

}  // namespace

Selectable* UiInput::HitTest(glm::vec2 point, SceneObject** target, bool under_overlays) const {
  SceneObject* top = nullptr;
  for (size_t i = 0; i < scene_.RootCount(); ++i)
    Walk(*scene_.Root(i), false, false, point, under_overlays, top);
  if (target) *target = top;
  if (!top) return nullptr;
  for (SceneObject* o = top; o; o = o->Parent()) {
    if (auto* selectable = UiComponent<Selectable>(*o))
      return selectable->Interactable() ? selectable : nullptr;
    if (o->UiKinds() & kCanvasKind) break;
  }
  return nullptr;
}

glm::vec2 UiInput::ScreenCentre(const SceneObject& object) {
  glm::vec3 c[4];
  object.WorldCorners(c);
  return glm::vec2((c[0] + c[2]) * 0.5f);
}

void UiInput::QueueTap(glm::vec2 point, std::string asked) {
  queue_.push_back({point, std::move(asked)});
}

void UiInput::RunStage() {
  if (queue_.empty()) return;
  running_.swap(queue_);
  // Taps made while the game was held stay off it, also those after one that ends the hold.
  const bool held = scene_.GetEngine().Held();
  for (const Tap& tap : running_) {
    SceneObject* target = nullptr;
    Selectable* control = HitTest(tap.point, &target);
    // A held game takes no taps: one that lands on it is dropped, not kept for later.
    if (control && (held || scene_.GetEngine().Held()) && !OverGame(control->Object()))
      control = nullptr;
    if (observer_) observer_->OnTap(tap.point, tap.asked, control ? &control->Object() : nullptr);
    if (control) control->Press();
  }
  running_.clear();
}

}  // namespace platform
