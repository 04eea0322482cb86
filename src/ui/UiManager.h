#pragma once
// The UI manager: owns the UI root with its four layers, makes each panel from its template on
// first use, keeps it by name for the rest of the run, and opens and closes panels; and shows a
// short notice line over every panel.

#include <map>
#include <string>

#include "core/SceneManagerComponent.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "ui/Panel.h"

// The value is the child index of the layer's node under the main canvas.
enum class UiLayer { Bottom = 0, Middle = 1, MiddleTop = 2, Top = 3 };

class UiManager : public SceneManagerComponent<UiManager> {
 public:
  static constexpr const char* kClassName = "GlobalCanvas";

  std::map<std::string, Panel*> Panels;
  platform::CanvasGroup* Mask = nullptr;
  platform::Camera* UiCamera = nullptr;

  void Init();
  platform::SceneObject* Layer(UiLayer layer) const;
  // The panel `name` as a T, made on the given layer when it does not exist yet; null
  // when its template is missing or the panel is no T.
  template <class T>
  T* FindPanel(const std::string& name, UiLayer layer) {
    return dynamic_cast<T*>(FindOrMake(name, layer));
  }
  void OpenPanel(const std::string& name, UiLayer layer);
  void ClosePanel(const std::string& name);

  // Shows `text` on the top layer, centred across the screen just above or below `near`, for
  // kNoticeSeconds of game time; a new notice replaces the one showing. It takes no taps.
  enum class NoticePlace { Above, Below };
  void ShowNotice(const std::string& text, const platform::SceneObject& near, NoticePlace place);
  static constexpr float kNoticeSeconds = 2.0f;
  static constexpr const char* kNoticeName = "Notice";

 private:
  Panel* FindOrMake(const std::string& name, UiLayer layer);
  platform::SceneObject* MakeNotice();

  platform::SceneObject* MainCanvas = nullptr;
  platform::CanvasGroup* canvasGroup = nullptr;
  platform::ObjectRef notice_;  // made on the first notice
};
