#pragma once
// The in-match panel: the theme title, the four item buttons of each offer with the choice timer
// bar and the coin reward of a pick; the two score bars with their multipliers, the final score,
// and the four kick buttons a winning player gets; the pause button and the pause screen it opens
// over the game until Resume.

#include <array>
#include <string>
#include <vector>

#include "platform/routine.h"
#include "platform/ui.h"
#include "ui/Panel.h"

class MatchPanel : public Panel {
 public:
  void Init() override;
  void Open() override;
  void Close() override;
  void Update() override;  // the timer bar

  // Title and item choice.
  void ShowTitle();
  void ShowOffer(std::vector<std::string> values);
  void OpenItemButtons();
  void CloseItemButtons(const std::string& name = "");
  void BurstPickedCoins();

  // Score bars and kick buttons.
  void InitKickButtons();
  void InitScoreBars();
  void ResetScores();
  void HideScores();
  void AddRivalPoints(int value);
  void AddPlayerPoints(int value);
  platform::Routine UpdateScoreBar(bool player);
  // Starts the fill routine of one side on this panel.
  void StartScoreBarUpdate(bool player);
  int FinalScore() const;
  void ShowKickButtons();
  void Kick1();
  void Kick2();
  void Kick3();
  void Kick4();
  void KickChosen();

  // Pause: holds the whole game (clock, timed calls, routines, tweens, sounds) under the pause
  // screen until Resume. The button is there from the walk to the result screen.
  void Pause();
  void Resume();
  void HidePause();
  bool Paused() const;

  platform::Slider* ChoiceTimer = nullptr;
  platform::SceneObject* ItemButtonBar = nullptr;
  platform::SceneObject* TitleBar = nullptr;
  std::array<platform::Toggle*, 4> ItemButtons{};  // one choice: at most one is on
  std::vector<platform::Image*> ItemPictures;
  std::vector<std::string> OfferedItems;
  bool ItemButtonsOpen = false;
  platform::SceneObject* KickButtons = nullptr;
  int ChosenKick = 0;
  platform::SceneObject* ScoreBars = nullptr;
  platform::Slider* RivalScoreBar = nullptr;
  platform::Text* RivalScoreText = nullptr;
  platform::Text* RivalMultiplierText = nullptr;
  platform::Slider* PlayerScoreBar = nullptr;
  platform::Text* PlayerScoreText = nullptr;
  platform::Text* PlayerMultiplierText = nullptr;
  platform::Button* PauseButton = nullptr;
  platform::SceneObject* PauseScreen = nullptr;  // a root canvas of its own, over the game
  platform::Button* ResumeButton = nullptr;
  int RivalScore = 0;
  int PlayerScore = 0;

 private:
  void Awake() override;
  void InitItemButtons();
  void InitPause();
  // Kicks 1 to 3: the kick once a rewarded video has paid.
  void AdKick(int kick);
  void OnItemButton(int n, platform::Toggle* toggle, bool on);
  // Child `index` of `node`, or a content error naming the panel.
  platform::SceneObject& ChildAt(platform::SceneObject& node, size_t index) const;

  platform::Text* TitleText = nullptr;  // the theme label on TitleBar's child 0
};

// A side's multiplier: (score + 10) / 10 in integer division.
int ScoreMultiplier(int score);
