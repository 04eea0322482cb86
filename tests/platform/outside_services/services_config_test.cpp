/*
 * Checks how JSON text becomes the settings of the simulated outside services.
 * ServicesConfig::Parse returns whether it succeeded, and fills either the config or an error
 * message that begins with the path of the offending key. The tests cover the defaults an empty
 * object leaves, the reading of each key and each named choice, and a table of bad inputs that
 * must leave the caller's config as it was.
 */
#include "platform/outside_services/services_config.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

TEST(ServicesConfigTest, EmptyObjectKeepsTheDefaults) {
  ServicesConfig config;
  std::string error;
  ASSERT_TRUE(ServicesConfig::Parse("{}", config, error)) << error;
  EXPECT_EQ(config.mediation.initDelay, 0.5);
  EXPECT_EQ(config.mediation.adSeconds, 5.0);
  EXPECT_EQ(config.mediation.rewarded.fill, 1.0);
  EXPECT_EQ(config.mediation.rewarded.loadDelay, 0.5);
  EXPECT_EQ(config.mediation.rewarded.show, AdShowMode::RewardThenClose);
  EXPECT_EQ(config.mediation.interstitial.show, AdShowMode::Close);
  EXPECT_EQ(config.mediation.banner.fill, 1.0);
  EXPECT_EQ(config.analytics.dependencies, "available");
  // No advertisement is a state of its own, distinct from an empty string.
  EXPECT_FALSE(config.remoteConfig.advertisement.has_value());
  EXPECT_EQ(config.remoteConfig.fetch, FetchOutcome::Success);
  EXPECT_EQ(config.remoteConfig.fetchDelay, 0.5);
}

TEST(ServicesConfigTest, ReadsEveryKey) {
  // Where the defaults test checks the same field, the value here is a different one, so a key
  // that was silently ignored would show. The text also covers whole numbers read into
  // floating-point fields and a fill of 0, the lowest allowed.
  const std::string text = R"({
    "mediation": {"initDelay": 1.25, "adSeconds": 3,
                  "rewarded": {"fill": 0.5, "loadDelay": 2, "show": "close-then-reward"},
                  "interstitial": {"fill": 0, "loadDelay": 0, "show": "display-failed"},
                  "banner": {"fill": 0.25}},
    "analytics": {"dependencies": "unavailable-missing"},
    "remoteConfig": {"advertisement": "[{\"Category\":\"reward\"}]", "fetch": "failure-throttled",
                     "fetchDelay": 4}})";
  ServicesConfig config;
  std::string error;
  ASSERT_TRUE(ServicesConfig::Parse(text, config, error)) << error;
  EXPECT_EQ(config.mediation.initDelay, 1.25);
  EXPECT_EQ(config.mediation.adSeconds, 3.0);
  EXPECT_EQ(config.mediation.rewarded.fill, 0.5);
  EXPECT_EQ(config.mediation.rewarded.loadDelay, 2.0);
  EXPECT_EQ(config.mediation.rewarded.show, AdShowMode::CloseThenReward);
  EXPECT_EQ(config.mediation.interstitial.fill, 0.0);
  EXPECT_EQ(config.mediation.interstitial.show, AdShowMode::DisplayFailed);
  EXPECT_EQ(config.mediation.banner.fill, 0.25);
  EXPECT_EQ(config.analytics.dependencies, "unavailable-missing");
  // The value stays text: only the escapes of the outer string are undone, and the JSON inside it
  // is not taken apart.
  EXPECT_EQ(config.remoteConfig.advertisement.value_or(""), "[{\"Category\":\"reward\"}]");
  EXPECT_EQ(config.remoteConfig.fetch, FetchOutcome::FailureThrottled);
  EXPECT_EQ(config.remoteConfig.fetchDelay, 4.0);

  // Every choice has its name.
  for (const char* show : {"reward-then-close", "close-then-reward", "close", "display-failed"}) {
    // For "close" the pieces join to {"mediation":{"rewarded":{"show":"close"}}}. The name given
    // back for the parsed mode must be the same spelling, which ties the two directions together.
    ASSERT_TRUE(ServicesConfig::Parse(
        std::string(R"({"mediation":{"rewarded":{"show":")") + show + "\"}}}", config, error));
    EXPECT_STREQ(AdShowModeName(config.mediation.rewarded.show), show);
  }
  for (const char* fetch : {"success", "failure-error", "failure-throttled", "failure-invalid",
                            "pending", "cancelled", "faulted"}) {
    ASSERT_TRUE(ServicesConfig::Parse(std::string(R"({"remoteConfig":{"fetch":")") + fetch + "\"}}",
                                      config, error));
    EXPECT_STREQ(FetchOutcomeName(config.remoteConfig.fetch), fetch);
  }
  // Null is accepted and means no value, while an array for the same key is refused in the table
  // below.
  ASSERT_TRUE(ServicesConfig::Parse(R"({"remoteConfig":{"advertisement":null}})", config, error));
  EXPECT_FALSE(config.remoteConfig.advertisement.has_value());
}

