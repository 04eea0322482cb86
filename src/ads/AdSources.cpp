#include "ads/AdSources.h"

#include "ads/AdsController.h"
#include "platform/log.h"
#include "platform/runtime.h"

void RewardAdsObjcte::Init(const std::string& id, int32_t order, const CallbackList<>& playOver,
                           const CallbackList<bool>& fill, const CallbackList<>& restart) {
  ID = id;
  Order = order;
  PlayOverEvent.AddAll(playOver);
  FillEvent.AddAll(fill);
  RestartRequestEvent.AddAll(restart);
}

void InterstitialAdsObjcte::Init(const std::string& id, int32_t order,
                                 const CallbackList<bool>& fill, const CallbackList<>& restart) {
  ID = id;
  Order = order;
  FillEvent.AddAll(fill);
  RestartRequestEvent.AddAll(restart);
}

void BannerAdsObjcte::Init(const std::string& name, const std::string& id, int32_t order,
                           const CallbackList<bool>& fill, const CallbackList<>& restart) {
  Name = name;
  ID = id;
  Order = order;
  FillEvent.AddAll(fill);
  RestartRequestEvent.AddAll(restart);
}

// ---- Rewarded over the mediation service ----

MediationRewardObjcte::~MediationRewardObjcte() {
  // A handler left attached would outlive this object inside the service.
  auto& events = platform::Mediation().RewardedEvents();
  while (events.Loaded.Detach(this, &MediationRewardObjcte::OnRewardedAdLoadedEvent)) {
  }
  while (events.LoadFailed.Detach(this, &MediationRewardObjcte::OnRewardedAdFailedEvent)) {
  }
  while (
      events.DisplayFailed.Detach(this, &MediationRewardObjcte::OnRewardedAdFailedToDisplayEvent)) {
  }
  while (events.Hidden.Detach(this, &MediationRewardObjcte::OnRewardedAdDismissedEvent)) {
  }
  while (
      events.ReceivedReward.Detach(this, &MediationRewardObjcte::OnRewardedAdReceivedRewardEvent)) {
  }
}

void MediationRewardObjcte::RequestReward() {
  AddListener();
  platform::Mediation().LoadRewardedAd(ID);
}

void MediationRewardObjcte::Play() {
  if (!platform::Mediation().IsRewardedAdReady(ID)) return;
  Showing = true;
  RewardOwed = true;
  platform::Mediation().ShowRewardedAd(ID);
}

void MediationRewardObjcte::AddListener() {
  auto& events = platform::Mediation().RewardedEvents();
  events.Loaded.Attach(this, &MediationRewardObjcte::OnRewardedAdLoadedEvent);
  events.LoadFailed.Attach(this, &MediationRewardObjcte::OnRewardedAdFailedEvent);
  events.DisplayFailed.Attach(this, &MediationRewardObjcte::OnRewardedAdFailedToDisplayEvent);
  events.Hidden.Attach(this, &MediationRewardObjcte::OnRewardedAdDismissedEvent);
  if (!events.ReceivedReward.IsAttached(this,
                                        &MediationRewardObjcte::OnRewardedAdReceivedRewardEvent))
    events.ReceivedReward.Attach(this, &MediationRewardObjcte::OnRewardedAdReceivedRewardEvent);
}

void MediationRewardObjcte::RemoveListener() {
  auto& events = platform::Mediation().RewardedEvents();
  events.Loaded.Detach(this, &MediationRewardObjcte::OnRewardedAdLoadedEvent);
  events.LoadFailed.Detach(this, &MediationRewardObjcte::OnRewardedAdFailedEvent);
  events.DisplayFailed.Detach(this, &MediationRewardObjcte::OnRewardedAdFailedToDisplayEvent);
  events.Hidden.Detach(this, &MediationRewardObjcte::OnRewardedAdDismissedEvent);
  // The reward handler stays: see RewardOwed.
}

void MediationRewardObjcte::OnRewardedAdLoadedEvent(const std::string& adUnitId) {
  if (adUnitId != ID) return;
  platform::log::Info("加载完成");
  IsFill(true);
}

void MediationRewardObjcte::OnRewardedAdFailedEvent(const std::string& adUnitId,
                                                    const platform::AdErrorInfo&) {
  if (adUnitId != ID) return;
  platform::log::Info("加载失败");
  RemoveListener();
  IsFill(false);
}

void MediationRewardObjcte::OnRewardedAdFailedToDisplayEvent(const std::string& adUnitId,
                                                             const platform::AdErrorInfo&) {
  if (adUnitId != ID) return;
  platform::log::Info("播放失败");
  Showing = false;
  RewardOwed = false;
  RemoveListener();
  RestartRequestEvent.Raise();
}

