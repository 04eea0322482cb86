#pragma once
// The waterfall of one banner placement: requesting a source is what shows its banner. The first
// fill is kept for the run; later reports are only logged.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ads/AdWaterfall.h"

class BannerAdsCenter : public AdWaterfall<BannerAdsObjcte, &BannerAdsObjcte::RequestBanner> {
 public:
  BannerAdsCenter();

  void FillFunc(bool isFill) override;

  std::vector<std::unique_ptr<BannerAdsObjcte>>& AllBannerAds = Sources;
  BannerAdsObjcte*& CurrendLoadBannerObjcte = CurrendLoad;
  BannerAdsObjcte*& LoadCompleteBannerObjcte = LoadComplete;
  bool IsLoaded = false;

 protected:
  void InitSource(BannerAdsObjcte& source, const AdsIDJson& entry) override;
};
