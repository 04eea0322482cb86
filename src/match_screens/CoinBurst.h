#pragma once
// A short coin effect between two world points: coins burst out of the start into a small cloud,
// hold, then streak toward the end and vanish. A picture only; coins are pooled.

#include <deque>
#include <glm/vec3.hpp>
#include <vector>

#include "platform/resources.h"
#include "platform/routine.h"
#include "ui/Panel.h"

class CoinBurst : public Panel {
 public:
  void Init() override;
  void Close() override;
  // Shows the panel and starts a burst from `start` to `end` (world positions). A burst started
  // while another runs gets its own coins: bursts run side by side.
  void Open(glm::vec3 start, glm::vec3 end);
  using Panel::Open;

  const platform::Template* CoinTemplate = nullptr;
  std::vector<platform::SceneObject*> IdleCoins;
  // The number of coins of a burst is drawn as Range(CoinCountFrom, CoinCountTo).
  int CoinCountTo = 8;
  int CoinCountFrom = 12;
  float CloudRadius = 10.0f;
  float BurstSeconds = 0.3f;
  float HoldSeconds = 0.3f;
  float CollectSeconds = 5.0f;

  // Read by tests: the bursts under way.
  size_t RunningBursts() const { return running_; }

 private:
  // One burst's coins in spawn order and their places in the cloud; kept for reuse.
  struct Burst {
    std::vector<platform::SceneObject*> coins;
    std::vector<glm::vec3> targets;
    bool in_use = false;
  };

  platform::Routine BurstOut(glm::vec3 start, glm::vec3 end, Burst* burst);
  platform::Routine FlyToEnd(glm::vec3 end, Burst* burst);
  platform::SceneObject* TakeCoin();
  platform::SceneObject* MakeCoin();
  void ReturnCoins(std::vector<platform::SceneObject*>& coins);

  // A deque, so that a running burst's storage stays put when another burst is added.
  std::deque<Burst> bursts_;
  size_t running_ = 0;
};
