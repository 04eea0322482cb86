#pragma once
// The one entry through which the game asks for ads: one waterfall per placement, built at
// start-up from the placement table; a play draws against the placement's remote probability.

#include <memory>
#include <string>
#include <vector>

#include "ads/AdSourceRegistry.h"
#include "ads/AdsData.h"
#include "ads/BannerAdsCenter.h"
#include "ads/InterstitialAdsCenter.h"
#include "ads/RewardAdsCenter.h"
#include "core/ContextManager.h"
#include "platform/scene.h"
#include "services/AdProbabilityTable.h"

class AdsController : public ContextManager<AdsController> {
 public:
  void Init();
  void Play(const std::string& Name);
  void StraightPlay(const std::string& Name);
  void LoadAds(const std::string& name);
  bool IsLoaded(const std::string& name);
  // A rewarded or interstitial ad of any placement is on the screen.
  bool FullScreenAdShowing() const;
  void FindPlayAds(AdsType type, const std::string& name);
  void FindLoadAds(AdsType type, const std::string& name);
  // What the waterfalls and their sources are given: this build's networks, the installed
  // mediation service, and the game's reactions to what the ads do.
  AdSetup Setup();

  // The banner frame at the bottom of the screen; hidden once a mediation banner shows.
  platform::SceneObject* BannerImage = nullptr;

  std::vector<std::unique_ptr<RewardAdsCenter>> RewardAdsCenter_Ins;
  std::vector<std::unique_ptr<InterstitialAdsCenter>> interstitialAdsCenter_Ins;
  std::vector<std::unique_ptr<BannerAdsCenter>> BannerAdsCenter_Ins;
  // The placements in force: the game manager's Android list (owned by the asset).
  const std::vector<AdsInfo>* CurrendAdsInfo = nullptr;
  // The remote table the last Play consulted.
  std::shared_ptr<const AdProbabilityRows> advertisementData;
  // The source kinds of this build's networks, by name.
  AdSourceRegistry Sources;

 private:
  friend class ContextManager<AdsController>;
  AdsController();
  const AdsInfo* FindInfo(const std::string& name) const;
};
