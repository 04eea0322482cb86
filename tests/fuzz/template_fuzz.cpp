// Templates: read, then instantiated with the engine's and the game's components. A broken one
// is refused with a ContentError naming the file and leaves nothing in the scene.

#include <memory>

#include "app/GameComponents.h"
#include "fuzz_support.h"
#include "platform/runtime.h"

using namespace runway::fuzz;

namespace {

platform::Runtime& TheRuntime() {
  static platform::Runtime* runtime = [] {
    platform::RuntimeOptions options;
    options.content_dir = ContentDir();
    options.data_dir = ScratchDir() / "data";
    auto* made = new platform::Runtime(std::move(options));
    runway::LinkGame(*made);
    return made;
  }();
  return *runtime;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Quiet();
  platform::Scene& scene = TheRuntime().GetScene();
  WriteContent("Fuzz/Input.prefab.json", Text(data, size));
  // A fresh store each time: a store caches what it has read.
  platform::Resources resources(ContentDir());
  platform::RegisterEngineComponents(resources.Components());
  runway::RegisterGameComponents(resources.Components());

  const size_t roots = scene.RootCount();
  try {
    const platform::Template* prefab = resources.LoadTemplate("Fuzz/Input");
    if (!prefab) Fault("a written template was not found");
    scene.Destroy(resources.Instantiate(*prefab, scene));
  } catch (const platform::ContentError& e) {
    if (std::string_view(e.what()).find("Input.prefab.json") == std::string_view::npos)
      Fault("a content error does not name the file");
  }
  scene.FlushDestroyed();
  if (scene.RootCount() != roots) Fault("objects of a template were left in the scene");
  return 0;
}
