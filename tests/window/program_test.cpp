// The built program's window runs as a user starts them: which video driver they take and what
// they print at the end.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "app/program_run.h"

namespace {

using runway::app::testing::Outcome;
using runway::app::testing::RunProgram;
using ::testing::HasSubstr;

// Sets (or, with no value, removes) an environment variable for the life of the object.
class EnvVar {
 public:
  EnvVar(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  ~EnvVar() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  EnvVar(const EnvVar&) = delete;
  EnvVar& operator=(const EnvVar&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class Program : public ::testing::Test {
 protected:
  Outcome Run(const std::string& args) {
    return RunProgram(dir_, "--data-dir '" + (dir_.Path() / "data").string() + "' " + args);
  }
  runway::app::testing::TestDir dir_;
};

TEST_F(Program, WithoutADisplayOnlyAnAskedForOffscreenWindowRuns) {
  EnvVar display("DISPLAY", std::nullopt);
  EnvVar wayland("WAYLAND_DISPLAY", std::nullopt);
  EnvVar driver("SDL_VIDEODRIVER", std::nullopt);

  // Nobody asked for an invisible window: one line, code 2, instead of a run nobody sees.
  Outcome unasked = Run("--max-seconds 1");
  EXPECT_EQ(unasked.code, 2);
  EXPECT_EQ(unasked.out, "") << "no transcript of a run that did not happen";
  EXPECT_THAT(unasked.err, HasSubstr("runway: no display ("));
  EXPECT_THAT(unasked.err, HasSubstr("SDL_VIDEODRIVER=offscreen"));
  EXPECT_EQ(unasked.err.find("runway:"), unasked.err.rfind("runway:")) << unasked.err;
  Outcome check = Run("--display-check");
  EXPECT_EQ(check.code, 2);
  EXPECT_EQ(check.out, "");

  // A screenshot asks for the offscreen driver.
  const auto png = dir_.Path() / "shot.png";
  Outcome shot = Run("--seed 1 --screenshot 0.5:'" + png.string() + "'");
  EXPECT_EQ(shot.code, 0) << shot.err;
  EXPECT_TRUE(std::filesystem::exists(png));
}

// With the transcript on, the terminal shows only warnings and errors; the frame line still shows.
TEST_F(Program, EveryWindowRunEndsWithItsFrameLine) {
  EnvVar driver("SDL_VIDEODRIVER", "offscreen");
  for (const char* args : {"--max-seconds 1", "--max-seconds 1 --quiet"}) {
    SCOPED_TRACE(args);
    Outcome outcome = Run(std::string("--seed 1 ") + args);
    EXPECT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_THAT(outcome.err, HasSubstr(" frames in "));
    EXPECT_THAT(outcome.err, HasSubstr(" draw calls a frame"));
  }
  EXPECT_EQ(Run("--display-check").out, "offscreen\n");
}

// A stop signal ends a window run as it ends a headless one (SDL's own handler used to take
// SIGTERM for a closed window: exit code 0, reason "window-closed").
TEST_F(Program, AStopSignalEndsAWindowRunAsHeadless) {
  EnvVar driver("SDL_VIDEODRIVER", "offscreen");
  const auto trace = dir_.Path() / "trace.jsonl";
  const pid_t run = runway::app::testing::StartProgram(
      {"--size", "90x160", "--quiet", "--seed", "1", "--autoplay", "--matches", "100", "--data-dir",
       (dir_.Path() / "data").string(), "--trace", trace.string()});
  ASSERT_GT(run, 0);
  // On the start screen, once its first value is saved.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (runway::app::testing::Slurp(trace).find("\"ev\":\"setting\"") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ::kill(run, SIGTERM);
  int status = 0;
  ASSERT_EQ(::waitpid(run, &status, 0), run);
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
  std::istringstream lines(runway::app::testing::Slurp(trace));
  std::string line, last;
  while (std::getline(lines, line)) last = line;
  EXPECT_THAT(last, HasSubstr("\"ev\":\"end\""));
  EXPECT_THAT(last, HasSubstr("\"reason\":\"signal\""));
}

}  // namespace
