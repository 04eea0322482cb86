// The result screen: credited score, the window before the climb, the climb in the fixed step,
// the saved outcome, input after either button and the way back to the start screen.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/GameComponents.h"
#include "app/event_log.h"
#include "core/GameManager.h"
#include "core/SavedProgress.h"
#include "game_services/SoundRegistry.h"
#include "match/MatchController.h"
#include "match_screens/CoinBurst.h"
#include "match_screens/MatchPanel.h"
#include "match_screens/ResultScreen.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "ui/UiManager.h"

namespace {

namespace fs = std::filesystem;

// Drives the result screen on a save directory of its own for each test, so the saved values start
// from their defaults: rank 3297 and a total of 0. A test sets saved values if it needs them,
// opens the screen, presses a button or grants the bonus, then steps the runtime until the climb
// has ended and the outcome is saved. The raw panel pointers are not owned here.
class ResultScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::log::SetTerminal(false);
    std::string pattern = (fs::path(::testing::TempDir()) / "end_ui_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    data_ = pattern;
    platform::RuntimeOptions options;
    options.content_dir = RUNWAY_SOURCE_CONTENT_DIR;
    options.data_dir = data_;
    options.seed = 11;
    runtime_ = std::make_unique<platform::Runtime>(options);
    runway::LinkGame(*runtime_);
    runway::RegisterGameComponents(runtime_->GetResources().Components());
    GameManager::Instance();
    UiManager::Instance().Init();
    match_ = UiManager::Instance().FindPanel<MatchPanel>("GamUI", UiLayer::Middle);
    ui_ = UiManager::Instance().FindPanel<ResultScreen>("EndUI", UiLayer::Middle);
    ASSERT_NE(match_, nullptr);
    ASSERT_NE(ui_, nullptr);
  }
  void TearDown() override {
    // The runtime goes first, while its data directory still exists; the files are removed once it
    // can no longer use them.
    runtime_.reset();
    fs::remove_all(data_);
  }
  // The in-match panel open with the match score, then the result screen.
  void OpenWith(int match_score) {
    // Opening the in-match panel sets both scores to 0, so the score is written after that, and
    // before the result screen opens and takes it.
    UiManager::Instance().OpenPanel("GamUI", UiLayer::Middle);
    match_->PlayerScore = match_score;
    ui_->Open();
  }
  // Steps until the climb has ended (false when it never does).
  bool Climb(double seconds = 10.0) {
    double end = runtime_->GetEngine().Time() + seconds;
    // Waits in two stages: until a climb has been seen, then until it is over. Without the first,
    // a call made in the second between a bonus and its climb would return true at once. The time
    // limit counts engine seconds from this call.
    while (ui_->Climbing || !climbing_seen_) {
      // Read before the step, so a climb already running when the helper is called counts as seen;
      // one that starts and ends inside a single step would be missed.
      climbing_seen_ |= ui_->Climbing;
      if (runtime_->GetEngine().Time() > end) return false;
      runtime_->Step();
    }
    return true;
  }
  void StepFor(double seconds) {
    double end = runtime_->GetEngine().Time() + seconds;
    while (runtime_->GetEngine().Time() < end) runtime_->Step();
  }
  bool Hits(platform::Button* button) {
    glm::vec2 at = platform::UiInput::ScreenCentre(button->Object());
    return runtime_->Input().HitTest(at) == button;
  }
  // A finger on the back button, through the hit test.
  void TapBack() {
    ASSERT_TRUE(Hits(ui_->BackButton));
    runtime_->Input().QueueTap(platform::UiInput::ScreenCentre(ui_->BackButton->Object()));
    runtime_->Step();
    ASSERT_TRUE(ui_->Climbing) << "the tap started the climb";
  }
  platform::SceneObject& Content() { return *ui_->Content; }
  static std::string Text(platform::Text* t) { return t->Value(); }

  fs::path data_;
  std::unique_ptr<platform::Runtime> runtime_;
  MatchPanel* match_ = nullptr;
  ResultScreen* ui_ = nullptr;
  bool climbing_seen_ = false;
};

