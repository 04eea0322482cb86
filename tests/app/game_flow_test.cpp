// Whole runs of the real game, in process: the launch and walk timeline, and matches played by
// the built-in player with what they save.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <numeric>
#include <optional>
#include <set>
#include <sstream>
#include <vector>

#include "app/Autoplayer.h"
#include "app/GameComponents.h"
#include "app/StartGame.h"
#include "app/event_log.h"
#include "app/test_dir.h"
#include "characters/RunwayCharacter.h"
#include "core/SavedProgress.h"
#include "match/MatchController.h"
#include "match_screens/CoinBurst.h"
#include "match_screens/MatchPanel.h"
#include "match_screens/ResultScreen.h"
#include "platform/animation.h"
#include "platform/log.h"
#include "platform/outside_services/outside_services.h"
#include "platform/random.h"
#include "platform/runtime.h"
#include "ui/RewardedAdButton.h"
#include "ui/UiManager.h"

namespace runway::app {

// False for every kind: what the event-sequence test stops the build on for a kind it has no
// name for (outside the anonymous namespace, where an unused one would be warned about).
template <class>
inline constexpr bool kEventKindUnnamed = false;

namespace {

constexpr double kFrame = 1.0 / 60.0;

class GameFlowTest : public ::testing::Test {
 protected:
  void Start(uint64_t seed, const std::string& policy_text, const std::string& services = "{}",
             const std::filesystem::path& data_dir = {}) {
    platform::RuntimeOptions options;
    options.content_dir = RUNWAY_SOURCE_CONTENT_DIR;
    options.data_dir = data_dir.empty() ? data_.Path() : data_dir;
    options.seed = seed;
    options.config["mediation.sdk_key"] = std::string(86, 'k');
    options.worker_threads = worker_threads_;
    options.trace_file = trace_file_;
    runtime_ = std::make_unique<platform::Runtime>(options);
    runway::LinkGame(*runtime_);
    platform::ServicesConfig config;
    std::string problem;
    ASSERT_TRUE(platform::ServicesConfig::Parse(services, config, problem)) << problem;
    services_ = std::make_unique<platform::OutsideServices>(config, seed);
    StartGame(*runtime_);
    AutoplayPolicy policy;
    std::string error;
    ASSERT_TRUE(AutoplayPolicy::Parse(policy_text, policy, error)) << error;
    player_ = std::make_unique<Autoplayer>(*runtime_, policy, seed);
  }
  void TearDown() override { Stop(); }
  void Stop() {
    player_.reset();
    services_.reset();
    runtime_.reset();
  }
  // One frame (the services answer inside it), then the built-in player looks at it.
  void Frame() {
    runtime_->Step();
    player_->AfterFrame();
  }
  double Now() const { return runtime_->GetEngine().Time(); }
  MatchPanel* Panel() const {
    auto& panels = UiManager::Instance().Panels;
    return panels.count("GamUI") ? dynamic_cast<MatchPanel*>(panels["GamUI"]) : nullptr;
  }

  platform::log::Capture log_;
  testing::TestDir data_;
  bool worker_threads_ = true;
  std::string trace_file_;
  std::unique_ptr<platform::Runtime> runtime_;
  std::unique_ptr<platform::OutsideServices> services_;
  std::unique_ptr<Autoplayer> player_;
};

// The browser has no threads: service work then runs on the main thread, and a seeded run must
// not notice. Ads and a remote table on a slow fetch put work on the pool throughout.
TEST_F(GameFlowTest, ARunWithoutWorkerThreadsTracesTheSameAsOneWithThem) {
  const std::string services =
      R"({"remoteConfig": {"fetchDelay": 3, "advertisement":
             "[{\"Category\": \"interstitial\", \"gailv_android\": 100, \"gailv_ios\": 100}]"}})";
  std::vector<std::string> traces;
  for (bool threads : {true, false}) {
    testing::TestDir data;
    worker_threads_ = threads;
    trace_file_ = (data.Path() / "trace.jsonl").string();
    // Each run starts from no saved progress and no stored remote value.
    Start(21, "pick=random,kick=2,result=bonus", services, data.Path());
    while (player_->MatchesDone() < 2 && Now() < 400.0) Frame();
    ASSERT_EQ(player_->MatchesDone(), 2);
    TearDown();
    std::ifstream in(trace_file_);
    std::stringstream text;
    text << in.rdbuf();
    traces.push_back(text.str());
  }
  EXPECT_GT(traces[0].size(), 10000u);
  EXPECT_EQ(traces[0], traces[1]);
}

// Effects that draw more numbers (bigger coin bursts, extra draws every frame) change what is seen
// and heard, never the match: without its sounds and coins the trace stays the same.
TEST_F(GameFlowTest, EffectsThatDrawMoreLeaveASeededMatchAsItWas) {
  std::vector<std::string> rules;
  std::vector<std::string> whole;
  for (bool more : {false, true}) {
    testing::TestDir data;
    trace_file_ = (data.Path() / "trace.jsonl").string();
    Start(8, "pick=random,kick=2,result=bonus", "{}", data.Path());
    for (int frame = 0; player_->MatchesDone() < 2 && Now() < 400.0; ++frame) {
      Frame();
      if (!more) continue;
      auto& panels = UiManager::Instance().Panels;
      if (auto* coins = panels.count("CoinCollect")
                            ? dynamic_cast<CoinBurst*>(panels["CoinCollect"])
                            : nullptr) {
        coins->CoinCountFrom = 30;
        coins->CoinCountTo = 20;
      }
      for (int k = 0; k < frame % 3; ++k) platform::CosmeticRandom().NextU32();
    }
    ASSERT_EQ(player_->MatchesDone(), 2);
    TearDown();
    std::ifstream in(trace_file_);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream lines(text);
    std::string kept;
    for (std::string line; std::getline(lines, line);) {
      const nlohmann::json event = nlohmann::json::parse(line);
      const std::string ev = event.value("ev", "");
      if (ev == "sound" || ev == "sound-stop") continue;
      if (event.value("path", "").find("/CoinCollect/Coin") != std::string::npos) continue;
      kept += line + "\n";
    }
    rules.push_back(kept);
    whole.push_back(text);
  }
  EXPECT_NE(whole[0], whole[1]) << "the effects did change";
  EXPECT_GT(rules[0].size(), 10000u);
  EXPECT_EQ(rules[0], rules[1]);
}

