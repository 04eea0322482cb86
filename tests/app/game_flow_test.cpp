// Whole runs of the real game, in process: the launch and walk timeline, and matches played by
// the built-in player with what they save.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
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
  // The first run learns when the boot asks for the rewarded ad and when the kick is tapped.
  Start(5, "pick=right,kick=2,result=back", R"({"mediation": {"rewarded": {"loadDelay": 1000}}})");
  double asked = -1.0, tapped = -1.0;
  while (tapped < 0.0 && Now() < 120.0) {
    Frame();
    if (asked < 0.0 && log_.Contains("加载激励reward")) asked = Now();
    MatchPanel* panel = Panel();
    if (panel && panel->ChosenKick == 2) tapped = Now();
  }
  ASSERT_GE(asked, 0.0);
  ASSERT_GE(tapped, 0.0);
  Stop();
  log_.Clear();

  testing::TestDir data;
  const double delay = tapped - asked + 0.2;  // fills 0.2 s after the tap
  Start(5, "pick=right,kick=2,result=back",
        R"({"mediation": {"rewarded": {"loadDelay": )" + std::to_string(delay) + "}}}",
        data.Path());
  Outcome outcome = PlayOne();
  ASSERT_EQ(player_->MatchesDone(), 1) << "the match never ended";
  EXPECT_EQ(outcome.kick, 4);
  EXPECT_EQ(outcome.credited, outcome.final_score);
  EXPECT_TRUE(log_.Contains("加载完成")) << "the ad did fill";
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
