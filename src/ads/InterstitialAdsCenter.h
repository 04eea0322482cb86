#pragma once
// The waterfall of one interstitial placement: asks its sources in order until one fills, shows
// the filled ad when played and loads anew after it; no reward, no readiness query.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ads/AdSources.h"
#include "ads/AdsData.h"

class InterstitialAdsCenter {
 public:
  InterstitialAdsCenter() = default;
  InterstitialAdsCenter(const InterstitialAdsCenter&) = delete;
  InterstitialAdsCenter& operator=(const InterstitialAdsCenter&) = delete;

  void Init(const AdsInfo& info);
  void InitEvent();
  void InitAdsInfoData(const AdsInfo& info);
  void RequestFunc();
  void Play();
  void FindCanAds();
  void FillFunc(bool isFill);
  void RestartRequestFunc();

  std::string Name;
  std::vector<std::unique_ptr<InterstitialAdsObjcte>> AllInterstitialAds;
  InterstitialAdsObjcte* CurrendLoadInterstitialdObjcte = nullptr;
  InterstitialAdsObjcte* LoadCompleteInterstitialObjcte = nullptr;
  CallbackList<bool> FillEvent;
  CallbackList<> RestartRequestEvent;
  int32_t FindIndex = 0;
};
