/*
 * Carries rewarded, interstitial and banner requests to the mediation service and turns its
 * notifications into the sources' own reports. A rewarded or interstitial request attaches
 * handlers and starts a load; the answer becomes fill or no fill, and Play shows the ad only if
 * the service has it ready. The handlers stay on after a fill, because a failed display and the
 * close arrive through them too. A failed load, a failed display or the close takes them off,
 * except the reward handler, and the last two raise RestartRequestEvent. The banner attaches
 * nothing.
 */
#include "ads/networks/MediationSources.h"

#include "ads/AdSourceRegistry.h"
#include "platform/log.h"

// The three registrations share one network name and differ only in source type, so the name alone
// does not identify a source.
void RegisterMediationSources(AdSourceRegistry& registry) {
  registry.Register<MediationRewardedSource>("max");
  registry.Register<MediationInterstitialSource>("max");
  registry.Register<MediationBannerSource>("max");
}

// ---- Rewarded over the mediation service ----

MediationRewardedSource::~MediationRewardedSource() {
  // A handler left attached would outlive this object inside the service.
  auto& events = setup_.mediation().RewardedEvents();
  // Each loop runs until Detach finds nothing more, so a handler attached by several requests is
  // removed completely. The service is reached through setup_ here, so it must still exist when
  // the source is destroyed.
  while (events.Loaded.Detach(this, &MediationRewardedSource::OnRewardedAdLoadedEvent)) {
  }
  while (events.LoadFailed.Detach(this, &MediationRewardedSource::OnRewardedAdFailedEvent)) {
  }
  while (events.DisplayFailed.Detach(this,
                                     &MediationRewardedSource::OnRewardedAdFailedToDisplayEvent)) {
  }
  while (events.Hidden.Detach(this, &MediationRewardedSource::OnRewardedAdDismissedEvent)) {
  }
  while (events.ReceivedReward.Detach(this,
                                      &MediationRewardedSource::OnRewardedAdReceivedRewardEvent)) {
  }
}

void MediationRewardedSource::RequestReward() {
  // Handlers go on before the load starts, so an answer given during the load call itself is not
  // missed.
  AddListener();
  setup_.mediation().LoadRewardedAd(AdUnitId);
}

void MediationRewardedSource::Play() {
  if (!setup_.mediation().IsRewardedAdReady(AdUnitId)) return;
  // Both flags are set before the show call: a display failure raised from inside it clears them,
  // and setting them afterwards would undo that. When no ad is ready, Play returns with the flags
  // unchanged and raises nothing.
  Showing = true;
  RewardOwed = true;
  setup_.mediation().ShowRewardedAd(AdUnitId);
}

void MediationRewardedSource::AddListener() {
  auto& events = setup_.mediation().RewardedEvents();
  events.Loaded.Attach(this, &MediationRewardedSource::OnRewardedAdLoadedEvent);
  events.LoadFailed.Attach(this, &MediationRewardedSource::OnRewardedAdFailedEvent);
  events.DisplayFailed.Attach(this, &MediationRewardedSource::OnRewardedAdFailedToDisplayEvent);
  events.Hidden.Attach(this, &MediationRewardedSource::OnRewardedAdDismissedEvent);
  // RemoveListener leaves this handler on, so from the second request on it is usually still
  // attached. Without the check each reload would add one more copy; the other four are attached
  // without one because they come off when a load or show ends.
  if (!events.ReceivedReward.IsAttached(this,
                                        &MediationRewardedSource::OnRewardedAdReceivedRewardEvent))
    events.ReceivedReward.Attach(this, &MediationRewardedSource::OnRewardedAdReceivedRewardEvent);
}

void MediationRewardedSource::RemoveListener() {
  auto& events = setup_.mediation().RewardedEvents();
  events.Loaded.Detach(this, &MediationRewardedSource::OnRewardedAdLoadedEvent);
  events.LoadFailed.Detach(this, &MediationRewardedSource::OnRewardedAdFailedEvent);
  events.DisplayFailed.Detach(this, &MediationRewardedSource::OnRewardedAdFailedToDisplayEvent);
  events.Hidden.Detach(this, &MediationRewardedSource::OnRewardedAdDismissedEvent);
  // The reward handler stays: see RewardOwed.
}

// The handlers are kept after a fill, since the display failure or the close of this ad is still
// to come.
void MediationRewardedSource::OnRewardedAdLoadedEvent(const std::string& adUnitId) {
  if (adUnitId != AdUnitId) return;
  platform::log::Info("加载完成");
  ReportFill(true);
}

void MediationRewardedSource::OnRewardedAdFailedEvent(const std::string& adUnitId,
                                                      const platform::AdErrorInfo&) {
  if (adUnitId != AdUnitId) return;
  platform::log::Info("加载失败");
  // Handlers come off before the report. If the report leads to a new request on this source, that
  // request attaches a fresh set, which a removal done afterwards would take off again. RewardOwed
  // is not touched, as it belongs to an ad shown earlier.
  RemoveListener();
  ReportFill(false);
}

void MediationRewardedSource::OnRewardedAdFailedToDisplayEvent(const std::string& adUnitId,
                                                               const platform::AdErrorInfo&) {
  if (adUnitId != AdUnitId) return;
  platform::log::Info("播放失败");
  Showing = false;
  // An ad that failed to display owes nothing, and the reward handler stays attached, so this flag
  // is what turns away a reward notification after the failure.
  RewardOwed = false;
  RemoveListener();
  RestartRequestEvent.Raise();
}

