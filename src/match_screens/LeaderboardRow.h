#pragma once
// One row of the result screen's leaderboard: rank, flag, name and score of the entry it shows.

#include <glm/vec3.hpp>

#include "match_screens/LeaderboardEntry.h"
#include "platform/ui.h"

class LeaderboardRow : public platform::Component {
 public:
  void Init(glm::vec3 border, bool player);
  void Show(const LeaderboardEntryPtr& entry);
  // A row with no entry to show (above the first place, past the end of the list) shows nothing
  // rather than what it showed before.
  void ShowNothing();
  // The player's row during the climb: rank and score between the shown entry's and the end ones.
  void ShowClimb(float t, int end_rank, int score);
  // Another row: wraps to the top once it has scrolled out at the bottom.
  void WrapWhenScrolledOut();
  void ReturnToPlace();

  // Where the player's row sits among the content's rows for its rank: while an entry is shown,
  // and once the climb has ended.
  static int SlotWhenShown(int rank) { return rank > 5 ? 5 : rank + 2; }
  static int SlotAfterClimb(int rank) { return rank > 4 ? 5 : rank + 2; }

  platform::Text* RankText = nullptr;
  platform::Image* FlagImage = nullptr;
  platform::Text* NameText = nullptr;
  platform::Text* ScoreText = nullptr;
  int HomeSiblingIndex = 0;
  glm::vec3 WrapBorder{0.0f};
  bool IsPlayer = false;
  LeaderboardEntryPtr Entry;
};
