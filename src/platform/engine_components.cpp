// Template loaders of the engine's own component types.

#include <nlohmann/json.hpp>

#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/ui.h"

namespace platform {

namespace {
using Json = nlohmann::json;

// Serves component types that take no settings. The JSON and the loader are ignored, so fields
// written in a template for such a component are not read here and the new object keeps what its
// constructor set.
template <class T>
std::unique_ptr<Component> Plain(const Json&, TemplateLoader&) {
  return std::make_unique<T>();
}

// Reads the fields that Image and Text share. The caller picks the raycast default: Image passes
// true and Text false, so a text becomes a raycast target only when its template says so.
void ReadGraphic(Graphic& g, const Json& f, TemplateLoader& l, bool raycast_default) {
  g.color = l.Vec(f, "color", 4, glm::vec4(1.0f));
  g.SetRaycastTarget(l.Bool(f, "raycastTarget", raycast_default));
}
}  // namespace

// Pairs each type name with a callback that gets the component's JSON and the loader and returns a
// new component, owned by the caller. The names are the registry's keys, so renaming one here cuts
// off templates that still use the old name. The last argument of the loader's reading calls is
// mostly the default for an absent field, so changing one alters templates that leave it out.
void RegisterEngineComponents(ComponentRegistry& registry) {
  registry.Register("Canvas", [](const Json& f, TemplateLoader& l) {
    auto c = std::make_unique<Canvas>();
    c->SetOverGame(l.Bool(f, "overGame", false));
    return c;
  });
  registry.Register("AudioListener", Plain<AudioListener>);
  registry.Register("RectMask", Plain<RectMask>);
  registry.Register("CanvasGroup", [](const Json& f, TemplateLoader& l) {
    auto c = std::make_unique<CanvasGroup>();
    c->SetAlpha(l.Float(f, "alpha", 1.0f));
    c->SetInput(l.Bool(f, "input", true));
    return c;
  });
  registry.Register("Image", [](const Json& f, TemplateLoader& l) {
    auto c = std::make_unique<Image>();
    ReadGraphic(*c, f, l, true);
    // The sprite is optional: without the field SetSprite is not called, and the image stays as
    // its constructor left it.
    if (f.contains("sprite")) c->SetSprite(l.SpriteRef(f, "sprite"));
    c->fill = l.Float(f, "fill", 1.0f);
    return c;
  });
  registry.Register("Text", [](const Json& f, TemplateLoader& l) {
    auto c = std::make_unique<Text>();
    ReadGraphic(*c, f, l, false);
    c->SetText(l.String(f, "text", ""));
    c->font_size = l.Float(f, "fontSize", 32.0f);
    // The alignment is stored as a number: left is 0, center 1 and right 2. The comparison is
    // exact, so "right" gives 2 while "Right" is reported as a failure.
    std::string align = l.String(f, "alignment", "center");
    if (align == "left")
      c->alignment = 0;
    else if (align == "center")
      c->alignment = 1;
    else if (align == "right")
      c->alignment = 2;
    else
      l.Fail("alignment", "must be left, center or right, not '" + align + "'");
    return c;
  });
  registry.Register("Button", [](const Json& f, TemplateLoader& l) {
    auto c = std::make_unique<Button>();
    c->SetInteractable(l.Bool(f, "interactable", true));
    return c;
  });
  registry.Register("Toggle", [](const Json& f, TemplateLoader& l) {
    auto c = std::make_unique<Toggle>();
    c->SetInteractable(l.Bool(f, "interactable", true));
    // Set before SetIsOn below, so the reference is already in place when that call runs.
    c->checkmark = l.NodeRef(f, "checkmark");
    // The template's active flags are applied after loading; the checkmark follows isOn then.
    if (l.Bool(f, "isOn", false)) c->SetIsOn(true);
    return c;
  });
  registry.Register("Slider", [](const Json& f, TemplateLoader& l) {
    auto c = std::make_unique<Slider>();
    c->min_value = l.Float(f, "min", 0.0f);
    c->max_value = l.Float(f, "max", 1.0f);
    c->fill_rect = l.NodeRef(f, "fillRect");
    c->handle_rect = l.NodeRef(f, "handleRect");
    // Set last, so that SetValue runs with the template's own min and max instead of the
    // constructor's. The default does not follow the range: a template with min 5 and no value
    // still passes 0 here.
    c->SetValue(l.Float(f, "value", 0.0f));
    return c;
  });
  registry.Register("VerticalLayout", [](const Json& f, TemplateLoader& l) {
    auto c = std::make_unique<VerticalLayout>();
    c->spacing = l.Float(f, "spacing", 0.0f);
    c->padding_top = l.Float(f, "paddingTop", 0.0f);
    c->SetEnabledQuietly(l.Bool(f, "enabled", true));
    return c;
  });
  registry.Register("Camera", [](const Json& f, TemplateLoader& l) {
    auto c = std::make_unique<Camera>();
    c->main = l.Bool(f, "main", false);
    c->ui = l.Bool(f, "ui", false);
    c->fov = l.Float(f, "fov", 60.0f);
    c->near_plane = l.Float(f, "near", 0.1f);
    c->far_plane = l.Float(f, "far", 500.0f);
    // The fallback is the value the camera already holds, so the default clear color is kept in
    // Camera and not repeated here.
    c->clear_color = l.Vec(f, "clearColor", 4, c->clear_color);
    return c;
  });
  registry.Register("MeshRenderer", [](const Json& f, TemplateLoader& l) {
    auto c = std::make_unique<MeshRenderer>();
    c->mesh = l.String(f, "mesh", "cube");
    static const char* kMeshes[] = {"cube",  "sphere", "cylinder", "capsule",
                                    "plane", "quad",   "cone"};
    // The name is checked while loading, so a misspelled mesh is reported against its template
    // field. A new primitive has to be added to this list as well, or templates that name it fail.
    if (std::find(std::begin(kMeshes), std::end(kMeshes), c->mesh) == std::end(kMeshes))
      l.Fail("mesh", "names no primitive mesh: '" + c->mesh + "'");
    if (f.contains("material")) c->SetMaterial(l.MaterialRef(f, "material"));
    return c;
  });
  registry.Register("Light", [](const Json& f, TemplateLoader& l) {
    auto c = std::make_unique<Light>();
    std::string kind = l.String(f, "kind", "directional");
    if (kind == "directional")
      c->kind = Light::Kind::Directional;
    else if (kind == "point")
      c->kind = Light::Kind::Point;
    else if (kind == "spot")
      c->kind = Light::Kind::Spot;
    else
      l.Fail("kind", "must be directional, point or spot, not '" + kind + "'");
    // Three components are asked for, but the loader's result is four wide, so the last one is
    // dropped in the conversion to vec3.
    c->color = glm::vec3(l.Vec(f, "color", 3, glm::vec4(1.0f)));
    c->intensity = l.Float(f, "intensity", 1.0f);
    c->range = l.Float(f, "range", 10.0f);
    c->angle = l.Float(f, "angle", 40.0f);
    return c;
  });
  registry.Register("Animator", [](const Json& f, TemplateLoader& l) {
    // Unlike the other string fields here, this one is read without a default, as there is no
    // controller to fall back on.
    std::string path = l.String(f, "controller");
    const AnimatorController* controller = l.Res().LoadController(path);
    if (!controller)
      l.Fail("controller", "names the controller '" + path + "', which does not exist");
    return std::make_unique<Animator>(controller);
  });
  registry.Register("ParticleSystem", [](const Json& f, TemplateLoader& l) {
    auto c = std::make_unique<ParticleSystem>();
    c->duration = l.Float(f, "duration", 1.0f);
    c->color = l.Vec(f, "color", 4, glm::vec4(1.0f));
    return c;
  });
}

}  // namespace platform
