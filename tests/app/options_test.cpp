/*
 * Checks how a command line and a set of environment variables turn into options, default folders
 * and help text. Most cases are table rows: a parameterised fixture hands one row at a time to a
 * test body, which parses it or asks for a folder and compares the result. The environment is
 * faked, so the variables and install location of the machine running the tests stay out of the
 * results and the expected paths can be literals. The single tests at the end build a small folder
 * tree, or blank the program's path, to steer the content lookup.
 */
#include "app/options.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "test_dir.h"

namespace runway::app {
namespace {

using ::testing::HasSubstr;
namespace fs = std::filesystem;

// The lambda holds its own copy of the map, so the environment may outlive the argument. A name
// missing from the map gives nullopt, while a name mapped to "" gives an empty string, which lets
// a test tell an unset variable from one set to nothing.
Environment FakeEnvironment(std::map<std::string, std::string> vars) {
  Environment env;
  env.getenv = [vars](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
  // No installed content tree is expected beside this path, so the content lookup falls through to
  // source_content_dir unless a test replaces the path.
  env.executable = "/nonexistent/bin/runway";
  env.source_content_dir = "/src/content";
  return env;
}

// The views must point at text that outlives the call; the tables use string literals. HOME is
// set, so a data folder not given in the arguments comes out as /home/u/.local/share/runway.
ParseResult Parse(std::vector<std::string_view> args) {
  return ParseOptions(args, FakeEnvironment({{"HOME", "/home/u"}}));
}

// An accepted command line and the values it must give. An empty optional means the option was not
// given, which is different from a given 0.
struct GoodLine {
  std::vector<std::string_view> args;
  bool help;
  bool headless;
  std::optional<uint64_t> seed;
  std::optional<double> max_seconds;
  std::string script;
  std::string trace;
};

class GoodCommandLine : public ::testing::TestWithParam<GoodLine> {};

TEST_P(GoodCommandLine, ReadsEveryValue) {
  const GoodLine& line = GetParam();
  ParseResult result = Parse(line.args);
  // A refused line stops the test here and prints the parser's own message, instead of a string of
  // mismatches below.
  ASSERT_NE(result.action, ParseResult::Action::kError) << result.error;
  EXPECT_EQ(result.action == ParseResult::Action::kHelp, line.help);
  EXPECT_EQ(result.options.headless, line.headless);
  EXPECT_EQ(result.options.seed, line.seed);
  EXPECT_EQ(result.options.max_seconds, line.max_seconds);
  EXPECT_EQ(result.options.script_file, line.script);
  EXPECT_EQ(result.options.trace_file, line.trace);
}

// Both spellings of a value are covered, "--seed 42" and "--seed=0". 18446744073709551615 is 2^64
// - 1, the largest seed a uint64_t holds; the table of bad lines has the next number up. A limit
// of 0 is valid and stays distinct from no limit.
INSTANTIATE_TEST_SUITE_P(
    Table, GoodCommandLine,
    ::testing::Values(
        GoodLine{{}, false, false, std::nullopt, std::nullopt, "", ""},
        GoodLine{{"--help"}, true, false, std::nullopt, std::nullopt, "", ""},
        GoodLine{{"-h"}, true, false, std::nullopt, std::nullopt, "", ""},
        // Help wins wherever it stands, but later options are still read.
        GoodLine{{"--help", "--headless"}, true, true, std::nullopt, std::nullopt, "", ""},
        GoodLine{{"--headless", "--seed", "42"}, false, true, 42u, std::nullopt, "", ""},
        GoodLine{{"--seed=0"}, false, false, 0u, std::nullopt, "", ""},
        GoodLine{{"--seed", "18446744073709551615"},
                 false,
                 false,
                 18446744073709551615u,
                 std::nullopt,
                 "",
                 ""},
        GoodLine{{"--max-seconds", "2.5"}, false, false, std::nullopt, 2.5, "", ""},
        GoodLine{{"--max-seconds=0"}, false, false, std::nullopt, 0.0, "", ""},
        GoodLine{{"--max-seconds", "1e2"}, false, false, std::nullopt, 100.0, "", ""},
        GoodLine{{"--script", "a.jsonl", "--trace", "t.jsonl", "--headless"},
                 false,
                 true,
                 std::nullopt,
                 std::nullopt,
                 "a.jsonl",
                 "t.jsonl"},
        // The last of a repeated option holds.
        GoodLine{{"--seed", "1", "--seed", "2"}, false, false, 2u, std::nullopt, "", ""}));

struct BadLine {
  std::vector<std::string_view> args;
  std::string error;  // part of the message
};

class BadCommandLine : public ::testing::TestWithParam<BadLine> {};

TEST_P(BadCommandLine, IsRefusedNamingTheProblem) {
  ParseResult result = Parse(GetParam().args);
  EXPECT_EQ(result.action, ParseResult::Action::kError);
  EXPECT_THAT(result.error, HasSubstr(GetParam().error));
}

// An unknown option is named without its value, so "--fly=high" is reported as '--fly'. In "--seed
// -1" the second word is taken as the value, not as another option, and is quoted as a bad number.
// 18446744073709551616 is 2^64 and must be refused, not wrapped round to 0. "nan" and "inf" are
// spellings that standard number parsers accept, so they need refusing in their own right.
INSTANTIATE_TEST_SUITE_P(
    Table, BadCommandLine,
    ::testing::Values(
        BadLine{{"--fly"}, "unknown option '--fly'"},
        BadLine{{"--fly=high"}, "unknown option '--fly'"}, BadLine{{"-x"}, "unknown option '-x'"},
        BadLine{{"game.bin"}, "unexpected argument 'game.bin'"},
        BadLine{{"--seed"}, "--seed needs a value"}, BadLine{{"--seed", "abc"}, "'abc'"},
        BadLine{{"--seed", "-1"}, "'-1'"}, BadLine{{"--seed", "+1"}, "'+1'"},
        BadLine{{"--seed", "12x"}, "'12x'"},
        BadLine{{"--seed", "18446744073709551616"}, "'18446744073709551616'"},
        BadLine{{"--seed="}, "--seed needs a non-empty value"},
        BadLine{{"--max-seconds", "-1"}, "'-1'"}, BadLine{{"--max-seconds", "nan"}, "'nan'"},
        BadLine{{"--max-seconds", "inf"}, "'inf'"}, BadLine{{"--max-seconds", "1s"}, "'1s'"},
        BadLine{{"--max-seconds"}, "--max-seconds needs a value S"},
        BadLine{{"--headless=yes"}, "--headless takes no value"},
        BadLine{{"--script"}, "--script needs a value FILE"},
        BadLine{{"--headless", "--trace"}, "--trace needs a value FILE"}));

// HOME and the source folder both offer defaults here, so this shows that given folders replace
// defaults and don't merely fill gaps.
TEST(Options, FoldersGivenOnTheCommandLineWin) {
  ParseResult result = Parse({"--data-dir", "/d", "--content=/c"});
  EXPECT_EQ(result.options.data_dir, fs::path("/d"));
  EXPECT_EQ(result.options.content_dir, fs::path("/c"));
}

TEST(Options, FoldersDefaultFromTheEnvironment) {
  ParseResult result = Parse({"--headless"});
  EXPECT_EQ(result.options.data_dir, fs::path("/home/u/.local/share/runway"));
  EXPECT_EQ(result.options.content_dir, fs::path("/src/content"));
}

struct DataDirCase {
  std::map<std::string, std::string> vars;
  fs::path expected;
};

class DataDir : public ::testing::TestWithParam<DataDirCase> {};

TEST_P(DataDir, FollowsXdgThenHome) {
  EXPECT_EQ(DefaultDataDir(FakeEnvironment(GetParam().vars)), GetParam().expected);
}

// An absolute XDG_DATA_HOME comes first, then .local/share under HOME. With neither, the result is
// a path relative to the working directory.
INSTANTIATE_TEST_SUITE_P(
    Table, DataDir,
    ::testing::Values(
        DataDirCase{{{"XDG_DATA_HOME", "/x/data"}, {"HOME", "/home/u"}}, "/x/data/runway"},
        DataDirCase{{{"XDG_DATA_HOME", ""}, {"HOME", "/home/u"}}, "/home/u/.local/share/runway"},
        // A relative XDG_DATA_HOME is to be ignored.
        DataDirCase{{{"XDG_DATA_HOME", "rel"}, {"HOME", "/home/u"}}, "/home/u/.local/share/runway"},
        DataDirCase{{{"HOME", "/root"}}, "/root/.local/share/runway"},
        DataDirCase{{}, ".local/share/runway"}));

TEST(Options, ContentDirPrefersAnInstalledTree) {
  testing::TestDir dir;
  fs::create_directories(dir.Path() / "bin");
  Environment env = FakeEnvironment({});
  env.executable = dir.Path() / "bin" / "runway";
  EXPECT_EQ(DefaultContentDir(env), fs::path("/src/content")) << "no installed tree yet";

  // The same environment is asked again after only the disk has changed, so the answer must come
  // from looking at the folder tree on each call. From bin/runway the tree is found at
  // share/runway/content, beside bin.
  fs::create_directories(dir.Path() / "share" / "runway" / "content");
  EXPECT_EQ(DefaultContentDir(env), (dir.Path() / "share" / "runway" / "content"));
}

TEST(Options, ContentDirWithoutAKnownBinaryIsTheSourceTree) {
  Environment env = FakeEnvironment({});
  env.executable.clear();
  EXPECT_EQ(DefaultContentDir(env), fs::path("/src/content"));
}

TEST(Options, HelpHasALinePerOption) {
  const std::string help = HelpText();
  for (const char* option : {"--help", "--headless", "--seed N", "--data-dir DIR", "--content DIR",
                             "--trace FILE", "--script FILE", "--max-seconds S"}) {
    // The newline and two blanks before the option, and the blank after it, tie the match to the
    // start of a help line. A mention inside another option's description doesn't count.
    EXPECT_THAT(help, HasSubstr(std::string("\n  ") + option + " ")) << option;
    EXPECT_THAT(UsageLine(), HasSubstr(std::string("[") + option + "]"));
  }
  EXPECT_THAT(help, HasSubstr("120"));
}

}  // namespace
}  // namespace runway::app
