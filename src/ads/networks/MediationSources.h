#pragma once
// The sources over the ad-mediation service ("max" in the placement table). Each acts only on
// the service's notifications for its own ad unit, so two placements on the service never take
// each other's answers.

#include <string>

#include "ads/AdSources.h"

class MediationRewardedSource : public RewardedAdSource {
 public:
  explicit MediationRewardedSource(const AdSetup& setup) : setup_(setup) {}
  ~MediationRewardedSource() override;
  void RequestReward() override;
  void Play() override;
  void AddListener();
  void RemoveListener();

  void OnRewardedAdLoadedEvent(const std::string& adUnitId);
  void OnRewardedAdFailedEvent(const std::string& adUnitId, const platform::AdErrorInfo& error);
  void OnRewardedAdFailedToDisplayEvent(const std::string& adUnitId,
                                        const platform::AdErrorInfo& error);
  void OnRewardedAdDismissedEvent(const std::string& adUnitId);
  void OnRewardedAdReceivedRewardEvent(const std::string& adUnitId,
                                       const platform::AdReward& reward);
  // An ad of this source was shown and its reward has not come yet. The reward handler stays
  // attached through the reload that the close starts, so a reward reported after the close is
  // paid even when that reload fails first.
  bool RewardOwed = false;

 private:
  AdSetup setup_;
};

class MediationInterstitialSource : public InterstitialAdSource {
 public:
  explicit MediationInterstitialSource(const AdSetup& setup) : setup_(setup) {}
  ~MediationInterstitialSource() override;
  void RequestInterstitial() override;
  void Play() override;
  void AddListener();
  void RemoveListener();

  void OnInterstitialLoadedEvent(const std::string& adUnitId);
  void OnInterstitialFailedEvent(const std::string& adUnitId, const platform::AdErrorInfo& error);
  void OnInterstitialFailedToDisplayEvent(const std::string& adUnitId,
                                          const platform::AdErrorInfo& error);
  void OnInterstitialDismissedEvent(const std::string& adUnitId);

 private:
  AdSetup setup_;
};

// Creates and shows the service's banner and hides the banner frame; it reports neither fill nor
// no fill, so its waterfall stays on it for the run.
class MediationBannerSource : public BannerAdSource {
 public:
  explicit MediationBannerSource(const AdSetup& setup) : setup_(setup) {}
  void RequestBanner() override;

 private:
  AdSetup setup_;
};
