/*
 * Builds the UI root from its template and then serves panels from a map that fills on demand.
 * OpenUI, CloceUI and FindUI go through Find, which creates a hidden panel, runs its Init and
 * records it under its name. Init has to come first, because it resolves the layer parents and the
 * canvas group the other methods use.
 */
#include "ui/GlobalCanvas.h"

#include "core/GameContext.h"
#include "platform/log.h"

namespace {
platform::SceneObject& Require(platform::SceneObject* node, const std::string& what) {
  if (!node)
    throw platform::ContentError("Prefabs/UI/GlobalCanvasGroup", "has no node \"" + what + "\"");
  return *node;
}
}  // namespace

void GlobalCanvas::Init() {
  GameContext& game = GameContext::Current();
  const platform::Template* prefab =
      game.GetResources().LoadTemplate("Prefabs/UI/GlobalCanvasGroup");
  if (!prefab)
    throw platform::ContentError("Prefabs/UI/GlobalCanvasGroup", "the UI root template is missing");
  platform::SceneObject& root = game.GetResources().Instantiate(*prefab, game.GetScene());
  root.SetName("GlobalCanvasGroup");
  MainCanvas = &Require(root.Find("GlobalCanvas"), "GlobalCanvas");
  // UILayer values serve directly as child indexes, so the order of these nodes in the template
  // decides which is which layer: Top is child 3.
  for (int layer = 0; layer < 4; ++layer)
    if (!MainCanvas->Child(layer))
      throw platform::ContentError("Prefabs/UI/GlobalCanvasGroup",
                                   "the main canvas needs its four layer nodes first");
  auto* mask = MainCanvas->Find("UIMask");
  MaskCanvasGroup = Require(mask, "GlobalCanvas/UIMask").GetComponent<platform::CanvasGroup>();
  canvasGroup = MainCanvas->GetComponent<platform::CanvasGroup>();
  auto* camera = root.Find("UICamera");
  UICamera = Require(camera, "UICamera").GetComponent<platform::Camera>();
  if (!MaskCanvasGroup || !canvasGroup || !UICamera)
    throw platform::ContentError("Prefabs/UI/GlobalCanvasGroup",
                                 "needs canvas groups on GlobalCanvas and UIMask and a camera on "
                                 "UICamera");
  if (auto* canvas = MainCanvas->GetComponent<platform::Canvas>()) canvas->Fit(game.Screen());
}

platform::SceneObject* GlobalCanvas::GetUILayer(UILayer uILayer) const {
  return MainCanvas ? MainCanvas->Child(static_cast<size_t>(uILayer)) : nullptr;
}

// The layer counts only when the panel is first made; a recorded panel stays under the layer it
// was created on, whatever is passed later.
UIBase* GlobalCanvas::Find(const std::string& uiName, UILayer uILayer) {
  auto it = UISceneObjects.find(uiName);
  if (it == UISceneObjects.end()) {
    GameContext& game = GameContext::Current();
    const platform::Template* prefab = game.GetResources().LoadTemplate("Prefabs/UI/" + uiName);
    // A missing template is not recorded, so each later request looks it up and logs again, and
    // callers have to accept null.
    if (!prefab) {
      platform::log::Error("未找到该UI界面：" + uiName);
      return nullptr;
    }
    platform::SceneObject& object =
        game.GetResources().Instantiate(*prefab, game.GetScene(), GetUILayer(uILayer));
    object.SetActive(false);
    object.SetName(uiName);
    UIBase* panel = object.GetComponent<UIBase>();
    if (!panel)
      throw platform::ContentError("Prefabs/UI/" + uiName,
                                   "the panel's root has no panel component");
    // Recording follows Init, so a panel whose Init throws is not found by name later. Init may
    // ask for another panel, as BootScreenUI does with "CoinCollect"; that nested insert is
    // harmless because `it` is set only afterwards.
    panel->Init();
    it = UISceneObjects.emplace(uiName, panel).first;
  }
  return it->second;
}

void GlobalCanvas::OpenUI(const std::string& uiName, UILayer uILayer) {
  // Input for the whole canvas is off while the panel is made and opened, and comes back on even
  // if no panel was found. The panel's own canvas group is switched separately in UIBase.
  if (canvasGroup) canvasGroup->SetInput(false);
  if (UIBase* panel = Find(uiName, uILayer)) {
    panel->ChangeUIData();
    panel->Object().SetAsLastSibling();
    panel->Open();
  }
  if (canvasGroup) canvasGroup->SetInput(true);
}

void GlobalCanvas::CloceUI(const std::string& uiName) {
  if (canvasGroup) canvasGroup->SetInput(false);
  // Middle matters only for a name not made yet: that panel is created there and closed straight
  // away.
  if (UIBase* panel = Find(uiName, UILayer::Middle)) panel->Close();
  if (canvasGroup) canvasGroup->SetInput(true);
}
