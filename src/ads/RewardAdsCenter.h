#pragma once
// The waterfall of one rewarded placement: asks its sources in order until one fills, shows the
// filled ad when played, pays out through the set-up's reward reaction, and loads anew after the
// shown ad.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ads/AdWaterfall.h"

class RewardAdsCenter : public AdWaterfall<RewardAdsObjcte, &RewardAdsObjcte::RequestReward> {
 public:
  RewardAdsCenter();

  void InitEvent() override;
  bool IsLoaded() const { return LoadCompleteRewardObjcte != nullptr; }
  void PlayOverFunc();

  std::vector<std::unique_ptr<RewardAdsObjcte>>& AllRewardAds = Sources;
  RewardAdsObjcte*& CurrendLoadRewardObjcte = CurrendLoad;
  RewardAdsObjcte*& LoadCompleteRewardObjcte = LoadComplete;
  CallbackList<> PlayOverEvent;

 protected:
  void InitSource(RewardAdsObjcte& source, const AdsIDJson& entry) override;
};
