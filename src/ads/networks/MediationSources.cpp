/*
 * Turns the mediation service's notifications into the waterfall's fill, restart and reward
 * callbacks. A rewarded or interstitial request attaches handlers and starts a load; a fill leaves
 * them attached for the showing that follows, while a failed load, a failed display or a close
 * detaches them before reporting on. The reward handler alone outlasts that cycle, guarded by
 * RewardOwed. Banners attach nothing and are simply created, set up and shown.
 */
#include "ads/networks/MediationSources.h"

#include "ads/AdSourceRegistry.h"
#include "platform/log.h"

void RegisterMediationSources(AdSourceRegistry& registry) {
  // One network name is registered once per ad type; the class tells the types apart.
  registry.Register<MediationRewardObjcte>("max");
  registry.Register<MediationInterstitialObject>("max");
  registry.Register<MediationBannerObjcte>("max");
}

// ---- Rewarded over the mediation service ----

MediationRewardObjcte::~MediationRewardObjcte() {
  // A handler left attached would outlive this object inside the service.
  auto& events = setup_.mediation().RewardedEvents();
  // Loops until Detach finds nothing more, because repeated requests can attach the same handler
  // several times while RemoveListener calls Detach just once for each event.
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
  // Handlers go on before the load starts, so an answer given during the call is not missed.
  AddListener();
  setup_.mediation().LoadRewardedAd(ID);
}

void MediationRewardObjcte::Play() {
  // Without a ready ad nothing changes: no flag is set and no callback is raised.
  if (!setup_.mediation().IsRewardedAdReady(ID)) return;
  Showing = true;
  // Set before the show call, so that a reward reported from inside it already finds the debt
  // open.
  RewardOwed = true;
  setup_.mediation().ShowRewardedAd(ID);
}

void MediationRewardObjcte::AddListener() {
  auto& events = setup_.mediation().RewardedEvents();
  events.Loaded.Attach(this, &MediationRewardObjcte::OnRewardedAdLoadedEvent);
  events.LoadFailed.Attach(this, &MediationRewardObjcte::OnRewardedAdFailedEvent);
  events.DisplayFailed.Attach(this, &MediationRewardObjcte::OnRewardedAdFailedToDisplayEvent);
  events.Hidden.Attach(this, &MediationRewardObjcte::OnRewardedAdDismissedEvent);
  // RemoveListener leaves this handler on, so a reload would otherwise attach a second copy.
  if (!events.ReceivedReward.IsAttached(this,
                                        &MediationRewardObjcte::OnRewardedAdReceivedRewardEvent))
    events.ReceivedReward.Attach(this, &MediationRewardObjcte::OnRewardedAdReceivedRewardEvent);
}

void MediationRewardObjcte::RemoveListener() {
  auto& events = setup_.mediation().RewardedEvents();
  events.Loaded.Detach(this, &MediationRewardObjcte::OnRewardedAdLoadedEvent);
  events.LoadFailed.Detach(this, &MediationRewardObjcte::OnRewardedAdFailedEvent);
  events.DisplayFailed.Detach(this, &MediationRewardObjcte::OnRewardedAdFailedToDisplayEvent);
  events.Hidden.Detach(this, &MediationRewardObjcte::OnRewardedAdDismissedEvent);
  // The reward handler stays: see RewardOwed.
}

void MediationRewardObjcte::OnRewardedAdLoadedEvent(const std::string& adUnitId) {
  if (adUnitId != ID) return;
  platform::log::Info("加载完成");
  // The handlers stay attached after a fill, since the same set must hear the display failure or
  // the close.
  IsFill(true);
}

void MediationRewardObjcte::OnRewardedAdFailedEvent(const std::string& adUnitId,
                                                    const platform::AdErrorInfo&) {
  if (adUnitId != ID) return;
  platform::log::Info("加载失败");
  // Detach first: the no-fill report can lead to a new request, whose fresh handlers a later
  // detach would strip.
  RemoveListener();
  IsFill(false);
}

void MediationRewardObjcte::OnRewardedAdFailedToDisplayEvent(const std::string& adUnitId,
                                                             const platform::AdErrorInfo&) {
  if (adUnitId != ID) return;
  platform::log::Info("播放失败");
  Showing = false;
  // The ad did not appear, so the debt is cancelled and a late reward notification pays nothing.
  RewardOwed = false;
  RemoveListener();
  RestartRequestEvent.Raise();
}

void MediationRewardObjcte::OnRewardedAdDismissedEvent(const std::string& adUnitId) {
  if (adUnitId != ID) return;
  platform::log::Info("关闭广告");
  Showing = false;
  React(setup_.resumeGame);
  // RewardOwed is left as it is, because the reward may come after the close. For example, close
  // then reward: the flag is still true, so the reward is paid and the flag drops; a second
  // notification then returns early.
  RemoveListener();
  RestartRequestEvent.Raise();
}

void MediationRewardObjcte::OnRewardedAdReceivedRewardEvent(const std::string& adUnitId,
                                                            const platform::AdReward&) {
  // Paid once per shown ad.
  if (adUnitId != ID || !RewardOwed) return;
  // Cleared before the handlers run, so a notification arriving while they pay out cannot pay
  // again.
  RewardOwed = false;
  platform::log::Info("播放完成");
  PlayOverEvent.Raise();
}

// ---- Interstitial over the mediation service ----

MediationInterstitialObject::~MediationInterstitialObject() {
  // Drains every attached copy, as in the rewarded source, so that the service keeps no handler
  // pointing at a destroyed object.
  auto& events = setup_.mediation().InterstitialEvents();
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
  // Each request attaches the full set again; the failure and close handlers take it off before
  // the waterfall goes on.
  AddListener();
  setup_.mediation().LoadInterstitial(ID);
}

void MediationInterstitialObject::Play() {
  // An unready ad leaves Showing false and raises no restart.
  if (!setup_.mediation().IsInterstitialReady(ID)) return;
  Showing = true;
  setup_.mediation().ShowInterstitial(ID);
}

void MediationInterstitialObject::AddListener() {
  auto& events = setup_.mediation().InterstitialEvents();
  events.Loaded.Attach(this, &MediationInterstitialObject::OnInterstitialLoadedEvent);
  events.LoadFailed.Attach(this, &MediationInterstitialObject::OnInterstitialFailedEvent);
  events.DisplayFailed.Attach(this, &MediationInterstitialObject::InterstitialFailedToDisplayEvent);
  events.Hidden.Attach(this, &MediationInterstitialObject::OnInterstitialDismissedEvent);
}

void MediationInterstitialObject::RemoveListener() {
  auto& events = setup_.mediation().InterstitialEvents();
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
  // Same order as for rewarded ads: old handlers go before the report that may trigger another
  // request.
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
  // Detached before the restart, so handlers attached by a request made within Raise survive.
  RemoveListener();
  RestartRequestEvent.Raise();
}

// ---- Banner over the mediation service ----

void MediationBannerObjcte::RequestBanner() {
  auto& service = setup_.mediation();
  // The banner is created first, because the later calls address it by its ad unit.
  service.CreateBanner(ID, platform::BannerPosition::BottomCenter);
  service.SetBannerExtraParameter(ID, "adaptive_banner", "true");
  // The components are red, green, blue and alpha from 0 to 1, so this is opaque black.
  service.SetBannerBackgroundColor(ID, 0.0f, 0.0f, 0.0f, 1.0f);
  service.ShowBanner(ID);
  React(setup_.hideBannerFrame);
}