// One match and what it should bring. For 35 points the multiplier of 4 gives 140 credited and 140
// / 10 = 14 places; the bonus makes that 420 and 42. For 20 points the multiplier is 3: 60, times
// 3 for the bonus, gives 180 and 18 places.
struct Credit {
  int match_score;
  bool bonus;
  int credited;
  int climb;
};
class CreditTest : public ResultScreenTest, public ::testing::WithParamInterface<Credit> {};

TEST_P(CreditTest, CreditsTheFinalScoreOrThreeTimesItAndAtLeastOne) {
  const Credit c = GetParam();
  runway::app::testing::EventLog log(*runtime_);
  OpenWith(c.match_score);
  // The minimum of 1 is applied after the tripling: a match of 0 points with the bonus credits 1,
  // not 3.
  if (c.bonus) ui_->OnBonusEarned();
  EXPECT_EQ(ui_->CreditPoints, c.credited);
  const auto shown = log.All<match_event::ResultShown>();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].match_score, c.match_score);
  EXPECT_EQ(shown[0].final_score, c.match_score * shown[0].multiplier);
  EXPECT_EQ(shown[0].rank, 3297);
  // The credit is told when it reaches the saved total, at the end of the climb.
  if (!c.bonus) ui_->OnBackButton();
  // A bonus starts the climb by itself after a delay, so only the plain cases press the back
  // button; Climb waits out either.
  ASSERT_TRUE(Climb());
  const auto credits = log.All<match_event::Credited>();
  ASSERT_EQ(credits.size(), 1u);
  EXPECT_EQ(credits[0].points, c.credited);
  EXPECT_EQ(credits[0].bonus, c.bonus);
  EXPECT_EQ(SavedProgress::TotalScore(), c.credited);
  // The default rank is far from the top fifty; a proposed climb of 0 (-1 here) is drawn 0 to 3.
  if (c.climb >= 0) {
    EXPECT_EQ(ui_->PlacesToClimb, c.climb);
  } else {
    EXPECT_GE(ui_->PlacesToClimb, 0);
    EXPECT_LE(ui_->PlacesToClimb, 3);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CreditTest,
                         ::testing::Values(Credit{35, false, 140, 14}, Credit{35, true, 420, 42},
                                           Credit{9, false, 9, -1}, Credit{20, true, 180, 18},
                                           Credit{0, false, 1, -1}, Credit{0, true, 1, -1}));

TEST_F(ResultScreenTest, OpeningShowsTheSavedTotalLevelAndTheWindowAroundTheSavedRank) {
  SavedProgress::SetLevel(7);
  SavedProgress::SetTotalScore(250);
  OpenWith(35);
  EXPECT_TRUE(ui_->Object().ActiveSelf());
  EXPECT_EQ(Text(ui_->LevelText), "Level 7");
  EXPECT_EQ(Text(ui_->ScoreText), "250");
  LeaderboardRow& me = *ui_->PlayerRow;
  EXPECT_EQ(Text(me.RankText), "3297");
  EXPECT_EQ(Text(me.NameText), "Me");
  EXPECT_EQ(Text(me.ScoreText), "250");
  EXPECT_FALSE(me.FlagImage->Object().ActiveSelf());
  const int n = static_cast<int>(ui_->Rows.size());
  ASSERT_EQ(n, 7);
  for (int k = 0; k < n; ++k) {
    // Entries runs from the worst rank to the best while Rows runs from top to bottom, so the last
    // row holds Entries[0], rank 3299, and the row above it Entries[1], rank 3298.
    LeaderboardRow& row = *ui_->Rows[n - 1 - k];
    ASSERT_EQ(row.Entry, ui_->Entries[k]) << k;
    EXPECT_EQ(Text(row.RankText), std::to_string(ui_->Entries[k]->Rank));
    EXPECT_EQ(Text(row.NameText), ui_->Entries[k]->Name);
  }
  EXPECT_EQ(Text(ui_->Rows[n - 1]->RankText), "3299");
  EXPECT_EQ(Text(ui_->Rows[n - 2]->RankText), "3298");
  // Entries 0 to 6 fill the seven rows, so the index stands at the last one used; the climb moves
  // it on from here.
  EXPECT_EQ(ui_->EntryIndex, n - 1);
  // Counting from 0, the player's row has five rows above it and the last two below.
  EXPECT_EQ(me.Object().SiblingIndex(), 5);
  EXPECT_TRUE(Hits(ui_->BackButton));
  EXPECT_TRUE(Hits(ui_->BonusButton));
}

