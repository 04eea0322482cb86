#pragma once
// Put on a button that shows a rewarded video: dims it while no video is ready and brings it back
// as soon as one has loaded, so a player sees before tapping whether the tap will play one.

#include "platform/scene.h"
#include "platform/ui.h"
#include "ui/UiManager.h"

class RewardedAdButton : public platform::Component {
 public:
  // What a tap on such a button says while no video is ready.
  static constexpr const char* kNoVideoLine = "No video right now";
  static constexpr float kDimmedAlpha = 0.4f;

  void Awake() override;
  void Update() override { Refresh(); }
  void OnActiveChanged(bool active_in_hierarchy) override;
  // Takes the look of whether a video is ready now.
  void Refresh();
  bool ShowsReady() const { return shows_ready_; }

  // Tells the player, just above or below `near`, that there is no video to show.
  static void SayNoVideo(const platform::SceneObject& near, UiManager::NoticePlace place);

 private:
  platform::CanvasGroup* group_ = nullptr;
  float normal_alpha_ = 1.0f;
  bool shows_ready_ = true;
};
