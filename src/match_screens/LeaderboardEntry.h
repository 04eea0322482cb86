#pragma once
// One leaderboard entry: rank, nation flag, name and score. The flag and the name are drawn at
// random when the entry is made. Entries are shared: a row shows an entry, and a later change of
// the entry (the final window's rank raise) shows on the row too.

#include <memory>
#include <string>

#include "platform/resources.h"

struct LeaderboardEntry {
  LeaderboardEntry(int rank, int score) { Redraw(rank, score); }
  // Takes the rank and score and draws the flag and the name afresh, as a new entry would.
  void Redraw(int rank, int score);
  int Rank = 0;
  const platform::Sprite* Flag = nullptr;
  std::string Name;
  int Score = 0;
};

using LeaderboardEntryPtr = std::shared_ptr<LeaderboardEntry>;
inline LeaderboardEntryPtr MakeLeaderboardEntry(int rank, int score) {
  return std::make_shared<LeaderboardEntry>(rank, score);
}
