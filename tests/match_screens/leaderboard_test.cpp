// The leaderboard's generated entries: the climbing and the top case, the climb adjustment, the
// final window and the cursor that feeds scrolling rows.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "app/GameComponents.h"
#include "core/GameManager.h"
#include "core/SavedProgress.h"
#include "match_screens/ResultScreen.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "ui/UiManager.h"

namespace {

namespace fs = std::filesystem;

// The result screen made from the shipped template on a fresh install; the generation is run
// with the saved values and the credited score set directly.
class LeaderboardTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(1); }
  void TearDown() override {
    runtime_.reset();
    fs::remove_all(data_);
  }
  void Start(uint64_t seed) {
    runtime_.reset();
    if (!data_.empty()) fs::remove_all(data_);
    platform::log::SetTerminal(false);
    std::string pattern = (fs::path(::testing::TempDir()) / "rank_value_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    data_ = pattern;
    platform::RuntimeOptions options;
    options.content_dir = RUNWAY_SOURCE_CONTENT_DIR;
    options.data_dir = data_;
    options.seed = seed;
    runtime_ = std::make_unique<platform::Runtime>(options);
    runway::LinkGame(*runtime_);
    runway::RegisterGameComponents(runtime_->GetResources().Components());
    GameManager::Instance();
    UiManager::Instance().Init();
    ui_ = UiManager::Instance().FindPanel<ResultScreen>("EndUI", UiLayer::Middle);
    ASSERT_NE(ui_, nullptr);
  }
  // Saved rank P and score S, credited score E with the climb it proposes.
  void Generate(int P, int S, int E) {
    SavedProgress::SetRank(P);
    SavedProgress::SetTotalScore(S);
    Generate(E);
  }
  void Generate(int E) {
    ui_->CreditPoints = E;
    ui_->PlacesToClimb = E / 10;
    ui_->MakeLeaderboard();
  }
  std::vector<int> Ranks(const std::vector<LeaderboardEntryPtr>& list) const {
    std::vector<int> ranks;
    for (const auto& e : list) ranks.push_back(e ? e->Rank : -1);
    return ranks;
  }
  // The two entries above the new place and the two below, best first: the rows around the
  // player's row after the climb.
  std::vector<LeaderboardEntryPtr> NearestFour() const {
    EXPECT_GE(ui_->FinalAbove.size(), 2u);
    EXPECT_GE(ui_->FinalBelow.size(), 2u);
    if (ui_->FinalAbove.size() < 2 || ui_->FinalBelow.size() < 2) return {};
    return {ui_->FinalAbove[1], ui_->FinalAbove[0], ui_->FinalBelow[0], ui_->FinalBelow[1]};
  }
  static std::vector<int> Down(int from, int to) {
    std::vector<int> v;
    for (int r = from; r >= to; --r) v.push_back(r);
    return v;
  }

  fs::path data_;
  std::unique_ptr<platform::Runtime> runtime_;
  ResultScreen* ui_ = nullptr;
};

TEST_F(LeaderboardTest, FirstMatchClimbsFourteenPlacesFromTheDefaultRank) {
  for (uint64_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    Start(seed);
    Generate(140);  // nothing saved: rank 3297, score 0
    EXPECT_FALSE(ui_->NearTop);
    EXPECT_EQ(ui_->PlacesToClimb, 14);
    // 3299, 3298, the climb 3296..3285, 3284, 3283, then 3282, 3281; the third and fourth last,
    // which the player passes last, are one place lower.
    std::vector<int> expected = {3299, 3298};
    for (int r : Down(3296, 3285)) expected.push_back(r);
    for (int r : {3284 + 1, 3283 + 1, 3282, 3281}) expected.push_back(r);
    EXPECT_EQ(Ranks(ui_->Entries), expected);
    EXPECT_EQ(Ranks(NearestFour()), (std::vector<int>{3281, 3282, 3284, 3285}));
    // The raise changed the entries themselves.
    const size_t n = ui_->Entries.size();
    EXPECT_EQ(NearestFour()[2], ui_->Entries[n - 3]);
    EXPECT_EQ(NearestFour()[3], ui_->Entries[n - 4]);

    const auto& v = ui_->Entries;
    EXPECT_EQ(v[0]->Score, 0) << "below the saved score, clamped at 0";
    EXPECT_EQ(v[1]->Score, 0);
    int last = 0;
    for (size_t i = 2; i < n - 2; ++i) {
      EXPECT_GT(v[i]->Score, last) << "climb scores rise, entry " << i;
      last = v[i]->Score;
    }
    EXPECT_LT(last, 140) << "the last climb step leaves at least one point";
    EXPECT_GE(v[n - 2]->Score, 140 + 30);
    EXPECT_LE(v[n - 2]->Score, 140 + 39);
    EXPECT_GE(v[n - 1]->Score - v[n - 2]->Score, 1);
    EXPECT_LE(v[n - 1]->Score - v[n - 2]->Score, 9);
    for (const auto& e : v) {
      EXPECT_NE(e->Flag, nullptr);
      EXPECT_FALSE(e->Name.empty());
    }
  }
}