TEST(ServicesConfigTest, ErrorsNameTheKeyAndLeaveTheConfigAlone) {
  // The second field is only the beginning of the expected message, so a row need not spell out
  // the rest.
  struct Case {
    std::string text;
    const char* starts;
  };
  // Unknown keys are errors, so a misspelling cannot pass unnoticed, and control characters in a
  // key are reported in escaped form. 1e999 fails while the JSON is read, but 1e300 fits a double
  // and gets as far as the range check. Types are not converted ("1" and true are no numbers) and
  // "Close" with a capital is no known choice. In the last row 29 characters come before the
  // 100000 x's, so the unclosed string meets the end of the text at column 100030.
  const Case cases[] = {
      {"{", "not valid JSON"},
      // Numbers past a double, and nesting past the limit, are errors like any other.
      {R"({"mediation": {"adSeconds": 1e999}})", "not valid JSON: number overflow"},
      {"{\"mediation\": " + std::string(100000, '[') + std::string(100000, ']') + "}",
       "nested deeper than 256 levels"},
      {"[]", "(top level): expected an object"},
      {R"({"mediaton": {}})", "mediaton: unknown key"},
      {R"({"mediation": {"rewarded": {"fil": 1}}})", "mediation.rewarded.fil: unknown key"},
      {R"({"\u0000mediation": {}})", "\\u0000mediation: unknown key"},
      {R"({"mediation": {"fill\n": 1}})", "mediation.fill\\n: unknown key"},
      {R"({"mediation": 1})", "mediation: expected an object"},
      {R"({"mediation": {"initDelay": "1"}})", "mediation.initDelay: expected a number"},
      {R"({"mediation": {"adSeconds": -1}})",
       "mediation.adSeconds: expected a number from 0 to 3600, got -1"},
      {R"({"mediation": {"adSeconds": 1e300}})",
       "mediation.adSeconds: expected a number from 0 to 3600, got 1e+300"},
      {R"({"mediation": {"initDelay": 3600.5}})", "mediation.initDelay: expected a number from 0"},
      {R"({"mediation": {"rewarded": {"loadDelay": 86400}}})",
       "mediation.rewarded.loadDelay: expected a number from 0 to 3600"},
      {R"({"remoteConfig": {"fetchDelay": 1e9}})", "remoteConfig.fetchDelay: expected a number"},
      {R"({"mediation": {"rewarded": {"fill": 1.5}}})",
       "mediation.rewarded.fill: expected a number from 0 to 1"},
      {R"({"mediation": {"interstitial": {"loadDelay": null}}})",
       "mediation.interstitial.loadDelay: expected a number"},
      {R"({"mediation": {"interstitial": {"show": "Close"}}})",
       "mediation.interstitial.show: expected one of"},
      {R"({"mediation": {"banner": {"fill": true}}})", "mediation.banner.fill: expected a number"},
      {R"({"analytics": {"dependencies": 3}})", "analytics.dependencies: expected"},
      {R"({"analytics": {"dependencies": ""}})", "analytics.dependencies: expected"},
      {R"({"analytics": {"dependencies": "broken"}})", "analytics.dependencies: expected"},
      {R"({"remoteConfig": {"advertisement": []}})", "remoteConfig.advertisement: expected"},
      {R"({"remoteConfig": {"fetch": "ok"}})", "remoteConfig.fetch: expected one of"},
      {R"({"remoteConfig": {"fetchDelay": "soon"}})", "remoteConfig.fetchDelay: expected a number"},
      {R"({"mediation": {"initDelay": ")" + std::string(100000, 'x') + "\"}}",
       "mediation.initDelay: expected a number, got \"xxx"},
      {R"({"mediation": {"initDelay": ")" + std::string(100000, 'x'),
       "not valid JSON: parse error at line 1, column 100030"},
  };
  for (const Case& c : cases) {
    ServicesConfig config;
    // Differs from the default of 0.5, so a parse that wrote or reset this field before failing
    // would be caught.
    config.mediation.initDelay = 9.0;
    std::string error;
    EXPECT_FALSE(ServicesConfig::Parse(c.text, config, error)) << c.text.substr(0, 80);
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test. The printed text is cut to 80 characters because some rows are over 100000
    // long.
    EXPECT_EQ(error.rfind(c.starts, 0), 0u) << c.text.substr(0, 80) << " -> " << error;
    EXPECT_LT(error.size(), 200u) << "an error quotes only an excerpt of the value";
    EXPECT_EQ(config.mediation.initDelay, 9.0) << "a failed parse changes nothing";
  }
}

}  // namespace
}  // namespace platform
