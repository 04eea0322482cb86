/*
 * Hands each ad source its unit id, its order number and copies of its waterfall's handlers.
 * AddAll appends the handlers as they stand, so ones the waterfall adds later do not reach the
 * source, and a second Init would make each handler run twice.
 */
#include "ads/AdSources.h"

void RewardedAdSource::Init(const std::string& id, int32_t order,
                            const CallbackList<>& rewardEarned, const CallbackList<bool>& fill,
                            const CallbackList<>& restart) {
  AdUnitId = id;
  Order = order;
  RewardEarnedEvent.AddAll(rewardEarned);
  FillEvent.AddAll(fill);
  RestartRequestEvent.AddAll(restart);
}

void InterstitialAdSource::Init(const std::string& id, int32_t order,
                                const CallbackList<bool>& fill, const CallbackList<>& restart) {
  AdUnitId = id;
  Order = order;
  FillEvent.AddAll(fill);
  RestartRequestEvent.AddAll(restart);
}

void BannerAdSource::Init(const std::string& name, const std::string& id, int32_t order,
                          const CallbackList<bool>& fill, const CallbackList<>& restart) {
  Name = name;
  AdUnitId = id;
  Order = order;
  FillEvent.AddAll(fill);
  RestartRequestEvent.AddAll(restart);
}
