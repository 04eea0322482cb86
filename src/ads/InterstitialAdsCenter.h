#pragma once
// The waterfall of one interstitial placement: asks its sources in order until one fills, shows
// the filled ad when played and loads anew after it; no reward, no readiness query.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ads/AdWaterfall.h"

class InterstitialAdsCenter
    : public AdWaterfall<InterstitialAdsObjcte, &InterstitialAdsObjcte::RequestInterstitial> {
 public:
  InterstitialAdsCenter();

  std::vector<std::unique_ptr<InterstitialAdsObjcte>>& AllInterstitialAds = Sources;
  InterstitialAdsObjcte*& CurrendLoadInterstitialdObjcte = CurrendLoad;
  InterstitialAdsObjcte*& LoadCompleteInterstitialObjcte = LoadComplete;

 protected:
  void InitSource(InterstitialAdsObjcte& source, const AdsIDJson& entry) override;
};
