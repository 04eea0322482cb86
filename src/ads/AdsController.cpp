/*
 * Routes the game's ad calls by placement name to the waterfall that serves it. Init builds one
 * waterfall for each table row of a known ad type, and until it has run the other calls find
 * nothing. Play, StraightPlay and LoadAds look the name up to learn its ad type, then search the
 * list of that type; a name missing from the table leads to nothing beyond log lines. Only Play
 * draws against the remote probability first.
 */
#include "ads/AdsController.h"

#include "ads/AdsCenter.h"
#include "core/GameContext.h"
#include "core/GameManager.h"
#include "platform/log.h"
#include "platform/random.h"

// The source kinds are registered here, so they are in place before Init has any waterfall made
// from them.
AdsController::AdsController() {
  RegisterAdNetworks(Sources);
}

// The set-up points at this controller's Sources and captures this, so the controller must outlive
// the waterfalls that receive it. BannerImage is read when the reaction runs, so it may be
// assigned after Init.
AdSetup AdsController::Setup() {
  AdSetup setup;
  setup.sources = &Sources;
  setup.mediation = &platform::Mediation;
  setup.resumeGame = [] {
    if (GameContext::Exists()) GameContext::Current().GetEngine().SetTimeScale(1.0f);
  };
  setup.hideBannerFrame = [this] {
    if (BannerImage) BannerImage->SetActive(false);
  };
  setup.payReward = [] { AdsCenter::Instance().RewardCallBack(); };
  return setup;
}

void AdsController::Init() {
  // Clearing destroys the earlier waterfalls, so a repeated Init starts afresh instead of doubling
  // each placement.
  RewardAdsCenter_Ins.clear();
  interstitialAdsCenter_Ins.clear();
  BannerAdsCenter_Ins.clear();
  ::AdsData* data = GameManager::Instance().AdsData;
  if (!data) {
    platform::log::Error("AdsController: the placement table AdsData is not loaded; no ads");
    // With no list, FindInfo answers null for every name, so plays and loads end after their log
    // line.
    CurrendAdsInfo = nullptr;
    return;
  }
  // Points into the asset without copying, so the asset must stay loaded while ads are asked for.
  CurrendAdsInfo = &data->AndroidMediation;
  const AdSetup setup = Setup();
  for (const AdsInfo& info : *CurrendAdsInfo) {
    switch (info.AdsType) {
      case AdsType::banner: {
        auto center = std::make_unique<BannerAdsCenter>();
        center->Init(info, setup);
        BannerAdsCenter_Ins.push_back(std::move(center));
        break;
      }
      case AdsType::interstitial: {
        auto center = std::make_unique<InterstitialAdsCenter>();
        center->Init(info, setup);
        interstitialAdsCenter_Ins.push_back(std::move(center));
        break;
      }
      case AdsType::rewarded: {
        auto center = std::make_unique<RewardAdsCenter>();
        center->Init(info, setup);
        RewardAdsCenter_Ins.push_back(std::move(center));
        break;
      }
      default:
        platform::log::Warning("未知广告类型");
        break;
    }
  }
}

const AdsInfo* AdsController::FindInfo(const std::string& name) const {
  if (!CurrendAdsInfo) return nullptr;
  for (const AdsInfo& info : *CurrendAdsInfo)
    if (info.Name == name) return &info;
  return nullptr;
}

