#pragma once
// The one entry through which the game asks for ads: one waterfall per placement, built at
// start-up from the placement table; a play draws against the placement's remote probability.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ads/AdPlacements.h"
#include "ads/AdSourceRegistry.h"
#include "ads/BannerWaterfall.h"
#include "ads/InterstitialWaterfall.h"
#include "ads/RewardedWaterfall.h"
#include "core/ContextManager.h"
#include "game_services/AdProbabilityTable.h"
#include "platform/scene.h"

class AdController : public ContextManager<AdController> {
 public:
  void Init();
  // Plays the placement when a draw against its remote probability says so.
  void Play(const std::string& Name);
  // Plays the placement without the draw.
  void PlayWithoutDraw(const std::string& Name);
  void Load(const std::string& name);
  bool IsLoaded(const std::string& name);
  // IsLoaded without its log lines, for what asks every frame.
  bool VideoReady(std::string_view name) const;
  // A rewarded or interstitial ad of any placement is on the screen.
  bool FullScreenAdShowing() const;
  void PlayPlacement(AdType type, const std::string& name);
  void LoadPlacement(AdType type, const std::string& name);
  // What the waterfalls and their sources are given: this build's networks, the installed
  // mediation service, and the game's reactions to what the ads do.
  AdSetup Setup();

  // The banner frame at the bottom of the screen; hidden once a mediation banner shows.
  platform::SceneObject* BannerFrame = nullptr;

  std::vector<std::unique_ptr<RewardedWaterfall>> RewardedWaterfalls;
  std::vector<std::unique_ptr<InterstitialWaterfall>> InterstitialWaterfalls;
  std::vector<std::unique_ptr<BannerWaterfall>> BannerWaterfalls;
  // The placements in force: the game manager's Android list (owned by the asset).
  const std::vector<AdPlacement>* Placements = nullptr;
  // The remote table the last Play consulted.
  std::shared_ptr<const AdProbabilityRows> LastProbabilities;
  // The source kinds of this build's networks, by name.
  AdSourceRegistry Sources;

 private:
  friend class ContextManager<AdController>;
  AdController();
  const AdPlacement* FindPlacement(const std::string& name) const;
};
