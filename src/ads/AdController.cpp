/*
 * Turns the placement table into one waterfall per placement and routes each request for an ad, by
 * placement name, to the waterfall of the right type. Init has to run first: without a table
 * `Placements` is null and a lookup by name finds nothing. Setup hands the waterfalls their
 * callbacks into the game, and its load callback leads back to Load, so a load asked for by a
 * waterfall takes the same route as one asked for by the game. Play may drop a request after a
 * draw and PlayWithoutDraw does not; both then meet in PlayPlacement.
 */
#include "ads/AdController.h"

#include "ads/RewardedAdOffer.h"
#include "core/GameContext.h"
#include "core/GameManager.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/random.h"

// The kinds have to be registered before Init, because the waterfalls make their sources through
// this registry.
AdController::AdController() {
  RegisterAdNetworks(Sources);
}

// The result points at `Sources` and its callbacks hold `this`, so the controller must outlive
// whatever keeps a set-up.
AdSetup AdController::Setup() {
  AdSetup setup;
  setup.sources = &Sources;
  setup.mediation = &platform::Mediation;
  setup.resumeGame = [] {
    if (GameContext::Exists()) GameContext::Current().GetEngine().SetTimeScale(1.0f);
  };
  // `BannerFrame` is read when the callback runs, not when the set-up is made, so it may be
  // assigned after Init.
  setup.hideBannerFrame = [this] {
    if (BannerFrame) BannerFrame->SetActive(false);
  };
  setup.payReward = [] { RewardedAdOffer::Instance().PayReward(); };
  // On the game clock: a held game (paused, in the background, under an ad) asks the network
  // nothing, and a seeded run retries at the same frames every time.
  setup.later = [](float seconds, std::function<void()> call) {
    // Without a current context there is no game clock to wait on, and the call is dropped.
    if (GameContext::Exists())
      GameContext::Current().GetEngine().Invoke(nullptr, "RetryAds", seconds, std::move(call));
  };
  setup.load = [this](const std::string& placement) { Load(placement); };
  return setup;
}

void AdController::Init() {
  // Emptied before the table is looked up, so a repeated Init does not double the waterfalls and a
  // failed one leaves none from an earlier table.
  RewardedWaterfalls.clear();
  InterstitialWaterfalls.clear();
  BannerWaterfalls.clear();
  ::AdPlacements* data = GameManager::Instance().Placements;
  if (!data) {
    platform::log::Error("AdsController: the placement table AdsData is not loaded; no ads");
    Placements = nullptr;
    return;
  }
  // Points into the asset's own list, as do the results of FindPlacement; that list must not be
  // changed or freed while they are in use.
  Placements = &data->AndroidPlacements;
  const AdSetup setup = Setup();
  for (const AdPlacement& info : *Placements) {
    switch (info.Type) {
      case AdType::Banner: {
        auto waterfall = std::make_unique<BannerWaterfall>();
        waterfall->Init(info, setup);
        BannerWaterfalls.push_back(std::move(waterfall));
        break;
      }
      case AdType::Interstitial: {
        auto waterfall = std::make_unique<InterstitialWaterfall>();
        waterfall->Init(info, setup);
        InterstitialWaterfalls.push_back(std::move(waterfall));
        break;
      }
      case AdType::Rewarded: {
        auto waterfall = std::make_unique<RewardedWaterfall>();
        waterfall->Init(info, setup);
        RewardedWaterfalls.push_back(std::move(waterfall));
        break;
      }
      default:
        platform::log::Warning("未知广告类型");
        break;
    }
  }
}

// Names are compared exactly, and of two rows with the same name the first wins.
const AdPlacement* AdController::FindPlacement(const std::string& name) const {
  if (!Placements) return nullptr;
  for (const AdPlacement& info : *Placements)
    if (info.Name == name) return &info;
  return nullptr;
}

