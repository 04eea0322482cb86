/*
 * Switches a panel's input through its canvas group and turns failed lookups into content errors
 * that name the panel. Init must run before input can change, as it fetches the group.
 */
#include "ui/Panel.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "platform/resources.h"

void Panel::Init() {
  canvasGroup = &Need<platform::CanvasGroup>(Object());
  canvasGroup->SetInput(false);
}

void Panel::Open() {
  // Before Init the group is null and the call does nothing.
  if (canvasGroup) canvasGroup->SetInput(true);
}

void Panel::Close() {
  if (canvasGroup) canvasGroup->SetInput(false);
}

void Panel::SetInput(bool on) {
  if (canvasGroup) canvasGroup->SetInput(on);
}

platform::SceneObject& Panel::Child(std::string_view path) const {
  platform::SceneObject* node = Object().Find(path);
  if (!node)
    throw platform::ContentError("panel \"" + Object().Name() + "\"",
                                 "has no child \"" + std::string(path) + "\"");
  return *node;
}

void Panel::MissingComponent(std::string_view path, const char* type) const {
  int status = 0;
  // __cxa_demangle returns malloc'ed memory, so the deleter is free.
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type, nullptr, nullptr, &status),
                                              std::free);
  std::string readable = status == 0 && name ? name.get() : type;
  // Drops the namespace: "platform::Slider" is reported as "Slider".
  auto colon = readable.rfind("::");
  if (colon != std::string::npos) readable = readable.substr(colon + 2);
  throw platform::ContentError("panel \"" + Object().Name() + "\"",
                               "node \"" + std::string(path) + "\" has no " + readable);
}
