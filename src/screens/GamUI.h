#pragma once
// The in-match panel: the theme title, the four item buttons of each offer with the choice timer
// bar and the coin reward of a pick; the two score bars with their multipliers, the final score,
// and the four kick buttons a winning player gets; the pause button and the pause screen it opens
// over the game until Resume.

#include <string>
#include <vector>

#include "platform/routine.h"
#include "platform/ui.h"
#include "ui/Panel.h"

class GamUI : public Panel {
 public:
  void Init() override;
  void Open() override;
  void Close() override;
  void Update() override;  // the timer bar

  // Title and item choice.
  void OpenTitle();
  void SetButValue(std::vector<std::string> values);
  void OpenObjButs();
  void CloseObjButs(const std::string& name = "");
  void OnPlayerCollect();
  void OnBut1(bool ison);
  void OnBut2(bool ison);
  void OnBut3(bool ison);
  void OnBut4(bool ison);

  // Score bars and kick buttons.
  void KickInit();
  void ScoresInit();
  void ScoreStart();
  void CloseScore();
  void SetAISlider(int value);
  void SetPlayerSlider(int value);
  platform::Routine PlayingScoreSlider(bool isPlay);
  // Starts the fill routine of one side on this panel.
  void StartScoreSlider(bool isPlay);
  int GetPlayerScore() const;
  void OpenKick();
  void Kick1();
  void Kick2();
  void Kick3();
  void Kick4();
  void CloseKick();

  // Pause: holds the whole game (clock, timed calls, routines, tweens, sounds) under the pause
  // screen until Resume. The button is there from the walk to the result screen.
  void Pause();
  void Resume();
  void HidePause();
  bool Paused() const;

  platform::Slider* _slider = nullptr;
  platform::SceneObject* ButBase = nullptr;
  platform::SceneObject* Title = nullptr;
  platform::Toggle* but1 = nullptr;
  platform::Toggle* but2 = nullptr;
  platform::Toggle* but3 = nullptr;
  platform::Toggle* but4 = nullptr;
  std::vector<platform::Image*> ButImages;
  std::vector<std::string> Values;
  bool IsButsOpen = false;
  platform::SceneObject* KickBase = nullptr;
  int ButIndex = 0;
  platform::SceneObject* ScoreBase = nullptr;
  platform::Slider* AISlider = nullptr;
  platform::Text* ScoreAItext = nullptr;
  platform::Text* AITimesText = nullptr;
  platform::Slider* PlayerSlider = nullptr;
  platform::Text* ScorePlayertext = nullptr;
  platform::Text* PlayerTimesText = nullptr;
  platform::Button* PauseButton = nullptr;
  platform::SceneObject* PauseScreen = nullptr;  // a root canvas of its own, over the game
  platform::Button* ResumeButton = nullptr;
  int AIScore = 0;
  int PlayerScore = 0;

 private:
  void Awake() override;
  void ObjButsInit();
  void PauseInit();
  void OnBut(int n, platform::Toggle* toggle, bool ison);
  // Child `index` of `node`, or a content error naming the panel.
  platform::SceneObject& ChildAt(platform::SceneObject& node, size_t index) const;

  platform::Text* TitleText = nullptr;  // the theme label on Title's child 0
};

// A side's multiplier: (score + 10) / 10 in integer division.
int ScoreMultiplier(int score);
