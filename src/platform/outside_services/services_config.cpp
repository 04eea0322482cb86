/*
 * Turns the JSON text of a services file into a ServicesConfig. Parse works on a copy of the
 * caller's config: ReadAll walks the document through nested ReadObject tables whose lambdas check
 * each value and write it into the copy, and the copy replaces the caller's config once the whole
 * walk has succeeded. A reader reports a bad value by throwing through Fail, which unwinds every
 * level at once, and Parse turns that into its error text. The two name tables serve both
 * directions, reading names through Choice and printing them through the two Name functions.
 */
#include "platform/outside_services/services_config.h"

#include <cmath>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

#include "platform/json_input.h"
#include "platform/outside_services/analytics.h"

namespace platform {
namespace {

using nlohmann::json;

// Parse catches this type alone, so an exception of another kind, such as std::bad_alloc, passes
// through it to the caller.
struct ConfigError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A key as messages show it: control characters are escaped, since the message travels as a C
// string and a NUL in an unknown key would cut it short (or leave it empty).
std::string KeyText(const std::string& key) {
  // Read as unsigned: where char is signed, bytes of non-ASCII UTF-8 would be negative and count
  // as control characters.
  for (unsigned char c : key) {
    if (c < 0x20) {
      // dump() writes the key as a JSON string with its escapes, and substr drops the two
      // surrounding quotes, so a line feed shows as a backslash and an n.
      const std::string quoted = json(key).dump();
      return quoted.substr(1, quoted.size() - 2);
    }
  }
  return key;
}

// At the top level the path is empty and the key stands alone; below it a dot joins them, as in
// "mediation", "mediation.banner", "mediation.banner.fill".
std::string Join(const std::string& path, const std::string& key) {
  return path.empty() ? KeyText(key) : path + "." + KeyText(key);
}

std::string Shown(const json& value) {
  return JsonExcerpt(value);
}

// Being noreturn lets Choice end in a call to this without a return value after it.
[[noreturn]] void Fail(const std::string& key, const std::string& what) {
  throw ConfigError(key + ": " + what);
}

// Walks the members of one object: every member must have a reader, and each reader takes its
// value with the member's full key.
void ReadObject(
    const json& value, const std::string& path,
    const std::map<std::string, std::function<void(const json&, const std::string&)>>& readers) {
  if (!value.is_object())
    Fail(path.empty() ? "(top level)" : path, "expected an object, got " + Shown(value));
  // Only members present in the document reach a reader, which is why absent keys keep their
  // earlier values. The first bad member throws, so one error is reported per parse.
  for (const auto& [key, member] : value.items()) {
    const std::string full = Join(path, key);
    auto it = readers.find(key);
    if (it == readers.end()) Fail(full, "unknown key");
    it->second(member, full);
  }
}

// Writes whole numbers without a fraction, so a limit reads "3600" and not "3600.0". The 1e15
// bound keeps the cast within the range of long long.
std::string Plain(double number) {
  if (number == std::floor(number) && std::fabs(number) < 1e15)
    return std::to_string(static_cast<long long>(number));
  return json(number).dump();
}

double Number(const json& value, const std::string& key, double min, double max) {
  if (!value.is_number()) Fail(key, "expected a number, got " + Shown(value));
  const double number = value.get<double>();
  // Both bounds are allowed values. The finite test comes on its own because a NaN compares false
  // with either bound and would pass.
  if (!std::isfinite(number) || number < min || number > max) {
    std::string range =
        std::isinf(max) ? "at least " + Plain(min) : "from " + Plain(min) + " to " + Plain(max);
    Fail(key, "expected a number " + range + ", got " + Shown(value));
  }
  return number;
}

// An hour is far beyond any delay or ad a test needs; larger values only push the service's
// answers past any run and make the clock arithmetic lose its precision.
double Seconds(const json& value, const std::string& key) {
  return Number(value, key, 0.0, kMaxServiceSeconds);
}
double Chance(const json& value, const std::string& key) {
  return Number(value, key, 0.0, 1.0);
}

// Compares exactly, case included, and gathers the names passed over on the way, so by the time
// nothing has matched the message can list every choice.
template <class Enum, size_t N>
Enum Choice(const json& value, const std::string& key,
            const std::pair<const char*, Enum> (&choices)[N]) {
  std::string names;
  for (const auto& [name, choice] : choices) {
    if (value.is_string() && value.get<std::string>() == name) return choice;
    names += std::string(names.empty() ? "" : ", ") + "\"" + name + "\"";
  }
  Fail(key, "expected one of " + names + ", got " + Shown(value));
}

// Choice and AdShowModeName both read this table, so a new mode needs a row here to be accepted in
// a file and to print as something other than "?".
constexpr std::pair<const char*, AdShowMode> kShowModes[] = {
    {"reward-then-close", AdShowMode::RewardThenClose},
    {"close-then-reward", AdShowMode::CloseThenReward},
    {"close", AdShowMode::Close},
    {"display-failed", AdShowMode::DisplayFailed},
};

constexpr std::pair<const char*, FetchOutcome> kFetchOutcomes[] = {
    {"success", FetchOutcome::Success},
    {"failure-error", FetchOutcome::FailureError},
    {"failure-throttled", FetchOutcome::FailureThrottled},
    {"failure-invalid", FetchOutcome::FailureInvalid},
    {"pending", FetchOutcome::Pending},
    {"cancelled", FetchOutcome::Cancelled},
    {"faulted", FetchOutcome::Faulted},
};

// Serves both kinds of full-screen ad. Keys left out keep what the given settings already hold, so
// {"fill": 0.5} for the rewarded ad leaves its show mode at RewardThenClose when starting from the
// defaults.
void ReadFullScreen(const json& value, const std::string& path, ServicesConfig::FullScreen& out) {
  ReadObject(
      value, path,
      {{"fill", [&](const json& v, const std::string& k) { out.fill = Chance(v, k); }},
       {"loadDelay", [&](const json& v, const std::string& k) { out.loadDelay = Seconds(v, k); }},
       {"show",
        [&](const json& v, const std::string& k) { out.show = Choice(v, k, kShowModes); }}});
}

// The lambdas capture by reference, which holds because ReadObject runs them before it returns.
// The durations are checked one by one; closeAfter is not compared with adSeconds here, and the
// mediation takes the smaller of the two when it shows an ad.
void ReadAll(const json& doc, ServicesConfig& c) {
  auto& m = c.mediation;
  auto& r = c.remoteConfig;
  ReadObject(
      doc, "",
      {{"mediation",
        [&](const json& v, const std::string& k) {
          ReadObject(
              v, k,
              {{"initDelay",
                [&](const json& x, const std::string& y) { m.initDelay = Seconds(x, y); }},
               {"adSeconds",
                [&](const json& x, const std::string& y) { m.adSeconds = Seconds(x, y); }},
               {"closeAfter",
                [&](const json& x, const std::string& y) { m.closeAfter = Seconds(x, y); }},
               {"rewarded",
                [&](const json& x, const std::string& y) { ReadFullScreen(x, y, m.rewarded); }},
               {"interstitial",
                [&](const json& x, const std::string& y) { ReadFullScreen(x, y, m.interstitial); }},
               {"banner", [&](const json& x, const std::string& y) {
                  ReadObject(x, y, {{"fill", [&](const json& f, const std::string& g) {
                                       m.banner.fill = Chance(f, g);
                                     }}});
                }}});
        }},
       {"analytics",
        [&](const json& v, const std::string& k) {
          ReadObject(v, k,
                     {{"dependencies", [&](const json& x, const std::string& y) {
                         // Parsing serves only as the check: the status is dropped and the text
                         // itself is stored.
                         DependencyStatus status;
                         if (!x.is_string() || !ParseDependencyStatus(x.get<std::string>(), status))
                           Fail(y,
                                "expected \"available\" or the name of an unavailable "
                                "status (unavailable-disabled, -invalid, -missing, "
                                "-permission, -update-required, -updating, -other), got " +
                                    Shown(x));
                         c.analytics.dependencies = x.get<std::string>();
                       }}});
        }},
       {"remoteConfig", [&](const json& v, const std::string& k) {
          ReadObject(
              v, k,
              {{"advertisement",
                [&](const json& x, const std::string& y) {
                  // An explicit null clears a value the starting config may have carried, whereas
                  // leaving the key out keeps it.
                  if (x.is_null()) {
                    r.advertisement.reset();
                  } else if (x.is_string()) {
                    // The text is stored unparsed, so malformed JSON inside the string is not
                    // noticed here.
                    r.advertisement = x.get<std::string>();
                  } else {
                    Fail(y, "expected the remote value as JSON text (a string) or null, got " +
                                Shown(x));
                  }
                }},
               {"fetch", [&](const json& x,
                             const std::string& y) { r.fetch = Choice(x, y, kFetchOutcomes); }},
               {"fetchDelay",
                [&](const json& x, const std::string& y) { r.fetchDelay = Seconds(x, y); }}});
        }}});
}

}  // namespace

const char* AdShowModeName(AdShowMode mode) {
  for (const auto& [name, value] : kShowModes)
    if (value == mode) return name;
  return "?";
}

const char* FetchOutcomeName(FetchOutcome outcome) {
  for (const auto& [name, value] : kFetchOutcomes)
    if (value == outcome) return name;
  return "?";
}

bool ServicesConfig::Parse(const std::string& json_text, ServicesConfig& out, std::string& error) {
  json doc;
  if (std::optional<std::string> problem = ParseJson(json_text, &doc)) {
    error = *problem;
    return false;
  }
  // Readers write as they go, so a failure halfway leaves this copy half changed and the caller's
  // config as it was.
  ServicesConfig parsed = out;
  try {
    ReadAll(doc, parsed);
  } catch (const ConfigError& e) {
    error = e.what();
    return false;
  }
  out = std::move(parsed);
  // Removes the message of an earlier failed call when the caller reuses the string.
  error.clear();
  return true;
}

}  // namespace platform
