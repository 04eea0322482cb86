#pragma once
// Base of every panel: a scene component on the panel's root with the panel's own canvas group.
// Panels find their controls by child name in Init, activate themselves in Open and deactivate
// themselves in Close; the base only switches the input flag.

#include "platform/scene.h"
#include "platform/ui.h"

class Panel : public platform::Component {
 public:
  // Takes the canvas group of the panel's own object; input goes off.
  virtual void Init();
  // A hook run before every open through UiManager::OpenPanel.
  virtual void BeforeOpen() {}
  virtual void Open();
  virtual void Close();
  void SetInput(bool on);

 protected:
  platform::CanvasGroup* canvasGroup = nullptr;

  // The child at `path` below the panel, or a content error naming the panel and the path.
  platform::SceneObject& Child(std::string_view path) const;
  template <class T>
  T& ChildComponent(std::string_view path) const {
    platform::SceneObject& node = Child(path);
    T* component = node.GetComponent<T>();
    if (!component) MissingComponent(path, typeid(T).name());
    return *component;
  }
  template <class T>
  T& Need(platform::SceneObject& node) const {
    T* component = node.GetComponent<T>();
    if (!component) MissingComponent(node.Path(), typeid(T).name());
    return *component;
  }
  [[noreturn]] void MissingComponent(std::string_view path, const char* type) const;
};