TEST_F(LeaderboardTest, EachEntryShowsTheFlagOfItsNamesLanguage) {
  ASSERT_EQ(GameManager::Instance().NameFlags.size(), GameManager::Instance().RandomNames.size());
  auto flag_of = [](const std::string& name) {
    const auto& manager = GameManager::Instance();  // of the runtime now running
    const auto at = std::find(manager.RandomNames.begin(), manager.RandomNames.end(), name);
    EXPECT_NE(at, manager.RandomNames.end()) << name;
    return at == manager.RandomNames.end()
               ? nullptr
               : manager.NameFlags[static_cast<size_t>(at - manager.RandomNames.begin())];
  };
  // Names of one language share a flag; another language's differs.
  ASSERT_NE(flag_of("Paweł"), nullptr);
  EXPECT_EQ(flag_of("Paweł"), flag_of("Małgorzata"));
  EXPECT_EQ(flag_of("Fatima"), flag_of("فاطمة"));
  EXPECT_NE(flag_of("Paweł"), flag_of("Valentina"));
  EXPECT_NE(flag_of("Анна"), flag_of("Αθηνά"));
  for (uint64_t seed : {1u, 2u}) {
    Start(seed);
    Generate(140);
    for (const auto& e : ui_->Entries) EXPECT_EQ(e->Flag, flag_of(e->Name)) << e->Name;
  }
}

TEST_F(LeaderboardTest, BelowTheSavedScoreEntriesStayWithinZeroAndTheSavedScore) {
  SavedProgress::SetRank(3000);
  SavedProgress::SetTotalScore(15);
  for (int round = 0; round < 200; ++round) {
    Generate(140);
    const auto& v = ui_->Entries;
    ASSERT_GE(v.size(), 4u);
    EXPECT_GE(v[0]->Score, 0);
    EXPECT_LE(v[0]->Score, 5);
    EXPECT_GE(v[1]->Score, v[0]->Score);
    EXPECT_LE(v[1]->Score, 15);
  }
}

struct Adjust {
  int P, E, A, last_rank;
};
class RankAdjustTest : public LeaderboardTest, public ::testing::WithParamInterface<Adjust> {};

