/*
 * Turns command-line arguments into an Options record and works out the data and content folders
 * when none are given. ParseOptions looks each argument up in one option table, settles its value,
 * converts it with ParseSeed or ParseSeconds where a number is due, and fills the folders from the
 * Environment at the end. The usage and help texts are built from that same table. Nothing here
 * prints or exits: a mistake comes back as an error text in the ParseResult for the caller to
 * show.
 */
#include "app/options.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <locale>
#include <sstream>
#include <system_error>

namespace runway::app {

namespace fs = std::filesystem;

namespace {

// A row makes an option known to the lookup and the help, but its effect comes from the matching
// name branch in ParseOptions. A row without a branch would be accepted and do nothing.
struct OptionInfo {
  const char* name;
  // Null also makes the parser refuse "--name=value"; otherwise the text is quoted in the "needs a
  // value" error.
  const char* value;  // placeholder of the value; null for a flag
  const char* help;
};

// One table for parsing and --help, so the help cannot miss an option.
constexpr OptionInfo kOptions[] = {
    {"--help", nullptr, "show this help and exit"},
    {"--headless", nullptr,
     "run without a window or audio device; the 60 Hz clock runs as fast as it can"},
    {"--seed", "N", "seed of the game's random numbers (0 .. 2^64-1; default: from the clock)"},
    {"--data-dir", "DIR",
     "where settings are kept (default: $XDG_DATA_HOME/runway or "
     "~/.local/share/runway)"},
    {"--content", "DIR",
     "content folder (default: <binary dir>/../share/runway/content, else "
     "the source tree's content/)"},
    {"--trace", "FILE", "write every observable event of the run to FILE as JSON lines"},
    {"--script", "FILE", "run the steps of a JSON-lines script (tap, wait, until)"},
    {"--max-seconds", "S",
     "stop after S seconds of the run (without --script, --autoplay or --max-seconds a "
     "headless run stops after 120)"},
    {"--autoplay", "[POLICY]",
     "the built-in player taps through the game; POLICY is "
     "[pick=right|random|none|wrong][,kick=1|2|3|4][,result=back|bonus] "
     "(default pick=right,kick=4,result=back)"},
    {"--matches", "N",
     "with --autoplay: stop after N matches back at the start screen (default 1)"},
    {"--services", "FILE",
     "JSON settings of the simulated ad-mediation, analytics and remote-configuration "
     "services (every key optional)"},
    {"--quiet", nullptr,
     "print no transcript of the run (a headless run without --trace prints one)"},
    {"--verbose", nullptr,
     "show the information lines of the log on the terminal too (warnings and errors always)"},
    {"--display-check", nullptr,
     "print the video driver a window would use and exit 0, or exit 2 when there is none"},
    {"--size", "WxH", "window size in points (default 450x800)"},
    {"--screenshot", "T:FILE",
     "write the frame drawn at T seconds into the run as a PNG (repeatable; the run ends after "
     "the last one)"},
};

// Matches whole names only, so "--head" does not find "--headless". The pointer is into the static
// table and stays valid; null means unknown.
const OptionInfo* FindOption(std::string_view name) {
  for (const OptionInfo& info : kOptions)
    if (name == info.name) return &info;
  return nullptr;
}

// Reads a whole decimal number, also for --matches and --size. The first character must be a digit
// and the parse must reach the end, so "", "-1", "+1" and "12a" give nothing, as does 2^64, which
// overflows.
std::optional<uint64_t> ParseSeed(std::string_view text) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Accepts a finite number of seconds from 0 up that fills the whole text: "2.5" gives 2.5, while
// "2.5s" and "-1" give nothing.
std::optional<double> ParseSeconds(std::string_view text) {
  if (text.empty()) return std::nullopt;
  double value = 0.0;
#ifdef __cpp_lib_to_chars
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
#else
  // The browser build's library parses no floating point with from_chars; a stream in the
  // classic locale reads the same numbers once what from_chars refuses is refused here too.
  if (text.front() != '-' && text.front() != '.' && (text.front() < '0' || text.front() > '9'))
    return std::nullopt;
  std::istringstream in{std::string(text)};
  in.imbue(std::locale::classic());
  in >> value;
  // Looking for the end of the input refuses trailing text, as the pointer comparison does in the
  // other branch: "12abc" reads 12 and then finds "a".
  if (in.fail() || in.peek() != std::char_traits<char>::eof()) return std::nullopt;
#endif
  // from_chars also reads "inf" and "nan", which must not get through as a time.
  if (!std::isfinite(value) || value < 0.0) return std::nullopt;
  return value;
}

}  // namespace

Environment ProcessEnvironment(const char* argv0) {
  Environment env;
  env.getenv = [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
  };
  std::error_code ec;
  env.executable = fs::read_symlink("/proc/self/exe", ec);
  // A successful call resets ec, so the next line clears the path only when neither way found the
  // binary. With a null argv0 the first error stays set and the path ends up empty.
  if (ec && argv0) env.executable = fs::absolute(argv0, ec);
  if (ec) env.executable.clear();
#ifdef RUNWAY_SOURCE_CONTENT_DIR
  env.source_content_dir = RUNWAY_SOURCE_CONTENT_DIR;
#endif
  return env;
}

// Unset and empty variables count the same, and so does an Environment without a getenv function.
// With no usable XDG_DATA_HOME and no HOME the result is relative to the working directory.
fs::path DefaultDataDir(const Environment& env) {
  auto get = [&](const char* name) -> std::string {
    if (!env.getenv) return {};
    return env.getenv(name).value_or(std::string());
  };
  // The XDG rules say a relative value is to be ignored.
  fs::path xdg = get("XDG_DATA_HOME");
  if (!xdg.empty() && xdg.is_absolute()) return xdg / "runway";
  fs::path home = get("HOME");
  if (home.empty()) return fs::path(".local") / "share" / "runway";
  return home / ".local" / "share" / "runway";
}

fs::path DefaultContentDir(const Environment& env) {
  if (!env.executable.empty()) {
    fs::path installed = env.executable.parent_path() / ".." / "share" / "runway" / "content";
    std::error_code ec;
    // For /usr/bin/runway this tests /usr/bin/../share/runway/content and returns it as
    // /usr/share/runway/content. An error during the test counts as not found.
    if (fs::is_directory(installed, ec)) return installed.lexically_normal();
  }
  // Returned without checking that it exists; it may be empty.
  return env.source_content_dir;
}

// Goes through the arguments once, left to right, and stops at the first mistake. When an option
// is repeated the last value wins, except for --screenshot, which collects. After an error the
// folder defaults have not been filled in, so the options are not to be used.
ParseResult ParseOptions(const std::vector<std::string_view>& args, const Environment& env) {
  ParseResult result;
  auto fail = [&](std::string message) {
    result.action = ParseResult::Action::kError;
    result.error = std::move(message);
    return result;
  };
  bool help = false;
  bool data_given = false;
  bool content_given = false;
  Options& o = result.options;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    std::string_view name = arg;
    std::optional<std::string_view> inline_value;
    // Splits at the first "=" only, so "--autoplay=pick=right,kick=2" keeps "pick=right,kick=2" as
    // its value.
    if (auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
      name = arg.substr(0, eq);
      inline_value = arg.substr(eq + 1);
    }
    if (name == "-h") name = "--help";
    const OptionInfo* info = FindOption(name);
    if (!info) {
      if (!arg.starts_with("-")) return fail("unexpected argument '" + std::string(arg) + "'");
      return fail("unknown option '" + std::string(name) + "'");
    }
    std::string_view value;
    if (name == "--autoplay") {
      // The policy is optional: take the next argument only when it is not another option.
      if (inline_value)
        value = *inline_value;
      else if (i + 1 < args.size() && !args[i + 1].starts_with("-"))
        value = args[++i];
    } else if (info->value) {
      // Unlike --autoplay, a required value is taken from the next argument even if that starts
      // with "-": "--max-seconds -5" reads -5, which ParseSeconds then refuses.
      if (inline_value) {
        value = *inline_value;
      } else if (i + 1 < args.size()) {
        value = args[++i];
      } else {
        return fail(std::string(name) + " needs a value " + info->value);
      }
      if (value.empty()) return fail(std::string(name) + " needs a non-empty value");
    } else if (inline_value) {
      return fail(std::string(name) + " takes no value");
    }
    const std::string quoted = "'" + std::string(value) + "'";
    if (name == "--help") {
      help = true;
    } else if (name == "--headless") {
      o.headless = true;
    } else if (name == "--seed") {
      o.seed = ParseSeed(value);
      if (!o.seed) return fail("--seed needs a whole number from 0 to 2^64-1, not " + quoted);
    } else if (name == "--data-dir") {
      o.data_dir = value;
      data_given = true;
    } else if (name == "--content") {
      o.content_dir = value;
      content_given = true;
    } else if (name == "--trace") {
      o.trace_file = value;
    } else if (name == "--script") {
      o.script_file = value;
    } else if (name == "--autoplay") {
      // Stored even when empty: "" means the built-in player with its default policy, while an
      // absent value means no built-in player.
      o.autoplay = std::string(value);
    } else if (name == "--matches") {
      auto n = ParseSeed(value);
      // The upper bound keeps the cast to int below from overflowing.
      if (!n || *n < 1 || *n > 1000000000)
        return fail("--matches needs a whole number from 1 up, not " + quoted);
      o.matches = static_cast<int>(*n);
    } else if (name == "--services") {
      o.services_file = value;
    } else if (name == "--quiet") {
      o.quiet = true;
    } else if (name == "--verbose") {
      o.verbose = true;
    } else if (name == "--display-check") {
      o.display_check = true;
    } else if (name == "--size") {
      auto x = value.find('x');
      auto w = x == std::string_view::npos ? std::nullopt : ParseSeed(value.substr(0, x));
      auto h = x == std::string_view::npos ? std::nullopt : ParseSeed(value.substr(x + 1));
      // "450x800" splits into 450 and 800; a missing "x" or an empty side leaves a number unset.
      // The limits are checked before the casts to int.
      if (!w || !h || *w < 16 || *h < 16 || *w > 16384 || *h > 16384)
        return fail("--size needs WIDTHxHEIGHT, each 16 to 16384, not " + quoted);
      o.width = static_cast<int>(*w);
      o.height = static_cast<int>(*h);
    } else if (name == "--screenshot") {
      // The first colon ends the time, so the file name may hold more of them: "2.5:a:b.png" is
      // 2.5 seconds and "a:b.png". "3:" is refused for its empty file name.
      auto colon = value.find(':');
      auto time =
          colon == std::string_view::npos ? std::nullopt : ParseSeconds(value.substr(0, colon));
      if (!time || colon + 1 >= value.size())
        return fail("--screenshot needs SECONDS:FILE, not " + quoted);
      o.screenshots.push_back({*time, std::string(value.substr(colon + 1))});
    } else if (name == "--max-seconds") {
      o.max_seconds = ParseSeconds(value);
      if (!o.max_seconds)
        return fail("--max-seconds needs a number of seconds, 0 or more, not " + quoted);
    }
  }
  // Left until after the loop so that the environment and the disk are consulted only for folders
  // not given.
  if (!data_given) o.data_dir = DefaultDataDir(env);
  if (!content_given) o.content_dir = DefaultContentDir(env);
  // Help counts only once every argument has parsed, so "--help --bogus" reports the unknown
  // option.
  if (help) result.action = ParseResult::Action::kHelp;
  return result;
}

std::string UsageLine() {
  std::string line = "usage: runway";
  for (const OptionInfo& info : kOptions) {
    line += " [";
    line += info.name;
    if (info.value) {
      line += ' ';
      line += info.value;
    }
    line += ']';
  }
  return line;
}

std::string HelpText() {
  std::string text = UsageLine() + "\n\nThe fashion runway duel.\n\nOptions:\n";
  for (const OptionInfo& info : kOptions) {
    std::string left = std::string("  ") + info.name;
    if (info.value) left += std::string(" ") + info.value;
    // Aligns the help texts at column 22: "  --autoplay [POLICY]" is 21 characters and gets one
    // space. A longer entry gets two spaces instead of being cut by resize.
    if (left.size() < 22)
      left.resize(22, ' ');
    else
      left += "  ";
    text += left + info.help + "\n";
  }
  text +=
      "\nExit codes: 0 done, 1 unexpected error, 2 bad command line or script file, 3 content "
      "error, 4 a script step timed out.\n";
  return text;
}

}  // namespace runway::app
