// Content JSON: one input is read as each data asset the game loads, as a material and as an
// animation controller. Broken content is refused with a ContentError naming the file.

#include "ads/AdPlacements.h"
#include "core/ContentData.h"
#include "fuzz_support.h"
#include "game_services/AdProbabilityTable.h"
#include "game_services/SoundRegistry.h"
#include "platform/animation.h"
#include "platform/resources.h"

using namespace runway::fuzz;

namespace {

template <class Load>
void Expect(Load load, const char* file) {
  try {
    load();
  } catch (const platform::ContentError& e) {
    if (std::string_view(e.what()).find(file) == std::string_view::npos)
      Fault("a content error does not name the file");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Quiet();
  const std::string text = Text(data, size);
  for (const char* extension : {".asset.json", ".mat.json", ".controller.json"})
    WriteContent(std::string("Fuzz/Input") + extension, text);

  // A fresh store each time: a store caches what it has read.
  platform::Resources resources(ContentDir());
  const char* asset = "Input.asset.json";
  Expect([&] { resources.LoadAsset<OutfitCatalogue>("Fuzz/Input"); }, asset);
  Expect([&] { resources.LoadAsset<GradeTitles>("Fuzz/Input"); }, asset);
  Expect([&] { resources.LoadAsset<StageMaterials>("Fuzz/Input"); }, asset);
  Expect([&] { resources.LoadAsset<AdProbabilityTable>("Fuzz/Input"); }, asset);
  Expect([&] { resources.LoadAsset<AdPlacements>("Fuzz/Input"); }, asset);
  Expect([&] { resources.LoadAsset<SoundTable>("Fuzz/Input"); }, asset);
  Expect([&] { resources.LoadMaterial("Fuzz/Input"); }, "Input.mat.json");
  Expect([&] { resources.LoadController("Fuzz/Input"); }, "Input.controller.json");
  return 0;
}
