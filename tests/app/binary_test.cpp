// The built program, run as a user would: what it prints and the codes it exits with.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>
#include <vector>

#include "app/program_run.h"

namespace runway::app {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::Outcome;
using testing::RunProgram;
using testing::Slurp;
using testing::StartProgram;

class Binary : public ::testing::Test {
 protected:
  // The arguments travel as one string, which is why the paths inside it stand in single quotes.
  Outcome Run(const std::string& args) { return RunProgram(dir_, args); }
  testing::TestDir dir_;
};

TEST_F(Binary, HelpListsTheOptionsAndExitsZero) {
  Outcome outcome = Run("--help");
  EXPECT_EQ(outcome.code, 0);
  for (const char* option :
       {"--headless", "--seed", "--data-dir", "--content", "--trace", "--script", "--max-seconds",
        "--autoplay", "--matches", "--quiet", "--verbose"})
    EXPECT_THAT(outcome.out, HasSubstr(option));
}

TEST_F(Binary, ASeededRunWritesTheSameTraceTwice) {
  // The picks are random, so equal traces show that they too follow from the seed. Each run gets
  // its own data folder, as the second would otherwise begin with the progress the first had
  // saved.
  const std::string common = "--headless --max-seconds 45 --autoplay pick=random --seed 77 ";
  for (const char* run : {"a", "b"}) {
    Outcome outcome = Run(common + "--data-dir '" + (dir_.Path() / run).string() + "' --trace '" +
                          (dir_.Path() / run).string() + ".jsonl'");
    ASSERT_EQ(outcome.code, 0) << outcome.err;
  }
  std::string a = Slurp(dir_.Path() / "a.jsonl");
  // Two empty traces would also be equal, so the size is checked first.
  EXPECT_GT(a.size(), 1000u);
  EXPECT_EQ(a, Slurp(dir_.Path() / "b.jsonl"));
}

TEST_F(Binary, AHeadlessAutoplayedMatchPrintsATranscript) {
  // The run goes without --quiet because the transcript on standard output is what is read, and
  // --matches 1 ends it after one match.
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
  // The folder's path leads through a regular file, so creating it fails whatever rights the user
  // has, even for root.
  const std::string data = (dir_.Path() / "blocker" / "runway").string();
  Outcome outcome = Run("--headless --autoplay --matches 1 --seed 3 --data-dir '" + data + "'");
  // Failing to save does not count as a failed run: the match is played to its end and the code
  // stays 0.
  ASSERT_EQ(outcome.code, 0) << outcome.err;
  // The bracket belongs to the time stamp in front of a transcript line, so this matches a line
  // that starts with "saved:" and not the words "not saved".
  EXPECT_THAT(outcome.out, ::testing::Not(HasSubstr("] saved:")));
  EXPECT_THAT(outcome.out, HasSubstr("not saved, kept for this run only: level"));
  EXPECT_THAT(outcome.out, HasSubstr("(could not save " + data + "/settings.json"));
}

// A script pauses the walk and resumes it by the buttons' paths; the trace shows the hold.
TEST_F(Binary, AScriptPausesAndResumesByPath) {
  // After a tap the script waits for the state that the tap should bring, so it does not depend on
  // exact times. The last wait lets the game run on for a second after resuming.
  const auto script = dir_.Write("pause.jsonl", R"({"tap": "StartUI/PlayButton"}
{"until": "ButBase", "active": true, "timeout": 60}
{"tap": "GamUI/PauseButton"}
{"until": "PauseUI", "active": true}
{"tap": "PauseUI/Card/ResumeButton"}
{"until": "PauseUI", "active": false}
{"wait": 1}
)");
  const auto trace = dir_.Path() / "trace.jsonl";
  Outcome outcome = Run("--headless --quiet --seed 3 --data-dir '" + dir_.Path().string() +
                        "' --script '" + script.string() + "' --trace '" + trace.string() + "'");
  ASSERT_EQ(outcome.code, 0) << outcome.err;
  std::vector<std::string> holds;
  std::ifstream in(trace);
  // The trace holds one JSON object per line, in the order things happened, so the collected holds
  // can be compared as a sequence.
  for (std::string line; std::getline(in, line);) {
    const auto event = nlohmann::json::parse(line);
    if (event["ev"] == "hold" || event["ev"] == "hold-end")
      holds.push_back(event["ev"].get<std::string>() + " " + event["reason"].get<std::string>());
    if (event["ev"] == "end") {
      // The run stopped because the script was used up.
      EXPECT_EQ(event["reason"], "script");
    }
  }
  EXPECT_THAT(holds, ::testing::ElementsAre("hold pause", "hold-end pause"));
  // Without a trace the transcript tells the same, at the game time that stood still.
  outcome = Run("--headless --seed 3 --data-dir '" + (dir_.Path() / "again").string() +
                "' --script '" + script.string() + "'");
  ASSERT_EQ(outcome.code, 0) << outcome.err;
  const size_t paused = outcome.out.find("] paused\n"), resumed = outcome.out.find("] resumed\n");
  ASSERT_NE(paused, std::string::npos) << outcome.out;
  ASSERT_NE(resumed, std::string::npos) << outcome.out;
  // Searching backwards from the closing bracket finds the opening one of the same time stamp.
  // Nine characters from there are compared, and equal stamps mean that no game time passed during
  // the pause.
  EXPECT_EQ(outcome.out.substr(outcome.out.rfind('[', paused), 9),
            outcome.out.substr(outcome.out.rfind('[', resumed), 9));
}

TEST_F(Binary, BadCommandLinesExitTwoWithUsage) {
  // Some rows fail through a combination: --matches 2 is refused because --autoplay is absent, and
  // with --autoplay a count of 0 is refused although 1 is accepted elsewhere.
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
  // The variable is set in the test process and inherited by both runs. It is removed here so that
  // programs started by later tests do not inherit it.
  unsetenv("SDL_VIDEODRIVER");
  EXPECT_EQ(outcome.code, 2);
  EXPECT_THAT(outcome.err, HasSubstr("--headless"));
  EXPECT_EQ(check.code, 2);
  EXPECT_EQ(check.out, "");
}

// A headless run starts without the window stack: the program that runs it does not even name
// SDL, GL or a sound library (a window run hands over to runway-window).
TEST_F(Binary, TheHeadlessProgramLoadsNoWindowOrSoundLibrary) {
  const std::string command = std::string("LD_TRACE_LOADED_OBJECTS=1 '") + RUNWAY_BINARY + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string libraries;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) libraries.append(buffer, n);
  ASSERT_EQ(::pclose(pipe), 0);
  EXPECT_THAT(libraries, HasSubstr("libc.so"));
  for (const char* window_library : {"libSDL2", "libGLESv2", "libEGL", "libX11", "libwayland",
                                     "libasound", "libpulse", "libharfbuzz", "libfribidi"})
    EXPECT_THAT(libraries, Not(HasSubstr(window_library)));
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

namespace fs = std::filesystem;

// A content folder copied from the source tree, so a case may break one file of it.
fs::path CopyContent(const fs::path& to) {
  // Without the recursive option fs::copy takes only the files directly in the folder and leaves
  // out its subfolders, where the content lies.
  fs::copy(RUNWAY_SOURCE_CONTENT_DIR, to, fs::copy_options::recursive);
  return to;
}

// Wraps a path for the argument string, so that spaces in it do not split it. The path itself must
// not contain a single quote.
std::string Quoted(const fs::path& path) {
  return "'" + path.string() + "'";
}

// Data files the program reads at launch, each damaged in a way that once ended every launch
// with exit 1, a crash or a hang: the file is kept aside with a warning naming it, and the run
// goes on from defaults (a bounded time: a FIFO used to block the launch for ever).
TEST_F(Binary, ADamagedDataFileIsKeptAsideAndTheGameStarts) {
  // make receives the full path of the file inside a fresh data folder and puts the damaged entry
  // there, which need not be a regular file.
  struct Case {
    const char* name;
    const char* file;
    std::function<void(const fs::path&)> make;
  };
  // 1e999 is well-formed JSON but beyond the range of a double, whose largest value is about
  // 1.8e308.
  const Case cases[] = {
      {"huge number", "settings.json",
       [](const fs::path& file) { std::ofstream(file) << R"({"Level": 1e999})"; }},
      {"deep nesting", "settings.json",
       [](const fs::path& file) {
         // The brackets are balanced, so the text is valid by JSON's grammar and its depth alone
         // is the problem.
         std::ofstream(file) << "{\"Level\": " << std::string(70000, '[') << std::string(70000, ']')
                             << "}";
       }},
      {"FIFO", "settings.json",
       [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0); }},
      {"endless device", "settings.json",
       [](const fs::path& file) { fs::create_symlink("/dev/zero", file); }},
      {"huge remote value", "remote_config.json",
       [](const fs::path& file) { std::ofstream(file) << R"({"advertisement": 1e999})"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path data = dir_.Path() / "data";
    // The folder is emptied for each case, since a ".damaged" file left by the case before would
    // satisfy the last check.
    fs::remove_all(data);
    fs::create_directories(data);
    c.make(data / c.file);
    Outcome outcome = Run("--headless --quiet --max-seconds 2 --seed 1 --data-dir " + Quoted(data));
    EXPECT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_THAT(outcome.err, HasSubstr((data / c.file).string() + " is damaged"));
    EXPECT_THAT(outcome.err, HasSubstr("kept it as " + (data / c.file).string() + ".damaged"));
    EXPECT_LT(outcome.err.size(), 2000u) << "a message quotes only an excerpt";
    std::error_code error;
    // symlink_status looks at the entry itself and does not follow a link, so the check is about
    // the kept link and not about the device it points to.
    EXPECT_TRUE(fs::exists(fs::symlink_status(data / (std::string(c.file) + ".damaged"), error)));
  }
}

// A link in place of a data file that leads nowhere (a folder not mounted yet) or in a loop is
// left where it is, and saving over it stays off; the message says what is there, where it used
// to say only "No such file or directory" or "Too many levels of symbolic links".
TEST_F(Binary, ALinkThatLeadsNowhereIsNamedAndLeftAlone) {
  for (const char* file : {"settings.json", "remote_config.json"}) {
    for (const bool loop : {false, true}) {
      SCOPED_TRACE(std::string(file) + (loop ? " loop" : " dangling"));
      const fs::path data = dir_.Path() / "data";
      fs::remove_all(data);
      fs::create_directories(data);
      const fs::path link = data / file;
      fs::create_symlink(loop ? link.filename() : fs::path("/mnt/absent/runway.json"), link);
      Outcome outcome = Run("--headless --autoplay --quiet --seed 1 --data-dir " + Quoted(data));
      EXPECT_EQ(outcome.code, 0) << outcome.err;
      EXPECT_THAT(outcome.err, HasSubstr(link.string() + (loop ? " is a symbolic link loop"
                                                               : " is a dangling symbolic link to "
                                                                 "/mnt/absent/runway.json")));
      EXPECT_THAT(outcome.err, HasSubstr("left it where it is"));
      EXPECT_TRUE(fs::is_symlink(link));
      EXPECT_FALSE(fs::exists(fs::symlink_status(data / (std::string(file) + ".damaged"))));
    }
  }
}

// The log's information lines reach the terminal only with --verbose; warnings (here a damaged
// saved file) always do.
TEST_F(Binary, TheLogsInformationLinesShowOnlyWithVerbose) {
  struct Case {
    std::string flags;
    bool information;
  };
  const Case cases[] = {{"--quiet", false},
                        {"--trace " + Quoted(dir_.Path() / "t.jsonl"), false},
                        {"", false},
                        {"--quiet --verbose", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    const fs::path data = dir_.Path() / "data";
    fs::remove_all(data);
    fs::create_directories(data);
    std::ofstream(data / "settings.json") << "{broken";
    Outcome outcome =
        Run("--headless --max-seconds 2 --seed 1 --data-dir " + Quoted(data) + " " + c.flags);
    EXPECT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_THAT(outcome.err, HasSubstr("settings.json is damaged"));
    EXPECT_EQ(outcome.err.find("[info]") != std::string::npos, c.information) << outcome.err;
    if (c.information) {
      EXPECT_THAT(outcome.err, HasSubstr("[info] PlayAds:banner"));
    }
  }
}

// Bad outside input ends the run with the documented code and a message naming the input.
TEST_F(Binary, BadInputsExitWithTheirCodeNamingTheInput) {
  const fs::path content = CopyContent(dir_.Path() / "content");
  const fs::path data = dir_.Path() / "data";
  const auto services = dir_.Write("services.json", R"({"mediation": {"adSeconds": 1e999}})");
  const auto deep_services =
      dir_.Write("deep.json", "{\"mediation\": " + std::string(70000, '[') + "}");
  const auto long_ad = dir_.Write("long.json", R"({"mediation": {"adSeconds": 1e12}})");
  struct Case {
    const char* name;
    std::function<void()> prepare;
    std::string args;
    int code;
    std::string says;
  };
  const fs::path grading = content / "Data" / "GradingData.asset.json";
  const std::string grading_text = Slurp(grading);
  const fs::path start_ui = content / "Prefabs" / "UI" / "StartUI.prefab.json";
  const std::string start_ui_text = Slurp(start_ui);
  const fs::path controller = content / "Animation" / "Model.controller.json";
  const std::string controller_text = Slurp(controller);
  const fs::path coin = content / "Prefabs" / "UI" / "Coin.prefab.json";
  const std::string coin_text = Slurp(coin);
  const fs::path pause_ui = content / "Prefabs" / "UI" / "PauseUI.prefab.json";
  const std::string pause_ui_text = Slurp(pause_ui);
  const fs::path end_ui = content / "Prefabs" / "UI" / "EndUI.prefab.json";
  const std::string end_ui_text = Slurp(end_ui);
  const fs::path lost_trace = dir_.Path() / "missing" / "trace.jsonl";
  auto restore = [&] {
    std::ofstream(end_ui) << end_ui_text;
    std::ofstream(pause_ui) << pause_ui_text;
    std::ofstream(grading) << grading_text;
    std::ofstream(start_ui) << start_ui_text;
    std::ofstream(controller) << controller_text;
    std::ofstream(coin) << coin_text;
  };
  const Case cases[] = {
      {"services number", [] {}, "--services " + Quoted(services), 2,
       services.string() + ": not valid JSON: number overflow"},
      {"services nesting", [] {}, "--services " + Quoted(deep_services), 2,
       "nested deeper than 256 levels"},
      {"services ad length", [] {}, "--services " + Quoted(long_ad), 2,
       "mediation.adSeconds: expected a number from 0 to 3600"},
      {"script folder", [] {}, "--script " + Quoted(dir_.Path()), 2,
       dir_.Path().string() + ": cannot be read"},
      {"trace on a full disk", [] {}, "--trace /dev/full", 1,
       "cannot write the trace file /dev/full: No space left on device"},
      {"trace that cannot be created", [] {}, "--trace " + Quoted(lost_trace), 2,
       "runway: cannot create the trace file " + lost_trace.string() +
           ": No such file or directory"},
      {"content number", [&] { std::ofstream(grading) << R"({"rounds": 1e999})"; }, "", 3,
       "content error: " + grading.string() + ": is not valid JSON: number overflow"},
      {"missing start screen", [&] { fs::remove(start_ui); }, "", 3,
       "content error: " + start_ui.string() + ": the template is missing"},
      {"broken coin", [&] { std::ofstream(coin) << "{\"name\": "; }, "", 3,
       "content error: " + coin.string() + ": is not valid JSON"},
      // The result screen is made only at the first result; a second of play never gets there.
      {"result screen of an unknown component type",
       [&] {
         std::string text = end_ui_text;
         const size_t button = text.find("\"type\": \"Button\"");
         ASSERT_NE(button, std::string::npos);
         text.replace(button, 16, "\"type\": \"Buton\"");
         std::ofstream(end_ui) << text;
       },
       "--max-seconds 1", 3, "names the component type 'Buton', which is not registered"},
      {"pause screen under the game",
       [&] {
         nlohmann::json json = nlohmann::json::parse(pause_ui_text);
         for (auto& component : json["components"])
           if (component["type"] == "Canvas") component.erase("overGame");
         std::ofstream(pause_ui) << json.dump();
       },
       "", 3, "content error: " + pause_ui.string() + ": the root needs a Canvas with overGame"},
      {"controller without transitions",
       [&] {
         std::string text = controller_text;
         text.replace(text.find("\"transitions\""), std::string::npos, "\"transitions\": []}");
         std::ofstream(controller) << text;
       },
       "", 3, "content error: " + controller.string() + ": no transition on the trigger \"Kick\""},
      {"one kick never lands",
       [&] {
         nlohmann::json json = nlohmann::json::parse(controller_text);
         auto& transitions = json["transitions"];
         for (size_t i = transitions.size(); i-- > 0;)
           if (transitions[i]["to"] == "Kick4") transitions.erase(i);
         std::ofstream(controller) << json.dump();
       },
       "", 3, "\"Kicks\" = 1.0 enters a clip with the event \"KickEvents\", so kick 4 would"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restore();
    c.prepare();
    Outcome outcome = Run("--headless --autoplay --quiet --seed 2 --content " + Quoted(content) +
                          " --data-dir " + Quoted(data) + " " + c.args);
    EXPECT_EQ(outcome.code, c.code) << outcome.err;
    EXPECT_THAT(outcome.err, HasSubstr(c.says));
    EXPECT_LT(outcome.err.size(), 2000u);
  }
}

// Whether some process holds the data folder's lock.
bool FolderHeld(const fs::path& data) {
  // Creates the lock file if it does not exist yet. The close-on-exec flag keeps a program started
  // meanwhile from inheriting the descriptor and with it the lock.
  const int fd = ::open((data / "lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // The non-blocking call fails at once if another open of the file has the lock. If it succeeds,
  // the lock just taken is given up by the close below.
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);
  return held;
}

// Two instances on one data folder: the second is told so in one line and saves nothing, so the
// first one's progress is the one kept; once the first is killed outright, the folder is free.
TEST_F(Binary, ASecondInstanceOnTheDataFolderRunsWithoutSaving) {
  const fs::path data = dir_.Path() / "data";
  fs::create_directories(data);
  const std::string data_arg = data.string();
  const pid_t first = StartProgram(
      {"--headless", "--quiet", "--seed", "5", "--max-seconds", "100000", "--data-dir", data_arg});
  ASSERT_GT(first, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!FolderHeld(data) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(FolderHeld(data)) << "the first instance never took the folder";
  // Its start-up saves once; after that it only waits.
  while (Slurp(data / "settings.json").empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));

  const std::string before = Slurp(data / "settings.json");
  const std::string match = "--headless --autoplay --quiet --seed 6 --data-dir " + Quoted(data);
  Outcome second = Run(match);
  EXPECT_EQ(second.code, 0) << second.err;
  const std::string told = "another instance of the game is using the data folder " + data_arg;
  EXPECT_THAT(second.err, HasSubstr(told + "; this one runs without saving"));
  EXPECT_EQ(second.err.find(told), second.err.rfind(told)) << "told once:\n" << second.err;
  EXPECT_EQ(Slurp(data / "settings.json"), before) << "the second instance wrote the folder";

  ::kill(first, SIGKILL);
  int status = 0;
  ::waitpid(first, &status, 0);
  Outcome third = Run(match);
  EXPECT_EQ(third.code, 0) << third.err;
  EXPECT_THAT(third.err, Not(HasSubstr("another instance")));
  EXPECT_NE(Slurp(data / "settings.json"), before) << "the lock outlived a killed instance";
  for (const auto& entry : fs::directory_iterator(data))
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

// A run stopped by a signal mid-match ends as any run does: the trace's last line is `end` with
// the reason "signal", the exit code is the shell's for the signal (128 + its number) and the
// data folder holds what the trace says was saved. The signal used to kill it where it stood.
TEST_F(Binary, AStopSignalEndsTheRunCleanly) {
  struct Case {
    int signal;
    const char* name;
  };
  for (const Case& c : {Case{SIGTERM, "SIGTERM"}, Case{SIGINT, "SIGINT"}, Case{SIGHUP, "SIGHUP"}}) {
    SCOPED_TRACE(c.name);
    const fs::path data = dir_.Path() / c.name;
    const fs::path trace = dir_.Path() / (std::string(c.name) + ".jsonl");
    const pid_t run =
        StartProgram({"--headless", "--quiet", "--autoplay", "--matches", "1000000", "--seed", "5",
                      "--data-dir", data.string(), "--trace", trace.string()});
    ASSERT_GT(run, 0);
    // Into the second match, once the first one's credit is saved.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Slurp(trace).find("\"key\":\"PlayerScore\"") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ::kill(run, c.signal);
    int status = 0;
    ASSERT_EQ(::waitpid(run, &status, 0), run);
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 128 + c.signal);

    std::istringstream lines(Slurp(trace));
    nlohmann::json last;
    nlohmann::json saved = nlohmann::json::object();
    for (std::string line; std::getline(lines, line);) {
      last = nlohmann::json::parse(line);
      if (last["ev"] == "setting") saved[last["key"].get<std::string>()] = last["value"];
    }
    EXPECT_EQ(last.value("ev", ""), "end");
    EXPECT_EQ(last.value("reason", ""), "signal");
    EXPECT_EQ(last.value("message", ""), std::string("stopped by ") + c.name);
    EXPECT_TRUE(saved.contains("PlayerScore"));
    EXPECT_EQ(nlohmann::json::parse(Slurp(data / "settings.json")), saved);
  }
}

}  // namespace
}  // namespace runway::app
