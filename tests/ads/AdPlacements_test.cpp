#include "ads/AdPlacements.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ads/AdSourceRegistry.h"
#include "platform/log.h"

namespace {

// Four tab-separated cells and a line feed: without that last character the parser would leave the
// line out.
std::string Line(const std::string& name, const std::string& type, const std::string& sources) {
  return name + "\t" + type + "\tdescription\t" + sources + "\n";
}

const std::string kHeader = "Name\tAdsType\tDscribe\tAdsIDJsons\n";
const std::string kOneMax = R"([{"ad_source":"max","ad_id":"u1","ad_order":0}])";

std::vector<int> Orders(const AdPlacement& info) {
  std::vector<int> orders;
  for (const AdSourceEntry& entry : info.Sources) orders.push_back(entry.ad_order);
  return orders;
}

TEST(PlacementTableTest, ReadsEveryLineThatEndsWithALineFeed) {
  // The two sources of the second line write their keys in different orders, as keys are found by
  // name and not by place.
  const std::string text = kHeader + Line("banner", "banner", kOneMax) +
                           Line("reward", "rewarded",
                                R"([{"ad_id":"r1","ad_order":0,"ad_source":"csj"},)"
                                R"({"ad_source":"max","ad_id":"r2","ad_order":1}])");
  std::vector<AdPlacement> list;
  ASSERT_TRUE(ReadPlacementTable(text, "table", list));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].Name, "banner");
  EXPECT_EQ(list[0].Type, AdType::Banner);
  EXPECT_EQ(list[0].Description, "description");
  ASSERT_EQ(list[0].Sources.size(), 1u);
  EXPECT_EQ(list[0].Sources[0].ad_source, "max");
  EXPECT_EQ(list[0].Sources[0].ad_id, "u1");
  EXPECT_EQ(list[1].Type, AdType::Rewarded);
  ASSERT_EQ(list[1].Sources.size(), 2u);
  EXPECT_EQ(list[1].Sources[0].ad_source, "csj");
  EXPECT_EQ(list[1].Sources[1].ad_id, "r2");

  // Without the final line feed the last line is not a placement.
  std::string cut = text.substr(0, text.size() - 1);
  // Dropping the unfinished line is not an error: the call still returns true and the list holds
  // the one finished placement.
  ASSERT_TRUE(ReadPlacementTable(cut, "table", list));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].Name, "banner");

  // Reading again replaces the list rather than adding to it.
  ASSERT_TRUE(ReadPlacementTable(text, "table", list));
  ASSERT_TRUE(ReadPlacementTable(text, "table", list));
  EXPECT_EQ(list.size(), 2u);
}

TEST(PlacementTableTest, NamesAndExtraCellsAreTakenAsWritten) {
  std::vector<AdPlacement> list;
  // The name keeps its spaces, the empty third cell is allowed, and cells after the fourth are
  // ignored.
  ASSERT_TRUE(
      ReadPlacementTable(kHeader + " banner \tinterstitial\t\t[]\textra\tcells\n", "t", list));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].Name, " banner ");
  EXPECT_EQ(list[0].Type, AdType::Interstitial);
  EXPECT_TRUE(list[0].Sources.empty()) << "an empty array is a placement without sources";
}

TEST(PlacementTableTest, SortsSourcesByOrderKeepingGaps) {
  struct Case {
    std::vector<int> given;
    std::vector<int> expected;
  };
  // Orders are sorted but not renumbered: 5, 2, 0 becomes 0, 2, 5 and not 0, 1, 2.
  for (const Case& c : {Case{{2, 0, 1}, {0, 1, 2}}, Case{{0, 3}, {0, 3}},
                        Case{{5, 2, 0}, {0, 2, 5}}, Case{{7}, {7}}}) {
    std::string sources = "[";
    for (size_t i = 0; i < c.given.size(); ++i) {
      if (i) sources += ",";
      // The source name carries its order, such as s5 for 5, so sorting the numbers without their
      // entries would show.
      sources += R"({"ad_source":"s)" + std::to_string(c.given[i]) +
                 R"(","ad_id":"x","ad_order":)" + std::to_string(c.given[i]) + "}";
    }
    sources += "]";
    std::vector<AdPlacement> list;
    ASSERT_TRUE(ReadPlacementTable(kHeader + Line("p", "rewarded", sources), "t", list)) << sources;
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(Orders(list[0]), c.expected) << sources;
    for (const AdSourceEntry& e : list[0].Sources)
      EXPECT_EQ(e.ad_source, "s" + std::to_string(e.ad_order)) << "entries travel whole";
  }
}

