// The end of a match: the judges' totals and their split over the plates, the plate sequence
// that adds a total to the score, and the kick decision with its timeline.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/GameComponents.h"
#include "characters/OutfitModel.h"
#include "characters/RunwayCharacter.h"
#include "core/GameManager.h"
#include "core/SavedProgress.h"
#include "match/MatchController.h"
#include "match_screens/CoinBurst.h"
#include "match_screens/MatchPanel.h"
#include "platform/animation.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/runtime.h"
#include "ui/UiManager.h"

// Reaches the match controller's private steps without widening its interface: an explicit
// instantiation may name private members, and the friend function hands the pointer out.
// The end of the match runs from private operations; the classes name these as their friends.
struct MatchControllerProbe {
  // Returned by reference, so BuildStage can replace the whole list inside the controller.
  static std::vector<platform::SceneObject*>& Plates(MatchController& match) {
    return match.Plates;
  }
  static platform::SceneObject*& MarkBaseNode(MatchController& match) { return match.MarkBaseNode; }
  static int& NextCheckpointIndex(MatchController& match) { return match.NextCheckpointIndex; }
  static void Judge(MatchController& match, bool player) { match.Judge(player); }
  static platform::Routine RevealMarks(MatchController& match, bool player) {
    return match.RevealMarks(player);
  }
  // Runs as a sequence owned by the match. Its opening part runs during this call, as DecisionTest
  // reads Won() before it takes a step.
  static void FaceOff(MatchController& match) {
    match.GetEngine().GetRoutines().StartSequence(&match, match.FaceOff());
  }
  static void PassCheckpoints(MatchController& match) { match.PassCheckpoints(); }
};
struct RunwayCharacterProbe {
  static OutfitModel*& Model(RunwayCharacter& person) { return person.model_; }
};

namespace {

namespace fs = std::filesystem;

class JudgingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::log::SetTerminal(false);
    // mkdtemp overwrites the six X characters in the buffer it is given, so the string has to be
    // writable and holds the real directory name afterwards.
    std::string pattern = (fs::path(::testing::TempDir()) / "judging_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    data_ = pattern;
    platform::RuntimeOptions options;
    options.content_dir = RUNWAY_SOURCE_CONTENT_DIR;
    options.data_dir = data_;
    // A fixed seed makes the random plate splits the same on each run.
    options.seed = 5;
    runtime_ = std::make_unique<platform::Runtime>(options);
    runway::LinkGame(*runtime_);
    runway::RegisterGameComponents(runtime_->GetResources().Components());
    // The manager is reached without calling Init(); the stage comes from BuildStage() instead of
    // the game's own start-up.
    GameManager::Instance();
    UiManager::Instance().Init();
    UiManager::Instance().OpenPanel("GamUI", UiLayer::Middle);
    panel_ = UiManager::Instance().FindPanel<MatchPanel>("GamUI", UiLayer::Middle);
    ASSERT_NE(panel_, nullptr);
    BuildStage();
  }
  void TearDown() override {
    // The runtime goes first, so nothing still uses the data directory when it is removed.
    runtime_.reset();
    fs::remove_all(data_);
  }

