/*
 * Gives typed access to the saved progress in the current game context's settings, with a default
 * for each value not stored yet. The setters of level, total score and rank fetch the old value
 * first and go through SaveProgress, so listeners get a Saved event with both values. The sound
 * switch is stored directly and raises none.
 */
#include "core/SavedProgress.h"

#include "core/GameContext.h"
#include "core/MatchEvents.h"
#include "platform/settings.h"

namespace {
platform::Settings& Store() {
  return GameContext::Current().GetSettings();
}

// Writes a progress value; the match's listeners hear whether it reached the disk once the
// store knows.
void SaveProgress(const char* key, match_event::Progress what, int before, int value) {
  // `error` is a view passed straight on to the listeners, while the other values are captured by
  // copy because the outcome can arrive after SetInt has returned.
  Store().SetInt(key, value, [what, before, value](std::string_view error) {
    Events().Raise(match_event::Saved{what, before, value, error});
  });
}
}  // namespace

int SavedProgress::Level() {
  return Store().GetInt(kLevel, 1);
}
void SavedProgress::SetLevel(int value) {
  SaveProgress(kLevel, match_event::Progress::Level, Level(), value);
}
int SavedProgress::TotalScore() {
  return Store().GetInt(kPlayerScore, 0);
}
void SavedProgress::SetTotalScore(int value) {
  SaveProgress(kPlayerScore, match_event::Progress::TotalScore, TotalScore(), value);
}
int SavedProgress::Rank() {
  return Store().GetInt(kPlayerRank, 3297);
}
void SavedProgress::SetRank(int value) {
  // Rank() is evaluated before the write: on a fresh store SetRank(3000) reports before 3297 and
  // after 3000.
  SaveProgress(kPlayerRank, match_event::Progress::Rank, Rank(), value);
}
int SavedProgress::Coins() {
  return Store().GetInt(kCoin, 0);
}

bool SavedProgress::SoundOn() {
  return Store().GetInt(kSoundOff, 0) == 0;
}

void SavedProgress::SetSoundOn(bool on) {
  Store().SetInt(kSoundOff, on ? 0 : 1);
}

int SavedProgress::ShownCoins() {
  int value = Coins();
  // Caps the returned number alone: 12000 stored gives 9999 here, and the store still holds 12000.
  return value > 9999 ? 9999 : value;
}