// A broken line ends its table there: earlier placements stay, the error names table and line.
TEST(PlacementTableTest, ABrokenLineEndsTheTableAtThatLine) {
  struct Case {
    std::string line;
    std::string says;
  };
  // Type names match by case, an object is not taken for an array, and a number in quotes is not
  // an integer. Each line here has one fault, since the check below expects a single message per
  // table.
  const std::vector<Case> cases = {
      {"p\trewarded\tonly three cells\n", "expected 4 tab-separated cells"},
      {Line("p", "Rewarded", kOneMax), "unknown ad type \"Rewarded\""},
      {Line("p", "rewarded", "[{\"ad_source\":\"max\""), "not a JSON array"},
      {Line("p", "rewarded", "{}"), "not a JSON array"},
      {Line("p", "rewarded", R"([{"ad_source":"max","ad_id":"a","ad_order":"0"}])"),
       "32-bit integer"},
      {Line(
           "p", "rewarded",
           R"([{"ad_source":"a","ad_id":"a","ad_order":1},{"ad_source":"b","ad_id":"b","ad_order":1}])"),
       "the ad_order 1 appears twice"},
      {Line("p", "rewarded", R"([{"ad_source":"a","ad_id":"a","ad_order":-1}])"),
       "negative ad_order -1"},
      {Line("p", "rewarded", R"([{"ad_source":"a","ad_order":0}])"),
       "the key \"ad_id\" is missing"},
      {Line("p", "rewarded", R"([{"ad_id":"a","ad_order":0}])"),
       "the key \"ad_source\" is missing"},
      {Line("p", "rewarded", R"([{"ad_id":"a","ad_source":"max"}])"),
       "the key \"ad_order\" is missing"},
  };
  for (const Case& c : cases) {
    platform::log::Capture log;
    std::vector<AdPlacement> list;
    const std::string text =
        kHeader + Line("first", "banner", kOneMax) + c.line + Line("after", "banner", kOneMax);
    EXPECT_FALSE(ReadPlacementTable(text, "Android_table", list)) << c.line;
    ASSERT_EQ(list.size(), 1u) << c.line;
    EXPECT_EQ(list[0].Name, "first");
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u) << c.line;
    EXPECT_EQ(lines[0].level, platform::log::Level::Error);
    // rfind with position 0 matches at the start of the text alone, so this asks for a prefix.
    EXPECT_EQ(lines[0].text.rfind("Android_table line 3: ", 0), 0u) << lines[0].text;
    EXPECT_NE(lines[0].text.find(c.says), std::string::npos) << lines[0].text;
  }
}

}  // namespace

namespace {

// The asset names its two tables; the iOS table is read first and a broken one stops there.
class AdPlacementsAssetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::path(::testing::TempDir()) / "adsdata_XXXXXX").string();
    // mkdtemp writes the real directory name over the six X characters in place, so pattern must
    // be writable and is the path afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    Write("AdsData.asset.json", R"({"android": "A", "ios": "I"})");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  void Write(const std::string& name, const std::string& text) {
    // The temporary stream is closed at the end of the statement, so the text is in the file
    // before a test loads it.
    std::ofstream(dir_ / name) << text;
  }
  std::filesystem::path dir_;
};

