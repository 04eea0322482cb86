#include "ads/AdsCenter.h"

#include "ads/AdsController.h"

void AdsCenter::PlayReward(std::function<void()> action) {
  RewardEvemt = std::move(action);
  if (IsLoaded()) AdsController::Instance().StraightPlay("reward");
}

bool AdsCenter::IsLoaded() {
  return AdsController::Instance().IsLoaded("reward");
}

void AdsCenter::RewardCallBack() {
  // Taken before it runs: a reward is paid once, and the action may ask for another ad.
  std::function<void()> action = std::move(RewardEvemt);
  RewardEvemt = nullptr;
  if (action) action();
}