TEST_F(GameFlowTest, LaunchAndWalkFollowTheTimeline) {
  Start(11, "pick=right");
  testing::EventLog log(*runtime_);
  while (Now() < 60.0 && log.Times<match_event::WalkEnded>().empty()) Frame();
  ASSERT_EQ(log.Times<match_event::StartScreenShown>().size(), 1u);
  ASSERT_EQ(log.Times<match_event::MatchStarted>().size(), 1u);
  ASSERT_EQ(log.Times<match_event::WalkEnded>().size(), 1u);
  const double start_screen = log.Times<match_event::StartScreenShown>()[0];
  // The walk's first frame is the one after it starts.
  const double walk_start = log.Times<match_event::MatchStarted>()[0] - kFrame;
  const double walk_end = log.Times<match_event::WalkEnded>()[0] - walk_start;
  std::vector<double> offers = log.Times<match_event::OfferMade>();
  for (double& at : offers) at -= walk_start;
  // The bar fills for 3 s, the mask darkens for 0.3 s; a tween chained from a completion starts
  // one frame later.
  EXPECT_NEAR(start_screen, 3.3, 2 * kFrame);
  EXPECT_EQ(SavedProgress::Level(), 1);
  EXPECT_EQ(runtime_->GetSettings().GetInt("IsOnceOpenGame", 1), 0);
  // The camera flies 2 s from the play tap before the walk starts.
  EXPECT_NEAR(walk_start, start_screen + 2.0, 4 * kFrame);
  ASSERT_EQ(offers.size(), 4u);
  EXPECT_NEAR(offers[0], 0.05 / 0.0375, 2 * kFrame);
  for (size_t i = 1; i < offers.size(); ++i)
    EXPECT_NEAR(offers[i] - offers[i - 1], 6.0, 2 * kFrame);
  EXPECT_NEAR(walk_end, 1.0 / 0.0375, 2 * kFrame);
}

// A session may play thousands of matches in one process. Between matches the characters' base
// is moved 13,106 runway lengths on, where that many walks would leave a base never put back:
// every walk still keeps the first one's timeline to the frame.
TEST_F(GameFlowTest, EveryWalkOfALongSessionKeepsTheFirstWalksTimeline) {
  Start(11, "pick=right,kick=4,result=back");
  testing::EventLog log(*runtime_);
  MatchController& match = MatchController::Instance();
  const float runway = match.PlayerEndPin.z - match.PlayerStartPin.z;
  int displaced_after = 0;
  while (player_->MatchesDone() < 3 && Now() < 3 * 120.0) {
    Frame();
    auto& panels = UiManager::Instance().Panels;
    const bool result_shown = panels.count("EndUI") && panels["EndUI"]->Object().ActiveSelf();
    if (result_shown && displaced_after == player_->MatchesDone()) {
      match.ModelBaseNode()->SetPosition(glm::vec3(0.0f, 0.0f, 13106.0f * runway));
      ++displaced_after;
    }
  }
  ASSERT_EQ(player_->MatchesDone(), 3) << "a walk stood still";
  const auto starts = log.Times<match_event::MatchStarted>();
  const auto offers = log.Times<match_event::OfferMade>();
  const auto ends = log.Times<match_event::WalkEnded>();
  ASSERT_EQ(starts.size(), 3u);
  ASSERT_EQ(offers.size(), 12u);
  ASSERT_EQ(ends.size(), 3u);
  auto frames = [](double seconds) { return static_cast<int>(std::lround(seconds / kFrame)); };
  std::vector<std::vector<int>> timelines;
  for (size_t walk = 0; walk < 3; ++walk) {
    std::vector<int> timeline;
    for (size_t offer = 0; offer < 4; ++offer)
      timeline.push_back(frames(offers[walk * 4 + offer] - starts[walk]));
    timeline.push_back(frames(ends[walk] - starts[walk]));
    timelines.push_back(timeline);
  }
  // From the frame before the walk's first: 1.33 s to the first offer, then one every 6 s, the
  // walk over at 26.67 s.
  EXPECT_EQ(timelines[0], (std::vector<int>{81, 441, 801, 1161, 1600}));
  EXPECT_EQ(timelines[1], timelines[0]);
  EXPECT_EQ(timelines[2], timelines[0]);
}

TEST_F(GameFlowTest, WonMatchesRaiseTheLevelAndClimbFromWhatWasSaved) {
  Start(5, "pick=right,kick=4,result=back");
  int level = SavedProgress::Level();
  int total = SavedProgress::TotalScore();
  int rank = SavedProgress::Rank();
  ASSERT_EQ(rank, 3297);
  for (int played = 0; played < 3; ++played) {
    std::optional<int> credited;
    std::optional<bool> won;
    int climb = 0;
    while (player_->MatchesDone() == played && Now() < 200.0 * (played + 1)) {
      Frame();
      auto& panels = UiManager::Instance().Panels;
      auto* end = panels.count("EndUI") ? dynamic_cast<ResultScreen*>(panels["EndUI"]) : nullptr;
      if (end && end->Climbing && !credited) {
        credited = end->CreditPoints;
        climb = end->PlacesToClimb;
        won = MatchController::Instance().Won();
      }
    }
    ASSERT_EQ(player_->MatchesDone(), played + 1) << "match " << played + 1 << " did not finish";
    ASSERT_TRUE(credited && won);
    EXPECT_EQ(SavedProgress::Level(), level + (*won ? 1 : 0));
    EXPECT_EQ(SavedProgress::TotalScore(), total + *credited);
    EXPECT_EQ(SavedProgress::Rank(), rank - climb);
    if (played == 0) {
      EXPECT_EQ(climb, *credited / 10) << "far from the top the climb is the credited score / 10";
    }
    level = SavedProgress::Level();
    total = SavedProgress::TotalScore();
    rank = SavedProgress::Rank();
  }
}

