#pragma once
// The UI manager: owns the UI root with its four layers, makes each panel from its template on
// first use, keeps it by name for the rest of the run, and opens and closes panels.

#include <map>
#include <string>

#include "core/SceneManagerComponent.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "ui/UIBase.h"

// The value is the child index of the layer's node under the main canvas.
enum class UILayer { Down = 0, Middle = 1, MiddleTop = 2, Top = 3 };

class GlobalCanvas : public SceneManagerComponent<GlobalCanvas> {
 public:
  static constexpr const char* kClassName = "GlobalCanvas";

  std::map<std::string, UIBase*> UISceneObjects;
  platform::CanvasGroup* MaskCanvasGroup = nullptr;
  platform::Camera* UICamera = nullptr;

  void Init();
  platform::SceneObject* GetUILayer(UILayer uILayer) const;
  // The panel named uiName as a T, made on the given layer when it does not exist yet; null
  // when its template is missing or the panel is no T.
  template <class T>
  T* FindUI(const std::string& uiName, UILayer uILayer) {
    return dynamic_cast<T*>(Find(uiName, uILayer));
  }
  void OpenUI(const std::string& uiName, UILayer uILayer);
  void CloceUI(const std::string& uiName);

 private:
  UIBase* Find(const std::string& uiName, UILayer uILayer);

  platform::SceneObject* MainCanvas = nullptr;
  platform::CanvasGroup* canvasGroup = nullptr;
};
