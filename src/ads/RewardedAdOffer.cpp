#include "ads/RewardedAdOffer.h"

#include "ads/AdController.h"

// Made after the ad controller, which it plays through.
RewardedAdOffer::RewardedAdOffer() : ads_(AdController::Instance()) {}

void RewardedAdOffer::Show(std::function<void()> action) {
  reward_ = std::move(action);
  if (IsLoaded()) ads_.PlayWithoutDraw("reward");
}

bool RewardedAdOffer::IsLoaded() {
  return ads_.IsLoaded("reward");
}

void RewardedAdOffer::PayReward() {
  // Taken before it runs: a reward is paid once, and the action may ask for another ad.
  std::function<void()> action = std::move(reward_);
  reward_ = nullptr;
  if (action) action();
}