// Near the top the board is generated afresh for each credit. Whatever it draws, the rows at rest
// stand in rank order, the player's counter stays on the board and ends on the rank that is
// saved, the rows around it after the climb are the ranks next to it, and the bonus never leaves
// the player below where the back button would have.
class TopOfTheBoardTest : public GameFlowTest {
 protected:
  struct Board {
    std::vector<std::string> before;  // the rows in view, top to bottom, "Me 7" for the player's
    std::vector<std::string> after;
    int lowest_counter = 0;
    int highest_counter = 0;
    int saved_rank = 0;
  };
  Board PlayOne(uint64_t seed, const std::string& policy, int rank, int score) {
    testing::TestDir data;
    data.Write("settings.json", "{\"PlayerRank\":" + std::to_string(rank) +
                                    ",\"PlayerScore\":" + std::to_string(score) + "}");
    Start(seed, policy, "{}", data.Path());
    Board board;
    board.lowest_counter = std::numeric_limits<int>::max();
    board.highest_counter = std::numeric_limits<int>::min();
    ResultScreen* end = nullptr;
    bool climbed = false;
    double climb_end = -1.0;
    while (player_->MatchesDone() == 0 && Now() < 300.0) {
      Frame();
      auto& panels = UiManager::Instance().Panels;
      if (!end && panels.count("EndUI")) end = dynamic_cast<ResultScreen*>(panels["EndUI"]);
      if (!end || !end->Object().ActiveSelf()) continue;
      if (board.before.empty()) board.before = RowsInView(*end);
      if (end->Climbing) {
        climbed = true;
        const int counter = std::stoi(end->PlayerRow->RankText->Value());
        board.lowest_counter = std::min(board.lowest_counter, counter);
        board.highest_counter = std::max(board.highest_counter, counter);
      } else if (climbed && climb_end < 0.0) {
        climb_end = Now();
      } else if (climb_end > 0.0 && Now() >= climb_end + 0.5 && board.after.empty()) {
        board.after = RowsInView(*end);  // the layout has settled, the screen not yet closed
      }
    }
    EXPECT_EQ(player_->MatchesDone(), 1);
    board.saved_rank = SavedProgress::Rank();
    Stop();
    return board;
  }
  // The content's rows whose centre lies inside the scroll view's viewport, in child order.
  static std::vector<std::string> RowsInView(ResultScreen& end) {
    glm::vec3 corners[4];
    end.Content->Parent()->WorldCorners(corners);
    const float bottom = std::min(corners[0].y, corners[2].y);
    const float top = std::max(corners[0].y, corners[2].y);
    std::vector<std::string> rows;
    for (size_t i = 0; i < end.Content->ChildCount(); ++i) {
      platform::SceneObject& row = *end.Content->Child(i);
      const float y = row.Position().y;
      if (y < bottom || y > top) continue;
      const auto* item = row.GetComponent<LeaderboardRow>();
      rows.push_back((item->IsPlayer ? "Me " : "") + item->RankText->Value());
    }
    return rows;
  }
  static int RankOf(const std::string& row) {
    return std::stoi(row.rfind("Me ", 0) == 0 ? row.substr(3) : row);
  }
};

TEST_F(TopOfTheBoardTest, RowsAndCounterTellTheSavedRankAndTheBonusNeverRanksLower) {
  struct Case {
    uint64_t seed;
    int rank, score;
  };
  // Boards that would have the bonus climb fewer places than the back button (1), place the
  // player second before the climb and count a bonus below the first place (2), end fourth (4),
  // place the player below the saved rank (3 and 4 from rank 3) and end a bonus second (9).
  const Case cases[] = {{1, 40, 5000}, {2, 40, 5000}, {4, 40, 5000},
                        {3, 3, 5000},  {4, 3, 5000},  {9, 12, 800}};
  constexpr int kBoardSize = 44;
  for (const Case& c : cases) {
    int saved[2] = {0, 0};
    for (bool bonus : {false, true}) {
      SCOPED_TRACE("seed " + std::to_string(c.seed) + ", rank " + std::to_string(c.rank) +
                   (bonus ? ", bonus" : ", back"));
      const Board board =
          PlayOne(c.seed, bonus ? "pick=none,kick=4,result=bonus" : "pick=none,kick=4,result=back",
                  c.rank, c.score);
      saved[bonus] = board.saved_rank;
      EXPECT_GE(board.saved_rank, 1);
      EXPECT_LE(board.saved_rank, c.rank) << "a credit never makes the saved rank worse";
      EXPECT_GE(board.lowest_counter, 1);
      EXPECT_LE(board.highest_counter, kBoardSize);
      // At rest, before and after the climb, the rows in view stand in rank order; after it they
      // are the ranks next to the saved one, with the player's row at it.
      for (const auto* rows : {&board.before, &board.after}) {
        ASSERT_EQ(rows->size(), 5u);
        int last = 0;
        for (const std::string& row : *rows) {
          if (row.empty()) continue;  // nobody above the first place
          EXPECT_GT(RankOf(row), last) << ::testing::PrintToString(*rows);
          EXPECT_LE(RankOf(row), kBoardSize);
          last = RankOf(row);
        }
      }
      std::vector<std::string> expected;
      // The player's row keeps the middle of the view, the top five rows staying in it.
      const int first = board.saved_rank <= 4 ? 1 : board.saved_rank - 2;
      for (int rank = first; rank < first + 5; ++rank)
        expected.push_back((rank == board.saved_rank ? "Me " : "") + std::to_string(rank));
      EXPECT_EQ(board.after, expected);
    }
    EXPECT_LE(saved[1], saved[0]) << "seed " << c.seed << ": the bonus ranks lower than back";
  }
}

// The knocked-off model is back on its feet at its start spot for the next start screen, and the
// two models keep their own looks: the marker over the player's, the rival's own body.
TEST_F(GameFlowTest, AfterAMatchBothModelsStandAtTheirStartSpots) {
  Start(5, "pick=right,kick=4,result=back");
  while (player_->MatchesDone() == 0 && Now() < 200.0) Frame();
  ASSERT_EQ(player_->MatchesDone(), 1);
  for (int i = 0; i < 60; ++i) Frame();  // the start screen settles
  MatchController& match = MatchController::Instance();
  ASSERT_TRUE(match.Won()) << "the rival was to be knocked off";
  struct Side {
    RunwayCharacter* person;
    glm::vec3 start;
    bool marker;
  };
  for (Side side : {Side{match.Player, match.PlayerStartPin, true},
                    Side{match.Rival, match.RivalStartPin, false}}) {
    platform::SceneObject& model = side.person->Object();
    SCOPED_TRACE(model.Name());
    EXPECT_EQ(model.GetComponent<platform::Animator>()->StateName(), "Idle");
    EXPECT_LT(glm::distance(model.Position(), side.start), 0.01f);
    EXPECT_EQ(model.Find("YouMarker")->ActiveSelf(), side.marker);
    EXPECT_EQ(model.Find("Body/Rig/RivalBodyMesh")->ActiveSelf(), !side.marker);
  }
}

