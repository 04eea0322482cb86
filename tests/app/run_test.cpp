// Whole headless runs: how errors become exit codes and what the trace's end event says.

#include "app/run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <vector>

#include "app/StartGame.h"
#include "app/game_drivers.h"
#include "app/script.h"
#include "app/stop_signals.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "platform/runtime.h"
#include "test_dir.h"

namespace runway::app {
namespace {

using ::testing::HasSubstr;

// Each test gets a fresh fixture, so the content, data and trace paths set here lie in its own
// TestDir, and changes to options_ don't reach other tests. A test adjusts options_, calls
// RunHeadless, then checks the RunEnd it returns, the last line of the trace, or both.
class HeadlessRun : public ::testing::Test {
 protected:
  HeadlessRun() {
    options_.headless = true;
    options_.content_dir = dir_.Path() / "content";
    options_.data_dir = dir_.Path() / "data";
    options_.trace_file = (dir_.Path() / "trace.jsonl").string();
  }

  // Reads the trace as one JSON object per line and keeps the last non-empty one, so a trailing
  // blank line does no harm. A missing or empty trace gives a null value, on which value() throws,
  // so the calling test fails instead of comparing defaults.
  nlohmann::json LastTraceEvent() const {
    std::ifstream in(options_.trace_file);
    std::string line;
    std::string last;
    while (std::getline(in, line))
      if (!line.empty()) last = line;
    return last.empty() ? nlohmann::json() : nlohmann::json::parse(last);
  }