  // Three plates, the two characters at the end of the runway, the posing spot and kick spots.
  void BuildStage() {
    match_ = &MatchController::Instance();
    auto& scene = runtime_->GetScene();
    platform::SceneObject& base = scene.Create("Markbase");
    // Starts hidden, so a test that finds it active knows that RevealMarks switched it on.
    base.SetActive(false);
    std::vector<platform::SceneObject*> plates;
    for (int i = 0; i < 3; ++i) {
      platform::SceneObject& plate = scene.Create("Mark" + std::to_string(i));
      plate.SetParent(&base, false);
      // The plates stand at x = -2, 0 and 2, at height 1.
      plate.SetPosition({-2.0f + 2.0f * i, 1.0f, 30.0f});
      // Numbers() reads the shown number from this renderer's material and dereferences it without
      // a check.
      plate.AddComponent<platform::MeshRenderer>();
      plates.push_back(&plate);
    }
    MatchControllerProbe::Plates(*match_) = plates;
    MatchControllerProbe::MarkBaseNode(*match_) = &base;
    // The player's side has positive x and the rival's negative x, both here and at the kick pins,
    // so each must turn across the runway to face the other.
    match_->Player = &Character("Player", {1.0f, 0.0f, 10.0f});
    match_->Rival = &Character("AI", {-1.0f, 0.0f, 10.0f});
    match_->PlayerStartPin = {1.0f, 0.0f, 0.0f};
    match_->PlayerEndPin = {1.0f, 0.0f, 10.0f};
    match_->PosePin = {0.0f, 0.0f, 14.0f};
    match_->PlayerKickPin = &scene.Create("PlayerKickPin");
    match_->PlayerKickPin->SetPosition({2.0f, 0.0f, 16.0f});
    match_->RivalKickPin = &scene.Create("AIKickPin");
    match_->RivalKickPin->SetPosition({-2.0f, 0.0f, 16.0f});
    const auto& data = GameManager::Instance().Catalogue();
    ASSERT_FALSE(data.Themes.empty());
    match_->MatchTheme = data.Themes[0];
    // Gathers four items that match the theme and four that don't. A row gives a right item only
    // where it contains the theme's item for that slot, so the chosen theme needs enough filled
    // slots to pass the assertions below.
    for (int slot = 0; slot < 7 && slot < static_cast<int>(data.Slots.size()); ++slot) {
      const std::string& target = match_->MatchTheme.SlotItem(slot);
      for (const std::string& name : data.Slots[slot].Items) {
        if (name == target && right_.size() < 4) right_.push_back(name);
        if (name != target && other_.size() < 4) other_.push_back(name);
      }
    }
    // Keep() indexes up to four names in each list without a check. A fatal failure here happens
    // within SetUp, so GoogleTest skips the test body.
    ASSERT_EQ(right_.size(), 4u);
    ASSERT_EQ(other_.size(), 4u);
  }
  // Builds a character by hand: a node with the RunwayCharacter, and a child node with the
  // OutfitModel and its animator.
  RunwayCharacter& Character(const std::string& name, glm::vec3 at) {
    platform::SceneObject& node = runtime_->GetScene().Create(name);
    node.SetPosition(at);
    RunwayCharacter& person = node.AddComponent<RunwayCharacter>();
    platform::SceneObject& model = runtime_->GetScene().Create(name + "Model");
    model.SetParent(&node, false);
    OutfitModel& outfit = model.AddComponent<OutfitModel>();
    // The real controller, so the walk, pose and kick parameters exist as in the game.
    outfit.ModelAnimator = &model.AddComponent<platform::Animator>(
        runtime_->GetResources().LoadController("Animation/Model"));
    // Links the private model pointer directly, so that Model() leads Keep() and the judging to
    // this outfit.
    RunwayCharacterProbe::Model(person) = &outfit;
    return person;
  }
  // Replaces the kept items with the first `right` theme items followed by the first `other` ones.
  // Neither count may be above 4, the length of the two lists.
  void Keep(RunwayCharacter& who, int right, int other) {
    auto& kept = who.Model().KeptItems;
    kept.clear();
    for (int i = 0; i < right; ++i) kept.push_back(right_[i]);
    for (int i = 0; i < other; ++i) kept.push_back(other_[i]);
  }
  // The number each plate shows, by its material's place in the number materials.
  std::vector<int> Numbers() const {
    // Materials are compared by address, so a plate counts only if it uses one of the shared
    // number materials; otherwise it shows as -1.
    const auto& numbers = GameManager::Instance().Materials->Numbers;
    std::vector<int> shown;
    for (auto* plate : match_->MarkPlates()) {
      const platform::Material* m = plate->GetComponent<platform::MeshRenderer>()->GetMaterial();
      auto it = std::find(numbers.begin(), numbers.end(), m);
      shown.push_back(it == numbers.end() ? -1 : static_cast<int>(it - numbers.begin()));
    }
    return shown;
  }
  double Now() const { return runtime_->GetEngine().Time(); }
  // Steps until `done` holds; the game time when it did, or -1.
  double When(const std::function<bool()>& done, double seconds) {
    // The condition is tested before the first step, so one that already holds returns the current
    // time at once. The result is absolute game time, not time waited. A condition that is never
    // true turns the call into a plain wait.
    double end = Now() + seconds;
    while (!done()) {
      if (Now() > end) return -1.0;
      runtime_->Step();
    }
    return Now();
  }
  static bool Faces(platform::SceneObject& who, glm::vec3 point) {
    // Compares directions on the ground plane only. A dot product above 0.999 allows an error of
    // about 2.5 degrees. The point must not lie straight above or below the character, where the
    // flattened vector has no length to normalise.
    glm::vec3 to = point - who.Position();
    to.y = 0.0f;
    return glm::dot(glm::normalize(to), who.Forward()) > 0.999f;
  }

