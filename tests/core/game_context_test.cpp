// The game context keeps the run's managers: one per class and run, freed last made first when
// the run shuts down, and made only where the composition root allows it.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "../platform/runtime_fixture.h"
#include "app/GameComponents.h"
#include "characters/RunwayCharacter.h"
#include "core/ContextManager.h"
#include "core/GameContext.h"
#include "core/GameManager.h"
#include "core/MatchEventStream.h"
#include "match_screens/MatchLink.h"
#include "platform/log.h"
#include "start_screens/StartScreen.h"

namespace {

std::vector<std::string> g_log;

// Managers that note their making and freeing; `Inner` is made by `Outer`'s constructor.
struct Inner : ContextManager<Inner> {
  Inner() { g_log.push_back("+Inner"); }
  ~Inner() { g_log.push_back("-Inner"); }
};
struct Outer : ContextManager<Outer> {
  Outer() {
    Inner::Instance();
    g_log.push_back("+Outer");
  }
  ~Outer() { g_log.push_back("-Outer"); }
};
struct Later : ContextManager<Later> {
  Later() { g_log.push_back("+Later"); }
  ~Later() { g_log.push_back("-Later"); }
};

class GameContextTest : public platform::testing::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    g_log.clear();
    GameContext::Attach(*runtime_);
  }
};

TEST_F(GameContextTest, ManagersArePerRunAndFreedLastMadeFirst) {
  Later& later = Later::Instance();
  Outer& outer = GameContext::Current().Make<Outer>();
  EXPECT_EQ(&Outer::Instance(), &outer);
  EXPECT_EQ(&GameContext::Current().Make<Later>(), &later) << "a made one is handed back";
  GameContext::Attach(*runtime_);  // linking the same run again keeps what it made
  EXPECT_EQ(&Later::Instance(), &later);
  EXPECT_EQ(g_log, (std::vector<std::string>{"+Later", "+Inner", "+Outer"}));

  g_log.clear();
  Start({720.0f, 1280.0f});
  EXPECT_EQ(g_log, (std::vector<std::string>{"-Outer", "-Inner", "-Later"}));
  EXPECT_FALSE(GameContext::Exists());

  // The next run starts without them.
  GameContext::Attach(*runtime_);
  EXPECT_FALSE(Later::Exists());
  g_log.clear();
  Later::Instance();
  EXPECT_EQ(g_log, (std::vector<std::string>{"+Later"}));
}

// The callbacks by which the lower folders reach the match are the run's too: the next run's are
// empty until its own root links them, so none of them reaches a match controller freed before.
TEST_F(GameContextTest, TheLayerLinksOfOneRunAreNotTheNextRunsLinks) {
  runway::LinkLayers();
  ASSERT_TRUE(MatchLink::Instance().player);
  ASSERT_TRUE(StartScreenLink::Instance().prepare_match);
  ASSERT_TRUE(CharacterLink::Instance().match_sides);
  ASSERT_TRUE(GameManager::StartupSteps::Instance().match);
  Start({720.0f, 1280.0f});
  GameContext::Attach(*runtime_);
  EXPECT_FALSE(MatchLink::Instance().player);
  EXPECT_FALSE(StartScreenLink::Instance().prepare_match);
  EXPECT_FALSE(CharacterLink::Instance().match_sides);
  EXPECT_FALSE(GameManager::StartupSteps::Instance().match);
}

// What a listener of one run subscribed to is gone with that run: the next run's events miss it.
TEST_F(GameContextTest, TheEventStreamOfOneRunIsNotTheNextRunsStream) {
  int heard = 0;
  MatchEvents::Subscription kept =
      MatchEvents::Instance().Subscribe([&](const MatchEvent&) { ++heard; });
  Events().Raise(match_event::WalkEnded{});
  Start({720.0f, 1280.0f});
  GameContext::Attach(*runtime_);
  Events().Raise(match_event::WalkEnded{});
  EXPECT_EQ(heard, 1);
}

using GameContextDeathTest = GameContextTest;

TEST_F(GameContextDeathTest, AskingForAManagerTheRootDidNotMakeAborts) {
  GameContext::Current().Make<Later>();
  GameContext::Current().ManagersMade();
  EXPECT_EQ(&Later::Instance(), &GameContext::Current().Make<Later>());
  EXPECT_DEATH(
      {
        platform::log::SetTerminal(true);
        Inner::Instance();
      },
      "Inner.*not made by the composition root");
}

TEST_F(GameContextDeathTest, AWorkerAskingForAnUnmadeManagerAborts) {
  EXPECT_DEATH(
      {
        platform::log::SetTerminal(true);
        std::thread([] { Later::Instance(); }).join();
      },
      "Later.*on a worker");
}

}  // namespace
