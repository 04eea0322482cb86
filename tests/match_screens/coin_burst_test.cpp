// The coin burst on a small panel template: counts, cloud size, timeline, pooling and bursts
// that overlap.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "app/GameComponents.h"
#include "match_screens/CoinBurst.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/runtime.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Runs the real panel component on hand-written templates. The coin template is left to the tests,
// so that one of them can do without it.
class CoinBurstTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::log::SetTerminal(false);
    // The process id and the test name keep tests that run in parallel out of each other's
    // folders.
    dir_ = fs::temp_directory_path() /
           ("coin_collect_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an aborted run with the same process id may have left behind.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "content" / "Prefabs" / "UI");
    fs::create_directories(dir_ / "data");
    std::ofstream(dir_ / "content" / "Prefabs" / "UI" / "CoinCollect.prefab.json") << json{
        {"name", "CoinCollect"},
        {"rect", {{"anchorMin", {0, 0}}, {"anchorMax", {1, 1}}, {"size", {0, 0}}}},
        {"components", {{{"type", "CanvasGroup"}}, {{"type", "CoinCollect"}}}}}.dump();
    platform::RuntimeOptions options;
    options.content_dir = dir_ / "content";
    options.data_dir = dir_ / "data";
    options.seed = 3;
    runtime_ = std::make_unique<platform::Runtime>(options);
    runway::LinkGame(*runtime_);
    // The factory ignores the JSON, so each panel starts with the component's own default values.
    runtime_->GetResources().Components().Register(
        "CoinCollect",
        [](const json&, platform::TemplateLoader&) { return std::make_unique<CoinBurst>(); });
  }

  void TearDown() override {
    // The runtime is destroyed before its folders are deleted.
    runtime_.reset();
    fs::remove_all(dir_);
  }

  // Call this before MakePanel, because the panel asks for the coin template while it is being
  // initialised.
  void WriteCoin() {
    std::ofstream(dir_ / "content" / "Prefabs" / "UI" / "Coin.prefab.json") << json{
        {"name", "Coin"},
        {"rect", {{"size", {48, 48}}}},
        {"components", {{{"type", "Image"}, {"raycastTarget", false}}}}}.dump();
  }

  // The panel as the UI manager makes it: instantiated, inactive, then initialised.
  CoinBurst& MakePanel() {
    const platform::Template* prefab =
        runtime_->GetResources().LoadTemplate("Prefabs/UI/CoinCollect");
    auto& object = runtime_->GetResources().Instantiate(*prefab, runtime_->GetScene());
    // The panel must be hidden when Init runs; Open is what shows it.
    object.SetActive(false);
    auto* panel = object.GetComponent<CoinBurst>();
    panel->Init();
    return *panel;
  }

  // The coins are direct children of the panel and pooled ones are inactive, so the active
  // children are the coins of running bursts, in child order.
  std::vector<platform::SceneObject*> ActiveCoins(const CoinBurst& panel) const {
    std::vector<platform::SceneObject*> coins;
    for (size_t i = 0; i < panel.Object().ChildCount(); ++i)
      if (panel.Object().Child(i)->ActiveSelf()) coins.push_back(panel.Object().Child(i));
    return coins;
  }

  // Steps until the panel is hidden; the number of frames it took.
  int FramesUntilClosed(const CoinBurst& panel, double frame = platform::Engine::kHeadlessFrame) {
    int frames = 0;
    // The limit ends the loop for a panel that never closes, and the caller's checks then fail
    // instead of the test hanging.
    while (panel.Object().ActiveSelf() && frames < 1000) {
      runtime_->Step(frame);
      ++frames;
    }
    return frames;
  }

  // The frame counts in the tests assume phases of 0.3 s: 20 frames must get past the first phase
  // and 33 must not get far beyond the second. That puts the default step between 0.015 s and
  // about 0.018 s.
  void Run(int frames) {
    for (int i = 0; i < frames; ++i) runtime_->Step();
  }

  fs::path dir_;
  std::unique_ptr<platform::Runtime> runtime_;
};

