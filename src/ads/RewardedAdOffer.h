#pragma once
// The panels' façade over the rewarded placement "reward": keeps the caller's reward action,
// shows the ad only when one is ready, runs the action once when the reward is earned.

#include <functional>

#include "core/ContextManager.h"

class AdController;

class RewardedAdOffer : public ContextManager<RewardedAdOffer> {
 public:
  // Keeps the action; true when a ready ad was asked to show, false when none was ready (the
  // caller tells the player so).
  bool Show(std::function<void()> action);
  bool IsLoaded();
  // Whether an ad is ready, quietly: the buttons that show one ask every frame.
  bool VideoReady();
  void PayReward();
  // The screen that asked no longer waits for its reward (it went on without it).
  void CancelReward() { reward_ = nullptr; }

 private:
  friend class ContextManager<RewardedAdOffer>;
  RewardedAdOffer();
  AdController& ads_;
  std::function<void()> reward_;
};
