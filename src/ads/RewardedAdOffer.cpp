#include "ads/RewardedAdOffer.h"

#include "ads/AdController.h"

// Made after the ad controller, which it plays through.
RewardedAdOffer::RewardedAdOffer() : ads_(AdController::Instance()) {}

bool RewardedAdOffer::Show(std::function<void()> action) {
  reward_ = std::move(action);
  if (!IsLoaded()) return false;
  ads_.PlayWithoutDraw("reward");
  return true;
}

bool RewardedAdOffer::IsLoaded() {
  return ads_.IsLoaded("reward");
}

bool RewardedAdOffer::VideoReady() {
  return AdController::Instance().VideoReady("reward");
}

void RewardedAdOffer::PayReward() {
  // Taken before it runs: a reward is paid once, and the action may ask for another ad.
  std::function<void()> action = std::move(reward_);
  reward_ = nullptr;
  if (action) action();
}
