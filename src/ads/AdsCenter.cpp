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
  if (RewardEvemt) RewardEvemt();
}
