#pragma once
// The waterfall of one rewarded placement: asks its sources in order until one fills, shows the
// filled ad when played, pays out through the set-up's reward reaction, and loads anew after the
// shown ad, or after a back-off when no source had one.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ads/AdWaterfall.h"

class RewardedWaterfall : public AdWaterfall<RewardedAdSource, &RewardedAdSource::RequestReward> {
 public:
  RewardedWaterfall();

  void AttachHandlers() override;
  bool IsLoaded() const { return Filled != nullptr; }
  void OnRewardEarned();

  CallbackList<> RewardEarnedEvent;

 protected:
  void SetUpSource(RewardedAdSource& source, const AdSourceEntry& entry) override;
};
