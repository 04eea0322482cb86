#pragma once
// One leaderboard entry: rank, nation flag, name and score. The flag and the name are drawn at
// random when the entry is made. Entries are shared: a row shows an entry, and a later change of
// the entry (the final window's rank raise) shows on the row too.

#include <memory>
#include <string>

#include "platform/resources.h"

struct RankValue {
  RankValue(int rank, int score);
  int RankIndex = 0;
  const platform::Sprite* NationImage = nullptr;
  std::string Name;
  int ScoreValue = 0;
};

using RankValuePtr = std::shared_ptr<RankValue>;
inline RankValuePtr MakeRankValue(int rank, int score) {
  return std::make_shared<RankValue>(rank, score);
}
