#pragma once
// The panels' façade over the rewarded placement "reward": keeps the caller's reward action,
// shows the ad only when one is ready, runs the action once when the reward is earned.

#include <functional>

#include "core/ContextManager.h"

class AdsCenter : public ContextManager<AdsCenter> {
 public:
  void PlayReward(std::function<void()> action);
  bool IsLoaded();
  void RewardCallBack();
  // The screen that asked no longer waits for its reward (it went on without it).
  void CancelReward() { RewardEvemt = nullptr; }

 private:
  friend class ContextManager<AdsCenter>;
  AdsCenter() = default;
  std::function<void()> RewardEvemt;
};
