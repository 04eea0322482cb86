#pragma once
// The start screen: level, grade title and coins; prepares the next match behind itself and
// waits for the play button.

#include <functional>
#include <string>

#include "core/ContextManager.h"
#include "platform/ui.h"
#include "ui/Panel.h"

// What the start screen asks of the match above it, kept by the game context of the run: the
// composition root fills it in.
struct StartScreenLink : ContextManager<StartScreenLink> {
  // Prepares the next match when the screen opens; empty: nothing to prepare.
  std::function<void()> prepare_match;
};

class StartScreen : public Panel {
 public:
  void Init() override;
  void Open() override;
  void Close() override;

  platform::Button* PlayButton = nullptr;
  platform::Text* LevelText = nullptr;
  platform::Text* TitleText = nullptr;
  platform::Text* CoinText = nullptr;
  // The sound switch and its caption; templates without "SoundButton" have none.
  platform::Button* SoundButton = nullptr;
  platform::Text* SoundText = nullptr;

  // The grade title shown for a level: its own, else that of the highest level below it that has
  // one, else "".
  static std::string GradeTitle(int level);

 private:
  void OnPlayButton();
  void OnSoundButton();
  void ShowSound();
};
