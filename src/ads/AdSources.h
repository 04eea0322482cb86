#pragma once
// The base of the ad sources of each ad type, the one a waterfall asks for an ad, and what a
// source is handed when it is made in place of reaching for the game's globals.

#include <cstdint>
#include <functional>
#include <string>

#include "ads/CallbackList.h"
#include "platform/outside_services/mediation.h"

class AdSourceRegistry;

// The links of the ad layer to the rest of the program, set up once by the ad controller.
struct AdSetup {
  const AdSourceRegistry* sources = nullptr;  // the source kinds a placement row may name
  // The mediation service in place at each use: it may be replaced, or gone before the sources.
  std::function<platform::MediationService&()> mediation;
  std::function<void()> resumeGame;       // a full-screen ad has closed
  std::function<void()> hideBannerFrame;  // a network banner is on the screen
  std::function<void()> payReward;        // the viewer of a rewarded ad has earned the reward
  // Runs the call after that many seconds of game time, which stands still while the game is held.
  std::function<void(float seconds, std::function<void()> call)> later;
  // Preloads the placement of that name as the game asks for one.
  std::function<void(const std::string& placement)> load;
};

// Runs a reaction that may not have been wired (a test's set-up, say).
inline void React(const std::function<void()>& reaction) {
  if (reaction) reaction();
}

// ---- Rewarded ----

class RewardedAdSource {
 public:
  using Family = RewardedAdSource;
  virtual ~RewardedAdSource() = default;
  virtual void Init(const std::string& id, int32_t order, const CallbackList<>& rewardEarned,
                    const CallbackList<bool>& fill, const CallbackList<>& restart);
  virtual void RequestReward() {}
  virtual void Play() {}
  bool Showing = false;  // its shown ad is on the screen
  virtual void ReportFill(bool filled) { FillEvent.Raise(filled); }

  std::string AdUnitId;
  int32_t Order = 0;
  CallbackList<> RewardEarnedEvent;
  CallbackList<bool> FillEvent;
  CallbackList<> RestartRequestEvent;
};

// ---- Interstitial ----

class InterstitialAdSource {
 public:
  using Family = InterstitialAdSource;
  virtual ~InterstitialAdSource() = default;
  virtual void Init(const std::string& id, int32_t order, const CallbackList<bool>& fill,
                    const CallbackList<>& restart);
  virtual void RequestInterstitial() {}
  virtual void Play() {}
  bool Showing = false;  // its shown ad is on the screen
  virtual void ReportFill(bool filled) { FillEvent.Raise(filled); }

  std::string AdUnitId;
  int32_t Order = 0;
  CallbackList<bool> FillEvent;
  CallbackList<> RestartRequestEvent;
};

// ---- Banner ----

class BannerAdSource {
 public:
  using Family = BannerAdSource;
  virtual ~BannerAdSource() = default;
  virtual void Init(const std::string& name, const std::string& id, int32_t order,
                    const CallbackList<bool>& fill, const CallbackList<>& restart);
  virtual void RequestBanner() {}
  virtual void ReportFill(bool filled) { FillEvent.Raise(filled); }

  std::string Name;
  std::string AdUnitId;
  int32_t Order = 0;
  CallbackList<bool> FillEvent;
  CallbackList<> RestartRequestEvent;
};