// With no remote table, or no row for the name, there is no draw and the ad is played as
// StraightPlay would; otherwise the first row with the name decides.
void AdsController::Play(const std::string& Name) {
  platform::log::Info("PlayAds:" + Name);
  // One reference for the whole call: a table published meanwhile affects later plays only.
  ::AdProbabilityTable* remote = GameManager::Instance().AdProbabilities;
  advertisementData = remote ? remote->Current() : nullptr;
  if (advertisementData) {
    for (const AdProbability& row : advertisementData->Rows) {
      if (row.Placement != Name) continue;
      const float p = row.AndroidProbability;
      // Probability 1 skips the draw. Otherwise 0.25 gives t = 25: a draw of 10 goes on to play, a
      // draw of 25 or more returns. Zero, negative and NaN values leave t at 0, so no draw plays.
      if (p != 1.0f) {
        const int r = platform::GameRandom().Range(0, 100);
        const float scaled = p * 100.0f;
        // Truncation toward zero; values beyond the draw's range are pinned so the conversion
        // stays defined (a huge or NaN probability would otherwise be undefined behaviour).
        int t = 0;
        if (scaled >= 100.0f)
          t = 100;
        else if (scaled > 0.0f)
          t = static_cast<int>(scaled);
        if (r >= t) return;
      }
      break;
    }
  }
  if (const AdsInfo* info = FindInfo(Name)) FindPlayAds(info->AdsType, Name);
}

void AdsController::StraightPlay(const std::string& Name) {
  platform::log::Info("StraightPlayAds:" + Name);
  if (const AdsInfo* info = FindInfo(Name)) FindPlayAds(info->AdsType, Name);
}

namespace {
// The first waterfall of the placement, or none.
template <class Center>
Center* Named(const std::vector<std::unique_ptr<Center>>& centers, const std::string& name) {
  for (const auto& center : centers)
    if (center->Name == name) return center.get();
  return nullptr;
}
}  // namespace

void AdsController::FindPlayAds(AdsType type, const std::string& name) {
  switch (type) {
    case AdsType::banner:
      if (BannerAdsCenter* center = Named(BannerAdsCenter_Ins, name)) center->RequestFunc();
      return;
    case AdsType::interstitial:
      // One full-screen ad at a time: an interstitial asked for over another is not shown.
      if (FullScreenAdShowing()) {
        platform::log::Info("a full-screen ad is on the screen; no interstitial " + name);
        return;
      }
      // The search logs each placement it passes.
      for (auto& center : interstitialAdsCenter_Ins) {
        platform::log::Info(center->Name);
        if (center->Name == name) {
          center->Play();
          return;
        }
      }
      return;
    case AdsType::rewarded:
      if (RewardAdsCenter* center = Named(RewardAdsCenter_Ins, name)) center->Play();
      return;
  }
}

void AdsController::LoadAds(const std::string& name) {
  platform::log::Info("LoadAds:" + name);
  if (const AdsInfo* info = FindInfo(name)) FindLoadAds(info->AdsType, name);
}

void AdsController::FindLoadAds(AdsType type, const std::string& name) {
  switch (type) {
    case AdsType::banner:
      platform::log::Info("Banner不需要加载");
      return;
    case AdsType::interstitial:
      if (InterstitialAdsCenter* center = Named(interstitialAdsCenter_Ins, name))
        center->RequestFunc();
      return;
    case AdsType::rewarded:
      if (RewardAdsCenter* center = Named(RewardAdsCenter_Ins, name)) center->RequestFunc();
      return;
  }
}

bool AdsController::IsLoaded(const std::string& name) {
  if (!FindInfo(name)) {
    platform::log::Info("没有该广告：" + name);
    return false;
  }
  // Only rewarded waterfalls are searched, so a banner or interstitial placement gets false, with
  // the same log line as an unknown name.
  if (const RewardAdsCenter* center = Named(RewardAdsCenter_Ins, name)) return center->IsLoaded();
  platform::log::Info("没有该广告：" + name);
  return false;
}

// Looks at every source of both kinds, not just the filled one, because each source keeps its own
// Showing flag. Banners do not count.
bool AdsController::FullScreenAdShowing() const {
  for (const auto& center : RewardAdsCenter_Ins)
    for (const auto& source : center->AllRewardAds)
      if (source->Showing) return true;
  for (const auto& center : interstitialAdsCenter_Ins)
    for (const auto& source : center->AllInterstitialAds)
      if (source->Showing) return true;
  return false;
}