TEST_F(GameFlowTest, WithoutPicksThePlayerScoresTwentyOneToThirtyThree) {
  Start(21, "pick=none,kick=4,result=back");
  testing::EventLog log(*runtime_);
  for (int played = 0; played < 3; ++played) {
    int level = SavedProgress::Level();
    while (player_->MatchesDone() == played && Now() < 200.0 * (played + 1)) Frame();
    const auto results = log.All<match_event::ResultShown>();
    const auto winners = log.All<match_event::Winner>();
    ASSERT_EQ(results.size(), static_cast<size_t>(played + 1));
    ASSERT_EQ(winners.size(), static_cast<size_t>(played + 1));
    const int score = results.back().match_score;
    const bool won = winners.back().side == Side::Player;
    EXPECT_GE(score, 21);
    EXPECT_LE(score, 33);
    EXPECT_EQ(SavedProgress::Level(), level + (won ? 1 : 0)) << "a lost match keeps the level";
  }
}

TEST_F(GameFlowTest, RandomPlayRunsManyMatchesWithoutFault) {
  Start(99, "pick=random,kick=2,result=bonus");
  while (player_->MatchesDone() < 12 && Now() < 12 * 120.0) Frame();
  EXPECT_EQ(player_->MatchesDone(), 12);
  for (const auto& line : log_.Lines())
    EXPECT_NE(line.level, platform::log::Level::Error) << line.text;
}

// The whole event sequence of one seeded match, from the start screen back to the next one. Picks
// are checked on their own: when they come depends on the player's moments of thought.
struct EventRun {
  uint64_t seed;
  const char* policy;
  bool picks_right;
  Side winner;
  int kick;  // 0: any
};
class MatchEventsRunTest : public GameFlowTest, public ::testing::WithParamInterface<EventRun> {};

TEST_P(MatchEventsRunTest, AMatchRaisesEveryEventInOrderWithValuesThatAgree) {
  using namespace match_event;
  const EventRun c = GetParam();
  Start(c.seed, c.policy);
  testing::EventLog log(*runtime_);
  while (player_->MatchesDone() == 0 && Now() < 200.0) Frame();
  ASSERT_EQ(player_->MatchesDone(), 1);

  std::vector<std::string> kinds;
  for (const auto& entry : log.Entries()) {
    const std::string kind = std::visit(
        [](const auto& e) -> std::string {
          using E = std::decay_t<decltype(e)>;
          if constexpr (std::is_same_v<E, StartScreenShown>)
            return "start";
          else if constexpr (std::is_same_v<E, MatchStarted>)
            return "walk";
          else if constexpr (std::is_same_v<E, OfferMade>)
            return "offer";
          else if constexpr (std::is_same_v<E, ItemPicked>)
            return "";
          else if constexpr (std::is_same_v<E, PointsScored>)
            return e.judges ? "judges" : "points";
          else if constexpr (std::is_same_v<E, WalkEnded>)
            return "walk end";
          else if constexpr (std::is_same_v<E, JudgeMark>)
            return "mark";
          else if constexpr (std::is_same_v<E, Winner>)
            return "winner";
          else if constexpr (std::is_same_v<E, Kick>)
            return "kick";
          else if constexpr (std::is_same_v<E, ResultShown>)
            return "result";
          else if constexpr (std::is_same_v<E, Credited>)
            return "credit";
          else if constexpr (std::is_same_v<E, match_event::Saved>)
            return "saved";
          else if constexpr (std::is_same_v<E, Paused>)
            return "pause";
          else if constexpr (std::is_same_v<E, MatchEnded>)
            return "end";
          else
            static_assert(kEventKindUnnamed<E>,
                          "a kind of match event this test does not name: name it here");
        },
        entry.event);
    if (!kind.empty()) kinds.push_back(kind);
  }
  std::vector<std::string> expected{"start", "walk", "offer"};
  for (int checkpoint = 2; checkpoint <= 5; ++checkpoint) {
    expected.insert(expected.end(), {"points", "points"});
    if (checkpoint < 5) expected.push_back("offer");
  }
  expected.push_back("walk end");
  for (int side = 0; side < 2; ++side)
    expected.insert(expected.end(), {"mark", "mark", "mark", "judges"});
  expected.push_back("winner");
  if (c.winner == Side::Player) expected.push_back("saved");  // the level
  expected.insert(expected.end(), {"kick", "result", "credit", "saved", "saved", "end", "start"});
  EXPECT_EQ(kinds, expected);

  // Offers 1 to 4, each four different items of one slot with at most one the theme's; at most
  // one pick of the player's per offer, from its buttons, before the next checkpoint.
  const auto offers = log.All<OfferMade>();
  ASSERT_EQ(offers.size(), 4u);
  int made = -1, open = -1;  // the offer picks now go to; -1 once it is scored
  std::vector<int> player_picks(4, 0);
  for (const auto& entry : log.Entries()) {
    if (std::holds_alternative<OfferMade>(entry.event)) open = ++made;
    if (const auto* points = std::get_if<PointsScored>(&entry.event); points && !points->judges)
      open = -1;
    const auto* pick = std::get_if<ItemPicked>(&entry.event);
    if (!pick || pick->side != Side::Player) continue;
    ASSERT_GE(open, 0) << "a pick outside an offer";
    const OfferMade& offer = offers[static_cast<size_t>(open)];
    ASSERT_GE(pick->button, 1);
    EXPECT_EQ(offer.items[static_cast<size_t>(pick->button - 1)], pick->item);
    EXPECT_EQ(offer.right[static_cast<size_t>(pick->button - 1)], pick->right);
    ++player_picks[static_cast<size_t>(open)];
  }
  for (int i = 0; i < 4; ++i) {
    const OfferMade& offer = offers[static_cast<size_t>(i)];
    const auto rights = std::count(offer.right.begin(), offer.right.end(), true);
    EXPECT_EQ(offer.offer, i + 1);
    EXPECT_EQ(offer.count, 4);
    EXPECT_GE(offer.slot, 0);
    EXPECT_LE(rights, 1);
    EXPECT_EQ(std::set<std::string_view>(offer.items.begin(), offer.items.end()).size(), 4u);
    EXPECT_LE(player_picks[static_cast<size_t>(i)], 1);
    if (c.picks_right) {
      EXPECT_EQ(player_picks[static_cast<size_t>(i)], rights) << "the theme's item when offered";
    }
  }

  // Running totals add up; the judges' three marks make their points; the totals decide.
  int totals[2] = {0, 0};
  std::vector<int> marks[2];
  int judge = 0;
  for (const auto& mark : log.All<JudgeMark>()) {
    EXPECT_EQ(mark.judge, judge++ % 3 + 1);
    marks[mark.side == Side::Player ? 0 : 1].push_back(mark.mark);
  }
  for (const auto& points : log.All<PointsScored>()) {
    int& total = totals[points.side == Side::Player ? 0 : 1];
    total += points.points;
    EXPECT_EQ(points.total, total);
    if (!points.judges) continue;
    const std::vector<int>& side = marks[points.side == Side::Player ? 0 : 1];
    EXPECT_EQ(side.size(), 3u);
    EXPECT_EQ(std::accumulate(side.begin(), side.end(), 0), points.points);
    EXPECT_GE(points.points, 9);
    EXPECT_LE(points.points, 21);
  }
  const Winner winner = log.All<Winner>().at(0);
  EXPECT_EQ(winner.side, c.winner);
  EXPECT_EQ(winner.player_score, totals[0]);
  EXPECT_EQ(winner.rival_score, totals[1]);
  EXPECT_EQ(winner.side == Side::Player, totals[0] >= totals[1]);
  const Kick kick = log.All<Kick>().at(0);
  EXPECT_EQ(kick.side, c.winner);
  if (c.kick != 0) {
    EXPECT_EQ(kick.kick, c.kick);
  }
  EXPECT_GE(kick.kick, 1);
  EXPECT_LE(kick.kick, 4);

  // The result's final score is what is credited (three times it for a paid bonus), and the
  // saved values move by it.
  const ResultShown result = log.All<ResultShown>().at(0);
  EXPECT_EQ(result.match_score, totals[0]);
  EXPECT_EQ(result.multiplier, (totals[0] + 10) / 10);
  EXPECT_EQ(result.final_score, result.match_score * result.multiplier);
  EXPECT_EQ(result.rank, 3297);
  const Credited credit = log.All<Credited>().at(0);
  EXPECT_EQ(credit.points, (credit.bonus ? 3 : 1) * std::max(result.final_score, 1));
  const auto saved = log.All<match_event::Saved>();
  for (const auto& write : saved) EXPECT_EQ(write.error, "");
  const auto& score = saved.back();
  ASSERT_EQ(score.value, Progress::TotalScore);
  EXPECT_EQ(score.before, 0);
  EXPECT_EQ(score.after, credit.points);
  EXPECT_EQ(SavedProgress::TotalScore(), credit.points);
  EXPECT_EQ(saved[saved.size() - 2].value, Progress::Rank);
  EXPECT_EQ(saved[saved.size() - 2].after, SavedProgress::Rank());
  const int level = c.winner == Side::Player ? 2 : 1;
  EXPECT_EQ(SavedProgress::Level(), level);
  EXPECT_EQ(log.All<StartScreenShown>().back().level, level);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, MatchEventsRunTest,
    ::testing::Values(EventRun{5, "pick=right,kick=4,result=back", true, Side::Player, 4},
                      EventRun{42, "pick=random,kick=2,result=bonus", false, Side::Rival, 0}),
    [](const auto& info) {
      return std::string(info.param.winner == Side::Player ? "Won" : "Lost");
    });

