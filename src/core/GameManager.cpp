/*
 * Loads and checks the game's content while the manager is constructed, then starts the other
 * managers from Init. The constructor throws platform::ContentError at the first required piece
 * that is missing, so Init works on a manager whose names, catalogue, materials and grade titles
 * are in place. StartupSteps carries the calls into higher folders: load_records runs during
 * construction, the others during Init, with the banner frame placed between the ui and sound
 * steps.
 */
#include "core/GameManager.h"

#include <glm/common.hpp>

#include "core/GameContext.h"
#include "platform/log.h"
#include "platform/scene.h"

namespace {

// Calling an empty std::function throws std::bad_function_call, so the step is tested first.
void Run(const std::function<void()>& step) {
  if (step) step();
}

// The panels the game's flow opens and waits for, and the coin the burst clones mid-match: without
// one the game would stand still at that screen, so a missing or unreadable one stops the start.
void RequireTemplates(platform::Resources& resources) {
  for (const char* path :
       {"Prefabs/UI/BootScreenUI", "Prefabs/UI/StartUI", "Prefabs/UI/GamUI", "Prefabs/UI/EndUI",
        "Prefabs/UI/PauseUI", "Prefabs/UI/CoinCollect", "Prefabs/UI/Coin"}) {
    if (!resources.LoadTemplate(path))
      throw platform::ContentError(resources.FileFor(path, ".prefab.json").string(),
                                   "the template is missing");
  }
}

}  // namespace

GameManager::GameManager() {
  auto& resources = GameContext::Current().GetResources();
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
    // NameFlags is matched to RandomNames by index, so differing counts would leave names without
    // an entry or entries without a name.
    if (lines.size() != RandomNames.size())
      throw platform::ContentError(file, "has " + std::to_string(lines.size()) + " lines for " +
                                             std::to_string(RandomNames.size()) + " names");
    for (size_t i = 0; i < lines.size(); ++i) {
      // An empty line stays null and is still pushed, which keeps the indexes aligned: lines {a,
      // empty, b} give {flag a, null, flag b}.
      const platform::Sprite* flag = nullptr;
      if (!lines[i].empty() && !(flag = resources.LoadSprite(lines[i])))
        throw platform::ContentError(file + ":" + std::to_string(i + 1),
                                     "no flag sprite '" + lines[i] + "'");
      NameFlags.push_back(flag);
    }
  }
  // The placement and remote-table records belong to higher folders, which read them here.
  if (const StartupSteps& steps = StartupSteps::Instance(); steps.load_records)
    steps.load_records(*this, resources);
  catalogue_ = &RequireAsset<OutfitCatalogue>(resources, "Data/ExcelLoadData");
  Materials = &RequireAsset<StageMaterials>(resources, "Data/MaterialsData");
  GradeTitleByLevel = RequireAsset<GradeTitles>(resources, "Data/GradingData").TitleByLevel();
  NationFlags = &RequireAsset<GradeTitles>(resources, "Data/GradingData").NationFlags;
}

void GameManager::Init() {
  const StartupSteps& steps = StartupSteps::Instance();
  Run(steps.analytics);
  Run(steps.ads);
  Run(steps.ui);
  // Called directly and not through Run, so it cannot be left out; if it throws, the sound and
  // match steps do not run.
  PlaceBannerFrame();
  Run(steps.sound);
  Run(steps.match);
}

void GameManager::PlaceBannerFrame() {
  GameContext& game = GameContext::Current();
  float screen_height = static_cast<float>(static_cast<int>(game.Screen().y));
  float frame_height = 0.15f * screen_height;
  // The frame is 15% of the screen height, held between 50 and 90, then scaled by 720/320 = 2.25
  // below: height 1280 gives 192, capped to 90, so a rect height of 202.5; height 500 gives 75, so
  // 168.75.
  if (frame_height >= 90.0f)
    frame_height = 90.0f;
  else if (frame_height < 50.0f)
    frame_height = 50.0f;
  const platform::Template* prefab = game.GetResources().LoadTemplate("Prefabs/UI/BannerImage");
  if (!prefab)
    throw platform::ContentError("Prefabs/UI/BannerImage", "the banner frame template is missing");
  const StartupSteps& steps = StartupSteps::Instance();
  platform::SceneObject& frame = game.GetResources().Instantiate(
      *prefab, game.GetScene(), steps.banner_parent ? steps.banner_parent() : nullptr);
  frame.SetRectSize({frame.RectSize().x, frame_height * 720.0f / 320.0f});
  if (steps.banner_made) steps.banner_made(frame);
}