TEST_P(RankAdjustTest, AClimbThatWouldReachTheTopFiftyStopsAtRankFortyFive) {
  const Adjust c = GetParam();
  Generate(c.P, 100, c.E);
  EXPECT_FALSE(ui_->NearTop);
  EXPECT_EQ(ui_->PlacesToClimb, c.A);
  const auto& v = ui_->Entries;
  EXPECT_EQ(static_cast<int>(v.size()), std::clamp(c.A, 0, 100) + 4);
  // The climb's last entry holds the new place (its rank then one lower, the player's passed it).
  EXPECT_EQ(ui_->FinalBelow.at(0)->Rank, c.last_rank + 1);
  EXPECT_EQ(ui_->FinalAbove.at(1)->Rank, c.P - c.A - 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, RankAdjustTest,
                         ::testing::Values(Adjust{55, 50, 10, 45},   // 55 - 5 = 50: lands at 45
                                           Adjust{51, 10, 6, 45},    // 51 - 1 = 50
                                           Adjust{95, 500, 50, 45},  // 95 - 50 = 45
                                           Adjust{96, 450, 45, 51},  // 96 - 45 = 51: unchanged
                                           Adjust{3297, 140, 14, 3283}));

TEST_F(LeaderboardTest, AClimbBelowOnePlaceIsDrawnWithTheStatedOdds) {
  std::map<int, int> seen;
  const int P = 60;
  const int runs = 4000;
  SavedProgress::SetRank(P);
  SavedProgress::SetTotalScore(200);
  for (int round = 0; round < runs; ++round) {
    Generate(7);
    const int A = ui_->PlacesToClimb;
    ASSERT_GE(A, 0);
    ASSERT_LE(A, 3);
    ++seen[A];
    ASSERT_EQ(static_cast<int>(ui_->Entries.size()), A + 4) << "A = " << A;
    // The entries' own ranks; the window after the climb shows them at the ranks next to the
    // saved one.
    std::vector<int> end = Ranks(NearestFour());
    if (A == 0) {
      EXPECT_EQ(end, (std::vector<int>{P - 2, P - 1, P + 2, P + 3}));
    } else if (A == 1) {
      EXPECT_EQ(end, (std::vector<int>{P - 3, P - 2, P, P + 2}));
    } else {
      EXPECT_EQ(end, (std::vector<int>{P - A - 2, P - A - 1, P - A + 1, P - A + 2}));
    }
  }
  // 46, 30, 15 and 9 in 100; the tolerance is over three standard deviations.
  const double expected[] = {0.46, 0.30, 0.15, 0.09};
  for (int A = 0; A <= 3; ++A)
    EXPECT_NEAR(seen[A] / static_cast<double>(runs), expected[A], 0.03) << "A = " << A;
}

TEST_F(LeaderboardTest, ATinyScoreWithADrawnClimbStillMakesOneEntryPerPlace) {
  // E = 1 and a drawn climb of 2 or 3: the even share is 0, the draw of a step's points then
  // has reversed bounds.
  SavedProgress::SetRank(800);
  SavedProgress::SetTotalScore(40);
  for (int round = 0; round < 500; ++round) {
    Generate(1);
    const int A = ui_->PlacesToClimb;
    ASSERT_EQ(static_cast<int>(ui_->Entries.size()), A + 4);
    if (A > 0) {
      EXPECT_EQ(ui_->Entries[A + 1]->Rank, 800 - A + 1) << "raised for the window";
      EXPECT_EQ(ui_->Entries[A + 2]->Rank, 800 - A - 1);
    }
  }
}

struct LongClimb {
  int E;
  int entry;  // 1-based climb entry
  int below;  // its rank is P - below
};
class LongClimbTest : public LeaderboardTest, public ::testing::WithParamInterface<LongClimb> {};

TEST_P(LongClimbTest, AboveAHundredPlacesTheClimbEntriesSpreadEvenly) {
  const LongClimb c = GetParam();
  const int P = 5000;
  Generate(P, 0, c.E);
  const int A = c.E / 10;
  EXPECT_EQ(ui_->PlacesToClimb, A);
  ASSERT_EQ(ui_->Entries.size(), 104u) << "100 climb entries at most";
  int rank = ui_->Entries[1 + c.entry]->Rank;
  if (c.entry >= 99) rank -= 1;  // the window's raise of the third and fourth last
  EXPECT_EQ(rank, P - c.below);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LongClimbTest,
    ::testing::Values(LongClimb{1500, 1, 1}, LongClimb{1500, 41, 41}, LongClimb{1500, 42, 63},
                      LongClimb{1500, 98, 147}, LongClimb{1500, 99, 150 - 1},
                      LongClimb{1500, 100, 150},
                      // 1 + 150 * 42 / 100 is exactly 64: no float rounding may lose a place.
                      LongClimb{1510, 42, 64}, LongClimb{1510, 50, 76}, LongClimb{1010, 42, 43},
                      LongClimb{1010, 100, 101}));

TEST_F(LeaderboardTest, LongClimbScoresRiseTowardTheCreditedTotal) {
  Generate(5000, 300, 1500);
  const auto& v = ui_->Entries;
  int last = 300;
  for (size_t i = 2; i < 102; ++i) {
    EXPECT_GE(v[i]->Score, last);
    last = v[i]->Score;
  }
  EXPECT_LT(last, 1800);
}

TEST_F(LeaderboardTest, TopCaseRanksFortyFourEntriesWithThePlayersTwoSlotsEmpty) {
  std::map<int, int> tops;  // how often new landed at each of the last two places
  const int S = 1000;
  SavedProgress::SetRank(30);
  SavedProgress::SetTotalScore(S);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    const int E = 1 + round % 260;
    Generate(E);
    ASSERT_TRUE(ui_->NearTop);
    const auto& v = ui_->Entries;
    ASSERT_EQ(v.size(), 44u);
    std::vector<int> empty;
    for (int j = 0; j < 44; ++j) {
      if (!v[j]) {
        empty.push_back(j);
        continue;
      }
      EXPECT_EQ(v[j]->Rank, 44 - j);
      if (j > 0 && v[j - 1]) {
        EXPECT_GE(v[j]->Score, v[j - 1]->Score);
      }
      EXPECT_GE(v[j]->Score, S - 150);
      EXPECT_LE(v[j]->Score, std::max(S + 198, S + E));
    }
    ASSERT_EQ(empty.size(), 2u);
    const int old_at = empty[0], new_at = empty[1];
    EXPECT_EQ(ui_->EntryIndex, old_at);
    EXPECT_EQ(ui_->PlacesToClimb, new_at - old_at);
    EXPECT_GE(ui_->PlacesToClimb, 1);
    for (int j = old_at + 1; j < new_at; ++j)
      EXPECT_TRUE(v[j]->Score >= S && v[j]->Score <= S + E) << "between old and new";
    // Exactly two entries drawn 20 to 49 below the saved score.
    int below = 0;
    for (const auto& e : v) below += e && e->Score <= S - 20 && e->Score >= S - 49;
    EXPECT_GE(below, 2);

    // Up to four entries either side of the new place, nearest first.
    std::vector<int> nearest_above, nearest_below;
    for (int j = new_at + 1; j < std::min(44, new_at + 5); ++j) nearest_above.push_back(44 - j);
    for (int j = new_at - 1; j >= std::max(0, new_at - 4); --j) nearest_below.push_back(44 - j);
    EXPECT_EQ(Ranks(ui_->FinalAbove), nearest_above);
    EXPECT_EQ(Ranks(ui_->FinalBelow), nearest_below);
    if (new_at - old_at <= 4) {
      // The old place is next to the new one: it shows as an ordinary row with the saved score.
      bool has_old = false;
      for (const auto& e : ui_->FinalBelow) has_old |= e->Rank == 44 - old_at && e->Score == S;
      EXPECT_TRUE(has_old);
    }
    if (new_at >= 42) ++tops[new_at];
  }
  EXPECT_GT(tops[43], 0) << "never on top";
  EXPECT_GT(tops[42], 0) << "never second";
}