// Where the player's row sits among its siblings for a rank, and where it returns to. Ranks 1, 3,
// 4 and 5 show at rank + 2, so rank 4 sits at 6, while rank 12 sits at 5. Of these cases only rank
// 5 moves on ReturnToPlace, from 7 to 5.
struct Sibling {
  int rank;
  int shown_at;
  int recycled_at;
};
class SiblingTest : public ResultScreenTest, public ::testing::WithParamInterface<Sibling> {};

TEST_P(SiblingTest, PlayersRowSitsByItsRank) {
  const Sibling c = GetParam();
  LeaderboardRow& me = *ui_->PlayerRow;
  me.Show(MakeLeaderboardEntry(c.rank, 0));
  EXPECT_EQ(me.Object().SiblingIndex(), c.shown_at);
  me.ReturnToPlace();
  EXPECT_EQ(me.Object().SiblingIndex(), c.recycled_at);
}

INSTANTIATE_TEST_SUITE_P(Cases, SiblingTest,
                         ::testing::Values(Sibling{3, 5, 5}, Sibling{12, 5, 5}, Sibling{4, 6, 6},
                                           Sibling{5, 7, 5}, Sibling{1, 3, 3}));

TEST_F(ResultScreenTest, ClimbEndsWithTheRowsBackInOrderAndSavesTheNewRankAndTotal) {
  SavedProgress::SetTotalScore(100);
  OpenWith(35);  // E = 140, A = 14 from rank 3297
  std::vector<std::string> order;
  for (size_t i = 0; i < Content().ChildCount(); ++i) order.push_back(Content().Child(i)->Name());
  const glm::vec2 start = Content().AnchoredPosition();
  // The rows around the player's new place: two above, two below, best first.
  const std::vector<LeaderboardEntryPtr> end_values = {
      ui_->FinalAbove.at(1), ui_->FinalAbove.at(0), ui_->FinalBelow.at(0), ui_->FinalBelow.at(1)};

  CoinBurst* coins = UiManager::Instance().FindPanel<CoinBurst>("CoinCollect", UiLayer::Middle);
  ASSERT_NE(coins, nullptr);
  size_t bursts = coins->RunningBursts();
  ui_->OnBackButton();
  EXPECT_TRUE(ui_->Climbing);
  EXPECT_EQ(coins->RunningBursts(), bursts + 1);
  EXPECT_FALSE(Hits(ui_->BackButton));
  EXPECT_FALSE(Hits(ui_->BonusButton));
  int wraps_seen = 0;
  float biggest = 0.0f;
  int last_rank = 3297;
  while (ui_->Climbing) {
    runtime_->Step();
    // Sampled after each step because the row is at its largest only for a while; by half a second
    // after the climb it is back at 1.
    biggest = std::max(biggest, ui_->PlayerRow->Object().LocalScale().x);
    int shown = std::stoi(Text(ui_->PlayerRow->RankText));
    EXPECT_LE(shown, last_rank) << "the rank only counts down";
    last_rank = shown;
    wraps_seen = std::max(wraps_seen, ui_->EntryIndex);
    // Bounds the loop: a climb that never ends fails here instead of hanging the test.
    ASSERT_LT(runtime_->GetEngine().Time(), 10.0);
  }
  EXPECT_NEAR(biggest, 1.2f, 1e-3f);
  EXPECT_GT(wraps_seen, 6) << "rows wrapped to the top and took the next entries";

  EXPECT_EQ(Content().AnchoredPosition(), start);
  std::vector<std::string> after;
  for (size_t i = 0; i < Content().ChildCount(); ++i) after.push_back(Content().Child(i)->Name());
  EXPECT_EQ(after, order);
  const int n = static_cast<int>(ui_->Rows.size());
  for (int j = 0; j < 4; ++j) {
    // These rows must hold the very entries planned before the climb. FinalAbove and FinalBelow
    // count outwards from the player's new place, hence the order 1, 0, 0, 1 from top to bottom.
    EXPECT_EQ(ui_->Rows[n - 4 + j]->Entry, end_values[j]);
    EXPECT_EQ(Text(ui_->Rows[n - 4 + j]->RankText), std::to_string(end_values[j]->Rank));
  }
  EXPECT_EQ(Text(ui_->PlayerRow->NameText), "Me");
  EXPECT_EQ(Text(ui_->PlayerRow->RankText), "3283");
  EXPECT_EQ(Text(ui_->PlayerRow->ScoreText), "240");
  EXPECT_EQ(Text(ui_->ScoreText), "240");
  EXPECT_EQ(SavedProgress::Rank(), 3283);
  EXPECT_EQ(SavedProgress::TotalScore(), 240);
  StepFor(0.5);
  EXPECT_NEAR(ui_->PlayerRow->Object().LocalScale().x, 1.0f, 1e-4f);
}