TEST_F(CoinBurstTest, MissingCoinTemplateIsAContentError) {
  try {
    // No coin template has been written, so the error has to come from here and not only from the
    // first burst.
    MakePanel();
    FAIL() << "no error";
  } catch (const platform::ContentError& error) {
    EXPECT_NE(std::string(error.what()).find("Prefabs/UI/Coin"), std::string::npos);
  }
}

TEST_F(CoinBurstTest, BurstsHoldEightToTwelveCoinsWithinTheCloudAndClonesOnlyWhatThePoolLacks) {
  WriteCoin();
  CoinBurst& panel = MakePanel();
  std::set<size_t> counts;
  // The pool grows only to the largest burst so far: bursts of 9, 8 and 11 coins would leave 9, 9
  // and 11 children.
  size_t largest = 0;
  for (int burst = 0; burst < 40; ++burst) {
    const glm::vec3 start(100.0f + burst, 200.0f, 0.0f);
    panel.Open(start, {600.0f, 1200.0f, 0.0f});
    auto coins = ActiveCoins(panel);
    counts.insert(coins.size());
    ASSERT_GE(coins.size(), 8u);
    ASSERT_LE(coins.size(), 12u);
    largest = std::max(largest, coins.size());
    // Only the coins the pool lacked were cloned.
    EXPECT_EQ(panel.Object().ChildCount(), largest);
    Run(20);  // the burst phase is over; the coins hold in the cloud
    for (auto* coin : coins) {
      // The cloud has a radius of 10, and the rest is slack for float rounding. The spread is
      // flat, so z must stay exactly that of the start.
      EXPECT_LE(glm::distance(coin->Position(), start), 10.0001f);
      EXPECT_EQ(coin->Position().z, start.z);
    }
    // Lets the burst finish so that all its coins are back in the pool; otherwise the next burst
    // would have to clone more.
    FramesUntilClosed(panel);
  }
  // Both ends of the range have to come up, so the draw includes 8 as well as 12.
  EXPECT_EQ(counts, (std::set<size_t>{8, 9, 10, 11, 12}));
}

TEST_F(CoinBurstTest, BurstsOfAnySizeLeaveTheGameStreamAlone) {
  WriteCoin();
  CoinBurst& panel = MakePanel();
  // A copy of the generator's state, which the last line compares to show that no number was drawn
  // from the game stream in between.
  const platform::Random game = platform::GameRandom();
  // Both ranges are given with the larger number first, so the name high holds the smaller one and
  // serves as the lower bound below. The second range also needs far more coins than the first
  // left in the pool.
  for (auto [low, high] : {std::pair{12, 8}, std::pair{40, 30}}) {
    SCOPED_TRACE(low);
    panel.CoinCountFrom = low;
    panel.CoinCountTo = high;
    const platform::Random effects = platform::CosmeticRandom();
    panel.Open({0.0f, 0.0f, 0.0f}, {300.0f, 500.0f, 0.0f});
    EXPECT_GE(ActiveCoins(panel).size(), static_cast<size_t>(high));
    FramesUntilClosed(panel);
    EXPECT_NE(platform::CosmeticRandom(), effects) << "count and places were drawn";
  }
  EXPECT_EQ(platform::GameRandom(), game);
}

TEST_F(CoinBurstTest, PanelHidesAboutPointNineSecondsLaterWithEveryCoinPooled) {
  WriteCoin();
  // Two frame rates, because the phases are timed in seconds and must not depend on the number of
  // frames.
  for (double frame : {1.0 / 60.0, 1.0 / 30.0}) {
    SCOPED_TRACE(frame);
    CoinBurst& panel = MakePanel();
    panel.Open({0.0f, 0.0f, 0.0f}, {300.0f, 500.0f, 0.0f});
    EXPECT_TRUE(panel.Object().ActiveSelf());
    const size_t count = ActiveCoins(panel).size();
    const double seconds = FramesUntilClosed(panel, frame) * frame;
    // Each of the three phases ends at the first frame at which its 0.3 s have passed.
    EXPECT_GE(seconds, 0.9 - 1e-6);
    // Each phase can overrun by up to one frame, and there are three: at 1/30 s the limit is 0.9 +
    // 0.1 = 1.0 s.
    EXPECT_LE(seconds, 0.9 + 3 * frame + 1e-6);
    EXPECT_EQ(panel.RunningBursts(), 0u);
    EXPECT_EQ(panel.IdleCoins.size(), count);
    EXPECT_TRUE(ActiveCoins(panel).empty());
    panel.Object().SetActive(false);
  }
}

