#pragma once
// A short coin effect between two world points: coins burst out of the start into a small cloud,
// hold, then streak toward the end and vanish. A picture only; coins are pooled.

#include <deque>
#include <glm/vec3.hpp>
#include <vector>

#include "platform/resources.h"
#include "platform/routine.h"
#include "ui/Panel.h"

class CoinCollect : public Panel {
 public:
  void Init() override;
  void Close() override;
  // Shows the panel and starts a burst from `start` to `end` (world positions). A burst started
  // while another runs gets its own coins: bursts run side by side.
  void Open(glm::vec3 start, glm::vec3 end);
  using Panel::Open;

  const platform::Template* PrefabCoin = nullptr;
  std::vector<platform::SceneObject*> KeyValues;  // idle coins
  int maxIcon = 8;
  int minIcon = 12;
  float range = 10.0f;
  float timeToBoom = 0.3f;
  float timeToStop = 0.3f;
  float timeToCollect = 5.0f;

  // Read by tests: the bursts under way.
  size_t RunningBursts() const { return running_; }

 private:
  // One burst's coins in spawn order and their places in the cloud; kept for reuse.
  struct Burst {
    std::vector<platform::SceneObject*> games;
    std::vector<glm::vec3> targets;
    bool in_use = false;
  };

  platform::Routine OnBoom(glm::vec3 start, glm::vec3 end, Burst* burst);
  platform::Routine FlyToPos(glm::vec3 end, Burst* burst);
  platform::SceneObject* GetObj();
  platform::SceneObject* CreateCurrencyObj();
  void RecycleObj(std::vector<platform::SceneObject*>& games);

  // A deque, so that a running burst's storage stays put when another burst is added.
  std::deque<Burst> bursts_;
  size_t running_ = 0;
};
