/*
 * Loads the content in the constructor and starts the game's managers in Init, reaching resources,
 * screen and scene through platform::Runtime. Missing required content throws
 * platform::ContentError during construction, before any manager is started from here. Init then
 * calls the managers directly through their instances, and AdsInit joins two of them: it hangs the
 * banner frame under a GlobalCanvas layer and hands it to AdsController.
 */
#include "core/ZelGameManager.h"

#include <glm/common.hpp>

#include "ads/AdsController.h"
#include "ads/AdsData.h"
#include "match/ZelSceneManager.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "services/AnalyticsProvider.h"
#include "services/AudioManager.h"
#include "services/RemoteConfigData.h"
#include "ui/GlobalCanvas.h"

namespace {

// Turns a null result into an exception, so callers can take the address of the returned reference
// without a check of their own. The reference is to the loaded asset itself, not a copy.
template <class T>
const T& RequireAsset(const char* path) {
  const T* asset = platform::Runtime::Get().GetResources().LoadAsset<T>(path);
  if (!asset) throw platform::ContentError(path, "the required data asset is missing");
  return *asset;
}

// The panels the game's flow opens and waits for, and the coin the burst clones mid-match: without
// one the game would stand still at that screen, so a missing or unreadable one stops the start.
void RequireTemplates(platform::Resources& resources) {
  for (const char* path :
       {"Prefabs/UI/BootScreenUI", "Prefabs/UI/StartUI", "Prefabs/UI/GamUI", "Prefabs/UI/EndUI",
        "Prefabs/UI/PauseUI", "Prefabs/UI/CoinCollect", "Prefabs/UI/Coin"}) {
    // The first template that fails to load ends the loop, so the error names one file even when
    // several are missing.
    if (!resources.LoadTemplate(path))
      throw platform::ContentError(resources.FileFor(path, ".prefab.json").string(),
                                   "the template is missing");
  }
}

}  // namespace

ZelGameManager::ZelGameManager() {
  auto& resources = platform::Runtime::Get().GetResources();
  RequireTemplates(resources);
  const std::string* names = resources.LoadText("Names/PLACES");
  if (!names) throw platform::ContentError("Names/PLACES", "the names text is missing");
  RandomNames = SplitLines(*names);
  if (RandomNames.empty())
    throw platform::ContentError(resources.FileFor("Names/PLACES", ".txt").string(),
                                 "holds no name");
  if (const std::string* nations = resources.LoadText("Names/NATIONS")) {
    const std::string file = resources.FileFor("Names/NATIONS", ".txt").string();
    const std::vector<std::string> lines = SplitLines(*nations);
    // Flags and names share an index, so an extra or missing line would pair names with the wrong
    // flags.
    if (lines.size() != RandomNames.size())
      throw platform::ContentError(file, "has " + std::to_string(lines.size()) + " lines for " +
                                             std::to_string(RandomNames.size()) + " names");
    for (size_t i = 0; i < lines.size(); ++i) {
      const platform::Sprite* flag = nullptr;
      // The sprite is loaded only for a non-empty line; an empty one leaves `flag` null and is no
      // error. The message counts from 1, so index 4 is reported as ":5".
      if (!lines[i].empty() && !(flag = resources.LoadSprite(lines[i])))
        throw platform::ContentError(file + ":" + std::to_string(i + 1),
                                     "no flag sprite '" + lines[i] + "'");
      NameFlags.push_back(flag);
    }
  }
  // The store owns both records and made them non-const; the game updates them in place (the
  // remote table is republished by remote configuration).
  AdsData = const_cast<::AdsData*>(&RequireAsset<::AdsData>("AdsData"));
  // The leading :: is needed because the member of the same name hides the type inside the class.
  AdvertisementData =
      const_cast<::AdvertisementData*>(&RequireAsset<::AdvertisementData>("AdvertisementData"));
  excelLoaddtainfo = &RequireAsset<ExcelLoadData>("Data/ExcelLoadData");
  MaterialsDataInfo = &RequireAsset<MaterialsData>("Data/MaterialsData");
  // The titles are kept in the manager's own map, while the neighbouring members point into loaded
  // assets, which must therefore outlive their use here.
  GradingKeyValues = RequireAsset<GradingData>("Data/GradingData").GetKeyValues();
  NationSprites = &RequireAsset<GradingData>("Data/GradingData").NationSprites;
}

void ZelGameManager::Init() {
  AnalyticsProvider::AnalyticsInit();
  AdsController::Instance().Init();
  GlobalCanvas::Instance().Init();
  // Comes after the canvas's Init because the frame is parented to the canvas's top layer.
  AdsInit();
  AudioManager::Instance().InitAudio();
  ZelSceneManager::Instance().Init();
}

void ZelGameManager::AdsInit() {
  auto& runtime = platform::Runtime::Get();
  float h = static_cast<float>(static_cast<int>(runtime.Screen().y));
  float v = 0.15f * h;
  // Limits 15% of the screen height to 50..90 before the 2.25 scaling (720/320): height 400 gives
  // 60 and a rect height of 135, while height 300 gives 45, raised to 50, so 112.5.
  if (v >= 90.0f)
    v = 90.0f;
  else if (v < 50.0f)
    v = 50.0f;
  const platform::Template* prefab = runtime.GetResources().LoadTemplate("Prefabs/UI/BannerImage");
  if (!prefab)
    throw platform::ContentError("Prefabs/UI/BannerImage", "the banner frame template is missing");
  platform::SceneObject& frame = runtime.GetResources().Instantiate(
      *prefab, runtime.GetScene(), GlobalCanvas::Instance().GetUILayer(UILayer::Top));
  frame.SetRectSize({frame.RectSize().x, v * 720.0f / 320.0f});
  // Handed over after the resize, so the controller receives a frame that already has its final
  // height.
  AdsController::Instance().BannerImage = &frame;
}
