// The built program, run as a user would: what it prints and the codes it exits with.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "test_dir.h"

namespace runway::app {
namespace {

using ::testing::HasSubstr;

struct Outcome {
  int code = -1;
  std::string out;
  std::string err;
};

class Binary : public ::testing::Test {
 protected:
  Outcome Run(const std::string& args) {
    const auto out = dir_.Path() / "out.txt";
    const auto err = dir_.Path() / "err.txt";
    const std::string command = std::string("'") + RUNWAY_BINARY + "' " + args + " >'" +
                                out.string() + "' 2>'" + err.string() + "' </dev/null";
    Outcome outcome;
    const int status = std::system(command.c_str());
    if (status != -1 && WIFEXITED(status)) outcome.code = WEXITSTATUS(status);
    outcome.out = Slurp(out);
    outcome.err = Slurp(err);
    return outcome;
  }
  static std::string Slurp(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  testing::TestDir dir_;
};

TEST_F(Binary, HelpListsTheOptionsAndExitsZero) {
  Outcome outcome = Run("--help");
  EXPECT_EQ(outcome.code, 0);
  for (const char* option : {"--headless", "--seed", "--data-dir", "--content", "--trace",
                             "--script", "--max-seconds", "--autoplay", "--matches", "--quiet"})
    EXPECT_THAT(outcome.out, HasSubstr(option));
}

TEST_F(Binary, ASeededRunWritesTheSameTraceTwice) {
  const std::string common = "--headless --max-seconds 45 --autoplay pick=random --seed 77 ";
  for (const char* run : {"a", "b"}) {
    Outcome outcome = Run(common + "--data-dir '" + (dir_.Path() / run).string() + "' --trace '" +
                          (dir_.Path() / run).string() + ".jsonl'");
    ASSERT_EQ(outcome.code, 0) << outcome.err;
  }
  std::string a = Slurp(dir_.Path() / "a.jsonl");
  EXPECT_GT(a.size(), 1000u);
  EXPECT_EQ(a, Slurp(dir_.Path() / "b.jsonl"));
}

TEST_F(Binary, AHeadlessAutoplayedMatchPrintsATranscript) {
  Outcome outcome =
      Run("--headless --autoplay --matches 1 --seed 3 --data-dir '" + dir_.Path().string() + "'");
  ASSERT_EQ(outcome.code, 0) << outcome.err;
  for (const char* line :
       {"start screen: Level 1", "walk starts; theme", "offer 1:", "offer 4:", "offer scored",
        "judges give the AI", "judges give you", "result:", "saved:"})
    EXPECT_THAT(outcome.out, HasSubstr(line));
}

TEST_F(Binary, ATranscriptNeverCallsAValueSavedThatCouldNotBe) {
  // A file where the data folder should be: nothing can be written there.
  dir_.Write("blocker", "not a folder");
  const std::string data = (dir_.Path() / "blocker" / "runway").string();
  Outcome outcome = Run("--headless --autoplay --matches 1 --seed 3 --data-dir '" + data + "'");
  ASSERT_EQ(outcome.code, 0) << outcome.err;
  EXPECT_THAT(outcome.out, ::testing::Not(HasSubstr("] saved:")));
  EXPECT_THAT(outcome.out, HasSubstr("not saved, kept for this run only: level"));
  EXPECT_THAT(outcome.out, HasSubstr("(could not save " + data + "/settings.json"));
}

TEST_F(Binary, BadCommandLinesExitTwoWithUsage) {
  for (const char* args : {"--bogus", "--headless --seed abc", "--headless --max-seconds -1",
                           "--headless --seed", "--headless --autoplay pick=left",
                           "--headless --matches 2", "--headless --autoplay --matches 0"}) {
    SCOPED_TRACE(args);
    Outcome outcome = Run(args);
    EXPECT_EQ(outcome.code, 2);
    EXPECT_THAT(outcome.err, HasSubstr("usage: runway"));
  }
}

TEST_F(Binary, WithoutAVideoDriverTheWindowRunPointsToHeadless) {
  // A driver name SDL does not know: SDL answers that there is no display.
  setenv("SDL_VIDEODRIVER", "none-such", 1);
  Outcome outcome = Run("--max-seconds 1");
  Outcome check = Run("--display-check");
  unsetenv("SDL_VIDEODRIVER");
  EXPECT_EQ(outcome.code, 2);
  EXPECT_THAT(outcome.err, HasSubstr("--headless"));
  EXPECT_EQ(check.code, 2);
  EXPECT_EQ(check.out, "");
}

TEST_F(Binary, ScreenshotsNeedTheWindow) {
  Outcome outcome = Run("--headless --screenshot 1:x.png");
  EXPECT_EQ(outcome.code, 2);
  EXPECT_THAT(outcome.err, HasSubstr("--screenshot needs the window"));
}

TEST_F(Binary, BadScriptExitsTwoNamingFileAndLine) {
  const auto script = dir_.Write("bad.jsonl", "{\"wait\": 1}\n{\"hop\": 2}\n");
  Outcome outcome = Run("--headless --script '" + script.string() + "'");
  EXPECT_EQ(outcome.code, 2);
  EXPECT_THAT(outcome.err, HasSubstr(script.string() + " line 2"));
  EXPECT_THAT(outcome.err, HasSubstr("\"hop\""));
}

}  // namespace
}  // namespace runway::app