TEST_F(ResultScreenTest, ANoughtClimbEndsAtTheFirstFixedStepWithTheEndValues) {
  SavedProgress::SetRank(60);
  SavedProgress::SetTotalScore(30);
  OpenWith(7);
  // A credit of 7 proposes 7 / 10 = 0 places, which is drawn from 0 to 3. Each round puts the
  // proposal back to 0 before MakeLeaderboard draws again, until 0 comes up. The limit of 200
  // rounds keeps the loop finite.
  for (int round = 0; round < 200 && ui_->PlacesToClimb != 0; ++round) {
    ui_->PlacesToClimb = 0;
    ui_->MakeLeaderboard();
  }
  ASSERT_EQ(ui_->PlacesToClimb, 0);
  // The board was made again after the screen opened, so the rows have to be given the new entries
  // before the climb starts.
  ui_->ShowEntries();
  const glm::vec2 start = Content().AnchoredPosition();
  ui_->OnBackButton();
  ASSERT_TRUE(Climb());
  EXPECT_FLOAT_EQ(ui_->ClimbProgress, 0.02f * 2.0f) << "one fixed step at the lowest speed";
  EXPECT_EQ(Content().AnchoredPosition(), start);
  EXPECT_EQ(SavedProgress::Rank(), 60);
  EXPECT_EQ(SavedProgress::TotalScore(), 37);
  EXPECT_EQ(Text(ui_->PlayerRow->RankText), "60");
  EXPECT_EQ(Text(ui_->PlayerRow->ScoreText), "37");
  // Nobody was passed: the two below keep their places next to the player's.
  const int n = static_cast<int>(ui_->Rows.size());
  std::vector<std::string> window;
  for (int row = n - 4; row < n; ++row) window.push_back(Text(ui_->Rows[row]->RankText));
  EXPECT_EQ(window, (std::vector<std::string>{"58", "59", "61", "62"}));
}

// Far from the top the climb leaves the saved rank less the places climbed; near it, the new
// total's place on the board, which is the rank the player's row showed less the places.
struct Outcome {
  int rank;
  int match_score;
};
class OutcomeTest : public ResultScreenTest, public ::testing::WithParamInterface<Outcome> {};

