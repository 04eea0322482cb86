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
#include "ui/RewardedAdButton.h"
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

void LeaderboardEntry::Redraw(int rank, int score) {
  Rank = rank;
  Score = score;
  Flag = nullptr;
  Name.clear();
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

// Saved rank at or above which the board is the generated top of the leaderboard.
constexpr long long kTopRanks = 50;
// The climbing board never takes the player into the top fifty: it stops at this rank.
constexpr long long kBestClimbingRank = 45;

void ResultScreen::MakeLeaderboard() {
  saved_score_ = SavedProgress::TotalScore();
  saved_rank_ = SavedProgress::Rank();
  Entries.clear();
  FinalAbove.clear();
  FinalBelow.clear();
  next_free_entry_ = 0;
  NearTop = saved_rank_ <= kTopRanks;
  // The player's own two entries come first in the draws of either board.
  LeaderboardEntryPtr old_entry = NewEntry(0, saved_score_);
  LeaderboardEntryPtr new_entry =
      NewEntry(0, Saturated(static_cast<long long>(saved_score_) + CreditPoints));
  if (NearTop)
    MakeTopBoard(old_entry, new_entry);
  else
    MakeClimbingBoard();
}

// Forty-four entries around the saved score, ranked by their place: the player's old entry with
// the saved score, the new one with the credited total, two just below and forty scattered around.
void ResultScreen::MakeTopBoard(const LeaderboardEntryPtr& old_entry,
                                const LeaderboardEntryPtr& new_entry) {
  const long long saved_score = saved_score_;
  Entries.push_back(old_entry);
  Entries.push_back(new_entry);
  for (int i = 0; i < 2; ++i)
    Entries.push_back(NewEntry(0, Saturated(saved_score - Between(20, 49))));
  const int spread = Between(0, 199);
  for (int i = 0; i < 40; ++i)
    Entries.push_back(NewEntry(saved_rank_, Saturated(saved_score + Between(-150, spread - 1))));
  // Neighbours swap only when the later one is strictly lower: equal scores keep their order.
  std::stable_sort(Entries.begin(), Entries.end(),
                   [](const LeaderboardEntryPtr& a, const LeaderboardEntryPtr& b) {
                     return a->Score < b->Score;
                   });
  const int count = static_cast<int>(Entries.size());
  for (int place = 0; place < count; ++place) Entries[place]->Rank = count - place;
  auto place_of = [this](const LeaderboardEntryPtr& entry) {
    return static_cast<int>(std::find(Entries.begin(), Entries.end(), entry) - Entries.begin());
  };
  const int old_place = place_of(old_entry);
  const int new_place = place_of(new_entry);
  EntryIndex = old_place;
  // The old entry may be a neighbour: it then shows as another player with the saved score.
  KeepFinalNeighbours(new_place + 1, new_place - 1);
  PlacesToClimb = new_place - old_place;
  new_rank_ = count - new_place;
  // Rows filled from the list skip the player's two places.
  Entries[old_place] = nullptr;
  Entries[new_place] = nullptr;
}

// The entries from two places below the saved rank to two above the new one: the two below, one
// per place climbed (at most a hundred), and the two above.
void ResultScreen::MakeClimbingBoard() {
  const long long saved_score = saved_score_;
  const long long saved_rank = saved_rank_;
  const long long earned = CreditPoints;
  long long places = PlacesToClimb;
  if (saved_rank - places <= kTopRanks) {
    places = saved_rank - kBestClimbingRank;
  } else if (places == 0 && earned != 0) {
    // Too few points for a place still climb now and then.
    const int roll = Between(0, 99);
    places = roll <= 45 ? 0 : roll <= 75 ? 1 : roll <= 90 ? 2 : 3;
  }
  PlacesToClimb = static_cast<int>(places);

  const long long top_score = std::max(saved_score, 0LL);
  Entries.push_back(NewEntry(Saturated(saved_rank + 2),
                             Saturated(std::clamp(saved_score - Between(10, 19), 0LL, top_score))));
  const long long score_two_below = Entries.back()->Score;
  Entries.push_back(
      NewEntry(Saturated(saved_rank + 1),
               Saturated(std::clamp(score_two_below + Between(1, 9), 0LL, top_score))));
  if (places > 0) AddClimbEntries(static_cast<int>(std::clamp(places, 1LL, 100LL)));
  const long long new_rank = saved_rank - places;
  new_rank_ = Saturated(new_rank);
  Entries.push_back(
      NewEntry(Saturated(new_rank - 1), Saturated(saved_score + earned + Between(30, 39))));
  const long long score_one_above = Entries.back()->Score;
  Entries.push_back(NewEntry(Saturated(new_rank - 2), Saturated(score_one_above + Between(1, 9))));

  // The two entries the player passes last are one place lower once it has passed them; rows
  // that show them during the climb already say so.
  const size_t count = Entries.size();
  for (size_t from_end : {3u, 4u}) {
    LeaderboardEntry& passed = *Entries[count - from_end];
    passed.Rank = Saturated(passed.Rank + 1LL);
  }
  KeepFinalNeighbours(static_cast<int>(count) - 2, static_cast<int>(count) - 3);
}

// One entry per climb step: the scores rise from the saved total toward the credited one, each
// step taking a random part of what is left; the ranks step down one by one from the saved rank
// and, beyond 41 steps of a climb over a hundred places, spread evenly toward the new rank.
void ResultScreen::AddClimbEntries(int climb_steps) {
  const long long saved_score = saved_score_;
  const long long saved_rank = saved_rank_;
  const long long earned = CreditPoints;
  const long long places = PlacesToClimb;
  int points_left = CreditPoints;
  for (int step = 1; step <= climb_steps; ++step) {
    int share = points_left / (climb_steps - step + 1);
    if (step != climb_steps) share = static_cast<int>(static_cast<float>(share) * 1.5f);
    // Range(1, share) excludes share; below 1 the bounds are reversed and the draw lies in
    // [share, 1].
    const int step_points = share == 1 ? 1 : platform::GameRandom().Range(1, share);
    points_left -= step_points;
    long long rank;
    if (step == climb_steps - 1)
      rank = saved_rank + 1 - places;
    else if (step == climb_steps)
      rank = saved_rank - places;
    else if (step <= 41 || places <= 100)
      rank = saved_rank - step;
    else
      // lerp(1, places, step / 100) truncated, in exact integers: in floats a whole result such as
      // 1 + 150 * 0.42 = 64 comes out just below and truncates one place short.
      rank = saved_rank - (1 + (places - 1) * step / 100);
    Entries.push_back(NewEntry(Saturated(rank), Saturated(saved_score + earned - points_left)));
  }
}

void ResultScreen::KeepFinalNeighbours(int nearest_above, int nearest_below) {
  // Four either side fill the window wherever the player's row sits in it.
  const int count = static_cast<int>(Entries.size());
  for (int step = 0; step < 4; ++step) {
    if (nearest_above + step >= 0 && nearest_above + step < count)
      FinalAbove.push_back(Entries[nearest_above + step]);
    if (nearest_below - step >= 0 && nearest_below - step < count)
      FinalBelow.push_back(Entries[nearest_below - step]);
  }
}

LeaderboardEntryPtr ResultScreen::NewEntry(int rank, int score) {
  for (; next_free_entry_ < entry_pool_.size(); ++next_free_entry_) {
    LeaderboardEntryPtr& entry = entry_pool_[next_free_entry_];
    if (entry.use_count() == 1) {
      entry->Redraw(rank, score);
      return entry_pool_[next_free_entry_++];
    }
  }
  entry_pool_.push_back(MakeLeaderboardEntry(rank, score));
  next_free_entry_ = entry_pool_.size();
  return entry_pool_.back();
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
    Object().SetSiblingIndex(SlotWhenShown(entry->Rank));
  } else {
    FlagImage->Object().SetActive(true);
    FlagImage->SetSprite(entry->Flag);
    NameText->SetText(entry->Name);
  }
  ScoreText->SetText(std::to_string(entry->Score));
}

