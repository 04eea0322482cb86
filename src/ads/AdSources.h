#pragma once
// The ad sources a waterfall asks for an ad: one base per ad type, the placeholder sources of the
// networks without an integration here (they never have an ad and say so at once) and the
// sources over the ad-mediation service.

#include <cstdint>
#include <string>

#include "ads/CallbackList.h"
#include "platform/mediation.h"

// ---- Rewarded ----

class RewardAdsObjcte {
 public:
  virtual ~RewardAdsObjcte() = default;
  virtual void Init(const std::string& id, int32_t order, const CallbackList<>& playOver,
                    const CallbackList<bool>& fill, const CallbackList<>& restart);
  virtual void RequestReward() {}
  virtual void Play() {}
  bool Showing = false;  // its shown ad is on the screen
  virtual void IsFill(bool isFill) { FillEvent.Raise(isFill); }

  std::string ID;
  int32_t Order = 0;
  CallbackList<> PlayOverEvent;
  CallbackList<bool> FillEvent;
  CallbackList<> RestartRequestEvent;
};

class AdmobRewardObjcte : public RewardAdsObjcte {
 public:
  void RequestReward() override { IsFill(false); }
};
class FacebookRewardObjcte : public RewardAdsObjcte {
 public:
  void RequestReward() override { IsFill(false); }
};
class CSJRewardObjcte : public RewardAdsObjcte {
 public:
  void RequestReward() override { IsFill(false); }
};

// Acts only on the service's notifications for its own ad unit, so two placements on the
// service never take each other's answers.
class MediationRewardObjcte : public RewardAdsObjcte {
 public:
  ~MediationRewardObjcte() override;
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
};

// ---- Interstitial ----

class InterstitialAdsObjcte {
 public:
  virtual ~InterstitialAdsObjcte() = default;
  virtual void Init(const std::string& id, int32_t order, const CallbackList<bool>& fill,
                    const CallbackList<>& restart);
  virtual void RequestInterstitial() {}
  virtual void Play() {}
  bool Showing = false;  // its shown ad is on the screen
  virtual void IsFill(bool isFill) { FillEvent.Raise(isFill); }

  std::string ID;
  int32_t Order = 0;
  CallbackList<bool> FillEvent;
  CallbackList<> RestartRequestEvent;
};

class AdmobInterstitialObjcte : public InterstitialAdsObjcte {
 public:
  void RequestInterstitial() override { IsFill(false); }
};
class FacebookInterstitialObject : public InterstitialAdsObjcte {
 public:
  void RequestInterstitial() override { IsFill(false); }
};
class CSJFullScreenVideoObject : public InterstitialAdsObjcte {
 public:
  void RequestInterstitial() override { IsFill(false); }
};

// Acts only on the service's notifications for its own ad unit.
class MediationInterstitialObject : public InterstitialAdsObjcte {
 public:
  ~MediationInterstitialObject() override;
  void RequestInterstitial() override;
  void Play() override;
  void AddListener();
  void RemoveListener();

  void OnInterstitialLoadedEvent(const std::string& adUnitId);
  void OnInterstitialFailedEvent(const std::string& adUnitId, const platform::AdErrorInfo& error);
  void InterstitialFailedToDisplayEvent(const std::string& adUnitId,
                                        const platform::AdErrorInfo& error);
  void OnInterstitialDismissedEvent(const std::string& adUnitId);
};

// ---- Banner ----

class BannerAdsObjcte {
 public:
  virtual ~BannerAdsObjcte() = default;
  virtual void Init(const std::string& name, const std::string& id, int32_t order,
                    const CallbackList<bool>& fill, const CallbackList<>& restart);
  virtual void RequestBanner() {}
  virtual void IsFill(bool isFill) { FillEvent.Raise(isFill); }

  std::string Name;
  std::string ID;
  int32_t Order = 0;
  CallbackList<bool> FillEvent;
  CallbackList<> RestartRequestEvent;
};

class AdmobBannerObjcte : public BannerAdsObjcte {
 public:
  void RequestBanner() override { IsFill(false); }
};
class FacebookBannerObjcte : public BannerAdsObjcte {
 public:
  void RequestBanner() override { IsFill(false); }
};
class CSJBannerObject : public BannerAdsObjcte {
 public:
  void RequestBanner() override { IsFill(false); }
};

// Creates and shows the service's banner and hides the banner frame; it reports neither fill nor
// no fill, so its waterfall stays on it for the run.
class MediationBannerObjcte : public BannerAdsObjcte {
 public:
  void RequestBanner() override;
};
