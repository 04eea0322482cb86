// Content JSON: one input is read as each data asset the game loads, as a material and as an
// animation controller. Broken content is refused with a ContentError naming the file.
//
// The input goes through the store's file reader once (written as a data asset, read by a fresh
// store, which caches it); the records then read that one parsed value through a store kept for the
// process, so the game content an input names (sprites, materials, clips) is loaded once in all,
// not once for every record of every input.

#include "ads/AdPlacements.h"
#include "core/ContentData.h"
#include "fuzz_support.h"
#include "game_services/AdProbabilityTable.h"
#include "game_services/SoundRegistry.h"
#include "platform/animation.h"
#include "platform/resources.h"

using namespace runway::fuzz;

namespace {

platform::Resources& SharedStore() {
  static platform::Resources* store = new platform::Resources(ContentDir());
  return *store;
}

template <class Load>
void Expect(Load load, const std::string& file) {
  try {
    load();
  } catch (const platform::ContentError& e) {
    if (std::string_view(e.what()).find(file) == std::string_view::npos)
      Fault("a content error does not name the file");
  }
}

template <class T>
void ReadAs(const nlohmann::json& json, const std::string& file) {
  Expect([&] { (void)T::Read(platform::JsonReader(SharedStore(), file), json); }, file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Quiet();
  WriteContent("Fuzz/Input.asset.json", Text(data, size));
  platform::Resources reader(ContentDir());
  const std::string asset = (ContentDir() / "Fuzz/Input.asset.json").string();
  const nlohmann::json* json = nullptr;
  try {
    json = reader.LoadJson("Fuzz/Input");
    if (!json) Fault("a written data asset was not found");
  } catch (const platform::ContentError& e) {
    if (std::string_view(e.what()).find(asset) == std::string_view::npos)
      Fault("a content error does not name the file");
    return 0;
  }

  ReadAs<OutfitCatalogue>(*json, asset);
  ReadAs<GradeTitles>(*json, asset);
  ReadAs<StageMaterials>(*json, asset);
  ReadAs<AdProbabilityTable>(*json, asset);
  ReadAs<AdPlacements>(*json, asset);
  ReadAs<SoundTable>(*json, asset);
  ReadAs<platform::Material>(*json, "Fuzz/Input.mat.json");
  ReadAs<platform::AnimatorController>(*json, "Fuzz/Input.controller.json");
  return 0;
}
