#pragma once
// The one place that names the saved-progress keys and their defaults. Every read goes to the
// stored settings and every write goes to them at once.

class SavedProgress {
 public:
  SavedProgress() = delete;

  static int Level();
  static void SetLevel(int value);
  static int TotalScore();
  static void SetTotalScore(int value);
  static int Rank();
  static void SetRank(int value);
  // The coin balance capped at 9999 (the stored value itself is never clipped).
  static int ShownCoins();

  static constexpr const char* kLevel = "Level";
  static constexpr const char* kCoin = "coin";
  static constexpr const char* kPlayerScore = "PlayerScore";
  static constexpr const char* kPlayerRank = "PlayerRank";
  static constexpr const char* kFirstLaunch = "IsOnceOpenGame";
  // The player's sound switch on the start screen: 1 off, 0 (the default) on.
  static constexpr const char* kSoundOff = "SoundOff";
  static bool SoundOn();
  static void SetSoundOn(bool on);

 private:
  static int Coins();
};