TEST_F(LeaderboardTest, TopCaseWindowsForTheFirstAndSecondPlace) {
  Generate(10, 500, 200);  // above every drawn score: first place
  ASSERT_EQ(ui_->Entries.size(), 44u);
  EXPECT_EQ(ui_->Entries[43], nullptr);
  EXPECT_TRUE(ui_->FinalAbove.empty());
  EXPECT_EQ(Ranks(ui_->FinalBelow), (std::vector<int>{2, 3, 4, 5}));

  bool second = false;
  for (int round = 0; round < 2000 && !second; ++round) {
    Generate(150);
    if (!ui_->Entries[42] && ui_->Entries[43]) {
      second = true;
      EXPECT_EQ(Ranks(ui_->FinalAbove), (std::vector<int>{1}));
      EXPECT_EQ(Ranks(ui_->FinalBelow), (std::vector<int>{3, 4, 5, 6}));
      EXPECT_GT(ui_->Entries[43]->Score, 650);
    }
  }
  EXPECT_TRUE(second);
}

TEST_F(LeaderboardTest, TopCaseWithNothingBetweenOldAndNewClimbsOnePlace) {
  int ones = 0;
  SavedProgress::SetRank(50);
  SavedProgress::SetTotalScore(700);
  for (int round = 0; round < 400; ++round) {
    Generate(1);
    const auto& v = ui_->Entries;
    // With E = 1 only a drawn score equal to the saved one lies between old and new.
    int equal = 0;
    for (const auto& e : v) equal += e && e->Score == 700;
    EXPECT_EQ(ui_->PlacesToClimb, 1 + equal);
    if (ui_->PlacesToClimb == 1) {
      ++ones;
      EXPECT_EQ(v[ui_->EntryIndex + 1], nullptr) << "old and new are neighbours";
    }
  }
  EXPECT_GT(ones, 0);
}

TEST_F(LeaderboardTest, RegenerationReplacesTheEntriesAndTheWindow) {
  Generate(3297, 0, 140);
  auto first = ui_->Entries;
  Generate(420);
  EXPECT_EQ(ui_->PlacesToClimb, 42);
  EXPECT_EQ(ui_->Entries.size(), 46u);
  EXPECT_NE(ui_->Entries[0], first[0]);
  EXPECT_EQ(ui_->FinalAbove.at(1)->Rank, 3297 - 42 - 2);
}

