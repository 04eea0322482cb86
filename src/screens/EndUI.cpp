/*
 * Builds a generated leaderboard around the saved rank, animates the player's climb through it and
 * credits the match. RankOpen sets PlayerScore and AllMoveTime, RankValueInit makes the entries
 * from them, and SetValues fills the rows. Either button leads to RankShow; FixedUpdate then steps
 * AnimRank until the climb is done, Recycle restores the rows, SetEndValue saves the new rank and
 * total, and Close ends the match 1.8 seconds later. rankValues runs from the bottom of the board
 * up with ValuesIndex as the reading position, while End_rankValues holds the final rows from the
 * top down.
 */
#include "screens/EndUI.h"

#include <algorithm>
#include <limits>

#include "ads/AdController.h"
#include "ads/RewardedAdOffer.h"
#include "characters/RunwayCharacter.h"
#include "core/GameManager.h"
#include "core/MatchEvents.h"
#include "core/SavedProgress.h"
#include "platform/math.h"
#include "platform/random.h"
#include "screens/CoinCollect.h"
#include "screens/GamUI.h"
#include "screens/MatchLink.h"
#include "services/SoundRegistry.h"
#include "ui/UiManager.h"

namespace {

// A random integer from lo to hi, both included.
int Between(int lo, int hi) {
  // Range leaves out its upper bound, so hi + 1 lets hi itself be drawn: Between(20, 49) can give
  // 49.
  return platform::GameRandom().Range(lo, hi + 1);
}

// The saved score and rank come from a file and may lie near the integer limits: sums with them
// are made in 64 bits and stop at the limits instead of wrapping.
int Saturated(long long value) {
  return static_cast<int>(std::clamp<long long>(value, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
}

// May be null. The callers test it and then take a score of 0, assume a win or skip the step.
GamUI* MatchPanel() {
  return UiManager::Instance().FindPanel<GamUI>("GamUI", UiLayer::Middle);
}

}  // namespace

// --- entries ---

RankValue::RankValue(int rank, int score) : RankIndex(rank), ScoreValue(score) {
  // Building an entry takes up to two numbers from the shared game generator, so adding, dropping
  // or reordering entries changes what a given seed yields afterwards.
  auto& manager = GameManager::Instance();
  // Without flags or names the entry keeps no flag or an empty name rather than reading past
  // an empty list.
  if (manager.NationFlags && !manager.NationFlags->empty()) {
    const auto& flags = *manager.NationFlags;
    NationImage = flags[platform::GameRandom().Range(0, static_cast<int>(flags.size()))];
  }
  if (!manager.RandomNames.empty()) {
    const auto at = static_cast<size_t>(
        platform::GameRandom().Range(0, static_cast<int>(manager.RandomNames.size())));
    Name = manager.RandomNames[at];
    // The flag drawn above still takes its number, so a seed draws the same names as before.
    if (at < manager.NameFlags.size() && manager.NameFlags[at]) NationImage = manager.NameFlags[at];
  }
}

// Reads PlayerScore and AllMoveTime, so both must be set first. AllMoveTime comes in as the wanted
// climb, a tenth of the score, and goes out as the places the animation will really climb. Up to
// rank 50 the board is made of random scores and the climb is whatever the new total gains in it;
// further down the climb is chosen first and the entries are built to fit.
void EndUI::RankValueInit() {
  const long long saved_score = SavedProgress::TotalScore();
  const long long saved_rank = SavedProgress::Rank();
  const long long earned = PlayerScore;
  saved_score_ = static_cast<int>(saved_score);
  saved_rank_ = static_cast<int>(saved_rank);
  long long places = AllMoveTime;
  rankValues.clear();
  End_rankValues.clear();
  top = false;
  RankValuePtr old_entry = MakeRankValue(0, static_cast<int>(saved_score));
  RankValuePtr new_entry = MakeRankValue(0, Saturated(saved_score + earned));

  if (saved_rank <= 50) {
    top = true;
    // The old entry goes in before the new one: should saturation make their scores equal, the
    // stable sort still leaves the new entry higher, so the climb is at least one place.
    rankValues.push_back(old_entry);
    rankValues.push_back(new_entry);
    // Two entries 20 to 49 points lower give the starting place neighbours below it; SetValues
    // steps back two slots to show them.
    for (int i = 0; i < 2; ++i)
      rankValues.push_back(MakeRankValue(0, Saturated(saved_score - Between(20, 49))));
    // One draw limits all forty scores. With spread 120 they run from 150 below the saved score to
    // 119 above it; with 0 they all lie below.
    int spread = Between(0, 199);
    for (int i = 0; i < 40; ++i)
      rankValues.push_back(MakeRankValue(static_cast<int>(saved_rank),
                                         Saturated(saved_score + Between(-150, spread - 1))));
    // Neighbours swap only when the later one is strictly lower: equal scores keep their order.
    std::stable_sort(
        rankValues.begin(), rankValues.end(),
        [](const RankValuePtr& a, const RankValuePtr& b) { return a->ScoreValue < b->ScoreValue; });
    const int count = static_cast<int>(rankValues.size());
    // Scores ascend, so the last entry is rank 1. With 44 entries, index 10 is rank 34.
    for (int j = 0; j < count; ++j) rankValues[j]->RankIndex = count - j;
    int old_index = static_cast<int>(std::find(rankValues.begin(), rankValues.end(), old_entry) -
                                     rankValues.begin());
    int new_index = static_cast<int>(std::find(rankValues.begin(), rankValues.end(), new_entry) -
                                     rankValues.begin());
    ValuesIndex = old_index;
    // The final window has four neighbours, listed from the highest down: normally two above the
    // new place and two below. In first place there is none above, so four come from below; in
    // second place it is one and three.
    int rows_above = std::clamp(count - 1 - new_index, 0, 2);
    auto add = [&](int index) {
      if (index >= 0 && index < count) End_rankValues.push_back(rankValues[index]);
    };
    for (int index = new_index + rows_above; index >= new_index + 1; --index) add(index);
    add(new_index - 1);
    add(new_index - 2);
    if (new_index == count - 1) {
      add(new_index - 3);
      add(new_index - 4);
    } else if (new_index == count - 2) {
      add(new_index - 3);
    }
    AllMoveTime = new_index - old_index;
    // The player's own row stands for these two places, so they become empty slots that SetValues
    // and GetRankValue pass over. End_rankValues was filled before this and holds no nulls.
    rankValues[old_index] = nullptr;
    rankValues[new_index] = nullptr;
    return;
  }

  // A climb that would reach the top 50 ends at rank 45 exactly, and the next match then uses the
  // sorted board above. From rank 52 a climb of 3 becomes 7; from rank 60 a climb of 40 becomes
  // 15.
  if (saved_rank - places <= 50) {
    places = saved_rank - 45;
  } else if (places == 0 && earned != 0) {
    // Fewer than ten points give no place by division, so chance decides: of the 100 rolls, 46
    // give no place, 30 give one, 15 give two and 9 give three.
    int roll = Between(0, 99);
    places = roll <= 45 ? 0 : roll <= 75 ? 1 : roll <= 90 ? 2 : 3;
  }
  AllMoveTime = static_cast<int>(places);
  const long long top_score = std::max(saved_score, 0LL);
  // The two entries just below the player: first 10 to 19 points under the saved score, then 1 to
  // 9 above that, for example 500, 485 and 492. Near zero the clamp holds them between 0 and the
  // saved score, and top_score keeps its bounds in order if the saved score is negative.
  rankValues.push_back(
      MakeRankValue(Saturated(saved_rank + 2),
                    Saturated(std::clamp(saved_score - Between(10, 19), 0LL, top_score))));
  long long score_below = rankValues.back()->ScoreValue;
  rankValues.push_back(
      MakeRankValue(Saturated(saved_rank + 1),
                    Saturated(std::clamp(score_below + Between(1, 9), 0LL, top_score))));
  if (places > 0) {
    // A long climb gets at most 100 entries; with 300 places each stands for about three ranks.
    const int climb_steps = static_cast<int>(std::clamp(places, 1LL, 100LL));
    int points_left = static_cast<int>(earned);
    for (int i = 1; i <= climb_steps; ++i) {
      // An even share of the points still to give out, stretched by half to vary the steps: 120
      // points over 12 steps give a share of 10, stretched to 15, and a draw from 1 to 14. The
      // last step is not stretched, and with more than one point left it leaves at least one, so
      // its entry stays below the player's new total.
      int share = points_left / (climb_steps - i + 1);
      if (i != climb_steps) share = static_cast<int>(static_cast<float>(share) * 1.5f);
      // Range(1, share) excludes share; below 1 the bounds are reversed and the draw lies in
      // [share, 1].
      int step_points = share == 1 ? 1 : platform::GameRandom().Range(1, share);
      points_left -= step_points;
      long long rank;
      // The last two ranks are set directly so that they are neighbours however coarse the steps
      // were: from rank 1000 with 300 places they are 701 and 700.
      if (i == climb_steps - 1)
        rank = saved_rank + 1 - places;
      else if (i == climb_steps)
        rank = saved_rank - places;
      else if (i <= 41 || places <= 100)
        rank = saved_rank - i;
      else
        // lerp(1, places, i / 100) truncated, in exact integers: in floats a whole result such as
        // 1 + 150 * 0.42 = 64 comes out just below and truncates one place short.
        rank = saved_rank - (1 + (places - 1) * i / 100);
      rankValues.push_back(
          MakeRankValue(Saturated(rank), Saturated(saved_score + earned - points_left)));
    }
  }
  // Two entries stay ahead of the player at the end, the nearer one by 30 to 39 points.
  rankValues.push_back(MakeRankValue(Saturated(saved_rank - places - 1),
                                     Saturated(saved_score + earned + Between(30, 39))));
  long long score_above = rankValues.back()->ScoreValue;
  rankValues.push_back(
      MakeRankValue(Saturated(saved_rank - places - 2), Saturated(score_above + Between(1, 9))));
  const size_t count = rankValues.size();
  // Four entries exist even for a climb of 0: two below the player and two above.
  End_rankValues = {rankValues[count - 1], rankValues[count - 2], rankValues[count - 3],
                    rankValues[count - 4]};
  // The player takes the rank of the entry just passed, so that entry and the one under it move
  // down by one. From rank 200 with 12 places, 188 and 189 become 189 and 190 beside the player's
  // 188. The entries are shared with rankValues, so rows show the shifted numbers during the climb
  // too.
  End_rankValues[2]->RankIndex = Saturated(End_rankValues[2]->RankIndex + 1LL);
  End_rankValues[3]->RankIndex = Saturated(End_rankValues[3]->RankIndex + 1LL);
}

// Supplies the next entry to a row that wraps to the top. Once the list is used up it keeps
// returning the last entry; the result is null if the list is empty or its last slot is, and
// SetValue then leaves the row's texts alone.
RankValuePtr EndUI::GetRankValue() {
  const int last = static_cast<int>(rankValues.size()) - 1;
  if (last < 0) return nullptr;
  // With fewer entries than rows the lower bound would pass the upper one; never read past
  // the list.
  int lo = std::min(static_cast<int>(RankUI.size()) - 1, last);
  ValuesIndex = std::clamp(ValuesIndex + 1, lo, last);
  while (!rankValues[ValuesIndex]) {
    if (ValuesIndex == last) return rankValues[last];
    ++ValuesIndex;
  }
  return rankValues[ValuesIndex];
}

// --- rows ---

void RankItem::InIt(glm::vec3 border, bool player) {
  Border = border;
  auto need = [this](const char* name) -> platform::SceneObject& {
    platform::SceneObject* node = Object().Find(name);
    if (!node)
      throw platform::ContentError("Prefabs/UI/EndUI", "leaderboard row \"" + Object().Name() +
                                                           "\" has no child \"" + name + "\"");
    return *node;
  };
  RankText = need("RankText").GetComponent<platform::Text>();
  NationImage = need("NationImage").GetComponent<platform::Image>();
  NameText = need("NameText").GetComponent<platform::Text>();
  ScoreText = need("ScoreText").GetComponent<platform::Text>();
  if (!RankText || !NationImage || !NameText || !ScoreText)
    throw platform::ContentError("Prefabs/UI/EndUI",
                                 "leaderboard row \"" + Object().Name() +
                                     "\" needs texts RankText, NameText, ScoreText and an image "
                                     "NationImage");
  IsPlayer = player;
  // Wrapping reorders the rows during the climb; Recycle needs this index to put them back.
  oldSiblingIndex = Object().SiblingIndex();
  if (player) NationImage->Object().SetActive(false);
}

void RankItem::SetValue(const RankValuePtr& rankValue) {
  RankValue = rankValue;
  if (!rankValue) return;
  RankText->SetText(std::to_string(rankValue->RankIndex));
  if (IsPlayer) {
    NameText->SetText("Me");
    // Near the top the row's place among its siblings follows the rank: rank 1 gives index 3,
    // while from rank 6 on it stays at 5.
    Object().SetSiblingIndex(rankValue->RankIndex > 5 ? 5 : rankValue->RankIndex + 2);
  } else {
    NationImage->SetSprite(rankValue->NationImage);
    NameText->SetText(rankValue->Name);
  }
  ScoreText->SetText(std::to_string(rankValue->ScoreValue));
}

// Here `rank` is the number of places climbed and `score` the points gained. Both texts are worked
// out from the starting entry, so rounding does not build up from step to step, and RankValue
// stays unchanged for SetEndValue. From rank 200 with 12 places and 120 points, t = 0.5 shows rank
// 194 and 60 points more.
void RankItem::UpdatePoint(float t, int rank, int score) {
  if (!IsPlayer || !RankValue) return;
  // In doubles: a float cannot hold every total above 2^24, and the end values must be exact.
  const double f = platform::math::Clamp01(t);
  const double index = RankValue->RankIndex + (static_cast<double>(-rank)) * f;
  const double value = RankValue->ScoreValue + static_cast<double>(score) * f;
  RankText->SetText(std::to_string(Saturated(static_cast<long long>(index))));
  ScoreText->SetText(std::to_string(Saturated(static_cast<long long>(value))));
}

// Lets a few rows show a long board: a row that has sunk to Border jumps above the topmost one and
// takes the next entry. This needs the state RankShow sets up: the player's row out of the
// content, so that Child(0) is another entry's row, and the layout off, so that it does not place
// the rows itself.
void RankItem::UpdatePoint() {
  if (Object().Position().y > Border.y) return;
  EndUI* panel = UiManager::Instance().FindPanel<EndUI>("EndUI", UiLayer::Middle);
  if (!panel) return;
  platform::SceneObject* content = Object().Parent();
  Object().SetPosition(content->Child(0)->Position() + panel->dic);
  Object().SetAsFirstSibling();
  SetValue(panel->GetRankValue());
}

void RankItem::Recycle(bool /*top*/) {
  if (IsPlayer) {
    int rank = RankValue ? RankValue->RankIndex : 0;
    Object().SetSiblingIndex(rank > 4 ? 5 : rank + 2);
  } else {
    Object().SetSiblingIndex(oldSiblingIndex);
  }
}

// --- panel ---

void EndUI::Awake() {
  WantUpdates(platform::kFixedUpdate);
}

void EndUI::Init() {
  Panel::Init();
  BackBut = &ChildComponent<platform::Button>("BackBut");
  BackBut->AddClick([this] { OnBackBut(); });
  AdsBut = &ChildComponent<platform::Button>("AdsBut");
  AdsBut->AddClick([this] { OnAdsBut(); });
  ScoreText = &ChildComponent<platform::Text>("Score/Text");
  LevelText = &ChildComponent<platform::Text>("Level");
  if (platform::SceneObject* outcome = Object().Find("Outcome/Text"))
    OutcomeText = outcome->GetComponent<platform::Text>();
  RankInIt();
}

// Null until RankInIt has found Content. RankInIt rejects a template without a layout, so later
// callers use the result unchecked.
platform::VerticalLayout* EndUI::Layout() const {
  return Content ? Content->GetComponent<platform::VerticalLayout>() : nullptr;
}

void EndUI::RankInIt() {
  RankUI.clear();
  Content = Child("ScrollView/Viewport").Child(0);
  if (!Content || !Layout())
    throw platform::ContentError("Prefabs/UI/EndUI",
                                 "ScrollView/Viewport needs a content node with a vertical layout");
  if (Content->ChildCount() < 5)
    throw platform::ContentError("Prefabs/UI/EndUI",
                                 "the leaderboard needs the player's row and at least four others");
  ContentOldVector2 = Content->AnchoredPosition();
  // The step from the second row up to the first. Taken off the last row's position it gives the
  // border one row below the board, and added to the top row's position it gives the place for a
  // wrapped row.
  dic = Content->Child(0)->Position() - Content->Child(1)->Position();
  glm::vec3 border = Content->Child(Content->ChildCount() - 1)->Position() - dic;
  // The rows are listed before any is touched, so that they are set up in the template's order.
  std::vector<platform::SceneObject*> rows;
  for (size_t i = 0; i < Content->ChildCount(); ++i) rows.push_back(Content->Child(i));
  for (platform::SceneObject* row : rows) {
    RankItem& item = row->AddComponent<RankItem>();
    if (row->Name() == "Player") {
      RankPlayerUI = &item;
      item.InIt(border, true);
    } else {
      // RankUI keeps the template's order, so its last element is the lowest row; SetValues and
      // SetEndValue count from that end.
      RankUI.push_back(&item);
      item.InIt(border, false);
    }
  }
  if (!RankPlayerUI)
    throw platform::ContentError("Prefabs/UI/EndUI", "the leaderboard has no row named \"Player\"");
}

void EndUI::Open() {
  Panel::Open();
  Object().SetActive(true);
  // The match is over: nothing is left to pause.
  if (GamUI* panel = MatchPanel()) panel->HidePause();
  // Still the total from before this match; SetEndValue replaces it when the climb ends.
  ScoreText->SetText(std::to_string(SavedProgress::TotalScore()));
  LevelText->SetText("Level " + std::to_string(SavedProgress::Level()));
  RankOpen();
}

// PlayerScore here is the final score, multiplier included and at least 1, whereas GamUI's member
// of that name is the raw one. A raw 40 gives 40 * 5 = 200 points and a wanted climb of 20 places.
// RankValueInit reads both values and SetValues reads its entries, so the order of these calls
// matters.
void EndUI::RankOpen() {
  GamUI* panel = MatchPanel();
  int final_score = panel ? panel->GetPlayerScore() : 0;
  PlayerScore = final_score < 1 ? 1 : final_score;
  AllMoveTime = static_cast<int>(static_cast<double>(PlayerScore) / 10.0);
  credit_bonus_ = false;
  ShowOutcome(false);
  RankValueInit();
  SetValues();
  Layout()->SetEnabled(true);
  const int score = panel ? panel->PlayerScore : 0;
  Events().Raise(match_event::ResultShown{score, ScoreMultiplier(score), final_score, saved_rank_});
}

// The match's scores decide as the judging did: a tie goes to the player.
void EndUI::ShowOutcome(bool bonus) {
  if (!OutcomeText) return;
  const GamUI* panel = MatchPanel();
  const bool won = !panel || panel->PlayerScore >= panel->AIScore;
  OutcomeText->SetText(std::string(won ? "You won!" : "Your rival won.") + "  +" +
                       std::to_string(PlayerScore) + (PlayerScore == 1 ? " point" : " points") +
                       (bonus ? " (x3 bonus)" : ""));
}

// Replaces the plain credit instead of adding to it, since nothing is saved before a climb ends. A
// raw 40 now gives 600 points and a wanted climb of 60 places. The rows keep what they show and
// take up the new entries as they wrap.
void EndUI::AdsRankOpen() {
  GamUI* panel = MatchPanel();
  int bonus_score = 3 * (panel ? panel->GetPlayerScore() : 0);
  PlayerScore = bonus_score < 1 ? 1 : bonus_score;
  AllMoveTime = static_cast<int>(static_cast<double>(PlayerScore) / 10.0);
  credit_bonus_ = true;
  ShowOutcome(true);
  RankValueInit();
  GetEngine().Invoke(this, "RankShow", 1.0f, [this] { RankShow(); });
}

void EndUI::OnBackBut() {
  SoundRegistry::Instance().PlayTap();
  RewardedAdOffer::Instance()
      .CancelReward();  // credited now: a bonus that comes later pays nothing
  RankShow();
  PlayCoinCollect();
  // The base class's Close, named on purpose: EndUI's own would end the match at once, before the
  // climb. That one is scheduled by Recycle.
  Panel::Close();
}

void EndUI::OnAdsBut() {
  RewardedAdOffer::Instance().Show([this] { RecurBick(); });
}

void EndUI::RecurBick() {
  SoundRegistry::Instance().PlayTap();
  // Makes Close leave out the interstitial after a rewarded ad.
  IsAds = true;
  Panel::Close();
  PlayCoinCollect();
  AdsRankOpen();
}

void EndUI::PlayCoinCollect() {
  auto* coins = UiManager::Instance().FindPanel<CoinCollect>("CoinCollect", UiLayer::Middle);
  GamUI* panel = MatchPanel();
  if (coins && panel && panel->PlayerSlider)
    coins->Open(panel->PlayerSlider->Object().Position(), ScoreText->Object().Position());
}

void EndUI::SetValues() {
  const int n = static_cast<int>(RankUI.size());
  const int count = static_cast<int>(rankValues.size());
  if (top) {
    RankPlayerUI->SetValue(MakeRankValue(count - ValuesIndex, saved_score_));
    // Two slots back, so that the lowest rows show the entries just under the player. From index
    // 10, four rows get 8, 9, 11 and 12 when the new place lies further up; the empty slot at 10
    // is passed over.
    ValuesIndex -= 2;
    for (int row = n - 1; row >= 0; --row) {
      RankValuePtr entry;
      do {
        if (ValuesIndex < 0 || ValuesIndex >= count) return;
        entry = rankValues[ValuesIndex++];
      } while (!entry);
      RankUI[row]->SetValue(entry);
    }
    return;
  }
  RankPlayerUI->SetValue(MakeRankValue(saved_rank_, saved_score_));
  // The lowest row takes the first entry. With more rows than entries, the upper rows repeat the
  // last one.
  for (int k = 0; k < n; ++k) RankUI[n - 1 - k]->SetValue(rankValues[std::clamp(k, 0, count - 1)]);
  ValuesIndex = n - 1;
}

// Starts the climb. The player's row leaves the content so that it does not scroll away with the
// others.
void EndUI::RankShow() {
  RankPlayerUI->Object().SetParent(Content->Parent(), true);
  Layout()->SetEnabled(false);
  GetEngine().GetTweens().Scale(RankPlayerUI->Object(), glm::vec3(1.2f), 0.3f);
  IsRank = true;
  Movebase = 1.0f;
  MoveTime = 0.0f;
}

void EndUI::FixedUpdate() {
  if (IsRank) AnimRank();
}

// MoveTime counts the places passed and Movebase is the speed in places per second. The speed
// starts at 2, 10 or 30 depending on the length of the climb and grows by 1 each second, up to
// 100. A climb of 20 places starts at 10 and takes a little under two seconds.
void EndUI::AnimRank() {
  const float dt = GetEngine().FixedDeltaTime();
  const int places = AllMoveTime;
  float lo = places > 50 ? 30.0f : places < 10 ? 2.0f : 10.0f;
  Movebase = std::clamp(Movebase + dt, lo, 100.0f);
  MoveTime += dt * Movebase;
  // Without places to climb, t is 1 at once: this avoids a division by zero and still shows the
  // points gained.
  RankPlayerUI->UpdatePoint(places == 0 ? 1.0f : MoveTime / static_cast<float>(places), places,
                            PlayerScore);
  if (places >= 1) {
    for (RankItem* row : RankUI) row->UpdatePoint();
    // The content sinks by MoveMin for each place, using the same dt * Movebase as MoveTime, so
    // the scrolling and the rank count stay in step.
    Content->SetAnchoredPosition(Content->AnchoredPosition() +
                                 glm::vec2(0.0f, -static_cast<float>(MoveMin) * dt * Movebase));
  }
  if (MoveTime >= static_cast<float>(places)) {
    // Cleared before Recycle, so that a climb is credited once.
    IsRank = false;
    Recycle();
  }
}

// The order matters. The other rows return to their places while the player's row is still outside
// the content; SetEndValue then gives that row its final entry, and its Recycle reads the new rank
// once the row is back inside.
void EndUI::Recycle() {
  GetEngine().GetTweens().Scale(RankPlayerUI->Object(), glm::vec3(1.0f), 0.3f);
  Content->SetAnchoredPosition(ContentOldVector2);
  for (RankItem* row : RankUI) row->Recycle(top);
  SetEndValue();
  RankPlayerUI->Object().SetParent(Content, true);
  RankPlayerUI->Recycle(top);
  Layout()->SetEnabled(true);
  GetEngine().Invoke(this, "Close", 1.8f, [this] { Close(); });
}

void EndUI::SetEndValue() {
  const int n = static_cast<int>(RankUI.size());
  // From the bottom up: row n - 1 the fourth entry ... row n - 4 the first.
  for (int j = 3; j >= 0; --j)
    if (n - 4 + j >= 0 && j < static_cast<int>(End_rankValues.size()))
      RankUI[n - 4 + j]->SetValue(End_rankValues[j]);
  const long long saved_score = SavedProgress::TotalScore();
  const long long saved_rank = SavedProgress::Rank();
  long long rank;
  if (top) {
    // The row still holds its starting entry, because UpdatePoint changes the texts alone. A start
    // at rank 34 with 5 places gives 29.
    long long shown = RankPlayerUI->RankValue ? RankPlayerUI->RankValue->RankIndex : saved_rank;
    rank = std::clamp(shown - AllMoveTime, 1LL, 500LL);
  } else {
    rank = saved_rank - AllMoveTime;
  }
  // The generated board may place a top player lower than the saved rank; a credit never costs
  // the player places, so the better of the two is kept.
  rank = std::min(rank, saved_rank);
  const int total = Saturated(saved_score + PlayerScore);
  Events().Raise(match_event::Credited{PlayerScore, credit_bonus_});
  SavedProgress::SetRank(static_cast<int>(rank));
  SavedProgress::SetTotalScore(total);
  ScoreText->SetText(std::to_string(total));
  RankPlayerUI->SetValue(MakeRankValue(static_cast<int>(rank), total));
}

void EndUI::Close() {
  Panel::Close();
  // A reward arriving after this would run RecurBick and start another climb on a finished match.
  RewardedAdOffer::Instance().CancelReward();
  const MatchLink& match = MatchLink::Current();
  if (RunwayCharacter* player = match.player ? match.player() : nullptr) player->TakeOffOutfit();
  if (RunwayCharacter* ai = match.ai ? match.ai() : nullptr) ai->TakeOffOutfit();
  UiManager::Instance().ClosePanel("GamUI");
  Events().Raise(match_event::MatchEnded{});
  UiManager::Instance().OpenPanel("StartUI", UiLayer::Middle);
  Object().SetActive(false);
  if (!IsAds) AdController::Instance().Play("interstitial");
}
