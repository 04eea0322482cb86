// The window's options on the command line: --size and the repeatable --screenshot.

#include <gtest/gtest.h>

#include "app/options.h"

namespace runway::app {
namespace {

// Every environment lookup answers "not set", so variables on the machine running the tests cannot
// change a result.
ParseResult Parse(std::vector<std::string_view> args) {
  Environment env;
  env.getenv = [](const char*) { return std::optional<std::string>(); };
  return ParseOptions(args, env);
}

TEST(WindowOptions, SizeAndScreenshotsAreRead) {
  // Covers both ways to pass a value, as the next argument and joined with '='. The time ends at
  // the colon, and the rest is the file name, spaces included.
  ParseResult r =
      Parse({"--size", "720x1280", "--screenshot", "2.5:a.png", "--screenshot=0:b c.png"});
  ASSERT_EQ(r.action, ParseResult::Action::kRun) << r.error;
  EXPECT_EQ(r.options.width, 720);
  EXPECT_EQ(r.options.height, 1280);
  ASSERT_EQ(r.options.screenshots.size(), 2u);
  EXPECT_DOUBLE_EQ(r.options.screenshots[0].time, 2.5);
  EXPECT_EQ(r.options.screenshots[0].file, "a.png");
  EXPECT_DOUBLE_EQ(r.options.screenshots[1].time, 0.0);
  EXPECT_EQ(r.options.screenshots[1].file, "b c.png");

  // With no arguments the defaults show through: 450 by 800 and no screenshots.
  ParseResult defaults = Parse({});
  EXPECT_EQ(defaults.options.width, 450);
  EXPECT_EQ(defaults.options.height, 800);
  EXPECT_TRUE(defaults.options.screenshots.empty());
}

TEST(WindowOptions, BadValuesAreRefusedByName) {
  // "0x100" is no hexadecimal number here: it reads as width 0 and height 100, and 0 is below the
  // minimum of 16.
  const std::pair<std::vector<std::string_view>, const char*> cases[] = {
      {{"--size", "720"}, "--size needs WIDTHxHEIGHT, each 16 to 16384, not '720'"},
      {{"--size", "0x100"}, "--size needs WIDTHxHEIGHT, each 16 to 16384, not '0x100'"},
      {{"--size", "100x-5"}, "--size needs WIDTHxHEIGHT, each 16 to 16384, not '100x-5'"},
      {{"--screenshot", "a.png"}, "--screenshot needs SECONDS:FILE, not 'a.png'"},
      {{"--screenshot", "-1:a.png"}, "--screenshot needs SECONDS:FILE, not '-1:a.png'"},
      {{"--screenshot", "3:"}, "--screenshot needs SECONDS:FILE, not '3:'"},
      {{"--screenshot"}, "--screenshot needs a value T:FILE"},
  };
  for (const auto& [args, error] : cases) {
    ParseResult r = Parse(args);
    // Each row has at least one argument, which front() needs.
    EXPECT_EQ(r.action, ParseResult::Action::kError) << args.front();
    EXPECT_EQ(r.error, error);
  }
}

}  // namespace
}  // namespace runway::app
