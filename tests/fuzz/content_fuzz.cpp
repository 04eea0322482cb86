// Content JSON: one input is read as each data asset the game loads, as a material and as an
// animation controller. Broken content is refused with a ContentError naming the file.
//
// The input goes through the store's file reader once (written as a data asset, read by a fresh
// store, which caches it); the records then read that one parsed value through a store kept for the
// process, so the game content an input names (sprites, materials, clips) is loaded once in all,
// not once for every record of every input.

#include "ads/AdsData.h"
#include "core/ContentData.h"
#include "fuzz_support.h"
#include "platform/animation.h"
#include "platform/resources.h"
#include "services/AudioManager.h"
#include "services/RemoteConfigData.h"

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

  ReadAs<ExcelLoadData>(*json, asset);
  ReadAs<GradingData>(*json, asset);
  ReadAs<MaterialsData>(*json, asset);
  ReadAs<AdvertisementData>(*json, asset);
  ReadAs<AdsData>(*json, asset);
  ReadAs<AudioData>(*json, asset);
  ReadAs<platform::Material>(*json, "Fuzz/Input.mat.json");
  ReadAs<platform::AnimatorController>(*json, "Fuzz/Input.controller.json");
  return 0;
}
