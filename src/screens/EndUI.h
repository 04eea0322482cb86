#pragma once
// The result screen: the saved total score and level, a leaderboard window around the player,
// a back button that credits the match's final score and a bonus button that credits three
// times it after a rewarded ad; the climb animation; then back to the start screen.

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <vector>

#include "platform/ui.h"
#include "screens/RankItem.h"
#include "screens/RankValue.h"
#include "ui/Panel.h"

class EndUI : public Panel {
 public:
  void Awake() override;
  void Init() override;
  void Open() override;
  void Close() override;
  void FixedUpdate() override;

  void OnBackBut();
  void OnAdsBut();
  void RecurBick();
  void RankOpen();
  void AdsRankOpen();
  void ShowOutcome(bool bonus);
  void PlayCoinCollect();

  // Leaderboard entries.
  void RankValueInit();
  RankValuePtr GetRankValue();
  // Rows and climb.
  void RankInIt();
  void SetValues();
  void RankShow();
  void AnimRank();
  void Recycle();
  void SetEndValue();

  platform::Button* BackBut = nullptr;
  platform::Button* AdsBut = nullptr;
  int PlayerScore = 0;
  platform::Text* ScoreText = nullptr;
  platform::Text* LevelText = nullptr;
  // "Outcome/Text": who won and the points this match credits; templates without it show none.
  platform::Text* OutcomeText = nullptr;
  bool IsAds = false;
  bool IsRank = false;

  platform::SceneObject* Content = nullptr;
  RankItem* RankPlayerUI = nullptr;
  std::vector<RankItem*> RankUI;
  glm::vec2 ContentOldVector2{0.0f};
  glm::vec3 dic{0.0f};
  int MoveMin = 90;
  float MoveTime = 0.0f;
  float Movebase = 0.0f;
  int AllMoveTime = 0;
  std::vector<RankValuePtr> rankValues;  // null: an empty slot
  bool top = false;
  std::vector<RankValuePtr> End_rankValues;
  int ValuesIndex = 0;

  // The saved values the entries were generated from (read at RankValueInit).
  int SavedScore() const { return saved_score_; }
  int SavedRank() const { return saved_rank_; }

 private:
  platform::VerticalLayout* Layout() const;
  int saved_score_ = 0;
  int saved_rank_ = 0;
  bool credit_bonus_ = false;  // the credit is the bonus's three times the final score
};