  fs::path data_;
  std::unique_ptr<platform::Runtime> runtime_;
  MatchPanel* panel_ = nullptr;
  MatchController* match_ = nullptr;
  std::vector<std::string> right_, other_;
};

// Kept items and the expected result: total is 9 + 3 * right + other, so {2, 1} gives 9 + 6 + 1 =
// 16. lo and hi are the extreme numbers seen on a plate over all the player's rounds.
struct Split {
  int right, other, total, lo, hi;
};
class SplitTest : public JudgingTest, public ::testing::WithParamInterface<Split> {};

TEST_P(SplitTest, TheJudgesTotalIsSplitOverTheThreePlates) {
  const Split c = GetParam();
  Keep(*match_->Player, c.right, c.other);
  // The rival gets the counts swapped, so mixing up the two characters gives a wrong total
  // whenever right and other differ. For {4, 0} the player has 21 and the rival 13.
  Keep(*match_->Rival, c.other, c.right);
  int lowest = 99, highest = -1;
  // Indexed by the first plate's number. The largest total, 21, allows at most 21 / 3 + 2 = 9, so
  // 12 entries are enough.
  std::vector<int> first_seen(12, 0);
  for (int round = 0; round < 600; ++round) {
    // Alternating rounds show that judging one character again does not disturb the other's
    // result; 300 of the 600 rounds are the player's.
    const bool player = round % 2 == 0;
    MatchControllerProbe::Judge(*match_, player);
    if (player) {
      ASSERT_EQ(match_->PlayerMark(), c.total);
    } else {
      ASSERT_EQ(match_->RivalMark(), 9 + 3 * c.other + c.right);
      // The plate checks below are made for the player's rounds only.
      continue;
    }
    std::vector<int> n = Numbers();
    ASSERT_EQ(n[0] + n[1] + n[2], c.total);
    for (int v : n) {
      lowest = std::min(lowest, v);
      highest = std::max(highest, v);
    }
    // Integer division sets the range: a total of 16 gives a third of 5, so the first plate must
    // show 4 to 7.
    ASSERT_GE(n[0], c.total / 3 - 1);
    ASSERT_LE(n[0], c.total / 3 + 2);
    ++first_seen[n[0]];
  }
  EXPECT_EQ(lowest, c.lo);
  EXPECT_EQ(highest, c.hi);
  // The first plate is drawn from a - 1 to a + 2 with a a third of the total.
  const int a = c.total / 3;
  // Each of the four values has to turn up at least once in 300 draws, which proves that the whole
  // range is used and not just respected.
  for (int v = a - 1; v <= a + 2; ++v) EXPECT_GT(first_seen[v], 0) << v;
}

INSTANTIATE_TEST_SUITE_P(Cases, SplitTest,
                         ::testing::Values(Split{0, 0, 9, 0, 5}, Split{4, 0, 21, 4, 9},
                                           Split{2, 1, 16, 3, 8}, Split{1, 3, 15, 2, 7}));

