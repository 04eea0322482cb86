#pragma once
// The result screen: the saved total score and level, a leaderboard window around the player,
// a back button that credits the match's final score and a bonus button that credits three
// times it after a rewarded ad; the climb animation; then back to the start screen.

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <vector>

#include "match_screens/LeaderboardEntry.h"
#include "match_screens/LeaderboardRow.h"
#include "platform/ui.h"
#include "ui/Panel.h"

class ResultScreen : public Panel {
 public:
  void Awake() override;
  void Init() override;
  void Open() override;
  void Close() override;
  void FixedUpdate() override;

  void OnBackButton();
  void OnBonusButton();
  void OnBonusEarned();
  void ShowResult();
  void ShowBonusResult();
  void ShowOutcome(bool bonus);
  void PlayCoinBurst();

  // Leaderboard entries.
  void MakeLeaderboard();
  LeaderboardEntryPtr NextEntry();
  // Rows and climb.
  void InitLeaderboardRows();
  void ShowEntries();
  void StartClimb();
  void StepClimb();
  void EndClimb();
  void CreditScore();

  platform::Button* BackButton = nullptr;
  platform::Button* BonusButton = nullptr;
  int CreditPoints = 0;
  platform::Text* ScoreText = nullptr;
  platform::Text* LevelText = nullptr;
  // "Outcome/Text": who won and the points this match credits; templates without it show none.
  platform::Text* OutcomeText = nullptr;
  bool BonusTaken = false;
  bool Climbing = false;

  platform::SceneObject* Content = nullptr;
  LeaderboardRow* PlayerRow = nullptr;
  std::vector<LeaderboardRow*> Rows;
  glm::vec2 ContentStart{0.0f};
  glm::vec3 RowStep{0.0f};
  int ScrollSpeed = 90;
  float ClimbProgress = 0.0f;
  float ClimbSpeed = 0.0f;
  int PlacesToClimb = 0;
  std::vector<LeaderboardEntryPtr> Entries;  // null: an empty slot
  bool NearTop = false;
  std::vector<LeaderboardEntryPtr> FinalEntries;
  int EntryIndex = 0;

  // The saved values the entries were generated from (read at MakeLeaderboard).

 private:
  platform::VerticalLayout* Layout() const;
  int saved_score_ = 0;
  int saved_rank_ = 0;
  bool credit_bonus_ = false;  // the credit is the bonus's three times the final score
};
