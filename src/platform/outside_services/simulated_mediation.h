#pragma once
// A stand-in for the ad-mediation network: it answers loads after a configured delay with a fill
// drawn from its own generator, shows banners, and runs a shown ad as a screen of its own over the
// game: a canvas that takes every tap, holds the engine while it is up, counts down and then
// offers a close button. Answers fall due at game times and go out, in due order, when the program
// calls Advance once per frame; a shown ad runs on the run's clock, which goes on while the game
// is held. Every call and notification is traced as an "ad" event; the SDK key never is.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/due_queue.h"
#include "platform/outside_services/mediation.h"
#include "platform/outside_services/services_config.h"
#include "platform/random.h"
#include "platform/scene.h"

namespace platform {

class SimulatedMediation final : public MediationService {
 public:
  // clock: the game time in seconds; empty: the engine's Time() of the live runtime.
  SimulatedMediation(const ServicesConfig::Mediation& config, uint64_t seed,
                     std::function<double()> clock = {});
  ~SimulatedMediation() override;
  SimulatedMediation(const SimulatedMediation&) = delete;
  SimulatedMediation& operator=(const SimulatedMediation&) = delete;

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
  // A shown ad is on the screen.
  bool Showing() const { return showing_; }
  // Seconds until the ad has run its length (0 once it has).
  double RemainingSeconds() const;
  const std::string& ShowingAdUnit() const { return showing_unit_; }
  // Whether an ad nobody closes closes itself at its length (headless: nobody may be there to
  // tap), or stays until its close button is tapped (a person at the window). On by default.
  void SetClosesItself(bool on) { closes_itself_ = on; }
  // The ad's screen: a root canvas of this name, with the close button under it.
  static constexpr const char* kOverlayName = "AdOverlay";
  static constexpr const char* kClosePath = "AdOverlay/CloseButton";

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
  double RunNow() const;
  void OpenOverlay();
  void UpdateOverlay();
  void CloseTapped();
  void EndOverlay();

  ServicesConfig::Mediation config_;
  Random random_;
  std::function<double()> clock_;
  DueQueue<std::function<void()>> pending_;

  bool has_key_ = false;
  bool initializing_ = false;
  bool initialized_ = false;
  std::vector<std::function<void()>> initialized_handlers_;
  std::map<std::string, bool> rewarded_ready_;
  std::map<std::string, bool> interstitial_ready_;
  bool showing_ = false;
  Kind showing_kind_ = Kind::Rewarded;
  std::string showing_unit_;
  double shown_at_ = 0.0;       // run time at which the ad was shown
  double showing_until_ = 0.0;  // run time at which the ad has run its length
  double closable_from_ = 0.0;  // run time from which the close button takes taps
  bool closes_itself_ = true;
  ObjectRef overlay_;
  int shown_seconds_ = -1;  // the countdown's last value, so the label is set only on a change
  bool shown_closable_ = false;
  std::map<std::string, Banner> banners_;
};

}  // namespace platform