TEST_F(JudgingTest, PlatesRiseAFifthOfARealSecondApartThenTheTotalIsAdded) {
  Keep(*match_->Player, 2, 2);  // 9 + 6 + 2
  panel_->PlayerScore = 20;
  MatchControllerProbe::Judge(*match_, true);
  CoinBurst* coins = UiManager::Instance().FindPanel<CoinBurst>("CoinCollect", UiLayer::Middle);
  ASSERT_NE(coins, nullptr);
  // Taken after judging and before the reveal, so the plates' final position and rotation can be
  // compared with where they began.
  std::vector<glm::vec3> rest;
  std::vector<glm::quat> turn;
  for (auto* p : match_->MarkPlates()) rest.push_back(p->Position()), turn.push_back(p->Rotation());

  const double t0 = Now();
  runtime_->GetEngine().GetRoutines().Start(match_,
                                            MatchControllerProbe::RevealMarks(*match_, true));
  // No step has been taken yet: the routine must show the plates in the part that runs inside
  // Start().
  EXPECT_TRUE(match_->MarkBase()->ActiveSelf());
  // -1 means not risen yet. Only the first frame with a plate clearly above its rest height is
  // stored.
  std::vector<double> rose(3, -1.0);
  double added = -1.0;
  size_t bursts_at_add = 0;
  // The loop has to outlast the rise, the hold and the return, because the checks after it expect
  // the plates at rest again.
  while (Now() < t0 + 3.5) {
    runtime_->Step();
    for (int i = 0; i < 3; ++i)
      if (rose[i] < 0 && match_->MarkPlates()[i]->Position().y > rest[i].y + 1e-4f)
        rose[i] = Now() - t0;
    if (added < 0 && panel_->PlayerScore != 20) {
      added = Now() - t0;
      bursts_at_add = coins->RunningBursts();
      // Checked in the first frame in which the score differs, so the total must arrive in one go:
      // 20 + 17 = 37, not counted up over several frames.
      EXPECT_EQ(panel_->PlayerScore, 37);
    }
    if (Now() - t0 > 1.2 && Now() - t0 < 1.5) {
      // In this window the first plate must already hang 8 units above its rest height and not
      // have started back.
      EXPECT_NEAR(match_->MarkPlates()[0]->Position().y, rest[0].y + 8.0f, 1e-3f) << "holding";
    }
  }
  const double frame = platform::Engine::kHeadlessFrame;
  // The plates start at 0, 0.2 and 0.4 seconds and the total follows at 0.6. Time advances in
  // whole frames, hence the tolerance of two frames.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(rose[i], 0.2 * i, 2 * frame) << "plate " << i;
  EXPECT_NEAR(added, 0.6, 2 * frame);
  EXPECT_GE(bursts_at_add, 1u) << "coins fly to the player's score bar";
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(glm::distance(match_->MarkPlates()[i]->Position(), rest[i]), 0.0f, 1e-3f);
    // A quaternion and its negative describe the same rotation, so the absolute value of the dot
    // product is what has to be 1.
    EXPECT_NEAR(std::abs(glm::dot(match_->MarkPlates()[i]->Rotation(), turn[i])), 1.0f, 1e-5f);
  }
  EXPECT_TRUE(match_->MarkBase()->ActiveSelf()) << "the plates stay up for the kick and result";
}

TEST_F(JudgingTest, TheAIsTotalGoesToItsScoreWithoutACoinBurst) {
  // Four theme items judge to 9 + 12 = 21, which takes the rival's score from 12 to 33.
  Keep(*match_->Rival, 4, 0);
  panel_->RivalScore = 12;
  panel_->PlayerScore = 5;
  CoinBurst* coins = UiManager::Instance().FindPanel<CoinBurst>("CoinCollect", UiLayer::Middle);
  MatchControllerProbe::Judge(*match_, false);
  runtime_->GetEngine().GetRoutines().Start(match_,
                                            MatchControllerProbe::RevealMarks(*match_, false));
  // When() gives -1 on a timeout, so a result of zero or more means the score changed within the
  // second.
  EXPECT_GE(When([&] { return panel_->RivalScore != 12; }, 1.0), 0.0);
  EXPECT_EQ(panel_->RivalScore, 33);
  EXPECT_EQ(panel_->PlayerScore, 5);
  // Looked at in the very frame the score changes, the moment at which the player's reveal has a
  // burst running.
  EXPECT_EQ(coins->RunningBursts(), 0u);
}

struct Decision {
  int player, rival;
  bool win;
};
class DecisionTest : public JudgingTest, public ::testing::WithParamInterface<Decision> {};

TEST_P(DecisionTest, TheHigherScoreWinsATieGoesToThePlayerAndOnlyAWinRaisesTheLevel) {
  const Decision c = GetParam();
  // A starting level that differs from its successor, so a raise shows as 5 and a loss as an
  // unchanged 4.
  SavedProgress::SetLevel(4);
  panel_->PlayerScore = c.player;
  panel_->RivalScore = c.rival;
  // FaceOff is started alone here, without the walk to the kick spots, so both characters are put
  // there first; the facing checks measure from these positions.
  match_->Player->Object().SetPosition(match_->PlayerKickPin->Position());
  match_->Rival->Object().SetPosition(match_->RivalKickPin->Position());
  MatchControllerProbe::FaceOff(*match_);
  // The winner is settled as soon as the sequence starts, while the saved level must still be the
  // old one.
  EXPECT_EQ(match_->Won(), c.win);
  EXPECT_EQ(SavedProgress::Level(), 4) << "the level waits for the turn";
  runtime_->Step();
  // For a loss this waits the full second and returns -1, which proves that the level stays put
  // and also gives the characters time to turn.
  double done = When([&] { return SavedProgress::Level() != 4; }, 1.0);
  if (c.win) {
    // The returned time can be compared with 0.5 directly because the test takes no step before
    // FaceOff starts.
    EXPECT_NEAR(done, 0.5, 3 * platform::Engine::kHeadlessFrame);
    EXPECT_EQ(SavedProgress::Level(), 5);
  } else {
    EXPECT_LT(done, 0.0);
    EXPECT_EQ(SavedProgress::Level(), 4);
  }
  EXPECT_TRUE(Faces(match_->Player->Object(), match_->RivalKickPin->Position()));
  EXPECT_TRUE(Faces(match_->Rival->Object(), match_->PlayerKickPin->Position()));
  ASSERT_NE(panel_->KickButtons, nullptr);
  EXPECT_EQ(panel_->KickButtons->ActiveSelf(), c.win) << "kick buttons only for a winner";
}

