#include "ui/RewardedAdButton.h"

#include "ads/RewardedAdOffer.h"

void RewardedAdButton::Awake() {
  WantUpdates(platform::kUpdate);
  group_ = Object().GetComponent<platform::CanvasGroup>();
  if (!group_) group_ = &Object().AddComponent<platform::CanvasGroup>();
  normal_alpha_ = group_->Alpha();
}

void RewardedAdButton::OnActiveChanged(bool active_in_hierarchy) {
  // Before the frame that shows the button is drawn, not one update later.
  if (active_in_hierarchy) Refresh();
}

void RewardedAdButton::Refresh() {
  const bool ready = RewardedAdOffer::Instance().VideoReady();
  if (ready == shows_ready_) return;
  shows_ready_ = ready;
  // Still takes taps: a tap while dimmed says why nothing plays.
  group_->SetAlpha(ready ? normal_alpha_ : kDimmedAlpha * normal_alpha_);
}

void RewardedAdButton::SayNoVideo(const platform::SceneObject& near, UiManager::NoticePlace place) {
  UiManager::Instance().ShowNotice(kNoVideoLine, near, place);
}