void AdController::Play(const std::string& Name) {
  platform::log::Info("PlayAds:" + Name);
  // One reference for the whole call: a table published meanwhile affects later plays only.
  ::AdProbabilityTable* remote = GameManager::Instance().AdProbabilities;
  LastProbabilities = remote ? remote->Current() : nullptr;
  if (LastProbabilities) {
    for (const AdProbability& row : LastProbabilities->Rows) {
      if (row.Placement != Name) continue;
      const float probability = row.AndroidProbability;
      // A probability of exactly 1 skips the draw and so takes no number from the game's random
      // sequence.
      if (probability != 1.0f) {
        const int roll = platform::GameRandom().Range(0, 100);
        const float scaled = probability * 100.0f;
        // Truncation toward zero; values beyond the draw's range are pinned so the conversion
        // stays defined (a huge or NaN probability would otherwise be undefined behaviour).
        int threshold = 0;
        if (scaled >= 100.0f)
          threshold = 100;
        else if (scaled > 0.0f)
          threshold = static_cast<int>(scaled);
        // With a probability of 0.25 the threshold is 25: a roll of 24 plays and a roll of 25 does
        // not. A zero, negative or NaN probability leaves the threshold at 0, so no roll plays.
        if (roll >= threshold) return;
      }
      // Only the first row for the placement counts. A placement without a row, or a game without
      // a remote table, plays without a draw.
      break;
    }
  }
  if (const AdPlacement* info = FindPlacement(Name)) PlayPlacement(info->Type, Name);
}

void AdController::PlayWithoutDraw(const std::string& Name) {
  platform::log::Info("StraightPlayAds:" + Name);
  if (const AdPlacement* info = FindPlacement(Name)) PlayPlacement(info->Type, Name);
}

namespace {
// The first waterfall of the placement, or none.
template <class Waterfall>
Waterfall* Named(const std::vector<std::unique_ptr<Waterfall>>& waterfalls,
                 const std::string& name) {
  for (const auto& waterfall : waterfalls)
    if (waterfall->Name == name) return waterfall.get();
  return nullptr;
}
}  // namespace

void AdController::PlayPlacement(AdType type, const std::string& name) {
  switch (type) {
    case AdType::Banner:
      // A banner is played by requesting it, which is why LoadPlacement has nothing to do for one.
      if (BannerWaterfall* waterfall = Named(BannerWaterfalls, name)) waterfall->Request();
      return;
    case AdType::Interstitial:
      // One full-screen ad at a time: an interstitial asked for over another is not shown.
      if (FullScreenAdShowing()) {
        platform::log::Info("a full-screen ad is on the screen; no interstitial " + name);
        return;
      }
      // The search logs each placement it passes.
      for (auto& waterfall : InterstitialWaterfalls) {
        platform::log::Info(waterfall->Name);
        if (waterfall->Name == name) {
          waterfall->Play();
          return;
        }
      }
      return;
    case AdType::Rewarded:
      if (RewardedWaterfall* waterfall = Named(RewardedWaterfalls, name)) waterfall->Play();
      return;
  }
}

void AdController::Load(const std::string& name) {
  platform::log::Info("LoadAds:" + name);
  if (const AdPlacement* info = FindPlacement(name)) LoadPlacement(info->Type, name);
}

void AdController::LoadPlacement(AdType type, const std::string& name) {
  switch (type) {
    case AdType::Banner:
      platform::log::Info("Banner不需要加载");
      return;
    case AdType::Interstitial:
      if (InterstitialWaterfall* waterfall = Named(InterstitialWaterfalls, name))
        waterfall->Request();
      return;
    case AdType::Rewarded:
      if (RewardedWaterfall* waterfall = Named(RewardedWaterfalls, name)) waterfall->Request();
      return;
  }
}

// Only rewarded waterfalls are searched, so the name of a banner or an interstitial also ends at
// the last log line and answers false.
bool AdController::IsLoaded(const std::string& name) {
  if (!FindPlacement(name)) {
    platform::log::Info("没有该广告：" + name);
    return false;
  }
  if (const RewardedWaterfall* waterfall = Named(RewardedWaterfalls, name))
    return waterfall->IsLoaded();
  platform::log::Info("没有该广告：" + name);
  return false;
}

bool AdController::VideoReady(std::string_view name) const {
  for (const auto& waterfall : RewardedWaterfalls)
    if (waterfall->Name == name) return waterfall->IsLoaded();
  return false;
}

// `Showing` is kept per source, so the search goes through the sources of each waterfall; banners
// do not count as full-screen.
bool AdController::FullScreenAdShowing() const {
  for (const auto& waterfall : RewardedWaterfalls)
    for (const auto& source : waterfall->Sources)
      if (source->Showing) return true;
  for (const auto& waterfall : InterstitialWaterfalls)
    for (const auto& source : waterfall->Sources)
      if (source->Showing) return true;
  return false;
}
