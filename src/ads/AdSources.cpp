/*
 * Sets up an ad source of each type with the id and order of its placement row and the caller's
 * handlers; IsFill later raises those in FillEvent. Only the rewarded form takes play-over
 * handlers, and only the banner form takes a name.
 */
#include "ads/AdSources.h"

void RewardAdsObjcte::Init(const std::string& id, int32_t order, const CallbackList<>& playOver,
                           const CallbackList<bool>& fill, const CallbackList<>& restart) {
  ID = id;
  Order = order;
  PlayOverEvent.AddAll(playOver);
  FillEvent.AddAll(fill);
  RestartRequestEvent.AddAll(restart);
}

void InterstitialAdsObjcte::Init(const std::string& id, int32_t order,
                                 const CallbackList<bool>& fill, const CallbackList<>& restart) {
  ID = id;
  Order = order;
  FillEvent.AddAll(fill);
  RestartRequestEvent.AddAll(restart);
}

void BannerAdsObjcte::Init(const std::string& name, const std::string& id, int32_t order,
                           const CallbackList<bool>& fill, const CallbackList<>& restart) {
  Name = name;
  ID = id;
  Order = order;
  FillEvent.AddAll(fill);
  RestartRequestEvent.AddAll(restart);
}