// Entries are drawn again in the storage of ones nothing holds any more: one a row still shows
// stays as it was, and the draw is the one fresh entries would make.
TEST_F(LeaderboardTest, ARegenerationLeavesHeldEntriesAloneAndDrawsAsFreshEntriesWould) {
  using Drawn = std::tuple<int, int, std::string, std::string>;  // rank, score, name, flag
  auto drawn = [](const std::vector<LeaderboardEntryPtr>& list) {
    std::vector<Drawn> out;
    for (const auto& e : list)
      out.push_back(e ? Drawn{e->Rank, e->Score, e->Name, e->Flag ? e->Flag->name : std::string()}
                      : Drawn{});
    return out;
  };
  Start(5);
  Generate(3297, 0, 140);
  Generate(420);  // into the storage of the first draw's entries
  const std::vector<Drawn> expected = drawn(ui_->Entries);

  Start(5);
  Generate(3297, 0, 140);
  const std::vector<LeaderboardEntryPtr> held = ui_->Entries;  // as the rows hold what they show
  const std::vector<Drawn> before = drawn(held);
  Generate(420);
  EXPECT_EQ(drawn(held), before);
  EXPECT_EQ(drawn(ui_->Entries), expected);
  for (const auto& entry : ui_->Entries)
    EXPECT_EQ(std::find(held.begin(), held.end(), entry), held.end());
}

// The cursor over a hand-made list: v(k) is an entry of rank k, null an empty slot.
class CursorTest : public LeaderboardTest {
 protected:
  void List(const std::vector<int>& ranks) {
    ui_->Entries.clear();
    for (int r : ranks) ui_->Entries.push_back(r < 0 ? nullptr : MakeLeaderboardEntry(r, 0));
  }
  int Next() {
    LeaderboardEntryPtr e = ui_->NextEntry();
    EXPECT_GE(ui_->EntryIndex, 0);
    EXPECT_LT(ui_->EntryIndex, static_cast<int>(ui_->Entries.size()));
    return e ? e->Rank : -1;
  }
};

TEST_F(CursorTest, SkipsEmptySlotsAndKeepsReturningTheLastEntry) {
  ASSERT_EQ(ui_->Rows.size(), 7u);
  List({0, 1, 2, 3, 4, 5, 6, 7, -1, -1, 10, 11});
  ui_->EntryIndex = 6;
  EXPECT_EQ(Next(), 7);
  EXPECT_EQ(Next(), 10);
  EXPECT_EQ(ui_->EntryIndex, 10);
  EXPECT_EQ(Next(), 11);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Next(), 11);
  EXPECT_EQ(ui_->EntryIndex, 11);
}

TEST_F(CursorTest, StartsNoLowerThanTheRowCount) {
  List({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  ui_->EntryIndex = 0;
  EXPECT_EQ(Next(), 6) << "the rows already show the entries below";
  ui_->EntryIndex = -2;
  EXPECT_EQ(Next(), 6);
}

TEST_F(CursorTest, AnEmptyLastSlotIsReturnedWithoutReadingPastIt) {
  List({0, 1, 2, 3, 4, 5, 6, 7, -1, -1});
  ui_->EntryIndex = 7;
  EXPECT_EQ(Next(), -1);
  EXPECT_EQ(ui_->EntryIndex, 9);
  EXPECT_EQ(Next(), -1);
  EXPECT_EQ(ui_->EntryIndex, 9);
}

TEST_F(CursorTest, FewerEntriesThanRowsStayWithinTheList) {
  // A climb of 0 makes four entries for seven rows.
  SavedProgress::SetRank(60);
  SavedProgress::SetTotalScore(20);
  int A = -1;
  for (int round = 0; round < 200 && A != 0; ++round) {
    Generate(7);
    A = ui_->PlacesToClimb;
  }
  ASSERT_EQ(A, 0);
  ASSERT_EQ(ui_->Entries.size(), 4u);
  ui_->ShowEntries();
  EXPECT_EQ(ui_->EntryIndex, 6);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Next(), 60 - 2);
  EXPECT_EQ(ui_->EntryIndex, 3);

  List({});
  EXPECT_EQ(ui_->NextEntry(), nullptr);
}

}  // namespace
