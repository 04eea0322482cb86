#include "ads/RewardAdsCenter.h"

#include "ads/AdsCenter.h"
#include "platform/log.h"

void RewardAdsCenter::Init(const AdsInfo& info) {
  InitEvent();
  InitAdsInfoData(info);
}

void RewardAdsCenter::InitEvent() {
  PlayOverEvent.Add([this] { PlayOverFunc(); });
  FillEvent.Add([this](bool isFill) { FillFunc(isFill); });
  RestartRequestEvent.Add([this] { RestartRequestFunc(); });
}

void RewardAdsCenter::InitAdsInfoData(const AdsInfo& info) {
  Name = info.Name;
  for (const AdsIDJson& entry : info.AdsIDJsons) {
    std::unique_ptr<RewardAdsObjcte> source;
    if (entry.ad_source == "admob")
      source = std::make_unique<AdmobRewardObjcte>();
    else if (entry.ad_source == "csj")
      source = std::make_unique<CSJRewardObjcte>();
    else if (entry.ad_source == "audiencenetwork")
      source = std::make_unique<FacebookRewardObjcte>();
    else if (entry.ad_source == "max")
      source = std::make_unique<MediationRewardObjcte>();
    if (!source) {
      platform::log::Warning("未知激励广告平台：" + entry.ad_source);
      continue;
    }
    source->Init(entry.ad_id, entry.ad_order, PlayOverEvent, FillEvent, RestartRequestEvent);
    AllRewardAds.push_back(std::move(source));
  }
}

void RewardAdsCenter::FindCanAds() {
  // A placement without a known source has nothing to ask and stays at rest.
  if (FindIndex < 0 || static_cast<size_t>(FindIndex) >= AllRewardAds.size()) return;
  CurrendLoadRewardObjcte = AllRewardAds[static_cast<size_t>(FindIndex)].get();
  CurrendLoadRewardObjcte->RequestReward();
}

void RewardAdsCenter::FillFunc(bool isFill) {
  if (isFill) {
    LoadCompleteRewardObjcte = CurrendLoadRewardObjcte;
    CurrendLoadRewardObjcte = nullptr;
    FindIndex = 0;
    return;
  }
  ++FindIndex;
  if (static_cast<size_t>(FindIndex) < AllRewardAds.size()) {
    FindCanAds();
    return;
  }
  FindIndex = 0;
  CurrendLoadRewardObjcte = nullptr;
  LoadCompleteRewardObjcte = nullptr;
  platform::log::Info("当前激励全部广告均无填充");
}

void RewardAdsCenter::RequestFunc() {
  if (LoadCompleteRewardObjcte) {
    platform::log::Info("有加载好的激励广告");
    return;
  }
  if (CurrendLoadRewardObjcte) {
    platform::log::Info("正在加载激励广告");
    return;
  }
  platform::log::Info("加载激励" + Name);
  FindCanAds();
}

void RewardAdsCenter::Play() {
  if (LoadCompleteRewardObjcte) {
    LoadCompleteRewardObjcte->Play();
    return;
  }
  if (CurrendLoadRewardObjcte) {
    platform::log::Info("正在加载激励广告");
    return;
  }
  FindCanAds();
}

void RewardAdsCenter::PlayOverFunc() {
  platform::log::Info("领取广告奖励：" + Name);
  AdsCenter::Instance().RewardCallBack();
}

void RewardAdsCenter::RestartRequestFunc() {
  FindIndex = 0;
  CurrendLoadRewardObjcte = nullptr;
  LoadCompleteRewardObjcte = nullptr;
  FindCanAds();
}