TEST_F(CoinBurstTest, CoinsFlyTowardTheEndLaterCoinsFaster) {
  WriteCoin();
  CoinBurst& panel = MakePanel();
  const glm::vec3 start(0.0f), end(300.0f, 600.0f, 0.0f);
  panel.Open(start, end);
  auto coins = ActiveCoins(panel);
  Run(30);  // in the pause: every coin in the cloud
  std::vector<float> before;
  // Measured before the flight, since each coin starts from its own place in the cloud.
  for (auto* coin : coins) before.push_back(glm::distance(coin->Position(), end));
  FramesUntilClosed(panel);
  // The pool keeps spawn order, so its coins are the burst's in order.
  ASSERT_EQ(panel.IdleCoins.size(), coins.size());
  // Larger than any share the first coin should have left, so its comparison passes and the real
  // ordering starts with the second.
  float previous = 2.0f;
  for (size_t k = 0; k < coins.size(); ++k) {
    // The share of the way still to go: 0.2 means that the coin has covered 80 percent. Pooled
    // coins keep their last position, which is why it can be read after the panel has closed.
    const float left = glm::distance(panel.IdleCoins[k]->Position(), end) / before[k];
    EXPECT_LT(left, previous) << k;
    previous = left;
  }
  EXPECT_LT(previous, 0.05f);
}

TEST_F(CoinBurstTest, OverlappingBurstsKeepTheirOwnCoins) {
  WriteCoin();
  CoinBurst& panel = MakePanel();
  const glm::vec3 first(0.0f), second(500.0f, 500.0f, 0.0f), end(300.0f, 1200.0f, 0.0f);
  panel.Open(first, end);
  auto a = ActiveCoins(panel);
  Run(30);  // the first burst holds in its cloud
  panel.Open(second, end);
  EXPECT_EQ(panel.RunningBursts(), 2u);
  auto all = ActiveCoins(panel);
  ASSERT_GT(all.size(), a.size());
  std::vector<platform::SceneObject*> b;
  // The first burst's coins are still active, so the second cannot have reused them; whatever is
  // active and not in a belongs to the second.
  for (auto* coin : all)
    if (std::find(a.begin(), a.end(), coin) == a.end()) b.push_back(coin);
  Run(3);
  // The second burst starts its own cloud; the first one's coins stay where they were.
  for (auto* coin : a) EXPECT_LE(glm::distance(coin->Position(), first), 10.0001f);
  for (auto* coin : b) EXPECT_LE(glm::distance(coin->Position(), second), 10.0001f);

  // The first burst is now 63 frames old and the second 33. The end of the first must pool only
  // its own coins and must not hide the panel while another burst is running.
  Run(30);  // the first burst has ended, the second flies on
  EXPECT_EQ(panel.RunningBursts(), 1u);
  EXPECT_TRUE(panel.Object().ActiveSelf());
  for (auto* coin : a) EXPECT_FALSE(coin->ActiveSelf());
  for (auto* coin : b) EXPECT_TRUE(coin->ActiveSelf());

  FramesUntilClosed(panel);
  EXPECT_EQ(panel.RunningBursts(), 0u);
  // The pool ends up with the coins of both bursts, so none was lost or returned twice.
  EXPECT_EQ(panel.IdleCoins.size(), a.size() + b.size());
  EXPECT_TRUE(ActiveCoins(panel).empty());
}

}  // namespace
