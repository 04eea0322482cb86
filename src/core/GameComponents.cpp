/*
 * Fills the component registry with one factory per type name, so that templates can create the
 * game's screens and characters by name.
 */
#include "core/GameComponents.h"

#include "characters/ModelController.h"
#include "screens/CoinCollect.h"
#include "screens/EndUI.h"
#include "screens/GamUI.h"
#include "ui/BootScreenUI.h"
#include "ui/StartUI.h"

namespace runway {

namespace {
// Ignores both arguments; they are there so that the function fits the registry's factory
// signature. T needs a default constructor.
template <class T>
std::unique_ptr<platform::Component> Plain(const nlohmann::json&, platform::TemplateLoader&) {
  return std::make_unique<T>();
}
}  // namespace

void RegisterGameComponents(platform::ComponentRegistry& registry) {
  registry.Register("BootScreenUI", Plain<BootScreenUI>);
  registry.Register("StartUI", Plain<StartUI>);
  registry.Register("GamUI", Plain<GamUI>);
  registry.Register("CoinCollect", Plain<CoinCollect>);
  registry.Register("EndUI", Plain<EndUI>);
  // Has its own factory because the model holds references to nodes of its template. All three are
  // looked up first, then checked together, so one message covers whichever is absent.
  registry.Register("ModelController", [](const nlohmann::json& f, platform::TemplateLoader& l) {
    auto model = std::make_unique<ModelController>();
    model->StartCoat = l.NodeRef(f, "StartCoat");
    model->Starttrousers = l.NodeRef(f, "Starttrousers");
    model->DieFXObject = l.NodeRef(f, "DieFX");
    if (!model->StartCoat || !model->Starttrousers || !model->DieFXObject)
      l.Fail("", "ModelController needs StartCoat, Starttrousers and DieFX");
    return model;
  });
}

}  // namespace runway
