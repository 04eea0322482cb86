/*
 * Asks one interstitial placement's sources in turn until one fills, and keeps that one for the
 * next play. RequestFunc or Play starts the search through FindCanAds; the asked source answers
 * through FillEvent, which lands in FillFunc and either stores the source or moves on. A restart
 * request drops both pointers and begins again at the first source.
 */
#include "ads/InterstitialAdsCenter.h"

#include "platform/log.h"

// The handlers go on first: each source copies the lists in its own Init, so one made earlier
// would have nobody to report to.
void InterstitialAdsCenter::Init(const AdsInfo& info) {
  InitEvent();
  InitAdsInfoData(info);
}

void InterstitialAdsCenter::InitEvent() {
  FillEvent.Add([this](bool isFill) { FillFunc(isFill); });
  RestartRequestEvent.Add([this] { RestartRequestFunc(); });
}

void InterstitialAdsCenter::InitAdsInfoData(const AdsInfo& info) {
  Name = info.Name;
  for (const AdsIDJson& entry : info.AdsIDJsons) {
    std::unique_ptr<InterstitialAdsObjcte> source;
    if (entry.ad_source == "admob")
      source = std::make_unique<AdmobInterstitialObjcte>();
    else if (entry.ad_source == "csj")
      source = std::make_unique<CSJFullScreenVideoObject>();
    else if (entry.ad_source == "audiencenetwork")
      source = std::make_unique<FacebookInterstitialObject>();
    else if (entry.ad_source == "max")
      source = std::make_unique<MediationInterstitialObject>();
    if (!source) {
      platform::log::Warning("未知插屏广告平台：" + entry.ad_source);
      continue;
    }
    source->Init(entry.ad_id, entry.ad_order, FillEvent, RestartRequestEvent);
    AllInterstitialAds.push_back(std::move(source));
  }
}

void InterstitialAdsCenter::FindCanAds() {
  // A placement without a known source has nothing to ask and stays at rest.
  if (FindIndex < 0 || static_cast<size_t>(FindIndex) >= AllInterstitialAds.size()) return;
  // Set before the request, since FillFunc takes the filled source from this pointer.
  CurrendLoadInterstitialdObjcte = AllInterstitialAds[static_cast<size_t>(FindIndex)].get();
  CurrendLoadInterstitialdObjcte->RequestInterstitial();
}

void InterstitialAdsCenter::FillFunc(bool isFill) {
  if (isFill) {
    LoadCompleteInterstitialObjcte = CurrendLoadInterstitialdObjcte;
    CurrendLoadInterstitialdObjcte = nullptr;
    FindIndex = 0;
    return;
  }
  // With two sources, a no from index 0 asks index 1; a no from that makes the index 2, so it
  // returns to 0 and the waterfall rests.
  ++FindIndex;
  if (static_cast<size_t>(FindIndex) < AllInterstitialAds.size()) {
    FindCanAds();
    return;
  }
  FindIndex = 0;
  CurrendLoadInterstitialdObjcte = nullptr;
  LoadCompleteInterstitialObjcte = nullptr;
  platform::log::Info("当前全部广告均无填充");
}

void InterstitialAdsCenter::RequestFunc() {
  if (LoadCompleteInterstitialObjcte) return;
  if (CurrendLoadInterstitialdObjcte) {
    platform::log::Info("正在加载插屏广告");
    return;
  }
  FindCanAds();
}

void InterstitialAdsCenter::Play() {
  if (LoadCompleteInterstitialObjcte) {
    platform::log::Info("广告有");
    LoadCompleteInterstitialObjcte->Play();
    return;
  }
  if (CurrendLoadInterstitialdObjcte) {
    platform::log::Info("正在加载插屏广告");
    return;
  }
  platform::log::Info("广告没有");
  // Only starts a load; its ad waits for a later Play.
  FindCanAds();
}

void InterstitialAdsCenter::RestartRequestFunc() {
  FindIndex = 0;
  CurrendLoadInterstitialdObjcte = nullptr;
  LoadCompleteInterstitialObjcte = nullptr;
  FindCanAds();
}