// RewardOwed keeps its value here, so the order of close and reward does not matter: a reward
// before the close has already cleared it, and one after the close still finds it true and is
// paid.
void MediationRewardedSource::OnRewardedAdDismissedEvent(const std::string& adUnitId) {
  if (adUnitId != AdUnitId) return;
  platform::log::Info("关闭广告");
  Showing = false;
  React(setup_.resumeGame);
  RemoveListener();
  RestartRequestEvent.Raise();
}

void MediationRewardedSource::OnRewardedAdReceivedRewardEvent(const std::string& adUnitId,
                                                              const platform::AdReward&) {
  // Paid once per shown ad.
  if (adUnitId != AdUnitId || !RewardOwed) return;
  // Cleared before the event is raised, so a second notification for the same ad, even one
  // arriving while subscribers run, stops at the check above.
  RewardOwed = false;
  platform::log::Info("播放完成");
  RewardEarnedEvent.Raise();
}

// ---- Interstitial over the mediation service ----

MediationInterstitialSource::~MediationInterstitialSource() {
  auto& events = setup_.mediation().InterstitialEvents();
  while (events.Loaded.Detach(this, &MediationInterstitialSource::OnInterstitialLoadedEvent)) {
  }
  while (events.LoadFailed.Detach(this, &MediationInterstitialSource::OnInterstitialFailedEvent)) {
  }
  while (events.DisplayFailed.Detach(
      this, &MediationInterstitialSource::OnInterstitialFailedToDisplayEvent)) {
  }
  while (events.Hidden.Detach(this, &MediationInterstitialSource::OnInterstitialDismissedEvent)) {
  }
}

void MediationInterstitialSource::RequestInterstitial() {
  AddListener();
  setup_.mediation().LoadInterstitial(AdUnitId);
}

void MediationInterstitialSource::Play() {
  if (!setup_.mediation().IsInterstitialReady(AdUnitId)) return;
  Showing = true;
  setup_.mediation().ShowInterstitial(AdUnitId);
}

void MediationInterstitialSource::AddListener() {
  auto& events = setup_.mediation().InterstitialEvents();
  events.Loaded.Attach(this, &MediationInterstitialSource::OnInterstitialLoadedEvent);
  events.LoadFailed.Attach(this, &MediationInterstitialSource::OnInterstitialFailedEvent);
  events.DisplayFailed.Attach(this,
                              &MediationInterstitialSource::OnInterstitialFailedToDisplayEvent);
  events.Hidden.Attach(this, &MediationInterstitialSource::OnInterstitialDismissedEvent);
}

// Unlike the rewarded source, nothing is expected after the close, so the whole set comes off.
void MediationInterstitialSource::RemoveListener() {
  auto& events = setup_.mediation().InterstitialEvents();
  events.Loaded.Detach(this, &MediationInterstitialSource::OnInterstitialLoadedEvent);
  events.LoadFailed.Detach(this, &MediationInterstitialSource::OnInterstitialFailedEvent);
  events.DisplayFailed.Detach(this,
                              &MediationInterstitialSource::OnInterstitialFailedToDisplayEvent);
  events.Hidden.Detach(this, &MediationInterstitialSource::OnInterstitialDismissedEvent);
}

void MediationInterstitialSource::OnInterstitialLoadedEvent(const std::string& adUnitId) {
  if (adUnitId != AdUnitId) return;
  platform::log::Info("加载完成");
  ReportFill(true);
}

void MediationInterstitialSource::OnInterstitialFailedEvent(const std::string& adUnitId,
                                                            const platform::AdErrorInfo&) {
  if (adUnitId != AdUnitId) return;
  platform::log::Info("加载失败");
  RemoveListener();
  ReportFill(false);
}

void MediationInterstitialSource::OnInterstitialFailedToDisplayEvent(const std::string& adUnitId,
                                                                     const platform::AdErrorInfo&) {
  if (adUnitId != AdUnitId) return;
  platform::log::Info("播放失败");
  Showing = false;
  RemoveListener();
  RestartRequestEvent.Raise();
}

void MediationInterstitialSource::OnInterstitialDismissedEvent(const std::string& adUnitId) {
  if (adUnitId != AdUnitId) return;
  platform::log::Info("关闭广告");
  Showing = false;
  // The old handlers must be gone before the restart is raised, because a subscriber may request
  // the next ad at once and attach them again.
  RemoveListener();
  RestartRequestEvent.Raise();
}

// ---- Banner over the mediation service ----

void MediationBannerSource::RequestBanner() {
  auto& service = setup_.mediation();
  // The banner is created first, as the calls below address it by its ad unit.
  service.CreateBanner(AdUnitId, platform::BannerPosition::BottomCenter);
  service.SetBannerExtraParameter(AdUnitId, "adaptive_banner", "true");
  service.SetBannerBackgroundColor(AdUnitId, 0.0f, 0.0f, 0.0f, 1.0f);
  service.ShowBanner(AdUnitId);
  // The frame is hidden right after the show call, without waiting for word that a banner has
  // loaded.
  React(setup_.hideBannerFrame);
}
