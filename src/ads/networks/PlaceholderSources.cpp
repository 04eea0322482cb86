// The networks without an integration here: their sources never have an ad and say so at once.

#include "ads/AdSourceRegistry.h"

namespace {

class NoFillRewarded : public RewardedAdSource {
 public:
  void RequestReward() override { ReportFill(false); }
};
class NoFillInterstitial : public InterstitialAdSource {
 public:
  void RequestInterstitial() override { ReportFill(false); }
};
class NoFillBanner : public BannerAdSource {
 public:
  void RequestBanner() override { ReportFill(false); }
};

}  // namespace

void RegisterPlaceholderSources(AdSourceRegistry& registry) {
  for (const char* network : {"admob", "csj", "audiencenetwork"}) {
    registry.Register<NoFillRewarded>(network);
    registry.Register<NoFillInterstitial>(network);
    registry.Register<NoFillBanner>(network);
  }
}