// Plays one won match and reports the kick and the credited score.
struct Outcome {
  int kick = 0;
  int credited = 0;
  int final_score = 0;
};

class AdPayoutTest : public GameFlowTest {
 protected:
  // Services under which the boot's rewarded load fills 0.2 s after the built-in player's tap on
  // kick 2 in seed 5's first match. A first run learns when the boot asks for the rewarded ad and
  // when the kick is tapped.
  std::string FillJustAfterTheKickTap() {
    Start(5, "pick=right,kick=2,result=back",
          R"({"mediation": {"rewarded": {"loadDelay": 1000}}})");
    double asked = -1.0, tapped = -1.0;
    while (tapped < 0.0 && Now() < 120.0) {
      Frame();
      if (asked < 0.0 && log_.Contains("加载激励reward")) asked = Now();
      MatchPanel* panel = Panel();
      if (panel && panel->ChosenKick == 2) tapped = Now();
    }
    EXPECT_GE(asked, 0.0);
    EXPECT_GE(tapped, 0.0);
    Stop();
    log_.Clear();
    const double delay = tapped - asked + 0.2;
    return R"({"mediation": {"rewarded": {"loadDelay": )" + std::to_string(delay) + "}}}";
  }

  Outcome PlayOne() {
    Outcome outcome;
    testing::EventLog log(*runtime_);
    while (player_->MatchesDone() == 0 && Now() < 300.0) Frame();
    for (const auto& kick : log.All<match_event::Kick>())
      if (kick.side == Side::Player) outcome.kick = kick.kick;
    for (const auto& credit : log.All<match_event::Credited>()) outcome.credited = credit.points;
    for (const auto& result : log.All<match_event::ResultShown>())
      outcome.final_score = result.final_score;
    return outcome;
  }
};

TEST_F(AdPayoutTest, WatchedAdsUnlockTheKickAndTripleTheCredit) {
  Start(5, "pick=right,kick=2,result=bonus");
  Outcome outcome = PlayOne();
  ASSERT_EQ(player_->MatchesDone(), 1);
  EXPECT_EQ(outcome.kick, 2);
  EXPECT_EQ(outcome.credited, 3 * outcome.final_score);
}

TEST_F(AdPayoutTest, AdsThatNeverFillFallBackToKickFourAndTheBackButton) {
  Start(5, "pick=right,kick=2,result=bonus",
        R"({"mediation": {"rewarded": {"fill": 0}, "interstitial": {"fill": 0}}})");
  Outcome outcome = PlayOne();
  ASSERT_EQ(player_->MatchesDone(), 1);
  EXPECT_EQ(outcome.kick, 4);
  EXPECT_EQ(outcome.credited, outcome.final_score);
}

