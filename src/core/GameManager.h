#pragma once
// The game manager: loads the read-only content once per run and runs the managers'
// start-up calls in their fixed order.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/ContentData.h"
#include "core/ContextManager.h"
#include "platform/resources.h"

struct AdPlacements;
struct AdProbabilityTable;

class GameManager : public ContextManager<GameManager> {
 public:
  // What the start-up runs of the folders above this one. The composition root (src/app/) hands
  // them in before the first Instance(); Init runs them in its fixed order. A step left empty is
  // skipped.
  struct StartupSteps {
    // Loads the placement and remote-table assets into AdPlacements and AdProbabilities.
    std::function<void(GameManager&, platform::Resources&)> load_records;
    std::function<void()> analytics;
    std::function<void()> ads;
    std::function<void()> ui;
    // The top UI layer the banner frame goes on, and who keeps the frame once made.
    std::function<platform::SceneObject*()> banner_parent;
    std::function<void(platform::SceneObject&)> banner_made;
    std::function<void()> sound;
    std::function<void()> match;
  };
  static void SetStartupSteps(StartupSteps steps) { Steps() = std::move(steps); }

  // A data asset the game cannot start without.
  template <class T>
  static const T& RequireAsset(platform::Resources& resources, const char* path) {
    const T* asset = resources.LoadAsset<T>(path);
    if (!asset) throw platform::ContentError(path, "the required data asset is missing");
    return *asset;
  }

  const OutfitCatalogue& Catalogue() const { return *catalogue_; }
  const StageMaterials* Materials = nullptr;
  const std::vector<const platform::Sprite*>* NationFlags = nullptr;
  std::map<int, std::string> GradeTitleByLevel;
  std::vector<std::string> RandomNames;
  // The flag of each name's language, line for line with RandomNames ("Names/NATIONS"); null
  // where none is given, and empty without that file: such names get a flag at random.
  std::vector<const platform::Sprite*> NameFlags;
  ::AdPlacements* Placements = nullptr;
  ::AdProbabilityTable* AdProbabilities = nullptr;

  // Analytics, ads, UI root, banner frame, sound, match controller, in this order.
  void Init();
  // Places the banner frame on the top layer, sized after the screen height.
  void PlaceBannerFrame();

 private:
  friend class ContextManager<GameManager>;
  GameManager();
  static StartupSteps& Steps() {
    static StartupSteps steps;
    return steps;
  }
  const OutfitCatalogue* catalogue_ = nullptr;
};