TEST_F(AdPlacementsAssetTest, ReadsBothTablesIosFirst) {
  Write("I.tsv", kHeader + Line("ios", "banner", kOneMax));
  Write("A.tsv", kHeader + Line("a1", "banner", kOneMax) + Line("a2", "rewarded", kOneMax));
  platform::Resources resources(dir_);
  const AdPlacements* data = resources.LoadAsset<AdPlacements>("AdsData");
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(data->IosPlacements.size(), 1u);
  EXPECT_EQ(data->IosPlacements[0].Name, "ios");
  ASSERT_EQ(data->AndroidPlacements.size(), 2u);
  EXPECT_EQ(data->AndroidPlacements[1].Name, "a2");
}

TEST_F(AdPlacementsAssetTest, ABrokenOrMissingIosTableLeavesAndroidUnread) {
  Write("A.tsv", kHeader + Line("a1", "banner", kOneMax));
  {
    platform::log::Capture log;
    platform::Resources resources(dir_);
    const AdPlacements* data = resources.LoadAsset<AdPlacements>("AdsData");
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->AndroidPlacements.empty());
    EXPECT_TRUE(log.Contains("I: the ad placement table is missing"));
  }
  Write("I.tsv", kHeader + Line("ok", "banner", kOneMax) + Line("bad", "video", kOneMax));
  platform::log::Capture log;
  platform::Resources resources(dir_);
  const AdPlacements* data = resources.LoadAsset<AdPlacements>("AdsData");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->IosPlacements.size(), 1u);
  EXPECT_TRUE(data->AndroidPlacements.empty());
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].text.rfind("I line 3: unknown ad type \"video\"", 0), 0u);
}

TEST_F(AdPlacementsAssetTest, AnAssetWithoutTheTableNamesFailsNamingTheKey) {
  Write("AdsData.asset.json", R"({"ios": "I"})");
  platform::Resources resources(dir_);
  // Unlike a missing table, which is logged and leaves the asset usable, a missing table name
  // throws out of LoadAsset. FAIL is reached when nothing was thrown.
  try {
    resources.LoadAsset<AdPlacements>("AdsData");
    FAIL() << "expected a content error";
  } catch (const platform::ContentError& e) {
    EXPECT_NE(std::string(e.what()).find("android"), std::string::npos) << e.what();
  }
}

// A source the shipped tables name and no network of this build registers would only be warned
// about when its waterfall is built: a network left out of src/ads/AdNetworks.cpp, or a name
// misspelt in a table, stops here.
TEST(PlacementTableTest, TheShippedTablesNameOnlySourcesOfThisBuildsNetworks) {
  const std::filesystem::path content = RUNWAY_SOURCE_CONTENT_DIR;
  // A registry of its own, filled by the build's registration function, so that kinds registered
  // by other tests do not count.
  AdSourceRegistry registry;
  RegisterAdNetworks(registry);
  const nlohmann::json tables =
      nlohmann::json::parse(std::ifstream(content / "AdsData.asset.json"));
  // Empty content would let the loops below pass without checking anything.
  ASSERT_FALSE(tables.empty());
  for (const auto& [platform, table] : tables.items()) {
    // Binary mode and the unformatted iterators give the parser the bytes as stored, line feeds
    // and spaces included.
    std::ifstream in(content / (table.get<std::string>() + ".tsv"), std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<AdPlacement> placements;
    ASSERT_TRUE(ReadPlacementTable(text, table.get<std::string>(), placements)) << platform;
    ASSERT_FALSE(placements.empty()) << platform;
    for (const AdPlacement& placement : placements)
      for (const AdSourceEntry& source : placement.Sources) {
        // A source name is registered per ad type, so knowing it for one type is not enough. A
        // type that is neither rewarded nor interstitial is looked up as a banner.
        const bool known = placement.Type == AdType::Rewarded
                               ? registry.Knows<RewardedAdSource>(source.ad_source)
                           : placement.Type == AdType::Interstitial
                               ? registry.Knows<InterstitialAdSource>(source.ad_source)
                               : registry.Knows<BannerAdSource>(source.ad_source);
        EXPECT_TRUE(known) << table.get<std::string>() << ", placement \"" << placement.Name
                           << "\": no network registers the source \"" << source.ad_source
                           << "\" for its ad type (see docs/CONVENTIONS.md, Adding an ad source)";
      }
  }
}

}  // namespace