TEST_F(AdPayoutTest, ARemoteChanceOfZeroShowsNoInterstitial) {
  Start(8, "pick=right,kick=4,result=back",
        R"({"remoteConfig": {"advertisement":
             "[{\"Category\": \"interstitial\", \"gailv_android\": 0, \"gailv_ios\": 0}]"}})");
  while (player_->MatchesDone() < 3 && Now() < 400.0) Frame();
  ASSERT_EQ(player_->MatchesDone(), 3);
  // Every result screen asked for one; the remote table said never.
  EXPECT_EQ(log_.Count("PlayAds:interstitial"), 3u);
  EXPECT_EQ(log_.Count("广告有"), 0u);
  EXPECT_FALSE(services_->GetMediation().Showing());
}

// A network that fills half its loads: the waterfall asks again after each round without an ad,
// so the ad kick is there when the player wins nearly every time (it rested for good after the
// first failed round, and 2 of these 21 matches got their kick).
TEST_F(AdPayoutTest, WithHalfTheLoadsFillingNearlyEveryWonMatchGetsItsAdKick) {
  int matches = 0, ad_kicks = 0;
  for (uint64_t seed = 1; seed <= 7; ++seed) {
    testing::TestDir data;
    Start(seed, "kick=1,result=bonus", R"({"mediation": {"rewarded": {"fill": 0.5}}})",
          data.Path());
    testing::EventLog log(*runtime_);
    while (player_->MatchesDone() < 3 && Now() < 600.0) Frame();
    ASSERT_EQ(player_->MatchesDone(), 3) << "seed " << seed;
    for (const auto& kick : log.All<match_event::Kick>()) {
      if (kick.side != Side::Player) continue;
      ++matches;
      ad_kicks += kick.kick == 1;
    }
    Stop();
  }
  EXPECT_EQ(matches, 21);
  EXPECT_GE(ad_kicks, 18);
  EXPECT_GE(log_.Count("LoadAds:reward"), 7u + 7u * 3u) << "the boot's load, a reload per shown "
                                                           "ad and the retries";
}

// With no fill at all, every tap on an ad kick or the bonus says so on the screen and plays
// nothing; the buttons are dimmed meanwhile, and the free kick and the back button still work.
TEST_F(AdPayoutTest, WithoutAnyFillEveryAdTapSaysSoAndTakesNothingAway) {
  testing::TestDir data;
  trace_file_ = (data.Path() / "trace.jsonl").string();
  Start(3, "kick=1,result=bonus", R"({"mediation": {"rewarded": {"fill": 0}}})", data.Path());
  testing::EventLog log(*runtime_);
  int dimmed_frames = 0;
  while (player_->MatchesDone() < 2 && Now() < 400.0) {
    Frame();
    MatchPanel* panel = Panel();
    if (!panel || !panel->KickButtons->ActiveInHierarchy()) continue;
    for (size_t kick = 0; kick < 4; ++kick) {
      platform::SceneObject& button = *panel->KickButtons->Child(kick);
      const auto* look = button.GetComponent<RewardedAdButton>();
      const auto* group = button.GetComponent<platform::CanvasGroup>();
      if (kick == 3) {
        EXPECT_EQ(look, nullptr) << "the free kick needs no video";
        continue;
      }
      ASSERT_NE(look, nullptr);
      EXPECT_FALSE(look->ShowsReady());
      EXPECT_EQ(group->Alpha(), RewardedAdButton::kDimmedAlpha);
    }
    ++dimmed_frames;
  }
  ASSERT_EQ(player_->MatchesDone(), 2);
  EXPECT_GT(dimmed_frames, 0);
  const auto kicks = log.All<match_event::Kick>();
  const auto credits = log.All<match_event::Credited>();
  const auto results = log.All<match_event::ResultShown>();
  ASSERT_EQ(credits.size(), 2u);
  for (size_t i = 0; i < credits.size(); ++i) {
    EXPECT_EQ(credits[i].points, std::max(1, results[i].final_score)) << "match " << i;
    EXPECT_FALSE(credits[i].bonus);
  }
  for (const auto& kick : kicks) {
    if (kick.side == Side::Player) {
      EXPECT_EQ(kick.kick, 4);
    }
  }
  Stop();

  // Every tap on Kick1 or the bonus (through the hit test) shows the line in the same frame.
  std::ifstream in(trace_file_);
  int ad_taps = 0, lines = 0, shows = 0;
  std::set<int> tap_frames, line_frames;
  for (std::string text; std::getline(in, text);) {
    const auto event = nlohmann::json::parse(text);
    const std::string kind = event.value("ev", "");
    const std::string hit = event.value("hit", "");
    if (kind == "tap" && (hit.ends_with("/KickBase/Kick1") || hit.ends_with("/EndUI/AdsBut"))) {
      ++ad_taps;
      tap_frames.insert(event.value("f", -1));
    }
    if (kind == "text" && event.value("path", "").ends_with("/Top/Notice")) {
      EXPECT_EQ(event.value("value", ""), RewardedAdButton::kNoVideoLine);
      ++lines;
      line_frames.insert(event.value("f", -1));
    }
    shows += kind == "ad" && event.value("call", "") == "ShowRewardedAd";
  }
  EXPECT_EQ(ad_taps, 4) << "a kick and a bonus tap in each match";
  EXPECT_EQ(lines, ad_taps);
  EXPECT_EQ(line_frames, tap_frames);
  EXPECT_EQ(shows, 0);
}

