#pragma once
// How the simulated outside services behave in a run, read from the --services file (JSON, every
// key optional). Parse refuses text that is not JSON, unknown keys and values of the wrong kind
// or out of range (durations 0 .. kMaxServiceSeconds), naming the key.

#include <optional>
#include <string>

namespace platform {

// What a shown full-screen ad does over its course.
enum class AdShowMode {
  RewardThenClose,  // "reward-then-close"
  CloseThenReward,  // "close-then-reward": the reward comes a moment after the close
  Close,            // "close": closes without a reward
  DisplayFailed,    // "display-failed"
};
const char* AdShowModeName(AdShowMode mode);

// How a remote-configuration fetch ends.
enum class FetchOutcome {
  Success,           // "success"
  FailureError,      // "failure-error"
  FailureThrottled,  // "failure-throttled"
  FailureInvalid,    // "failure-invalid"
  Pending,           // "pending": finishes, but the service's record says the fetch is pending
  Cancelled,         // "cancelled"
  Faulted,           // "faulted"
};
const char* FetchOutcomeName(FetchOutcome outcome);

// The longest delay or ad length a services file may ask for, in seconds.
inline constexpr double kMaxServiceSeconds = 3600.0;

struct ServicesConfig {
  struct FullScreen {
    double fill = 1.0;       // chance that a load succeeds, 0..1
    double loadDelay = 0.5;  // seconds of game time until the load is answered
    AdShowMode show = AdShowMode::Close;
  };
  struct Mediation {
    double initDelay = 0.5;  // seconds until the initialised notification
    double adSeconds = 5.0;  // length of a shown ad
    // Seconds from the show until the ad's close button takes taps (at most the ad's length).
    double closeAfter = 5.0;
    FullScreen rewarded{1.0, 0.5, AdShowMode::RewardThenClose};
    FullScreen interstitial{1.0, 0.5, AdShowMode::Close};
    struct {
      double fill = 1.0;
    } banner;
  } mediation;
  struct Analytics {
    std::string dependencies = "available";  // or the name of an unavailable status
  } analytics;
  struct RemoteConfig {
    std::optional<std::string> advertisement;  // the remote value as JSON text; none: no value
    FetchOutcome fetch = FetchOutcome::Success;
    double fetchDelay = 0.5;
  } remoteConfig;

  // Fills out from json_text (keys absent keep out's values: start from a default-made config).
  // On failure returns false with error naming the key ("mediation.rewarded.fill: ...").
  static bool Parse(const std::string& json_text, ServicesConfig& out, std::string& error);
};

}  // namespace platform
