#pragma once
// A stand-in for the ad-mediation network: it answers loads after a configured delay with a fill
// drawn from its own generator, runs a shown ad as a full-screen overlay over a configured number
// of seconds of game time, and shows banners. Answers fall due at game times and go out, in due
// order, when the program calls Advance once per frame. Every call and notification is traced as
// an "ad" event; the SDK key never is.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/mediation.h"
#include "platform/random.h"
#include "platform/services_config.h"

namespace platform {

class SimulatedMediation final : public MediationService {
 public:
  // clock: the game time in seconds; empty: the engine's Time() of the live runtime.
  SimulatedMediation(const ServicesConfig::Mediation& config, uint64_t seed,
                     std::function<double()> clock = {});

  void SetSdkKey(const std::string& key) override;
  void InitializeSdk() override;
  void ShowMediationDebugger() override;
  void AddSdkInitializedHandler(std::function<void()> handler) override;

  void LoadRewardedAd(const std::string& ad_unit) override;
  bool IsRewardedAdReady(const std::string& ad_unit) override;
  void ShowRewardedAd(const std::string& ad_unit) override;

  void LoadInterstitial(const std::string& ad_unit) override;
  bool IsInterstitialReady(const std::string& ad_unit) override;
  void ShowInterstitial(const std::string& ad_unit) override;

  void CreateBanner(const std::string& ad_unit, BannerPosition position) override;
  void SetBannerExtraParameter(const std::string& ad_unit, const std::string& key,
                               const std::string& value) override;
  void SetBannerBackgroundColor(const std::string& ad_unit, float r, float g, float b,
                                float a) override;
  void ShowBanner(const std::string& ad_unit) override;

  // Main thread, once per frame after the frame: delivers every answer that has fallen due.
  void Advance();

  bool Initialized() const { return initialized_; }
  // The full-screen overlay of a shown ad, for a front end to draw (countdown).
  bool Showing() const { return showing_; }
  double RemainingSeconds() const;
  const std::string& ShowingAdUnit() const { return showing_unit_; }

  struct Banner {
    BannerPosition position = BannerPosition::BottomCenter;
    std::map<std::string, std::string> extras;
    float color[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool visible = false;
  };
  // The banner of an ad unit, or null when none was created.
  const Banner* FindBanner(const std::string& ad_unit) const;

  // How long after the close the reward comes in "close-then-reward".
  static constexpr double kRewardAfterClose = 0.25;
  // Error codes of the failure notifications.
  static constexpr int kNoFillCode = 204;
  static constexpr int kNotInitializedCode = -1;
  static constexpr int kNotReadyCode = -2;
  static constexpr int kAlreadyShowingCode = -3;

 private:
  enum class Kind { Rewarded, Interstitial };
  struct Pending {
    double due;
    uint64_t order;
    std::function<void()> fire;
  };

  double Now() const;
  void At(double due, std::function<void()> fire);
  void Load(Kind kind, const std::string& ad_unit);
  void Show(Kind kind, const std::string& ad_unit);
  void Course(Kind kind, const std::string& ad_unit);
  FullScreenAdNotifications& Events(Kind kind);
  const ServicesConfig::FullScreen& Settings(Kind kind) const;
  std::map<std::string, bool>& Ready(Kind kind) {
    return kind == Kind::Rewarded ? rewarded_ready_ : interstitial_ready_;
  }
  void EndOverlay();

  ServicesConfig::Mediation config_;
  Random random_;
  std::function<double()> clock_;
  std::vector<Pending> pending_;
  uint64_t next_order_ = 0;

  bool has_key_ = false;
  bool initializing_ = false;
  bool initialized_ = false;
  std::vector<std::function<void()>> initialized_handlers_;
  std::map<std::string, bool> rewarded_ready_;
  std::map<std::string, bool> interstitial_ready_;
  bool showing_ = false;
  std::string showing_unit_;
  double showing_until_ = 0.0;
  std::map<std::string, Banner> banners_;
};

}  // namespace platform
