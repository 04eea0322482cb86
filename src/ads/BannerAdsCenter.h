#pragma once
// The waterfall of one banner placement: requesting a source is what shows its banner. The first
// fill is kept for the run; later reports are only logged.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ads/AdSources.h"
#include "ads/AdsData.h"

class BannerAdsCenter {
 public:
  BannerAdsCenter() = default;
  BannerAdsCenter(const BannerAdsCenter&) = delete;
  BannerAdsCenter& operator=(const BannerAdsCenter&) = delete;

  void Init(const AdsInfo& info);
  void InitEvent();
  void InitAdsInfoData(const AdsInfo& info);
  void RequestFunc();
  void FindCanAds();
  void FillFunc(bool isFill);
  void RestartRequestFunc();

  std::string Name;
  std::vector<std::unique_ptr<BannerAdsObjcte>> AllBannerAds;
  BannerAdsObjcte* CurrendLoadBannerObjcte = nullptr;
  BannerAdsObjcte* LoadCompleteBannerObjcte = nullptr;
  CallbackList<bool> FillEvent;
  CallbackList<> RestartRequestEvent;
  bool IsLoaded = false;
  int32_t FindIndex = 0;
};
