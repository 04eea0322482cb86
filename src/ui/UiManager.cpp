#include "ui/UiManager.h"

#include "core/GameContext.h"
#include "platform/log.h"

namespace {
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
  return MainCanvas ? MainCanvas->Child(static_cast<size_t>(layer)) : nullptr;
}

Panel* UiManager::FindOrMake(const std::string& name, UiLayer layer) {
  auto it = Panels.find(name);
  if (it == Panels.end()) {
    GameContext& game = GameContext::Current();
    const platform::Template* prefab = game.GetResources().LoadTemplate("Prefabs/UI/" + name);
    if (!prefab) {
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
    it = Panels.emplace(name, panel).first;
  }
  return it->second;
}

void UiManager::OpenPanel(const std::string& name, UiLayer layer) {
  if (canvasGroup) canvasGroup->SetInput(false);
  if (Panel* panel = FindOrMake(name, layer)) {
    panel->BeforeOpen();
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