// What two matches leave saved, with how often the result screen opened.
struct Saved {
  int score = 0, rank = 0, level = 0, result_screens = 0, matches = 0;
  bool operator==(const Saved&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Saved& s) {
  return out << "score " << s.score << ", rank " << s.rank << ", level " << s.level << ", "
             << s.result_screens << " result screens, " << s.matches << " matches";
}

// What a played run left saved, taken as the run stops.
class SavedRunTest : public GameFlowTest {
 protected:
  Saved Finish(Saved saved) {
    saved.score = SavedProgress::TotalScore();
    saved.rank = SavedProgress::Rank();
    saved.level = SavedProgress::Level();
    saved.matches = player_->MatchesDone();
    Stop();
    return saved;
  }
};

// A finger on the game's buttons while a full-screen ad is up: every kick button, the pause button
// and both result buttons are tapped (through the hit test, as a touch would be) in every frame of
// every ad.
class AdOwnsTheScreenTest : public SavedRunTest, public ::testing::WithParamInterface<const char*> {
 protected:
  Saved PlayTwo(bool tap_under_ads) {
    testing::TestDir data;
    Start(5, "pick=right,kick=2,result=bonus",
          std::string(R"({"mediation": {"rewarded": {"show": ")") + GetParam() + R"("}}})",
          data.Path());
    Saved saved;
    bool result_open = false;
    while (player_->MatchesDone() < 2 && Now() < 400.0) {
      Frame();
      auto& panels = UiManager::Instance().Panels;
      auto* end = panels.count("EndUI") ? dynamic_cast<ResultScreen*>(panels["EndUI"]) : nullptr;
      const bool open = end && end->Object().ActiveSelf();
      if (open && !result_open) ++saved.result_screens;
      result_open = open;
      if (!tap_under_ads || !services_->GetMediation().Showing()) continue;
      auto& input = runtime_->Input();
      if (MatchPanel* panel = Panel()) {
        for (size_t i = 0; i < panel->KickButtons->ChildCount(); ++i)
          input.QueueTap(platform::UiInput::ScreenCentre(*panel->KickButtons->Child(i)));
        // A pause under the ad would hold the game for good: nobody here taps Resume.
        input.QueueTap(platform::UiInput::ScreenCentre(panel->PauseButton->Object()));
      }
      if (end) {
        input.QueueTap(platform::UiInput::ScreenCentre(end->BackButton->Object()));
        input.QueueTap(platform::UiInput::ScreenCentre(end->BonusButton->Object()));
      }
    }
    return Finish(saved);
  }
};

TEST_P(AdOwnsTheScreenTest, TapsOnTheGameUnderAShownAdChangeNothing) {
  const Saved untouched = PlayTwo(false);
  ASSERT_EQ(untouched.matches, 2);
  EXPECT_EQ(untouched.result_screens, 2);
  EXPECT_EQ(PlayTwo(true), untouched);
}

INSTANTIATE_TEST_SUITE_P(ShowModes, AdOwnsTheScreenTest,
                         ::testing::Values("reward-then-close", "close-then-reward"),
                         [](const auto& info) {
                           return std::string(info.param[0] == 'r' ? "RewardThenClose"
                                                                   : "CloseThenReward");
                         });

// The player pauses with the pause button (a tap through the hit test, as a finger makes it),
// once at the second offer of the walk and once at judging, and keeps tapping the item buttons
// under the pause screen while the window loses and regains focus; then taps Resume.
class PauseTest : public SavedRunTest {
 protected:
  struct Look {
    glm::vec3 player, rival;
    size_t offers_left;
    float timer;
    double time;
    std::vector<bool> picked;
    bool operator==(const Look&) const = default;
  };
  Look Now() const {
    auto& match = MatchController::Instance();
    MatchPanel& panel = *Panel();
    return {match.Player->Object().Position(),
            match.Rival->Object().Position(),
            match.Offers().size(),
            panel.ChoiceTimer->Value(),
            runtime_->GetEngine().Time(),
            {panel.ItemButtons[0]->IsOn(), panel.ItemButtons[1]->IsOn(),
             panel.ItemButtons[2]->IsOn(), panel.ItemButtons[3]->IsOn()}};
  }
  void TapAt(const platform::SceneObject& object) {
    runtime_->Input().QueueTap(platform::UiInput::ScreenCentre(object));
  }

