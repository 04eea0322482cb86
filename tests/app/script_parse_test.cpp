/*
 * Checks how script text, one JSON object to a line, becomes a list of steps and how bad text is
 * refused. One good script has its steps compared field by field, while a table of bad ones goes
 * through a single body that expects a ScriptError naming file, line and problem. The last tests
 * load a script from disk, where the path itself serves as the file name in results and errors.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/script.h"
#include "test_dir.h"

namespace runway::app {
namespace {

using ::testing::HasSubstr;
using Kind = ScriptStep::Kind;

TEST(ScriptParse, ReadsEachKindWithItsLineAndText) {
  Script script = ParseScript(
      "{\"tap\": \"StartUI/PlayButton\"}\n"
      "\n"
      "  {\"wait\": 1.5}  \r\n"
      "{\"until\": \"Result\", \"active\": true, \"timeout\": 30}\n"
      "{\"until\": \"Result\", \"active\": false}\n"
      "{\"wait\": 2, \"timeout\": 5}",
      "s.jsonl");
  EXPECT_EQ(script.file, "s.jsonl");
  // The checks below index the steps, so a wrong count must stop the test here.
  ASSERT_EQ(script.steps.size(), 5u);

  EXPECT_EQ(script.steps[0].kind, Kind::kTap);
  EXPECT_EQ(script.steps[0].path, "StartUI/PlayButton");
  EXPECT_EQ(script.steps[0].timeout, kDefaultStepTimeout);
  EXPECT_EQ(script.steps[0].line, 1);
  // The source text of a step is kept so that a timeout message can quote it.
  EXPECT_EQ(script.steps[0].text, "{\"tap\": \"StartUI/PlayButton\"}");

  EXPECT_EQ(script.steps[1].kind, Kind::kWait);
  EXPECT_EQ(script.steps[1].seconds, 1.5);
  EXPECT_EQ(script.steps[1].line, 3) << "blank lines still count";
  // The blanks around the object and the carriage return of a Windows line ending are stripped.
  EXPECT_EQ(script.steps[1].text, "{\"wait\": 1.5}");
  // A long wait must not time out by default; the timeout only guards a stalled clock.
  EXPECT_EQ(script.steps[1].timeout, 1.5 + kDefaultStepTimeout);

  EXPECT_EQ(script.steps[2].kind, Kind::kUntil);
  EXPECT_TRUE(script.steps[2].active);
  EXPECT_EQ(script.steps[2].timeout, 30.0);
  EXPECT_FALSE(script.steps[3].active);
  // A given timeout replaces the computed one and is not added to the wait: 5, not 2 + 5.
  EXPECT_EQ(script.steps[4].timeout, 5.0);
}

TEST(ScriptParse, EmptyFileHasNoSteps) {
  EXPECT_TRUE(ParseScript("", "e").steps.empty());
  EXPECT_TRUE(ParseScript("\n  \n", "e").steps.empty());
}

// Script text that must be refused, the line to blame, counted from 1, and a part of the message.
struct BadScript {
  std::string text;
  int line;
  std::string problem;
};

class ScriptParseError : public ::testing::TestWithParam<BadScript> {};

TEST_P(ScriptParseError, NamesFileLineAndProblem) {
  try {
    ParseScript(GetParam().text, "play.jsonl");
    // Reached only if nothing was thrown. An exception of another type passes the catch below and
    // fails the test too.
    FAIL() << "accepted: " << GetParam().text;
  } catch (const ScriptError& e) {
    EXPECT_THAT(e.what(), HasSubstr("play.jsonl line " + std::to_string(GetParam().line) + ":"));
    EXPECT_THAT(e.what(), HasSubstr(GetParam().problem));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScriptParseError,
    ::testing::Values(
        BadScript{"{\"wait\": 1}\n{\"tap\": \"A\"", 2, "not valid JSON"},
        BadScript{"tap A", 1, "not valid JSON"},
        BadScript{"{\"wait\": 1} {\"wait\": 2}", 1, "not valid JSON"},
        BadScript{"[1, 2]", 1, "must be a JSON object"},
        BadScript{"\"tap\"", 1, "must be a JSON object"}, BadScript{"{}", 1, "no step kind"},
        BadScript{"{\"jump\": 1}", 1, "unknown key \"jump\""},
        BadScript{"{\"tap\": \"A\", \"timout\": 3}", 1, "unknown key \"timout\""},
        BadScript{"{\"tap\": \"A\", \"wait\": 1}", 1, "more than one step kind"},
        BadScript{"{\"tap\": 3}", 1, "\"tap\" needs an object path"},
        BadScript{"{\"tap\": \"\"}", 1, "\"tap\" needs an object path"},
        BadScript{"\n\n{\"wait\": \"1\"}", 3, "\"wait\" needs a number"},
        BadScript{"{\"wait\": -1}", 1, "\"wait\" needs a number"},
        BadScript{"{\"until\": \"A\"}", 1, "needs \"active\""},
        BadScript{"{\"until\": \"A\", \"active\": 1}", 1, "\"active\" needs true or false"},
        BadScript{"{\"until\": [\"A\"], \"active\": true}", 1, "\"until\" needs an object path"},
        BadScript{"{\"tap\": \"A\", \"active\": true}", 1, "\"active\" belongs to an until"},
        BadScript{"{\"tap\": \"A\", \"timeout\": 0}", 1, "\"timeout\" needs a number"},
        BadScript{"{\"tap\": \"A\", \"timeout\": \"5\"}", 1, "\"timeout\" needs a number"}));

TEST(ScriptLoad, MissingFileIsAnErrorNamingIt) {
  testing::TestDir dir;
  const std::string file = (dir.Path() / "absent.jsonl").string();
  try {
    LoadScript(file);
    FAIL();
  } catch (const ScriptError& e) {
    // The message names the file alone, with no line number, as no line was read.
    EXPECT_THAT(e.what(), HasSubstr(file + ": cannot be read"));
  }
}

TEST(ScriptLoad, ReadsAFile) {
  testing::TestDir dir;
  auto file = dir.Write("s.jsonl", "{\"wait\": 1}\n{\"tap\": \"B\"}\n");
  Script script = LoadScript(file.string());
  EXPECT_EQ(script.file, file.string());
  // The newline at the end of the file adds no third step.
  ASSERT_EQ(script.steps.size(), 2u);
  EXPECT_EQ(script.steps[1].path, "B");
}

}  // namespace
}  // namespace runway::app
