#pragma once
// The command line of the program: what `runway [options]` accepts, read into Options, plus the
// defaults that depend on the machine (data folder, content folder, seed).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace runway::app {

// A headless run with neither a script nor --max-seconds stops after this much game time.
inline constexpr double kDefaultHeadlessSeconds = 120.0;

// A frame to write as a PNG: the one drawn once the clock reaches `time` seconds.
struct Screenshot {
  double time = 0.0;
  std::string file;
};

struct Options {
  bool headless = false;
  std::optional<uint64_t> seed;  // absent: taken from the clock at start
  std::filesystem::path data_dir;
  std::filesystem::path content_dir;
  std::string trace_file;
  std::string script_file;
  std::optional<double> max_seconds;
  std::optional<std::string> autoplay;  // the built-in player's policy ("" for the defaults)
  std::optional<int> matches;
  bool quiet = false;          // no transcript
  bool verbose = false;        // the log's information lines on the terminal too
  std::string services_file;   // how the simulated outside services behave (JSON)
  bool display_check = false;  // only tell which video driver SDL has
  int width = 450;             // window size in points (--size)
  int height = 800;
  std::vector<Screenshot> screenshots;
};

struct ParseResult {
  enum class Action { kRun, kHelp, kError };
  Action action = Action::kRun;
  Options options;
  std::string error;  // for kError: what is wrong, naming the option
};

// Where the defaults come from; tests hand in their own.
struct Environment {
  std::function<std::optional<std::string>(const char*)> getenv;
  std::filesystem::path executable;  // the running binary; empty when unknown
  std::filesystem::path source_content_dir;
};
Environment ProcessEnvironment(const char* argv0);

// Reads the arguments after the program name. Folders not given are filled from `env`.
ParseResult ParseOptions(const std::vector<std::string_view>& args, const Environment& env);

// $XDG_DATA_HOME/runway when that is an absolute path, else ~/.local/share/runway.
std::filesystem::path DefaultDataDir(const Environment& env);
// <binary dir>/../share/runway/content when it exists (an installed build), else the source tree.
std::filesystem::path DefaultContentDir(const Environment& env);

std::string HelpText();
std::string UsageLine();

}  // namespace runway::app
