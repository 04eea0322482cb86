#include "ads/BannerAdsCenter.h"

#include "platform/log.h"

void BannerAdsCenter::Init(const AdsInfo& info) {
  InitEvent();
  InitAdsInfoData(info);
}

void BannerAdsCenter::InitEvent() {
  FillEvent.Add([this](bool isFill) { FillFunc(isFill); });
  RestartRequestEvent.Add([this] { RestartRequestFunc(); });
}

void BannerAdsCenter::InitAdsInfoData(const AdsInfo& info) {
  Name = info.Name;
  for (const AdsIDJson& entry : info.AdsIDJsons) {
    std::unique_ptr<BannerAdsObjcte> source;
    if (entry.ad_source == "admob")
      source = std::make_unique<AdmobBannerObjcte>();
    else if (entry.ad_source == "csj")
      source = std::make_unique<CSJBannerObject>();
    else if (entry.ad_source == "audiencenetwork")
      source = std::make_unique<FacebookBannerObjcte>();
    else if (entry.ad_source == "max")
      source = std::make_unique<MediationBannerObjcte>();
    if (!source) continue;  // banners skip unknown sources silently
    source->Init(Name, entry.ad_id, entry.ad_order, FillEvent, RestartRequestEvent);
    AllBannerAds.push_back(std::move(source));
  }
}

void BannerAdsCenter::FindCanAds() {
  // A placement without a known source has nothing to ask and stays at rest.
  if (FindIndex < 0 || static_cast<size_t>(FindIndex) >= AllBannerAds.size()) return;
  CurrendLoadBannerObjcte = AllBannerAds[static_cast<size_t>(FindIndex)].get();
  CurrendLoadBannerObjcte->RequestBanner();
}

void BannerAdsCenter::FillFunc(bool isFill) {
  platform::log::Info(std::string("是否找到Banner") + (isFill ? "True" : "False"));
  if (IsLoaded) return;
  if (isFill) {
    LoadCompleteBannerObjcte = CurrendLoadBannerObjcte;
    CurrendLoadBannerObjcte = nullptr;
    FindIndex = 0;
    IsLoaded = true;
    return;
  }
  ++FindIndex;
  if (static_cast<size_t>(FindIndex) < AllBannerAds.size()) {
    FindCanAds();
    return;
  }
  FindIndex = 0;
  CurrendLoadBannerObjcte = nullptr;
  LoadCompleteBannerObjcte = nullptr;
  platform::log::Info("当前全部广告均无填充");
}

void BannerAdsCenter::RequestFunc() {
  if (LoadCompleteBannerObjcte) return;
  if (CurrendLoadBannerObjcte) {
    platform::log::Info("正在加载Banner广告");
    return;
  }
  FindCanAds();
}

void BannerAdsCenter::RestartRequestFunc() {
  FindIndex = 0;
  CurrendLoadBannerObjcte = nullptr;
  LoadCompleteBannerObjcte = nullptr;
  FindCanAds();
}
