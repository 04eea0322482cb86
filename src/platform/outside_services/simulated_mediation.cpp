/*
 * Acts out an ad network inside the process. Initialisation, load answers and refused shows are
 * queued as closures on pending_, and Advance runs those that are due; banners are answered at
 * once. A successful show opens the overlay directly, Advance refreshes it, and either Advance or
 * a tap on its button hands over to Course, which takes the overlay down and raises the closing
 * notifications. The queue runs on Now and the shown ad on RunNow, which differ only when no clock
 * was passed in. A load must have been answered before its ad can be shown, and one showing uses
 * it up.
 */
#include "platform/outside_services/simulated_mediation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "platform/log.h"
#include "platform/runtime.h"
#include "platform/trace.h"
#include "platform/ui.h"

namespace platform {
namespace {

using nlohmann::json;

// Without a live runtime or an active trace the event is dropped, so the class also works on its
// own with a clock passed in.
void TraceAd(json fields) {
  if (!Runtime::Exists()) return;
  if (Trace* trace = Runtime::Get().GetTrace()) trace->Event("ad", std::move(fields));
}

json Call(const char* name, const std::string& ad_unit) {
  return json{{"call", name}, {"adUnit", ad_unit}};
}
json Notify(const char* name, const std::string& ad_unit) {
  return json{{"notify", name}, {"adUnit", ad_unit}};
}

const char* PositionName(BannerPosition position) {
  return position == BannerPosition::TopCenter ? "top-center" : "bottom-center";
}

constexpr int kDisplayFailedCode = -4;
// Sums of frame times should not miss their frame through rounding.
constexpr double kClockSlack = 1e-9;

}  // namespace

// The settings are copied, so later changes to the caller's config have no effect. The seed feeds
// a single generator shared by loads and banners, so an added ShowBanner shifts the draws of the
// loads after it.
SimulatedMediation::SimulatedMediation(const ServicesConfig::Mediation& config, uint64_t seed,
                                       std::function<double()> clock)
    : config_(config), random_(seed), clock_(std::move(clock)) {}

// The close button's click handler captures this and the engine is held while an ad is up, so
// neither may outlive the object.
SimulatedMediation::~SimulatedMediation() {
  if (showing_) EndOverlay();
}

// A clock passed in wins over the engine. With neither a clock nor a runtime, time stands at 0.
double SimulatedMediation::Now() const {
  if (clock_) return clock_();
  return Runtime::Exists() ? Runtime::Get().GetEngine().Time() : 0.0;
}

double SimulatedMediation::RunNow() const {
  if (clock_) return clock_();
  return Runtime::Exists() ? Runtime::Get().GetEngine().RunTime() : 0.0;
}

void SimulatedMediation::At(double due, std::function<void()> fire) {
  pending_.Add(due, std::move(fire));
}

// Time is read once before the loop, so answers queued by a running handler are judged against the
// same moment. The queue goes first, which lets a handler show an ad and have its overlay
// refreshed in the same call.
void SimulatedMediation::Advance() {
  const double now = Now();
  while (std::optional<std::function<void()>> fire = pending_.TakeDue(now)) (*fire)();
  if (!showing_) return;
  // With closes_itself_ off, an ad past its length stays up with the countdown at zero until its
  // button is tapped.
  if (closes_itself_ && RunNow() + kClockSlack >= showing_until_)
    Course(showing_kind_, showing_unit_);
  else
    UpdateOverlay();
}

double SimulatedMediation::RemainingSeconds() const {
  if (!showing_) return 0.0;
  // From the time shown, not from the end time: (start + length) - now can round to a hair above
  // the length, which the countdown would show as a second more than the ad has.
  const double shown_for = std::max(0.0, RunNow() - shown_at_);
  // With adSeconds 5 and an ad shown 2.3 seconds ago this gives 2.7; after 5 seconds the clamp
  // holds it at 0.
  return std::clamp(config_.adSeconds - shown_for, 0.0, config_.adSeconds);
}

void SimulatedMediation::SetSdkKey(const std::string& key) {
  // Keeps only whether a key was given, not the key itself.
  has_key_ = !key.empty();
  TraceAd(json{{"call", "SetSdkKey"}, {"set", has_key_}});
}

void SimulatedMediation::InitializeSdk() {
  TraceAd(json{{"call", "InitializeSdk"}});
  // A repeated call, while waiting or afterwards, is traced and otherwise ignored, so the
  // notification goes out once per object.
  if (initializing_ || initialized_) return;
  // A missing key only earns a warning; initialisation still goes ahead.
  if (!has_key_) log::Warning("ad mediation: initialising without an SDK key");
  initializing_ = true;
  At(Now() + config_.initDelay, [this] {
    // Set before the handlers run, so a load requested from one of them is drawn normally instead
    // of failing with kNotInitializedCode.
    initialized_ = true;
    initializing_ = false;
    TraceAd(json{{"notify", "SdkInitialized"}});
    // Runs over a copy because a handler may add another one, which could move the vector's
    // storage in the middle of the loop.
    const auto handlers = initialized_handlers_;
    for (const auto& handler : handlers) handler();
  });
}

void SimulatedMediation::ShowMediationDebugger() {
  TraceAd(json{{"call", "ShowMediationDebugger"}});
}

void SimulatedMediation::AddSdkInitializedHandler(std::function<void()> handler) {
  TraceAd(json{{"call", "AddSdkInitializedHandler"}});
  // An empty function is left out, since calling it would throw. Handlers have to be added before
  // the initialised notification is delivered, as it goes out once.
  if (handler) initialized_handlers_.push_back(std::move(handler));
}

FullScreenAdNotifications& SimulatedMediation::Events(Kind kind) {
  if (kind == Kind::Rewarded) return RewardedEvents();
  return InterstitialEvents();
}

const ServicesConfig::FullScreen& SimulatedMediation::Settings(Kind kind) const {
  return kind == Kind::Rewarded ? config_.rewarded : config_.interstitial;
}

// Settles the result at the call and delivers it after loadDelay, so a load made before
// initialisation has finished fails even if that finishes during the delay.
void SimulatedMediation::Load(Kind kind, const std::string& ad_unit) {
  const bool rewarded = kind == Kind::Rewarded;
  TraceAd(Call(rewarded ? "LoadRewardedAd" : "LoadInterstitial", ad_unit));
  const ServicesConfig::FullScreen& settings = Settings(kind);
  // One draw per load, whatever the fill, so a seed replays the same answers.
  const bool drawn = random_.Value() < settings.fill || settings.fill >= 1.0;
  // Not being initialised outranks the draw, which is spent either way. With a fill of 0.3, a draw
  // of 0.2 gives 0 and a draw of 0.5 gives kNoFillCode.
  const int code = !initialized_ ? kNotInitializedCode : drawn ? 0 : kNoFillCode;
  At(Now() + settings.loadDelay, [this, kind, rewarded, ad_unit, code] {
    if (code == 0) {
      // Marked ready before the event is raised, so a Loaded handler can show the ad straight
      // away. The mark is a flag and not a count: two loads allow one showing, and a later failed
      // load leaves it set.
      Ready(kind)[ad_unit] = true;
      TraceAd(Notify(rewarded ? "RewardedAdLoaded" : "InterstitialLoaded", ad_unit));
      Events(kind).Loaded.Raise(ad_unit);
    } else {
      AdErrorInfo error{code, code == kNoFillCode ? "no fill" : "the SDK is not initialised"};
      json fields = Notify(rewarded ? "RewardedAdLoadFailed" : "InterstitialLoadFailed", ad_unit);
      fields["code"] = code;
      TraceAd(std::move(fields));
      Events(kind).LoadFailed.Raise(ad_unit, error);
    }
  });
}

// Every failure is queued for the present moment and not raised here, so the caller is not called
// back from inside its own show call.
void SimulatedMediation::Show(Kind kind, const std::string& ad_unit) {
  const bool rewarded = kind == Kind::Rewarded;
  TraceAd(Call(rewarded ? "ShowRewardedAd" : "ShowInterstitial", ad_unit));
  auto& ready = Ready(kind);
  AdErrorInfo error;
  // Tested ahead of readiness, so a show refused because of another ad does not use up the loaded
  // one.
  if (showing_) {
    error = {kAlreadyShowingCode, "another ad is showing"};
  } else if (!ready[ad_unit]) {
    error = {kNotReadyCode, "no ad is loaded"};
  } else {
    // Spent before the display-failed case is looked at, so that outcome also needs a fresh load
    // before the next try.
    ready[ad_unit] = false;
    if (Settings(kind).show == AdShowMode::DisplayFailed) {
      error = {kDisplayFailedCode, "the ad failed to display"};
    } else {
      showing_ = true;
      showing_kind_ = kind;
      showing_unit_ = ad_unit;
      shown_at_ = RunNow();
      showing_until_ = shown_at_ + config_.adSeconds;
      // The button goes live no later than the ad's end: closeAfter 8 with adSeconds 5 gives 5
      // seconds.
      closable_from_ = RunNow() + std::min(config_.closeAfter, config_.adSeconds);
      OpenOverlay();
      return;
    }
  }
  At(Now(), [this, kind, rewarded, ad_unit, error] {
    json fields =
        Notify(rewarded ? "RewardedAdDisplayFailed" : "InterstitialDisplayFailed", ad_unit);
    fields["code"] = error.code;
    TraceAd(std::move(fields));
    Events(kind).DisplayFailed.Raise(ad_unit, error);
  });
}

// The end of a shown ad's course: the close and, for a rewarded ad, the reward.
void SimulatedMediation::Course(Kind kind, const std::string& ad_unit_in) {
  const std::string ad_unit = ad_unit_in;  // the argument may be showing_unit_, cleared below
  const bool rewarded = kind == Kind::Rewarded;
  auto reward = [this, ad_unit] {
    const AdReward earned{"coins", 1};
    TraceAd(Notify("RewardedAdReceivedReward", ad_unit));
    RewardedEvents().ReceivedReward.Raise(ad_unit, earned);
  };
  // The overlay goes first, so by the time Hidden is raised showing_ is false and the engine hold
  // is released, and a handler may show another ad.
  auto close = [this, kind, rewarded, ad_unit] {
    EndOverlay();
    TraceAd(Notify(rewarded ? "RewardedAdHidden" : "InterstitialHidden", ad_unit));
    Events(kind).Hidden.Raise(ad_unit);
  };
  const AdShowMode mode = Settings(kind).show;
  if (rewarded && mode == AdShowMode::RewardThenClose) {
    // The ad still counts as showing during the reward, so a show made from a ReceivedReward
    // handler is refused with kAlreadyShowingCode.
    reward();
    close();
  } else if (rewarded && mode == AdShowMode::CloseThenReward) {
    close();
    // The delay runs on game time, after close() has released the engine: an ad closed at 12.0
    // pays at 12.25. The queued closure carries its own copy of the ad unit.
    At(Now() + kRewardAfterClose, reward);
  } else {
    // Interstitials end here whatever reward mode is configured, as do rewarded ads set to Close.
    // DisplayFailed does not get this far, since Show turns it away.
    close();
  }
}

namespace {

// Creates a child of the given parent and sets its whole layout in one go; callers then add the
// components that make it a panel, a label or a button.
SceneObject& Node(Scene& scene, const char* name, SceneObject& parent, glm::vec2 anchor_min,
                  glm::vec2 anchor_max, glm::vec2 pivot, glm::vec2 position, glm::vec2 size) {
  SceneObject& node = scene.Create(name, &parent);
  node.MakeRect();
  RectData rect;
  rect.anchor_min = anchor_min;
  rect.anchor_max = anchor_max;
  rect.pivot = pivot;
  rect.anchored_position = position;
  rect.size_delta = size;
  node.SetRect(rect);
  return node;
}

// The close button's face: dim while it counts down, light once it takes taps.
constexpr glm::vec4 kCloseWaiting{0.45f, 0.45f, 0.47f, 1.0f};
constexpr glm::vec4 kCloseLive{0.92f, 0.92f, 0.92f, 1.0f};

}  // namespace

// The ad's screen is made of ordinary UI nodes, so a finger, a script and the built-in player
// reach its close button through the same hit test as the game's buttons. Sizes are units of the
// 720 x 1280 canvas.
void SimulatedMediation::OpenOverlay() {
  // Without a runtime there is no screen and no hold, but the times set by Show still run the ad
  // to its end.
  if (Runtime::Exists()) {
    Runtime& runtime = Runtime::Get();
    // Paired with the Release in EndOverlay; an ad that ended without it would leave the game
    // held.
    runtime.GetEngine().Hold(Engine::kHoldFullScreenAd);
    Scene& scene = runtime.GetScene();
    SceneObject& root = scene.Create(kOverlayName);
    root.AddComponent<Canvas>().SetOverGame(true);
    // Far larger than the canvas, so the letter-box bars are covered and take taps too.
    SceneObject& backdrop = Node(scene, "Backdrop", root, {0.0f, 0.0f}, {1.0f, 1.0f}, {0.5f, 0.5f},
                                 {0.0f, 0.0f}, {4.0f * 720.0f, 4.0f * 1280.0f});
    backdrop.AddComponent<Image>().color = {0.0f, 0.0f, 0.0f, 0.85f};
    SceneObject& pill = Node(scene, "Countdown", root, {0.0f, 1.0f}, {0.0f, 1.0f}, {0.0f, 1.0f},
                             {30.0f, -40.0f}, {200.0f, 56.0f});
    pill.AddComponent<Image>().color = {0.18f, 0.18f, 0.2f, 1.0f};
    Text& count = pill.AddComponent<Text>();
    count.font_size = 34.0f;
    SceneObject& close = Node(scene, "CloseButton", root, {1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 1.0f},
                              {-50.0f, -40.0f}, {56.0f, 56.0f});
    close.AddComponent<Image>().color = kCloseWaiting;
    Text& label = close.AddComponent<Text>();
    label.font_size = 34.0f;
    label.color = {0.1f, 0.1f, 0.1f, 1.0f};
    label.SetText("X");
    Button& button = close.AddComponent<Button>();
    // Starts dead to taps; UpdateOverlay switches it on once closable_from_ is reached.
    button.SetInteractable(false);
    button.AddClick([this] { CloseTapped(); });
    overlay_ = ObjectRef(&root);
  }
  // Forgets the previous ad's display. -1 matches no real count, so the first update writes the
  // label; had an earlier ad closed at the same count, the new label would stay blank. A leftover
  // true below would likewise keep the new button from being switched on.
  shown_seconds_ = -1;
  shown_closable_ = false;
  UpdateOverlay();
}

// Called once on opening and then from Advance while the ad is up. Label and button are touched
// only when their value changes.
void SimulatedMediation::UpdateOverlay() {
  SceneObject* root = overlay_.Get();
  if (!root) return;
  // Above anything made since, for drawing and for taps.
  if (Runtime::Exists() &&
      root->SiblingIndex() + 1 != static_cast<int>(Runtime::Get().GetScene().RootCount()))
    root->SetAsLastSibling();
  // Whole seconds left, rounded up, so the count reaches 0:00 only as the ad has run.
  const int seconds = static_cast<int>(std::ceil(RemainingSeconds()));
  // 2.7 seconds left round up to 3 and read "Ad 0:03"; 65 read "Ad 1:05". Minutes do not roll over
  // into hours, so 3600 read "Ad 60:00".
  if (seconds != shown_seconds_) {
    shown_seconds_ = seconds;
    char countdown[32];
    std::snprintf(countdown, sizeof countdown, "Ad %d:%02d", seconds / 60, seconds % 60);
    if (SceneObject* pill = root->Find("Countdown"))
      if (Text* text = pill->GetComponent<Text>()) text->SetText(countdown);
  }
  // With closeAfter 0 this already holds on the first update, so the button opens live.
  const bool closable = RunNow() + kClockSlack >= closable_from_;
  if (closable != shown_closable_) {
    shown_closable_ = closable;
    if (SceneObject* close = root->Find("CloseButton")) {
      if (Image* face = close->GetComponent<Image>())
        face->color = closable ? kCloseLive : kCloseWaiting;
      if (Button* button = close->GetComponent<Button>()) button->SetInteractable(closable);
    }
  }
}

void SimulatedMediation::CloseTapped() {
  // Ignores a tap that comes early or after the ad has ended. The slack matches the one in
  // UpdateOverlay, so a button that looks live is also accepted.
  if (!showing_ || RunNow() + kClockSlack < closable_from_) return;
  // Traced before Course, which clears showing_unit_.
  TraceAd(json{{"call", "CloseTapped"}, {"adUnit", showing_unit_}});
  Course(showing_kind_, showing_unit_);
}

void SimulatedMediation::EndOverlay() {
  // Cleared before the runtime test, so the ad also ends when there is no screen to take down.
  showing_ = false;
  showing_unit_.clear();
  if (!Runtime::Exists()) return;
  Runtime& runtime = Runtime::Get();
  if (SceneObject* root = overlay_.Get()) runtime.GetScene().Destroy(*root);
  overlay_ = ObjectRef();
  runtime.GetEngine().Release(Engine::kHoldFullScreenAd);
}

void SimulatedMediation::LoadRewardedAd(const std::string& ad_unit) {
  Load(Kind::Rewarded, ad_unit);
}

// Asking does not use up the ad, but each call leaves a trace event. An ad unit not seen before
// gets a false entry in the map.
bool SimulatedMediation::IsRewardedAdReady(const std::string& ad_unit) {
  const bool ready = rewarded_ready_[ad_unit];
  json fields = Call("IsRewardedAdReady", ad_unit);
  fields["ready"] = ready;
  TraceAd(std::move(fields));
  return ready;
}

void SimulatedMediation::ShowRewardedAd(const std::string& ad_unit) {
  Show(Kind::Rewarded, ad_unit);
}

void SimulatedMediation::LoadInterstitial(const std::string& ad_unit) {
  Load(Kind::Interstitial, ad_unit);
}

bool SimulatedMediation::IsInterstitialReady(const std::string& ad_unit) {
  const bool ready = interstitial_ready_[ad_unit];
  json fields = Call("IsInterstitialReady", ad_unit);
  fields["ready"] = ready;
  TraceAd(std::move(fields));
  return ready;
}

void SimulatedMediation::ShowInterstitial(const std::string& ad_unit) {
  Show(Kind::Interstitial, ad_unit);
}

void SimulatedMediation::CreateBanner(const std::string& ad_unit, BannerPosition position) {
  json fields = Call("CreateBanner", ad_unit);
  fields["position"] = PositionName(position);
  TraceAd(std::move(fields));
  Banner& banner = banners_[ad_unit];
  // Creating a banner again for the same ad unit starts it afresh: extras, colour and visibility
  // go back to their defaults, and it stays hidden until ShowBanner fills it.
  banner = Banner{};
  banner.position = position;
}

void SimulatedMediation::SetBannerExtraParameter(const std::string& ad_unit, const std::string& key,
                                                 const std::string& value) {
  json fields = Call("SetBannerExtraParameter", ad_unit);
  fields["key"] = key;
  fields["value"] = value;
  TraceAd(std::move(fields));
  // Looked up after tracing, so calls for a banner that does not exist are recorded too.
  auto it = banners_.find(ad_unit);
  if (it == banners_.end()) {
    log::Warning("ad mediation: SetBannerExtraParameter for ad unit " + ad_unit +
                 " whose banner was never created");
    return;
  }
  it->second.extras[key] = value;
}

void SimulatedMediation::SetBannerBackgroundColor(const std::string& ad_unit, float r, float g,
                                                  float b, float a) {
  json fields = Call("SetBannerBackgroundColor", ad_unit);
  // The braces make a JSON array of the four components.
  fields["color"] = {r, g, b, a};
  TraceAd(std::move(fields));
  auto it = banners_.find(ad_unit);
  if (it == banners_.end()) {
    log::Warning("ad mediation: SetBannerBackgroundColor for ad unit " + ad_unit +
                 " whose banner was never created");
    return;
  }
  float* color = it->second.color;
  color[0] = r;
  color[1] = g;
  color[2] = b;
  color[3] = a;
}

// Answers at once, without the queue or a notification; the outcome shows in the trace's "filled"
// field and in the banner's visible flag. A call for an unknown banner takes no draw.
void SimulatedMediation::ShowBanner(const std::string& ad_unit) {
  auto it = banners_.find(ad_unit);
  json fields = Call("ShowBanner", ad_unit);
  if (it == banners_.end()) {
    TraceAd(std::move(fields));
    log::Warning("ad mediation: ShowBanner for ad unit " + ad_unit +
                 " whose banner was never created");
    return;
  }
  // Drawn before initialisation is considered, so the generator moves on by one whether or not the
  // SDK is ready.
  const bool drawn = random_.Value() < config_.banner.fill || config_.banner.fill >= 1.0;
  const bool filled = initialized_ && drawn;
  fields["filled"] = filled;
  TraceAd(std::move(fields));
  // An unfilled call changes nothing, so a banner already visible stays so.
  if (filled) it->second.visible = true;
}

// The pointer stays valid while other banners are added, since std::map does not move its
// elements; creating the same unit again resets the banner it points to.
const SimulatedMediation::Banner* SimulatedMediation::FindBanner(const std::string& ad_unit) const {
  auto it = banners_.find(ad_unit);
  return it == banners_.end() ? nullptr : &it->second;
}

}  // namespace platform
