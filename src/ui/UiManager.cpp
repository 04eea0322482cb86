/*
 * Builds the UI root from its template, makes panels on demand and keeps them by name in Panels,
 * and shows a short notice next to a control. Init has to come first, because layers, mask and
 * canvas group are taken from the root it creates. OpenPanel and ClosePanel both go through
 * FindOrMake and hold the main canvas's input off while they work. The notice is a single object
 * on the top layer, reused from one call to the next.
 */
#include "ui/UiManager.h"

#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>

#include "core/GameContext.h"
#include "platform/engine.h"
#include "platform/log.h"

namespace {
// Turns a failed lookup into a content error that names the node, so Init can use the result
// without a null check.
platform::SceneObject& Require(platform::SceneObject* node, const std::string& what) {
  if (!node)
    throw platform::ContentError("Prefabs/UI/GlobalCanvasGroup", "has no node \"" + what + "\"");
  return *node;
}
}  // namespace

void UiManager::Init() {
  GameContext& game = GameContext::Current();
  const platform::Template* prefab =
      game.GetResources().LoadTemplate("Prefabs/UI/GlobalCanvasGroup");
  if (!prefab)
    throw platform::ContentError("Prefabs/UI/GlobalCanvasGroup", "the UI root template is missing");
  platform::SceneObject& root = game.GetResources().Instantiate(*prefab, game.GetScene());
  root.SetName("GlobalCanvasGroup");
  MainCanvas = &Require(root.Find("GlobalCanvas"), "GlobalCanvas");
  // Layer() picks layers by child index, so the first four children must exist; which nodes they
  // are is not checked.
  for (int layer = 0; layer < 4; ++layer)
    if (!MainCanvas->Child(layer))
      throw platform::ContentError("Prefabs/UI/GlobalCanvasGroup",
                                   "the main canvas needs its four layer nodes first");
  auto* mask = MainCanvas->Find("UIMask");
  Mask = Require(mask, "GlobalCanvas/UIMask").GetComponent<platform::CanvasGroup>();
  canvasGroup = MainCanvas->GetComponent<platform::CanvasGroup>();
  auto* camera = root.Find("UICamera");
  UiCamera = Require(camera, "UICamera").GetComponent<platform::Camera>();
  if (!Mask || !canvasGroup || !UiCamera)
    throw platform::ContentError("Prefabs/UI/GlobalCanvasGroup",
                                 "needs canvas groups on GlobalCanvas and UIMask and a camera on "
                                 "UICamera");
  if (auto* canvas = MainCanvas->GetComponent<platform::Canvas>()) canvas->Fit(game.Screen());
}

platform::SceneObject* UiManager::Layer(UiLayer layer) const {
  // Null until Init has set the main canvas.
  return MainCanvas ? MainCanvas->Child(static_cast<size_t>(layer)) : nullptr;
}

Panel* UiManager::FindOrMake(const std::string& name, UiLayer layer) {
  // The layer counts only when the panel is first made; a panel already in the map stays where it
  // is.
  auto it = Panels.find(name);
  if (it == Panels.end()) {
    GameContext& game = GameContext::Current();
    const platform::Template* prefab = game.GetResources().LoadTemplate("Prefabs/UI/" + name);
    if (!prefab) {
      // A missing template is logged and yields null, which callers skip, while a template without
      // a panel component throws.
      platform::log::Error("未找到该UI界面：" + name);
      return nullptr;
    }
    platform::SceneObject& object =
        game.GetResources().Instantiate(*prefab, game.GetScene(), Layer(layer));
    object.SetActive(false);
    object.SetName(name);
    Panel* panel = object.GetComponent<Panel>();
    if (!panel)
      throw platform::ContentError("Prefabs/UI/" + name, "the panel's root has no panel component");
    panel->Init();
    // Registered only after Init returns, so a panel whose Init throws never enters the map.
    it = Panels.emplace(name, panel).first;
  }
  return it->second;
}

void UiManager::OpenPanel(const std::string& name, UiLayer layer) {
  if (canvasGroup) canvasGroup->SetInput(false);
  if (Panel* panel = FindOrMake(name, layer)) {
    panel->BeforeOpen();
    // Last sibling draws over the other panels of the same layer.
    panel->Object().SetAsLastSibling();
    panel->Open();
  }
  if (canvasGroup) canvasGroup->SetInput(true);
}

void UiManager::ClosePanel(const std::string& name) {
  if (canvasGroup) canvasGroup->SetInput(false);
  if (Panel* panel = FindOrMake(name, UiLayer::Middle)) panel->Close();
  if (canvasGroup) canvasGroup->SetInput(true);
}

namespace {
// Sizes in units of the 720 x 1280 canvas.
constexpr glm::vec2 kNoticeSize{460.0f, 64.0f};
constexpr float kNoticeGap = 24.0f;  // between the notice and the control it is about
}  // namespace

platform::SceneObject* UiManager::MakeNotice() {
  platform::SceneObject* layer = Layer(UiLayer::Top);
  if (!layer) return nullptr;
  GameContext& game = GameContext::Current();
  platform::SceneObject& notice = game.GetScene().Create(kNoticeName, layer);
  notice.MakeRect();
  platform::RectData rect;
  rect.size_delta = kNoticeSize;
  notice.SetRect(rect);
  auto& backing = notice.AddComponent<platform::Image>();
  backing.SetSprite(game.GetResources().LoadSprite("UI/Panel"));
  backing.color = {0.1f, 0.07f, 0.16f, 0.92f};
  backing.SetRaycastTarget(false);  // a tap beside the line still reaches what lies under it
  auto& line = notice.AddComponent<platform::Text>();
  line.font_size = 34.0f;
  line.color = {1.0f, 1.0f, 1.0f, 1.0f};
  notice.SetActive(false);
  // Kept as a reference that is resolved on each use; when it yields null, ShowNotice makes a new
  // notice.
  notice_ = notice.Ref();
  return &notice;
}

void UiManager::ShowNotice(const std::string& text, const platform::SceneObject& near,
                           NoticePlace place) {
  platform::SceneObject* notice = notice_.Get();
  if (!notice) notice = MakeNotice();
  platform::SceneObject* layer = Layer(UiLayer::Top);
  if (!notice || !layer) return;
  glm::vec3 corners[4];  // bottom-left, top-left, ...
  near.WorldCorners(corners);
  // Above measures from the control's top-left corner, below from its bottom-left; only the y of
  // that corner is used.
  const bool above = place == NoticePlace::Above;
  // The layer fills the canvas with its pivot in the middle, so its local origin is the centre.
  const glm::vec4 edge =
      glm::inverse(layer->LocalToWorld()) * glm::vec4(corners[above ? 1 : 0], 1.0f);
  // From the control's edge to the notice's centre: 24 + 0.5 * 64 = 56. A top edge at y 100 puts
  // the centre at 156 and leaves the gap of 24 free.
  const float offset = kNoticeGap + 0.5f * kNoticeSize.y;
  // x stays 0, so the notice is centred across the layer wherever the control sits.
  notice->SetAnchoredPosition({0.0f, above ? edge.y + offset : edge.y - offset});
  notice->GetComponent<platform::Text>()->SetText(text);
  notice->SetActive(true);
  notice->SetAsLastSibling();
  // Drops the hide still pending from an earlier notice, which would otherwise cut this one short.
  GetEngine().CancelInvoke(this, "HideNotice");
  GetEngine().Invoke(this, "HideNotice", kNoticeSeconds, [this] {
    if (platform::SceneObject* shown = notice_.Get()) shown->SetActive(false);
  });
}