void LeaderboardRow::ShowNothing() {
  Entry = nullptr;
  RankText->SetText("");
  if (!IsPlayer) FlagImage->Object().SetActive(false);
  NameText->SetText("");
  ScoreText->SetText("");
}

void LeaderboardRow::ShowClimb(float t, int end_rank, int score) {
  if (!IsPlayer || !Entry) return;
  // In doubles: a float cannot hold every total above 2^24, and the end values must be exact.
  const double progress = platform::math::Clamp01(t);
  const double places = static_cast<double>(end_rank) - Entry->Rank;
  const double index = Entry->Rank + places * progress;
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

void LeaderboardRow::ReturnToPlace() {
  if (IsPlayer) {
    Object().SetSiblingIndex(SlotAfterClimb(Entry ? Entry->Rank : 0));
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
  BonusButton->Object().AddComponent<RewardedAdButton>();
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
  back_rank_ = RankAfterCredit();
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
  // Without a video the screen stays as it is: the player may wait for one or go on.
  if (!RewardedAdOffer::Instance().Show([this] { OnBonusEarned(); }))
    // Below: above it the leaderboard leaves no room.
    RewardedAdButton::SayNoVideo(BonusButton->Object(), UiManager::NoticePlace::Below);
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
  if (NearTop)
    ShowTopWindow();
  else
    ShowClimbingWindow();
}

// The player's row at its old place with the saved score; the rows below it show the entries
// below that place, the rows above the better entries in order, skipping the player's two slots.
// A row with no entry left (above the first place) shows nothing.
void ResultScreen::ShowTopWindow() {
  const int rows = static_cast<int>(Rows.size());
  const int count = static_cast<int>(Entries.size());
  const int old_place = EntryIndex;
  PlayerRow->Show(NewEntry(count - old_place, saved_score_));
  // The rows keep their order around the player's row: those before its slot are above it.
  const int player_slot = std::min(LeaderboardRow::SlotWhenShown(count - old_place), rows);
  for (int row = rows - 1; row >= player_slot; --row) {
    const int place = old_place - (row - player_slot + 1);
    if (place >= 0)
      Rows[row]->Show(Entries[place]);
    else
      Rows[row]->ShowNothing();
  }
  // The cursor ends one past the last entry shown, where the rows that wrap go on.
  EntryIndex = old_place;
  for (int row = player_slot - 1; row >= 0; --row) {
    while (EntryIndex < count && !Entries[EntryIndex]) ++EntryIndex;
    if (EntryIndex < count)
      Rows[row]->Show(Entries[EntryIndex++]);
    else
      Rows[row]->ShowNothing();
  }
}

// The player's row at the saved rank; from the bottom up the rows show the entries in order.
void ResultScreen::ShowClimbingWindow() {
  const int rows = static_cast<int>(Rows.size());
  const int count = static_cast<int>(Entries.size());
  PlayerRow->Show(NewEntry(saved_rank_, saved_score_));
  for (int k = 0; k < rows; ++k) Rows[rows - 1 - k]->Show(Entries[std::clamp(k, 0, count - 1)]);
  EntryIndex = rows - 1;
}

void ResultScreen::StartClimb() {
  ClimbEndRank = RankAfterCredit();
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

// Each fixed step: the speed grows from a floor set by the length of the climb, the player's
// counters move toward their end values, and the other rows scroll down, wrapping to the top.
void ResultScreen::StepClimb() {
  const float dt = GetEngine().FixedDeltaTime();
  const int places = PlacesToClimb;
  const float lowest_speed = places > 50 ? 30.0f : places < 10 ? 2.0f : 10.0f;
  ClimbSpeed = std::clamp(ClimbSpeed + dt, lowest_speed, 100.0f);
  ClimbProgress += dt * ClimbSpeed;
  PlayerRow->ShowClimb(places == 0 ? 1.0f : ClimbProgress / static_cast<float>(places),
                       ClimbEndRank, CreditPoints);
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
  for (LeaderboardRow* row : Rows) row->ReturnToPlace();
  CreditScore();
  PlayerRow->Object().SetParent(Content, true);
  PlayerRow->ReturnToPlace();
  Layout()->SetEnabled(true);
  GetEngine().Invoke(this, "Close", 1.8f, [this] { Close(); });
}

// The rank of the new total on the board the climb follows. The generated top board may place
// the player below the saved rank, and the bonus's board is drawn afresh: the saved rank is never
// made worse, never below 1, and a bonus never ends below what the back button would have given
// for the same match.
int ResultScreen::RankAfterCredit() const {
  long long rank = std::max(1LL, std::min<long long>(new_rank_, saved_rank_));
  if (credit_bonus_) rank = std::min<long long>(rank, back_rank_);
  return static_cast<int>(rank);
}

void ResultScreen::CreditScore() {
  const int rank = ClimbEndRank;
  ShowFinalWindow(rank);
  const int total = Saturated(static_cast<long long>(saved_score_) + CreditPoints);
  Events().Raise(match_event::Credited{CreditPoints, credit_bonus_});
  SavedProgress::SetRank(rank);
  SavedProgress::SetTotalScore(total);
  ScoreText->SetText(std::to_string(total));
  PlayerRow->Show(NewEntry(rank, total));
}

// The last four rows, around the player's row where the climb leaves it: the entries next to the
// new place, at the ranks next to the saved one.
void ResultScreen::ShowFinalWindow(int rank) {
  const int rows = static_cast<int>(Rows.size());
  const int player_slot = std::min(LeaderboardRow::SlotAfterClimb(rank), rows);
  for (int row = rows - 1; row >= std::max(0, rows - 4); --row) {
    const bool above = row < player_slot;
    const int distance = above ? player_slot - row : row - player_slot + 1;
    const std::vector<LeaderboardEntryPtr>& side = above ? FinalAbove : FinalBelow;
    const long long shown_rank = static_cast<long long>(rank) + (above ? -distance : distance);
    if (distance > static_cast<int>(side.size()) || shown_rank < 1) {
      Rows[row]->ShowNothing();
      continue;
    }
    const LeaderboardEntryPtr& entry = side[static_cast<size_t>(distance - 1)];
    if (entry->Rank == shown_rank) {
      Rows[row]->Show(entry);
    } else {
      // A copy: the entry itself keeps the rank the rows showed during the climb.
      auto moved = std::make_shared<LeaderboardEntry>(*entry);
      moved->Rank = Saturated(shown_rank);
      Rows[row]->Show(moved);
    }
  }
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