void MediationRewardObjcte::OnRewardedAdDismissedEvent(const std::string& adUnitId) {
  if (adUnitId != ID) return;
  platform::log::Info("关闭广告");
  Showing = false;
  if (platform::Runtime::Exists()) platform::Runtime::Get().GetEngine().SetTimeScale(1.0f);
  RemoveListener();
  RestartRequestEvent.Raise();
}

void MediationRewardObjcte::OnRewardedAdReceivedRewardEvent(const std::string& adUnitId,
                                                            const platform::AdReward&) {
  // Paid once per shown ad.
  if (adUnitId != ID || !RewardOwed) return;
  RewardOwed = false;
  platform::log::Info("播放完成");
  PlayOverEvent.Raise();
}

// ---- Interstitial over the mediation service ----

MediationInterstitialObject::~MediationInterstitialObject() {
  auto& events = platform::Mediation().InterstitialEvents();
  while (events.Loaded.Detach(this, &MediationInterstitialObject::OnInterstitialLoadedEvent)) {
  }
  while (events.LoadFailed.Detach(this, &MediationInterstitialObject::OnInterstitialFailedEvent)) {
  }
  while (events.DisplayFailed.Detach(
      this, &MediationInterstitialObject::InterstitialFailedToDisplayEvent)) {
  }
  while (events.Hidden.Detach(this, &MediationInterstitialObject::OnInterstitialDismissedEvent)) {
  }
}

void MediationInterstitialObject::RequestInterstitial() {
  AddListener();
  platform::Mediation().LoadInterstitial(ID);
}

void MediationInterstitialObject::Play() {
  if (!platform::Mediation().IsInterstitialReady(ID)) return;
  Showing = true;
  platform::Mediation().ShowInterstitial(ID);
}

void MediationInterstitialObject::AddListener() {
  auto& events = platform::Mediation().InterstitialEvents();
  events.Loaded.Attach(this, &MediationInterstitialObject::OnInterstitialLoadedEvent);
  events.LoadFailed.Attach(this, &MediationInterstitialObject::OnInterstitialFailedEvent);
  events.DisplayFailed.Attach(this, &MediationInterstitialObject::InterstitialFailedToDisplayEvent);
  events.Hidden.Attach(this, &MediationInterstitialObject::OnInterstitialDismissedEvent);
}

void MediationInterstitialObject::RemoveListener() {
  auto& events = platform::Mediation().InterstitialEvents();
  events.Loaded.Detach(this, &MediationInterstitialObject::OnInterstitialLoadedEvent);
  events.LoadFailed.Detach(this, &MediationInterstitialObject::OnInterstitialFailedEvent);
  events.DisplayFailed.Detach(this, &MediationInterstitialObject::InterstitialFailedToDisplayEvent);
  events.Hidden.Detach(this, &MediationInterstitialObject::OnInterstitialDismissedEvent);
}

void MediationInterstitialObject::OnInterstitialLoadedEvent(const std::string& adUnitId) {
  if (adUnitId != ID) return;
  platform::log::Info("加载完成");
  IsFill(true);
}

void MediationInterstitialObject::OnInterstitialFailedEvent(const std::string& adUnitId,
                                                            const platform::AdErrorInfo&) {
  if (adUnitId != ID) return;
  platform::log::Info("加载失败");
  RemoveListener();
  IsFill(false);
}

void MediationInterstitialObject::InterstitialFailedToDisplayEvent(const std::string& adUnitId,
                                                                   const platform::AdErrorInfo&) {
  if (adUnitId != ID) return;
  platform::log::Info("播放失败");
  Showing = false;
  RemoveListener();
  RestartRequestEvent.Raise();
}

void MediationInterstitialObject::OnInterstitialDismissedEvent(const std::string& adUnitId) {
  if (adUnitId != ID) return;
  platform::log::Info("关闭广告");
  Showing = false;
  RemoveListener();
  RestartRequestEvent.Raise();
}

// ---- Banner over the mediation service ----

void MediationBannerObjcte::RequestBanner() {
  auto& service = platform::Mediation();
  service.CreateBanner(ID, platform::BannerPosition::BottomCenter);
  service.SetBannerExtraParameter(ID, "adaptive_banner", "true");
  service.SetBannerBackgroundColor(ID, 0.0f, 0.0f, 0.0f, 1.0f);
  service.ShowBanner(ID);
  if (platform::SceneObject* frame = AdsController::Instance().BannerImage) frame->SetActive(false);
}
