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
  // What the start-up runs of the folders above this one, kept by the game context of the run.
  // The composition root (src/app/) fills them in before the game manager is made; Init runs them
  // in its fixed order. A step left empty is skipped.
  struct StartupSteps : ContextManager<StartupSteps> {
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
  const OutfitCatalogue* catalogue_ = nullptr;
};
