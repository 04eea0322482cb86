#include "core/GameTools.h"

#include "core/GameContext.h"

namespace {
platform::Settings& Store() {
  return GameContext::Current().GetSettings();
}
}  // namespace

int GameTools::Level() {
  return Store().GetInt(kLevel, 1);
}
void GameTools::SetLevel(int value) {
  Store().SetInt(kLevel, value);
}
int GameTools::PlayerScore() {
  return Store().GetInt(kPlayerScore, 0);
}
void GameTools::SetPlayerScore(int value) {
  Store().SetInt(kPlayerScore, value);
}
int GameTools::PlayerRank() {
  return Store().GetInt(kPlayerRank, 3297);
}
void GameTools::SetPlayerRank(int value) {
  Store().SetInt(kPlayerRank, value);
}
int GameTools::coin() {
  return Store().GetInt(kCoin, 0);
}
void GameTools::SetCoin(int value) {
  Store().SetInt(kCoin, value);
}

bool GameTools::SoundOn() {
  return Store().GetInt(kSoundOff, 0) == 0;
}

void GameTools::SetSoundOn(bool on) {
  Store().SetInt(kSoundOff, on ? 0 : 1);
}

int GameTools::GetCoin() {
  int value = coin();
  return value > 9999 ? 9999 : value;
}