// {30, 30} and {0, 0} are the ties, and both count as wins for the player.
INSTANTIATE_TEST_SUITE_P(Cases, DecisionTest,
                         ::testing::Values(Decision{30, 30, true}, Decision{31, 30, true},
                                           Decision{29, 30, false}, Decision{0, 0, true}));

// Adding one to the largest int would overflow, so a win at that level has to leave it as it is.
TEST_F(JudgingTest, AWinAtTheLargestLevelStaysThere) {
  SavedProgress::SetLevel(std::numeric_limits<int>::max());
  panel_->PlayerScore = 31;
  panel_->RivalScore = 30;
  match_->Player->Object().SetPosition(match_->PlayerKickPin->Position());
  match_->Rival->Object().SetPosition(match_->RivalKickPin->Position());
  MatchControllerProbe::FaceOff(*match_);
  ASSERT_TRUE(match_->Won());
  // Waits a full second, well past the half second at which a win raises the level.
  When([] { return false; }, 1.0);
  EXPECT_EQ(SavedProgress::Level(), std::numeric_limits<int>::max());
}

TEST_F(JudgingTest, ALostMatchRunsToTheKickPhaseWithoutInput) {
  SavedProgress::SetLevel(2);
  Keep(*match_->Player, 0, 1);  // judges 10
  Keep(*match_->Rival, 4, 0);   // judges 21
  panel_->PlayerScore = 12;
  panel_->RivalScore = 14;
  // The index the walk has reached once its fourth offer is scored, so the next call finds no
  // offer left and ends the walk.
  MatchControllerProbe::NextCheckpointIndex(*match_) = 5;
  // All later times are measured from this moment, the end of the walk.
  const double e = Now();
  MatchControllerProbe::PassCheckpoints(*match_);  // the walk ends now
  EXPECT_FALSE(match_->Walking());

  double ai_scored = When([&] { return panel_->RivalScore != 14; }, 5.0) - e;
  EXPECT_NEAR(ai_scored, 2.8, 0.1);
  // 14 + 21 = 35 for the rival; the player then gets 12 + 10 = 22 and loses.
  EXPECT_EQ(panel_->RivalScore, 35);
  // The rival is revealed first and the player about 4.5 seconds later. The 6 second limit counts
  // from the rival's score, not from e.
  double player_scored = When([&] { return panel_->PlayerScore != 12; }, 6.0) - e;
  EXPECT_NEAR(player_scored, 7.3, 0.1);
  EXPECT_EQ(panel_->PlayerScore, 22);
  EXPECT_EQ(match_->PlayerMark(), 10);
  EXPECT_EQ(match_->RivalMark(), 21);

  // Shortly before the turn: both must already stand on their kick spots, and the player must not
  // yet face the rival.
  When([&] { return Now() >= e + 13.9; }, 14.0);
  EXPECT_NEAR(glm::distance(match_->Rival->Object().Position(), match_->RivalKickPin->Position()),
              0.0f, 1e-3f);
  EXPECT_NEAR(glm::distance(match_->Player->Object().Position(), match_->PlayerKickPin->Position()),
              0.0f, 1e-3f);
  EXPECT_FALSE(Faces(match_->Player->Object(), match_->RivalKickPin->Position()))
      << "not turned yet";
  // The 0.7 seconds since the last check leave room for the half-second turn to finish.
  When([&] { return Now() >= e + 14.6; }, 1.0);
  EXPECT_FALSE(match_->Won());
  EXPECT_TRUE(Faces(match_->Player->Object(), match_->RivalKickPin->Position()));
  EXPECT_TRUE(Faces(match_->Rival->Object(), match_->PlayerKickPin->Position()));
  // The loss leaves the saved level at 2, the value set at the start.
  EXPECT_EQ(SavedProgress::Level(), 2);
  ASSERT_NE(panel_->KickButtons, nullptr);
  EXPECT_FALSE(panel_->KickButtons->ActiveSelf()) << "no kick buttons for the loser";
}

}  // namespace
