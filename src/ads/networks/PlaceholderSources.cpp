// The networks without an integration here: their sources never have an ad and say so at once.

#include "ads/AdSourceRegistry.h"

namespace {

class NoFillReward : public RewardAdsObjcte {
 public:
  void RequestReward() override { IsFill(false); }
};
class NoFillInterstitial : public InterstitialAdsObjcte {
 public:
  void RequestInterstitial() override { IsFill(false); }
};
class NoFillBanner : public BannerAdsObjcte {
 public:
  void RequestBanner() override { IsFill(false); }
};

}  // namespace

void RegisterPlaceholderSources(AdSourceRegistry& registry) {
  for (const char* network : {"admob", "csj", "audiencenetwork"}) {
    registry.Register<NoFillReward>(network);
    registry.Register<NoFillInterstitial>(network);
    registry.Register<NoFillBanner>(network);
  }
}
