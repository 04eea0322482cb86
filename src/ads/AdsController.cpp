#include "ads/AdsController.h"

#include "platform/log.h"

void AdsController::Init() {}

void AdsController::Play(const std::string& Name) { platform::log::Info("PlayAds:" + Name); }

void AdsController::StraightPlay(const std::string& Name) {
  platform::log::Info("StraightPlayAds:" + Name);
}

void AdsController::LoadAds(const std::string& name) { platform::log::Info("LoadAds:" + name); }

bool AdsController::IsLoaded(const std::string& name) {
  platform::log::Info("没有该广告：" + name);
  return false;
}