  testing::TestDir dir_;
  Options options_;
};

TEST_F(HeadlessRun, ErrorsBecomeExitCodesAndTheTraceEnds) {
  struct Case {
    const char* name;
    StartFunction start;
    int code;
    const char* reason;
    const char* message;
  };
  const Case cases[] = {
      {"content", [](platform::Runtime&) { throw platform::ContentError("Data/X", "broken"); },
       kExitContent, "content-error", "content error: Data/X: broken"},
      {"other", [](platform::Runtime&) { throw std::runtime_error("boom"); }, kExitError, "error",
       "error: boom"},
      {"in a later frame",
       [](platform::Runtime& runtime) {
         // The component is there to own the delayed call. The 0.5 s delay makes the throw come
         // from a later frame, after the start function has returned, so this case covers errors
         // outside startup.
         auto& owner = runtime.GetScene().Create("O").AddComponent<platform::Component>();
         runtime.GetEngine().Invoke(&owner, "fail", 0.5f,
                                    [] { throw platform::ContentError("Prefabs/P", "no root"); });
       },
       kExitContent, "content-error", "content error: Prefabs/P: no root"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunEnd end = RunHeadless(options_, 1, c.start, {});
    EXPECT_EQ(end.exit_code, c.code);
    EXPECT_EQ(end.reason, c.reason);
    EXPECT_EQ(end.message, c.message);
    nlohmann::json last = LastTraceEvent();
    // A missing key falls back to an empty string, which matches no expected text here and so
    // fails the check.
    EXPECT_EQ(last.value("ev", ""), "end");
    EXPECT_EQ(last.value("reason", ""), c.reason);
  }
}

TEST_F(HeadlessRun, WithoutScriptOrLimitStopsAfterTheDefaultTime) {
  RunEnd end = RunHeadless(options_, 1, [](platform::Runtime&) {}, {});
  EXPECT_EQ(end.exit_code, kExitOk);
  EXPECT_EQ(end.reason, "max-seconds");
  nlohmann::json last = LastTraceEvent();
  EXPECT_EQ(last.value("reason", ""), "max-seconds");
  // The frame number of the end event must match 60 frames per simulated second: a limit of 10 s,
  // say, would end at frame 600.
  EXPECT_EQ(last.value("f", 0), static_cast<int>(kDefaultHeadlessSeconds * 60));
}

TEST_F(HeadlessRun, AScriptEndsTheRunWhenItRunsOut) {
  ScriptRunner script(ParseScript("{\"wait\": 0.5}", "s"));
  RunEnd end = RunHeadless(options_, 1, [](platform::Runtime&) {}, {&script});
  EXPECT_EQ(end.reason, "script");
  nlohmann::json last = LastTraceEvent();
  EXPECT_EQ(last.value("reason", ""), "script");
  // The script waits 0.5 s, so the end must come before 1.0 s. The default of 100.0 makes a
  // missing time fail.
  EXPECT_LT(last.value("t", 100.0), 1.0);
}

TEST_F(HeadlessRun, ATimedOutStepIsCodeFourInTheTraceToo) {
  // The start function creates nothing, so there is no "Nothing" to tap and the step runs into its
  // 0.2 s timeout. The "s" given to ParseScript is the name the message must show with the line
  // number.
  ScriptRunner script(ParseScript("{\"tap\": \"Nothing\", \"timeout\": 0.2}", "s"));
  RunEnd end = RunHeadless(options_, 1, [](platform::Runtime&) {}, {&script});
  EXPECT_EQ(end.exit_code, kExitTimeout);
  EXPECT_THAT(LastTraceEvent().value("message", ""), HasSubstr("s line 1"));
}

TEST_F(HeadlessRun, ADataFolderThatCannotBeMadeIsNotFatal) {
  dir_.Write("blocker", "a file where a folder should be");
  // A regular file stands where the parent folder should be, so creating this path fails whatever
  // the user's permissions.
  options_.data_dir = dir_.Path() / "blocker" / "runway";
  options_.max_seconds = 0.1;
  platform::log::Capture capture;
  RunEnd end = RunHeadless(options_, 1,
                           [](platform::Runtime& runtime) {
                             runtime.GetSettings().SetInt("Music", 1);
                             // Settings must still be readable within the run even though they
                             // can't be saved.
                             EXPECT_EQ(runtime.GetSettings().GetInt("Music", 0), 1);
                           },
                           {});
  EXPECT_EQ(end.exit_code, kExitOk);
  bool logged = false;
  for (const auto& line : capture.Lines()) logged |= line.level == platform::log::Level::Error;
  EXPECT_TRUE(logged) << "the failed save is reported";
}

// The run was asked for its trace: without one it has nothing to show, and the game never starts.
TEST_F(HeadlessRun, ATraceFileThatCannotBeCreatedEndsTheRunAsABadOption) {
  options_.trace_file = (dir_.Path() / "missing" / "dir" / "trace.jsonl").string();
  options_.max_seconds = 0.1;
  bool started = false;
  RunEnd end = RunHeadless(options_, 1, [&](platform::Runtime&) { started = true; }, {});
  EXPECT_EQ(end.exit_code, kExitUsage);
  EXPECT_EQ(end.message, "runway: cannot create the trace file " + options_.trace_file +
                             ": No such file or directory");
  EXPECT_FALSE(started);
}

// Raises SIGTERM after the first frame under a shown full-screen ad.
class SignalUnderAnAd : public Driver {
 public:
  void AfterFrame(platform::Runtime& runtime) override {
    if (raised_ || !runtime.GetEngine().HeldFor(platform::Engine::kHoldFullScreenAd)) return;
    raised_ = true;
    ::raise(SIGTERM);
  }
  // Never busy and with a reason of its own, so an end caused by this driver would read "idle" and
  // not the expected "signal".
  bool Busy() const override { return false; }
  std::string DoneReason() const override { return "idle"; }

 private:
  bool raised_ = false;
};

// A stop signal ends the run before the next frame. Under a shown ad the ad closes as the services
// go, and that comes before the end line, which stays the trace's last (it used to be followed by
// the ad's hold-end).
TEST_F(HeadlessRun, AStopSignalEndsTheRunBeforeTheNextFrame) {
  options_.content_dir = RUNWAY_SOURCE_CONTENT_DIR;
  platform::log::SetTerminal(false);
  // By default SIGTERM would kill the test process, so this must exist before the run raises it.
  StopSignals stop_signals;
  AutoplayPolicy policy;
  std::string error;
  ASSERT_TRUE(AutoplayPolicy::Parse("pick=right,kick=4,result=back", policy, error)) << error;
  AutoplayDriver autoplay(policy, 1000, 7);
  SignalUnderAnAd signal;
  RunEnd end = RunHeadless(options_, 7, runway::StartGame, {&autoplay, &signal});
  EXPECT_EQ(end.reason, "signal");
  // The shell convention for death by signal: SIGTERM is 15, so the code is 143.
  EXPECT_EQ(end.exit_code, 128 + SIGTERM);
  EXPECT_EQ(end.message, "stopped by SIGTERM");
  // Fewer matches than the 1000 asked for shows that the run was cut short and autoplay had not
  // finished.
  EXPECT_LT(autoplay.MatchesDone(), 1000);
  nlohmann::json last = LastTraceEvent();
  EXPECT_EQ(last.value("ev", ""), "end");
  EXPECT_EQ(last.value("reason", ""), "signal");
  platform::log::SetTerminal(true);
}

TEST_F(HeadlessRun, RuntimeGetsSeedFoldersAndTheMediationKey) {
  options_.trace_file = "t.jsonl";
  platform::RuntimeOptions runtime = MakeRuntimeOptions(options_, 987654321, NativeHost(nullptr));
  EXPECT_EQ(runtime.seed, 987654321u);
  EXPECT_EQ(runtime.content_dir, options_.content_dir);
  EXPECT_EQ(runtime.data_dir, options_.data_dir);
  EXPECT_EQ(runtime.trace_file, "t.jsonl");
  ASSERT_TRUE(runtime.config.count("mediation.sdk_key"));
  // This also keeps the next check meaningful, since every text contains the empty string.
  EXPECT_FALSE(runtime.config.at("mediation.sdk_key").empty());
  EXPECT_THAT(HelpText(), ::testing::Not(HasSubstr(runtime.config.at("mediation.sdk_key"))));
}

TEST_F(HeadlessRun, TheSeedReachesBothGenerators) {
  // The start function still runs with a limit of zero, and it is all this test needs.
  options_.max_seconds = 0;
  std::vector<platform::Random> seen;
  for (int run = 0; run < 2; ++run) {
    RunHeadless(options_, 77,
                [&](platform::Runtime&) {
                  // Stores copies of both generators before they are advanced below. Two runs give
                  // the order game, cosmetic, game, cosmetic.
                  seen.push_back(platform::GameRandom());
                  seen.push_back(platform::CosmeticRandom());
                  // What this run leaves in either generator must not carry over to the next.
                  platform::GameRandom().NextU32();
                  platform::CosmeticRandom().NextU32();
                },
                {});
  }
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0], platform::Random(77));
  // The cosmetic generator starts from a seed derived from the run's seed, not from 77 itself.
  EXPECT_EQ(seen[1], platform::Random(platform::CosmeticSeed(77)));
  EXPECT_EQ(seen[2], seen[0]);
  EXPECT_EQ(seen[3], seen[1]);
}

}  // namespace
}  // namespace runway::app
