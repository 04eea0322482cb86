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
  // The rank this result saves; the player's counter ends on it.
  int RankAfterCredit() const;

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
  // The entries next to the player's new place, nearest first: the window after the climb shows
  // them at the ranks next to the saved one.
  std::vector<LeaderboardEntryPtr> FinalAbove;
  std::vector<LeaderboardEntryPtr> FinalBelow;
  int EntryIndex = 0;
  int ClimbEndRank = 0;  // set when the climb starts

 private:
  platform::VerticalLayout* Layout() const;
  void MakeTopBoard(const LeaderboardEntryPtr& old_entry, const LeaderboardEntryPtr& new_entry);
  void MakeClimbingBoard();
  void AddClimbEntries(int climb_steps);
  void KeepFinalNeighbours(int nearest_above, int nearest_below);
  void ShowTopWindow();
  void ShowClimbingWindow();
  void ShowFinalWindow(int rank);

  // A fresh entry for this result. Entries are drawn anew for every result, but one that only
  // the pool still holds (no list keeps it, no row shows it) is drawn again in its old storage:
  // a result allocates only while the pool grows to what a leaderboard holds.
  LeaderboardEntryPtr NewEntry(int rank, int score);
  std::vector<LeaderboardEntryPtr> entry_pool_;
  size_t next_free_entry_ = 0;
  int saved_score_ = 0;
  int saved_rank_ = 0;
  bool credit_bonus_ = false;  // the credit is the bonus's three times the final score
  int new_rank_ = 0;           // the new total's place on the board
  int back_rank_ = 0;          // what the back button would save for this match
};
