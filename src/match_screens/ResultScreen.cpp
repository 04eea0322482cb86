#include "match_screens/ResultScreen.h"

#include <algorithm>
#include <limits>

#include "ads/AdController.h"
#include "ads/RewardedAdOffer.h"
#include "characters/RunwayCharacter.h"
#include "core/GameManager.h"
#include "core/MatchEvents.h"
#include "core/SavedProgress.h"
#include "game_services/SoundRegistry.h"
#include "match_screens/CoinBurst.h"
#include "match_screens/MatchLink.h"
#include "match_screens/MatchPanel.h"
#include "platform/engine.h"
#include "platform/math.h"
#include "platform/random.h"
#include "platform/tween.h"
#include "ui/UiManager.h"

namespace {

// A random integer from lo to hi, both included.
int Between(int lo, int hi) {
  return platform::GameRandom().Range(lo, hi + 1);
}

// The saved score and rank come from a file and may lie near the integer limits: sums with them
// are made in 64 bits and stop at the limits instead of wrapping.
int Saturated(long long value) {
  return static_cast<int>(std::clamp<long long>(value, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
}

MatchPanel* InMatchPanel() {
  return UiManager::Instance().FindPanel<MatchPanel>("GamUI", UiLayer::Middle);
}

}  // namespace

// --- entries ---

LeaderboardEntry::LeaderboardEntry(int rank, int score) : Rank(rank), Score(score) {
  auto& manager = GameManager::Instance();
  // Without flags or names the entry keeps no flag or an empty name rather than reading past
  // an empty list.
  if (manager.NationFlags && !manager.NationFlags->empty()) {
    const auto& flags = *manager.NationFlags;
    Flag = flags[platform::GameRandom().Range(0, static_cast<int>(flags.size()))];
  }
  if (!manager.RandomNames.empty()) {
    const auto at = static_cast<size_t>(
        platform::GameRandom().Range(0, static_cast<int>(manager.RandomNames.size())));
    Name = manager.RandomNames[at];
    // The flag drawn above still takes its number, so a seed draws the same names as before.
    if (at < manager.NameFlags.size() && manager.NameFlags[at]) Flag = manager.NameFlags[at];
  }
}

void ResultScreen::MakeLeaderboard() {
  const long long saved_score = SavedProgress::TotalScore();
  const long long saved_rank = SavedProgress::Rank();
  const long long earned = CreditPoints;
  saved_score_ = static_cast<int>(saved_score);
  saved_rank_ = static_cast<int>(saved_rank);
  long long places = PlacesToClimb;
  Entries.clear();
  FinalEntries.clear();
  NearTop = false;
  LeaderboardEntryPtr old_entry = MakeLeaderboardEntry(0, static_cast<int>(saved_score));
  LeaderboardEntryPtr new_entry = MakeLeaderboardEntry(0, Saturated(saved_score + earned));

  if (saved_rank <= 50) {
    NearTop = true;
    Entries.push_back(old_entry);
    Entries.push_back(new_entry);
    for (int i = 0; i < 2; ++i)
      Entries.push_back(MakeLeaderboardEntry(0, Saturated(saved_score - Between(20, 49))));
    int spread = Between(0, 199);
    for (int i = 0; i < 40; ++i)
      Entries.push_back(MakeLeaderboardEntry(static_cast<int>(saved_rank),
                                             Saturated(saved_score + Between(-150, spread - 1))));
    // Neighbours swap only when the later one is strictly lower: equal scores keep their order.
    std::stable_sort(Entries.begin(), Entries.end(),
                     [](const LeaderboardEntryPtr& a, const LeaderboardEntryPtr& b) {
                       return a->Score < b->Score;
                     });
    const int count = static_cast<int>(Entries.size());
    for (int j = 0; j < count; ++j) Entries[j]->Rank = count - j;
    int old_index =
        static_cast<int>(std::find(Entries.begin(), Entries.end(), old_entry) - Entries.begin());
    int new_index =
        static_cast<int>(std::find(Entries.begin(), Entries.end(), new_entry) - Entries.begin());
    EntryIndex = old_index;
    int rows_above = std::clamp(count - 1 - new_index, 0, 2);
    auto add = [&](int index) {
      if (index >= 0 && index < count) FinalEntries.push_back(Entries[index]);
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
    PlacesToClimb = new_index - old_index;
    Entries[old_index] = nullptr;
    Entries[new_index] = nullptr;
    return;
  }

  if (saved_rank - places <= 50) {
    places = saved_rank - 45;
  } else if (places == 0 && earned != 0) {
    int roll = Between(0, 99);
    places = roll <= 45 ? 0 : roll <= 75 ? 1 : roll <= 90 ? 2 : 3;
  }
  PlacesToClimb = static_cast<int>(places);
  const long long top_score = std::max(saved_score, 0LL);
  Entries.push_back(
      MakeLeaderboardEntry(Saturated(saved_rank + 2),
                           Saturated(std::clamp(saved_score - Between(10, 19), 0LL, top_score))));
  long long score_below = Entries.back()->Score;
  Entries.push_back(
      MakeLeaderboardEntry(Saturated(saved_rank + 1),
                           Saturated(std::clamp(score_below + Between(1, 9), 0LL, top_score))));
  if (places > 0) {
    const int climb_steps = static_cast<int>(std::clamp(places, 1LL, 100LL));
    int points_left = static_cast<int>(earned);
    for (int i = 1; i <= climb_steps; ++i) {
      int share = points_left / (climb_steps - i + 1);
      if (i != climb_steps) share = static_cast<int>(static_cast<float>(share) * 1.5f);
      // Range(1, share) excludes share; below 1 the bounds are reversed and the draw lies in
      // [share, 1].
      int step_points = share == 1 ? 1 : platform::GameRandom().Range(1, share);
      points_left -= step_points;
      long long rank;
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
      Entries.push_back(
          MakeLeaderboardEntry(Saturated(rank), Saturated(saved_score + earned - points_left)));
    }
  }
  Entries.push_back(MakeLeaderboardEntry(Saturated(saved_rank - places - 1),
                                         Saturated(saved_score + earned + Between(30, 39))));
  long long score_above = Entries.back()->Score;
  Entries.push_back(MakeLeaderboardEntry(Saturated(saved_rank - places - 2),
                                         Saturated(score_above + Between(1, 9))));
  const size_t count = Entries.size();
  FinalEntries = {Entries[count - 1], Entries[count - 2], Entries[count - 3], Entries[count - 4]};
  FinalEntries[2]->Rank = Saturated(FinalEntries[2]->Rank + 1LL);
  FinalEntries[3]->Rank = Saturated(FinalEntries[3]->Rank + 1LL);
}

LeaderboardEntryPtr ResultScreen::NextEntry() {
  const int last = static_cast<int>(Entries.size()) - 1;
  if (last < 0) return nullptr;
  // With fewer entries than rows the lower bound would pass the upper one; never read past
  // the list.
  int lo = std::min(static_cast<int>(Rows.size()) - 1, last);
  EntryIndex = std::clamp(EntryIndex + 1, lo, last);
  while (!Entries[EntryIndex]) {
    if (EntryIndex == last) return Entries[last];
    ++EntryIndex;
  }
  return Entries[EntryIndex];
}

// --- rows ---

void LeaderboardRow::Init(glm::vec3 border, bool player) {
  WrapBorder = border;
  auto need = [this](const char* name) -> platform::SceneObject& {
    platform::SceneObject* node = Object().Find(name);
    if (!node)
      throw platform::ContentError("Prefabs/UI/EndUI", "leaderboard row \"" + Object().Name() +
                                                           "\" has no child \"" + name + "\"");
    return *node;
  };
  RankText = need("RankText").GetComponent<platform::Text>();
  FlagImage = need("NationImage").GetComponent<platform::Image>();
  NameText = need("NameText").GetComponent<platform::Text>();
  ScoreText = need("ScoreText").GetComponent<platform::Text>();
  if (!RankText || !FlagImage || !NameText || !ScoreText)
    throw platform::ContentError("Prefabs/UI/EndUI",
                                 "leaderboard row \"" + Object().Name() +
                                     "\" needs texts RankText, NameText, ScoreText and an image "
                                     "NationImage");
  IsPlayer = player;
  HomeSiblingIndex = Object().SiblingIndex();
  if (player) FlagImage->Object().SetActive(false);
}

void LeaderboardRow::Show(const LeaderboardEntryPtr& entry) {
  Entry = entry;
  if (!entry) return;
  RankText->SetText(std::to_string(entry->Rank));
  if (IsPlayer) {
    NameText->SetText("Me");
    Object().SetSiblingIndex(entry->Rank > 5 ? 5 : entry->Rank + 2);
  } else {
    FlagImage->SetSprite(entry->Flag);
    NameText->SetText(entry->Name);
  }
  ScoreText->SetText(std::to_string(entry->Score));
}

void LeaderboardRow::ShowClimb(float t, int rank, int score) {
  if (!IsPlayer || !Entry) return;
  // In doubles: a float cannot hold every total above 2^24, and the end values must be exact.
  const double progress = platform::math::Clamp01(t);
  const double index = Entry->Rank + (static_cast<double>(-rank)) * progress;
  const double value = Entry->Score + static_cast<double>(score) * progress;
  RankText->SetText(std::to_string(Saturated(static_cast<long long>(index))));
  ScoreText->SetText(std::to_string(Saturated(static_cast<long long>(value))));
}

void LeaderboardRow::WrapWhenScrolledOut() {
  if (Object().Position().y > WrapBorder.y) return;
  ResultScreen* panel = UiManager::Instance().FindPanel<ResultScreen>("EndUI", UiLayer::Middle);
  if (!panel) return;
  platform::SceneObject* content = Object().Parent();
  Object().SetPosition(content->Child(0)->Position() + panel->RowStep);
  Object().SetAsFirstSibling();
  Show(panel->NextEntry());
}

void LeaderboardRow::ReturnToPlace(bool /*top*/) {
  if (IsPlayer) {
    int rank = Entry ? Entry->Rank : 0;
    Object().SetSiblingIndex(rank > 4 ? 5 : rank + 2);
  } else {
    Object().SetSiblingIndex(HomeSiblingIndex);
  }
}

// --- panel ---

void ResultScreen::Awake() {
  WantUpdates(platform::kFixedUpdate);
}

void ResultScreen::Init() {
  Panel::Init();
  BackButton = &ChildComponent<platform::Button>("BackBut");
  BackButton->AddClick([this] { OnBackButton(); });
  BonusButton = &ChildComponent<platform::Button>("AdsBut");
  BonusButton->AddClick([this] { OnBonusButton(); });
  ScoreText = &ChildComponent<platform::Text>("Score/Text");
  LevelText = &ChildComponent<platform::Text>("Level");
  if (platform::SceneObject* outcome = Object().Find("Outcome/Text"))
    OutcomeText = outcome->GetComponent<platform::Text>();
  InitLeaderboardRows();
}

platform::VerticalLayout* ResultScreen::Layout() const {
  return Content ? Content->GetComponent<platform::VerticalLayout>() : nullptr;
}

void ResultScreen::InitLeaderboardRows() {
  Rows.clear();
  Content = Child("ScrollView/Viewport").Child(0);
  if (!Content || !Layout())
    throw platform::ContentError("Prefabs/UI/EndUI",
                                 "ScrollView/Viewport needs a content node with a vertical layout");
  if (Content->ChildCount() < 5)
    throw platform::ContentError("Prefabs/UI/EndUI",
                                 "the leaderboard needs the player's row and at least four others");
  ContentStart = Content->AnchoredPosition();
  RowStep = Content->Child(0)->Position() - Content->Child(1)->Position();
  glm::vec3 border = Content->Child(Content->ChildCount() - 1)->Position() - RowStep;
  // The rows are listed before any is touched, so that they are set up in the template's order.
  std::vector<platform::SceneObject*> rows;
  for (size_t i = 0; i < Content->ChildCount(); ++i) rows.push_back(Content->Child(i));
  for (platform::SceneObject* row : rows) {
    LeaderboardRow& item = row->AddComponent<LeaderboardRow>();
    if (row->Name() == "Player") {
      PlayerRow = &item;
      item.Init(border, true);
    } else {
      Rows.push_back(&item);
      item.Init(border, false);
    }
  }
  if (!PlayerRow)
    throw platform::ContentError("Prefabs/UI/EndUI", "the leaderboard has no row named \"Player\"");
}

void ResultScreen::Open() {
  Panel::Open();
  Object().SetActive(true);
  // The match is over: nothing is left to pause.
  if (MatchPanel* panel = InMatchPanel()) panel->HidePause();
  ScoreText->SetText(std::to_string(SavedProgress::TotalScore()));
  LevelText->SetText("Level " + std::to_string(SavedProgress::Level()));
  ShowResult();
}

void ResultScreen::ShowResult() {
  MatchPanel* panel = InMatchPanel();
  int final_score = panel ? panel->FinalScore() : 0;
  CreditPoints = final_score < 1 ? 1 : final_score;
  PlacesToClimb = static_cast<int>(static_cast<double>(CreditPoints) / 10.0);
  credit_bonus_ = false;
  ShowOutcome(false);
  MakeLeaderboard();
  ShowEntries();
  Layout()->SetEnabled(true);
  const int score = panel ? panel->PlayerScore : 0;
  Events().Raise(match_event::ResultShown{score, ScoreMultiplier(score), final_score, saved_rank_});
}

// The match's scores decide as the judging did: a tie goes to the player.
void ResultScreen::ShowOutcome(bool bonus) {
  if (!OutcomeText) return;
  const MatchPanel* panel = InMatchPanel();
  const bool won = !panel || panel->PlayerScore >= panel->RivalScore;
  OutcomeText->SetText(std::string(won ? "You won!" : "Your rival won.") + "  +" +
                       std::to_string(CreditPoints) + (CreditPoints == 1 ? " point" : " points") +
                       (bonus ? " (x3 bonus)" : ""));
}

void ResultScreen::ShowBonusResult() {
  MatchPanel* panel = InMatchPanel();
  int bonus_score = 3 * (panel ? panel->FinalScore() : 0);
  CreditPoints = bonus_score < 1 ? 1 : bonus_score;
  PlacesToClimb = static_cast<int>(static_cast<double>(CreditPoints) / 10.0);
  credit_bonus_ = true;
  ShowOutcome(true);
  MakeLeaderboard();
  GetEngine().Invoke(this, "RankShow", 1.0f, [this] { StartClimb(); });
}

void ResultScreen::OnBackButton() {
  SoundRegistry::Instance().PlayTap();
  RewardedAdOffer::Instance()
      .CancelReward();  // credited now: a bonus that comes later pays nothing
  StartClimb();
  PlayCoinBurst();
  Panel::Close();
}

void ResultScreen::OnBonusButton() {
  RewardedAdOffer::Instance().Show([this] { OnBonusEarned(); });
}

void ResultScreen::OnBonusEarned() {
  SoundRegistry::Instance().PlayTap();
  BonusTaken = true;
  Panel::Close();
  PlayCoinBurst();
  ShowBonusResult();
}

void ResultScreen::PlayCoinBurst() {
  auto* coins = UiManager::Instance().FindPanel<CoinBurst>("CoinCollect", UiLayer::Middle);
  MatchPanel* panel = InMatchPanel();
  if (coins && panel && panel->PlayerScoreBar)
    coins->Open(panel->PlayerScoreBar->Object().Position(), ScoreText->Object().Position());
}

void ResultScreen::ShowEntries() {
  const int n = static_cast<int>(Rows.size());
  const int count = static_cast<int>(Entries.size());
  if (NearTop) {
    PlayerRow->Show(MakeLeaderboardEntry(count - EntryIndex, saved_score_));
    EntryIndex -= 2;
    for (int row = n - 1; row >= 0; --row) {
      LeaderboardEntryPtr entry;
      do {
        if (EntryIndex < 0 || EntryIndex >= count) return;
        entry = Entries[EntryIndex++];
      } while (!entry);
      Rows[row]->Show(entry);
    }
    return;
  }
  PlayerRow->Show(MakeLeaderboardEntry(saved_rank_, saved_score_));
  for (int k = 0; k < n; ++k) Rows[n - 1 - k]->Show(Entries[std::clamp(k, 0, count - 1)]);
  EntryIndex = n - 1;
}

void ResultScreen::StartClimb() {
  PlayerRow->Object().SetParent(Content->Parent(), true);
  Layout()->SetEnabled(false);
  GetEngine().GetTweens().Scale(PlayerRow->Object(), glm::vec3(1.2f), 0.3f);
  Climbing = true;
  ClimbSpeed = 1.0f;
  ClimbProgress = 0.0f;
}

void ResultScreen::FixedUpdate() {
  if (Climbing) StepClimb();
}

void ResultScreen::StepClimb() {
  const float dt = GetEngine().FixedDeltaTime();
  const int places = PlacesToClimb;
  float lo = places > 50 ? 30.0f : places < 10 ? 2.0f : 10.0f;
  ClimbSpeed = std::clamp(ClimbSpeed + dt, lo, 100.0f);
  ClimbProgress += dt * ClimbSpeed;
  PlayerRow->ShowClimb(places == 0 ? 1.0f : ClimbProgress / static_cast<float>(places), places,
                       CreditPoints);
  if (places >= 1) {
    for (LeaderboardRow* row : Rows) row->WrapWhenScrolledOut();
    Content->SetAnchoredPosition(
        Content->AnchoredPosition() +
        glm::vec2(0.0f, -static_cast<float>(ScrollSpeed) * dt * ClimbSpeed));
  }
  if (ClimbProgress >= static_cast<float>(places)) {
    Climbing = false;
    EndClimb();
  }
}

void ResultScreen::EndClimb() {
  GetEngine().GetTweens().Scale(PlayerRow->Object(), glm::vec3(1.0f), 0.3f);
  Content->SetAnchoredPosition(ContentStart);
  for (LeaderboardRow* row : Rows) row->ReturnToPlace(NearTop);
  CreditScore();
  PlayerRow->Object().SetParent(Content, true);
  PlayerRow->ReturnToPlace(NearTop);
  Layout()->SetEnabled(true);
  GetEngine().Invoke(this, "Close", 1.8f, [this] { Close(); });
}

void ResultScreen::CreditScore() {
  const int n = static_cast<int>(Rows.size());
  // From the bottom up: row n - 1 the fourth entry ... row n - 4 the first.
  for (int j = 3; j >= 0; --j)
    if (n - 4 + j >= 0 && j < static_cast<int>(FinalEntries.size()))
      Rows[n - 4 + j]->Show(FinalEntries[j]);
  const long long saved_score = SavedProgress::TotalScore();
  const long long saved_rank = SavedProgress::Rank();
  long long rank;
  if (NearTop) {
    long long shown = PlayerRow->Entry ? PlayerRow->Entry->Rank : saved_rank;
    rank = std::clamp(shown - PlacesToClimb, 1LL, 500LL);
  } else {
    rank = saved_rank - PlacesToClimb;
  }
  // The generated board may place a top player lower than the saved rank; a credit never costs
  // the player places, so the better of the two is kept.
  rank = std::min(rank, saved_rank);
  const int total = Saturated(saved_score + CreditPoints);
  Events().Raise(match_event::Credited{CreditPoints, credit_bonus_});
  SavedProgress::SetRank(static_cast<int>(rank));
  SavedProgress::SetTotalScore(total);
  ScoreText->SetText(std::to_string(total));
  PlayerRow->Show(MakeLeaderboardEntry(static_cast<int>(rank), total));
}

void ResultScreen::Close() {
  Panel::Close();
  RewardedAdOffer::Instance().CancelReward();
  const MatchLink& match = MatchLink::Instance();
  if (RunwayCharacter* player = match.player ? match.player() : nullptr) player->TakeOffOutfit();
  if (RunwayCharacter* rival = match.rival ? match.rival() : nullptr) rival->TakeOffOutfit();
  UiManager::Instance().ClosePanel("GamUI");
  Events().Raise(match_event::MatchEnded{});
  UiManager::Instance().OpenPanel("StartUI", UiLayer::Middle);
  Object().SetActive(false);
  if (!BonusTaken) AdController::Instance().Play("interstitial");
}
