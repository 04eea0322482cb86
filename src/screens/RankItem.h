#pragma once
// One row of the result screen's leaderboard: rank, flag, name and score of the entry it shows.

#include <glm/vec3.hpp>

#include "platform/ui.h"
#include "screens/RankValue.h"

class RankItem : public platform::Component {
 public:
  void InIt(glm::vec3 border, bool player);
  void SetValue(const RankValuePtr& rankValue);
  // The player's row during the climb: rank and score between the shown entry's and its end.
  void UpdatePoint(float t, int rank, int score);
  // Another row: wraps to the top once it has scrolled out at the bottom.
  void UpdatePoint();
  void Recycle(bool top);

  platform::Text* RankText = nullptr;
  platform::Image* NationImage = nullptr;
  platform::Text* NameText = nullptr;
  platform::Text* ScoreText = nullptr;
  int oldSiblingIndex = 0;
  glm::vec3 Border{0.0f};
  bool IsPlayer = false;
  RankValuePtr RankValue;
};
