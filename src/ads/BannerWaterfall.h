#pragma once
// The waterfall of one banner placement: requesting a source is what shows its banner. The first
// fill is kept for the run; later reports are only logged.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ads/AdWaterfall.h"

class BannerWaterfall : public AdWaterfall<BannerAdSource, &BannerAdSource::RequestBanner> {
 public:
  BannerWaterfall();

  void OnFill(bool filled) override;

  bool Shown = false;  // a source has filled: its banner stays for the run

 protected:
  void SetUpSource(BannerAdSource& source, const AdSourceEntry& entry) override;
};