  Saved Play(bool pause) {
    testing::TestDir data;
    Start(5, "pick=right,kick=4,result=back", "{}", data.Path());
    testing::EventLog log(*runtime_);
    auto& match = MatchController::Instance();
    auto& engine = runtime_->GetEngine();
    int pauses = 0;
    double walk_end = -1.0;
    bool result_seen = false, walked = false;
    while (player_->MatchesDone() < 1 && engine.Time() < 200.0) {
      Frame();
      auto& panels = UiManager::Instance().Panels;
      if (panels.count("EndUI") && panels["EndUI"]->Object().ActiveSelf()) {
        result_seen = true;
        EXPECT_FALSE(Panel()->PauseButton->Object().ActiveInHierarchy())
            << "the pause button is on the result screen";
      }
      walked = walked || match.Walking();
      if (walk_end < 0.0 && walked && !match.Walking()) walk_end = engine.Time();
      const bool at_offer = pauses == 0 && match.Walking() && match.Offers().size() == 2;
      const bool at_judging = pauses == 1 && walk_end > 0.0 && engine.Time() >= walk_end + 1.0;
      if (!pause || !(at_offer || at_judging)) continue;
      ++pauses;
      MatchPanel& panel = *Panel();
      EXPECT_TRUE(panel.PauseButton->Object().ActiveInHierarchy());
      TapAt(panel.PauseButton->Object());
      Frame();
      EXPECT_TRUE(engine.HeldFor(platform::Engine::kHoldPause));
      EXPECT_TRUE(panel.PauseScreen->ActiveInHierarchy());
      const Look before = Now();
      for (int frame = 0; frame < 600; ++frame) {
        for (platform::Toggle* item : {panel.ItemButtons[0], panel.ItemButtons[1],
                                       panel.ItemButtons[2], panel.ItemButtons[3]})
          TapAt(item->Object());
        if (frame == 100) engine.Hold(platform::Engine::kHoldFocus);
        if (frame == 200) engine.Release(platform::Engine::kHoldFocus);
        Frame();
      }
      EXPECT_TRUE(Now() == before)
          << "pause " << pauses << ": the match moved, or a tap under the pause screen picked";
      EXPECT_TRUE(engine.HeldFor(platform::Engine::kHoldPause)) << "the focus ended the pause";
      TapAt(panel.ResumeButton->Object());
      Frame();
      EXPECT_FALSE(engine.Held());
      EXPECT_FALSE(panel.PauseScreen->ActiveInHierarchy());
      Frame();
      EXPECT_NEAR(engine.Time(), before.time + kFrame, 1e-9) << "the held time was carried";
    }
    EXPECT_EQ(pauses, pause ? 2 : 0);
    const auto told = log.All<match_event::Paused>();
    EXPECT_EQ(told.size(), pause ? 4u : 0u) << "each pause and resume is told once";
    for (size_t i = 0; i < told.size(); ++i) EXPECT_EQ(told[i].paused, i % 2 == 0);
    EXPECT_TRUE(result_seen);
    Saved saved;
    return Finish(saved);
  }
};

TEST_F(PauseTest, APausedMatchStandsStillUntilResumeAndEndsAsAnUnpausedOne) {
  const Saved unpaused = Play(false);
  ASSERT_EQ(unpaused.matches, 1);
  EXPECT_EQ(Play(true), unpaused);
}

// The kick ad fills a moment after the built-in player's tap on kick 2, before its fallback
// looks: no ad was shown for the tap, so the player takes kick 4 and the match ends.
TEST_F(AdPayoutTest, AKickAdThatFillsJustAfterTheTapStillFallsBackToKickFour) {
  const std::string services = FillJustAfterTheKickTap();
  testing::TestDir data;
  Start(5, "pick=right,kick=2,result=back", services, data.Path());
  Outcome outcome = PlayOne();
  ASSERT_EQ(player_->MatchesDone(), 1) << "the match never ended";
  EXPECT_EQ(outcome.kick, 4);
  EXPECT_EQ(outcome.credited, outcome.final_score);
  EXPECT_TRUE(log_.Contains("加载完成")) << "the ad did fill";
}

// The same tap on kick 2 with no video yet: the line says so at once and the button is dimmed;
// the video loads 0.2 s later and the button is bright again while the kick buttons are up.
TEST_F(AdPayoutTest, AnAdKickIsDimmedUntilItsVideoLoads) {
  const std::string services = FillJustAfterTheKickTap();
  testing::TestDir data;
  Start(5, "pick=right,kick=2,result=back", services, data.Path());
  double tapped = -1.0, bright = -1.0;
  while (bright < 0.0 && Now() < 120.0) {
    Frame();
    MatchPanel* panel = Panel();
    if (!panel || !panel->KickButtons->ActiveInHierarchy()) continue;
    const auto& look = *panel->KickButtons->Child(1)->GetComponent<RewardedAdButton>();
    if (tapped < 0.0 && panel->ChosenKick == 2) {
      tapped = Now();
      EXPECT_FALSE(look.ShowsReady());
      platform::SceneObject* notice =
          UiManager::Instance().Layer(UiLayer::Top)->Find(UiManager::kNoticeName);
      ASSERT_NE(notice, nullptr);
      EXPECT_TRUE(notice->ActiveInHierarchy());
      EXPECT_EQ(notice->GetComponent<platform::Text>()->Value(), RewardedAdButton::kNoVideoLine);
    }
    if (tapped >= 0.0 && look.ShowsReady()) bright = Now();
  }
  ASSERT_GE(tapped, 0.0);
  ASSERT_GE(bright, 0.0) << "the button stayed dimmed with a video ready";
  EXPECT_NEAR(bright - tapped, 0.2, 1.5 * kFrame);
  EXPECT_EQ(Panel()->KickButtons->Child(1)->GetComponent<platform::CanvasGroup>()->Alpha(), 1.0f);
  // The line goes after its time.
  while (Now() < tapped + UiManager::kNoticeSeconds + 0.1) Frame();
  EXPECT_FALSE(
      UiManager::Instance().Layer(UiLayer::Top)->Find(UiManager::kNoticeName)->ActiveInHierarchy());
}

// The bonus ad closes and its reward comes a moment later; in that moment the player taps back.
// The back tap credits the plain score; the late reward then pays nothing and leaves nothing
// switched on (no second climb, no credit, the interstitial still asked for at the close).
TEST_F(AdPayoutTest, ABonusRewardAfterTheBackTapPaysNothing) {
  Start(5, "pick=right,kick=4,result=bonus",
        R"({"mediation": {"rewarded": {"show": "close-then-reward"}}})");
  auto& panels = UiManager::Instance().Panels;
  bool was_showing = false, tapped_back = false;
  int final_score = 0;
  while (player_->MatchesDone() == 0 && Now() < 300.0) {
    Frame();
    const bool showing = services_->GetMediation().Showing();
    auto* end = panels.count("EndUI") ? dynamic_cast<ResultScreen*>(panels["EndUI"]) : nullptr;
    if (was_showing && !showing && end && !tapped_back) {
      runtime_->Input().QueueTap(platform::UiInput::ScreenCentre(end->BackButton->Object()));
      tapped_back = true;
      final_score = Panel()->FinalScore();
    }
    was_showing = showing;
  }
  ASSERT_TRUE(tapped_back);
  ASSERT_EQ(player_->MatchesDone(), 1);
  EXPECT_TRUE(log_.Contains("领取广告奖励：reward")) << "the late reward did come";
  EXPECT_EQ(SavedProgress::TotalScore(), final_score);
  auto* end = dynamic_cast<ResultScreen*>(panels["EndUI"]);
  EXPECT_FALSE(end->BonusTaken);
  EXPECT_FALSE(end->Climbing);
  EXPECT_EQ(log_.Count("PlayAds:interstitial"), 1u);
}

// The kick ad closes and its reward comes a moment later; in that moment the player takes the free
// kick. The late reward then kicks no second time.
TEST_F(AdPayoutTest, AKickRewardAfterTheFreeKickKicksNoMore) {
  Start(5, "pick=right,kick=2,result=back",
        R"({"mediation": {"rewarded": {"show": "close-then-reward"}}})");
  testing::EventLog log(*runtime_);
  bool was_showing = false, tapped = false;
  while (player_->MatchesDone() == 0 && Now() < 300.0) {
    Frame();
    const bool showing = services_->GetMediation().Showing();
    if (was_showing && !showing && !tapped) {
      runtime_->Input().QueueTap(platform::UiInput::ScreenCentre(*Panel()->KickButtons->Child(3)));
      tapped = true;
    }
    was_showing = showing;
  }
  ASSERT_TRUE(tapped);
  ASSERT_EQ(player_->MatchesDone(), 1);
  EXPECT_TRUE(log_.Contains("领取广告奖励：reward")) << "the late reward did come";
  const auto kicks = log.All<match_event::Kick>();
  ASSERT_EQ(kicks.size(), 1u);
  EXPECT_EQ(kicks[0].side, Side::Player);
  EXPECT_EQ(kicks[0].kick, 4);
}

}  // namespace
}  // namespace runway::app
