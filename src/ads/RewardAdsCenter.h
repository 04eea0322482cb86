#pragma once
// The waterfall of one rewarded placement: asks its sources in order until one fills, shows the
// filled ad when played, pays out through the façade, and loads anew after the shown ad.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ads/AdSources.h"
#include "ads/AdsData.h"

class RewardAdsCenter {
 public:
  RewardAdsCenter() = default;
  RewardAdsCenter(const RewardAdsCenter&) = delete;  // the sources hold handlers on this object
  RewardAdsCenter& operator=(const RewardAdsCenter&) = delete;

  void Init(const AdsInfo& info);
  void InitEvent();
  void InitAdsInfoData(const AdsInfo& info);
  void RequestFunc();
  void Play();
  bool IsLoaded() const { return LoadCompleteRewardObjcte != nullptr; }
  void FindCanAds();
  void FillFunc(bool isFill);
  void PlayOverFunc();
  void RestartRequestFunc();

  std::string Name;
  std::vector<std::unique_ptr<RewardAdsObjcte>> AllRewardAds;
  RewardAdsObjcte* CurrendLoadRewardObjcte = nullptr;
  RewardAdsObjcte* LoadCompleteRewardObjcte = nullptr;
  CallbackList<> PlayOverEvent;
  CallbackList<bool> FillEvent;
  CallbackList<> RestartRequestEvent;
  int32_t FindIndex = 0;
};