TEST_P(OutcomeTest, SavesTheNewRankAndTheTotal) {
  const Outcome c = GetParam();
  SavedProgress::SetRank(c.rank);
  SavedProgress::SetTotalScore(500);
  OpenWith(c.match_score);
  // Read before the tap, because the rank in the row counts down during the climb.
  const int shown = std::stoi(Text(ui_->PlayerRow->RankText));
  const int credited = ui_->CreditPoints;
  TapBack();
  const int climb = ui_->PlacesToClimb;
  ASSERT_TRUE(Climb());
  // The min keeps a generated place that is worse than the saved rank from replacing it, and the
  // max stops at first place. Far from the top, rank 3297 with 35 points gives 3297 - 14 = 3283.
  const int expected = ui_->NearTop ? std::max(1, std::min(shown - climb, c.rank)) : c.rank - climb;
  EXPECT_EQ(SavedProgress::Rank(), expected);
  EXPECT_EQ(SavedProgress::TotalScore(), 500 + credited);
  EXPECT_EQ(Text(ui_->ScoreText), std::to_string(500 + credited));
  EXPECT_EQ(Text(ui_->PlayerRow->RankText), std::to_string(expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, OutcomeTest,
                         ::testing::Values(Outcome{34, 35}, Outcome{50, 5}, Outcome{3297, 35},
                                           Outcome{3297, 0}));

// The generated board can place a top player far below the saved rank; the credit keeps the
// better one.
struct TopCredit {
  int rank, score, match_score;
};
class TopCreditTest : public ResultScreenTest, public ::testing::WithParamInterface<TopCredit> {};

TEST_P(TopCreditTest, ACreditNeverMakesTheSavedRankWorse) {
  const TopCredit c = GetParam();
  SavedProgress::SetRank(c.rank);
  SavedProgress::SetTotalScore(c.score);
  OpenWith(c.match_score);
  const int credited = ui_->CreditPoints;
  TapBack();
  ASSERT_TRUE(Climb());
  // For the case that starts at rank 1, the two bounds together allow only 1.
  EXPECT_LE(SavedProgress::Rank(), c.rank);
  EXPECT_GE(SavedProgress::Rank(), 1);
  EXPECT_EQ(SavedProgress::TotalScore(), c.score + credited);
  EXPECT_EQ(Text(ui_->PlayerRow->RankText), std::to_string(SavedProgress::Rank()));
}

INSTANTIATE_TEST_SUITE_P(Cases, TopCreditTest,
                         ::testing::Values(TopCredit{3, 5000, 5}, TopCredit{3, 5000, 35},
                                           TopCredit{1, 100, 2}, TopCredit{12, 40, 1},
                                           TopCredit{50, 0, 60}));

// Saved values near the integer limits: the sums stop at the limits, nothing wraps.
struct Extreme {
  int rank, score;
};
class ExtremeTest : public ResultScreenTest, public ::testing::WithParamInterface<Extreme> {};

TEST_P(ExtremeTest, SavedValuesAtTheIntegerLimitsNeitherWrapNorWorsen) {
  // The expected sum is worked out in long long, because in int it could overflow. With a saved
  // total 100 below the limit, a credit of 140 goes 40 past it and is held at the limit; from the
  // lowest int the sum is in range and stays as it is.
  constexpr long long kMax = std::numeric_limits<int>::max();
  const Extreme c = GetParam();
  SavedProgress::SetRank(c.rank);
  SavedProgress::SetTotalScore(c.score);
  OpenWith(35);
  const long long credited = ui_->CreditPoints;
  for (const auto& entry : ui_->Entries) {
    if (!entry) continue;
    // With a saved total of 0 or more no entry may be negative; with a negative one the total
    // itself is the lower bound.
    EXPECT_GE(entry->Score, std::min(c.score, 0)) << "an entry's score wrapped";
  }
  TapBack();
  ASSERT_TRUE(Climb(120.0));
  const int total = static_cast<int>(std::min(c.score + credited, kMax));
  EXPECT_EQ(SavedProgress::TotalScore(), total);
  // A rank below the first place is no rank: it becomes the first.
  EXPECT_LE(SavedProgress::Rank(), std::max(c.rank, 1));
  // A saved rank of the lowest int has an upper bound of 1 as well, so there the result must be
  // exactly 1.
  EXPECT_GE(SavedProgress::Rank(), 1);
  EXPECT_EQ(Text(ui_->ScoreText), std::to_string(total));
  EXPECT_EQ(Text(ui_->PlayerRow->ScoreText), std::to_string(total));
}

constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr int kIntMin = std::numeric_limits<int>::min();
INSTANTIATE_TEST_SUITE_P(Cases, ExtremeTest,
                         ::testing::Values(Extreme{kIntMax, kIntMax}, Extreme{kIntMax, kIntMin},
                                           Extreme{kIntMin, kIntMax}, Extreme{kIntMin, kIntMin},
                                           Extreme{3, kIntMax - 100}, Extreme{kIntMax - 1, 0}));

TEST_F(ResultScreenTest, TheOutcomeLineSaysWhoWonAndWhatTheMatchCredits) {
  ASSERT_NE(ui_->OutcomeText, nullptr);
  struct Case {
    int player, rival;
    bool bonus;
    const char* line;
  };
  // 35 points score at a multiplier of 4; a tie goes to the player.
  const Case cases[] = {
      {35, 20, false, "You won!  +140 points"},
      {35, 35, false, "You won!  +140 points"},
      {35, 50, false, "Your rival won.  +140 points"},
      {35, 50, true, "Your rival won.  +420 points (x3 bonus)"},
      {0, 10, false, "Your rival won.  +1 point"},
  };
  // No time is stepped between the cases, so no climb runs and no credit is saved. A bonus must
  // not carry over either: the last case reads a plain +1 point right after the one with the x3
  // line.
  for (const Case& c : cases) {
    UiManager::Instance().OpenPanel("GamUI", UiLayer::Middle);  // both scores start at 0
    match_->PlayerScore = c.player;
    match_->RivalScore = c.rival;
    ui_->Open();
    if (c.bonus) ui_->OnBonusEarned();
    EXPECT_EQ(Text(ui_->OutcomeText), c.line) << c.player << " to " << c.rival;
  }
}

TEST_F(ResultScreenTest, BonusWithoutAReadyAdLeavesBothButtonsUsable) {
  OpenWith(35);
  auto before = ui_->Entries;
  ui_->OnBonusButton();
  // Half a second more than the delay before a bonus climb, so a climb started without a reward
  // would show.
  StepFor(1.5);
  EXPECT_FALSE(ui_->Climbing);
  EXPECT_EQ(ui_->Entries, before);
  EXPECT_TRUE(Hits(ui_->BackButton));
  EXPECT_TRUE(Hits(ui_->BonusButton));
}

TEST_F(ResultScreenTest, BonusRewardClosesInputAndStartsTheClimbASecondLater) {
  SavedProgress::SetTotalScore(10);
  OpenWith(35);
  auto shown = ui_->Rows[0]->Entry;
  CoinBurst* coins = UiManager::Instance().FindPanel<CoinBurst>("CoinCollect", UiLayer::Middle);
  ASSERT_NE(coins, nullptr);
  size_t bursts = coins->RunningBursts();
  ui_->OnBonusEarned();
  EXPECT_TRUE(ui_->BonusTaken);
  EXPECT_EQ(coins->RunningBursts(), bursts + 1);
  EXPECT_FALSE(Hits(ui_->BackButton));
  EXPECT_FALSE(Hits(ui_->BonusButton));
  EXPECT_EQ(ui_->Rows[0]->Entry, shown) << "the rows keep the first window";
  // 0.9 s and then 1.1 s in all put the start of the climb on either side of the one-second mark.
  StepFor(0.9);
  EXPECT_FALSE(ui_->Climbing);
  StepFor(0.2);
  EXPECT_TRUE(ui_->Climbing);
  ASSERT_TRUE(Climb());
  EXPECT_EQ(SavedProgress::Rank(), 3297 - 42);
  EXPECT_EQ(SavedProgress::TotalScore(), 430);
}

TEST_F(ResultScreenTest, ClosingReturnsToTheStartScreenAndAsksForAnInterstitialUnlessABonusPaid) {
  // The start screen prepares the next match, so this one needs the stage and both characters.
  SoundRegistry::Instance().LoadSounds();
  MatchController::Instance().Init();
  platform::log::Capture capture;
  // Three screens in one runtime, with the bonus only on the second: the third tells a lasting
  // effect from one that ends with its screen.
  for (int screen = 0; screen < 3; ++screen) {
    SCOPED_TRACE(screen);
    capture.Clear();
    OpenWith(35);
    if (screen == 1)
      ui_->OnBonusEarned();
    else
      ui_->OnBackButton();
    ASSERT_TRUE(Climb());
    // Climb leaves this flag set. On the bonus screen, where nothing climbs for the first second,
    // the next call would otherwise return before the climb had begun.
    climbing_seen_ = false;
    StepFor(1.7);
    EXPECT_TRUE(ui_->Object().ActiveSelf()) << "closes 1.8 s after the climb";
    StepFor(0.2);
    EXPECT_FALSE(ui_->Object().ActiveSelf());
    auto it = UiManager::Instance().Panels.find("StartUI");
    ASSERT_NE(it, UiManager::Instance().Panels.end());
    EXPECT_TRUE(it->second->Object().ActiveSelf());
    EXPECT_FALSE(match_->Object().GetComponent<platform::CanvasGroup>()->Input())
        << "the in-match panel is closed";
    // Once a bonus has paid out, no later result screen asks for the interstitial.
    EXPECT_EQ(capture.Count("PlayAds:interstitial"), screen == 0 ? 1u : 0u);
  }
}

}  // namespace
