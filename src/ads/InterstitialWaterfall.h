#pragma once
// The waterfall of one interstitial placement: asks its sources in order until one fills, shows
// the filled ad when played and loads anew after it, or after a back-off when no source had one;
// no reward, no readiness query.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ads/AdWaterfall.h"

class InterstitialWaterfall
    : public AdWaterfall<InterstitialAdSource, &InterstitialAdSource::RequestInterstitial> {
 public:
  InterstitialWaterfall();

 protected:
  void SetUpSource(InterstitialAdSource& source, const AdSourceEntry& entry) override;
};
