/*
 * Reads and writes the player's progress through the settings of the current game context, keeping
 * no copy here. Level, score and rank are written through SaveProgress, which raises a Saved event
 * with the old and new value. Coins and the sound switch are written without a callback, so
 * changing them raises no such event.
 */
#include "core/GameTools.h"

#include "core/GameContext.h"
#include "core/MatchEvents.h"

namespace {
platform::Settings& Store() {
  return GameContext::Current().GetSettings();
}

// Writes a progress value; the match's listeners hear whether it reached the disk once the
// store knows.
void SaveProgress(const char* key, match_event::Progress what, int before, int value) {
  // The callback may run after this function has returned, so it captures its numbers by value.
  // Callers read `before` while building the arguments, ahead of the write; afterwards the old
  // value would be lost.
  Store().SetInt(key, value, [what, before, value](std::string_view error) {
    Events().Raise(match_event::Saved{what, before, value, error});
  });
}
}  // namespace

int GameTools::Level() {
  return Store().GetInt(kLevel, 1);
}
void GameTools::SetLevel(int value) {
  SaveProgress(kLevel, match_event::Progress::Level, Level(), value);
}
int GameTools::PlayerScore() {
  return Store().GetInt(kPlayerScore, 0);
}
void GameTools::SetPlayerScore(int value) {
  SaveProgress(kPlayerScore, match_event::Progress::TotalScore, PlayerScore(), value);
}
int GameTools::PlayerRank() {
  return Store().GetInt(kPlayerRank, 3297);
}
void GameTools::SetPlayerRank(int value) {
  SaveProgress(kPlayerRank, match_event::Progress::Rank, PlayerRank(), value);
}
int GameTools::coin() {
  return Store().GetInt(kCoin, 0);
}
void GameTools::SetCoin(int value) {
  Store().SetInt(kCoin, value);
}

bool GameTools::SoundOn() {
  // The key stores "off", so a store without it reads 0 and the sound is on.
  return Store().GetInt(kSoundOff, 0) == 0;
}

void GameTools::SetSoundOn(bool on) {
  Store().SetInt(kSoundOff, on ? 0 : 1);
}

int GameTools::GetCoin() {
  int value = coin();
  return value > 9999 ? 9999 : value;
}
