// The content records refuse content that breaks what the game relies on, naming the file and
// the key of the fault.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "core/ContentData.h"

using ::testing::HasSubstr;
using Json = nlohmann::json;

namespace {

// Seven rows of four names ("Jacket0".."Hair3", plus a fifth hair) and one group of four slots.
Json ValidTable() {
  Json rows = Json::array();
  for (const char* slot : {"Jacket", "Dress", "Trousers", "HhShoes", "Shoes", "Prop", "Hair"}) {
    Json names = Json::array();
    for (int n = 0; n < 4; ++n) names.push_back(std::string(slot) + std::to_string(n));
    // Braces whose inner pairs each start with a string become a JSON object in nlohmann::json, so
    // each row is an object with two keys.
    rows.push_back({{"EnumName", slot}, {"vsObjs", names}});
  }
  rows[6]["vsObjs"].push_back("Hair4");
  // Four slots are filled besides Hair: Jacket, HhShoes, Shoes and Prop. An empty string leaves a
  // slot unused, while the key itself has to stay.
  Json group = {{"GroupName", "Street"}, {"Index", 2},      {"Jacket", "Jacket0"},
                {"Dress", ""},           {"Trousers", ""},  {"HhShoes", "HhShoes1"},
                {"Shoes", "Shoes2"},     {"Prop", "Prop3"}, {"Hair", "Hair0"}};
  return {{"keyValueObjs", rows}, {"GroupKeyValues", Json::array({group})}};
}

// One way to spoil valid content, used by both parameterized suites below. The label becomes the
// test's name, so it must be unique within its suite and hold only characters GoogleTest accepts
// in names.
struct Broken {
  const char* label;
  std::function<void(Json&)> breakIt;
  // Each part is searched for on its own, so their order in the message doesn't matter.
  std::vector<std::string> message;  // besides the file name
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Broken's namespace;
// without it a failing case would print as raw bytes.
void PrintTo(const Broken& c, std::ostream* os) {
  *os << c.label;
}

// Serves plain TEST_F cases as well as the parameterized ones; only the TEST_P bodies may call
// GetParam.
class OutfitCatalogueCheck : public ::testing::TestWithParam<Broken> {
 protected:
  // Declared before reader_, which is built from it: members are initialised in declaration order.
  platform::Resources resources_{RUNWAY_SOURCE_CONTENT_DIR};
  platform::JsonReader reader_{resources_, "Data/ExcelLoadData.asset.json"};
};

TEST_F(OutfitCatalogueCheck, ValidTableReads) {
  OutfitCatalogue data = OutfitCatalogue::Read(reader_, ValidTable());
  EXPECT_EQ(data.Slots.size(), 7u);
  ASSERT_EQ(data.Themes.size(), 1u);
  // Slots count from zero in row order (Jacket, Dress, Trousers, HhShoes), so 3 is HhShoes.
  EXPECT_EQ(data.Themes[0].SlotItem(3), "HhShoes1");
}

TEST_F(OutfitCatalogueCheck, FourHairsSufficeWhenEveryGroupHasFourSlots) {
  Json table = ValidTable();
  // Index 4 is "Hair4", which leaves Hair0 to Hair3. The group still fills four slots besides
  // Hair, so the fifth hair isn't required.
  table["keyValueObjs"][6]["vsObjs"].erase(4);
  EXPECT_NO_THROW(OutfitCatalogue::Read(reader_, table));
}

TEST_P(OutfitCatalogueCheck, RefusesAndNamesTheKey) {
  // Each case spoils its own fresh table, so no edit carries over to another.
  Json table = ValidTable();
  GetParam().breakIt(table);
  try {
    OutfitCatalogue::Read(reader_, table);
    // Reached only if Read returned normally. An exception of another type isn't caught below and
    // fails the test too.
    FAIL() << "the broken table was accepted";
  } catch (const platform::ContentError& error) {
    const std::string message = error.what();
    EXPECT_THAT(message, HasSubstr("Data/ExcelLoadData.asset.json"));
    for (const auto& part : GetParam().message) EXPECT_THAT(message, HasSubstr(part));
  }
}

// Indices in the expected messages count from zero. RowOfThreeDistinct keeps four entries but
// turns Trousers3 into a second Trousers0, so distinct names are what count. ItemInTwoRows adds
// Shoes0 to row 5, and the message must also name row 4, where it already stands. MissingSlotField
// removes a key whose empty value was valid.
INSTANTIATE_TEST_SUITE_P(
    Faults, OutfitCatalogueCheck,
    ::testing::Values(
        Broken{"SixRows", [](Json& t) { t["keyValueObjs"].erase(6); }, {"keyValueObjs", "7"}},
        Broken{"RowOfThreeDistinct",
               [](Json& t) { t["keyValueObjs"][2]["vsObjs"][3] = "Trousers0"; },
               {"keyValueObjs[2]", "vsObjs", "Trousers", "4"}},
        Broken{"EmptyItemName",
               [](Json& t) { t["keyValueObjs"][4]["vsObjs"].push_back(""); },
               {"keyValueObjs[4]", "empty"}},
        Broken{"ItemInTwoRows",
               [](Json& t) { t["keyValueObjs"][5]["vsObjs"].push_back("Shoes0"); },
               {"keyValueObjs[5]", "Shoes0", "row 4"}},
        Broken{"GroupItemOfAnotherRow",
               [](Json& t) { t["GroupKeyValues"][0]["Shoes"] = "Prop0"; },
               {"GroupKeyValues[0]", "Shoes", "Prop0"}},
        Broken{"GroupItemInNoRow",
               [](Json& t) { t["GroupKeyValues"][0]["Hair"] = "Bald"; },
               {"GroupKeyValues[0]", "Hair", "Bald"}},
        Broken{"GroupWithOneSlot",
               [](Json& t) {
                 // Only Jacket and Hair stay filled; Hair doesn't count, so the group has one slot
                 // where two are needed.
                 for (const char* slot : {"HhShoes", "Shoes", "Prop"})
                   t["GroupKeyValues"][0][slot] = "";
               },
               {"GroupKeyValues[0]", "Street", "two"}},
        Broken{"ShortGroupWithFourHairs",
               [](Json& t) {
                 // Three slots besides Hair remain, and with such a group four hairs are too few:
                 // the fault is reported on the hair row, asking for 5.
                 t["GroupKeyValues"][0]["Prop"] = "";
                 t["keyValueObjs"][6]["vsObjs"].erase(4);
               },
               {"keyValueObjs[6]", "5"}},
        Broken{"NoGroup", [](Json& t) { t["GroupKeyValues"] = Json::array(); }, {"GroupKeyValues"}},
        Broken{"MissingSlotField",
               [](Json& t) { t["GroupKeyValues"][0].erase("Dress"); },
               {"GroupKeyValues[0]", "Dress", "missing"}},
        Broken{"IndexNotANumber",
               [](Json& t) { t["GroupKeyValues"][0]["Index"] = "two"; },
               {"GroupKeyValues[0]", "Index"}}),
    [](const auto& info) { return std::string(info.param.label); });

class GradeTitlesCheck : public ::testing::TestWithParam<Broken> {
 protected:
  static Json Valid() {
    // Three levels and four titles, so "D" is the spare. Lists of plain strings stay arrays, since
    // their elements aren't pairs.
    return {{"Levelvs", {1, 2, 3}},
            {"GradingStrings", {"A", "B", "C", "D"}},
            {"NationSprites", {"Flags/Flag01", "Flags/Flag02"}}};
  }
  platform::Resources resources_{RUNWAY_SOURCE_CONTENT_DIR};
  platform::JsonReader reader_{resources_, "Data/GradingData.asset.json"};
};

TEST_F(GradeTitlesCheck, ExtraTitlesAreNeverRead) {
  GradeTitles data = GradeTitles::Read(reader_, Valid());
  // Titles pair with levels by position: 1 with "A", 2 with "B", 3 with "C".
  EXPECT_EQ(data.TitleByLevel(), (std::map<int, std::string>{{1, "A"}, {2, "B"}, {3, "C"}}));
  Json none = Valid();
  // An empty level list is valid and gives an empty map, with all four titles left over.
  none["Levelvs"] = Json::array();
  EXPECT_TRUE(GradeTitles::Read(reader_, none).TitleByLevel().empty());
}

TEST_P(GradeTitlesCheck, RefusesAndNamesTheKey) {
  Json asset = Valid();
  GetParam().breakIt(asset);
  try {
    GradeTitles::Read(reader_, asset);
    FAIL() << "the broken asset was accepted";
  } catch (const platform::ContentError& error) {
    const std::string message = error.what();
    EXPECT_THAT(message, HasSubstr("Data/GradingData.asset.json"));
    for (const auto& part : GetParam().message) EXPECT_THAT(message, HasSubstr(part));
  }
}

// LevelTwice repeats level 1 at index 2, the position the message must name. TooFewTitles leaves
// two titles for three levels. FlagMissing still passes a list of one string, so the refusal has
// to come from the name in it.
INSTANTIATE_TEST_SUITE_P(
    Faults, GradeTitlesCheck,
    ::testing::Values(
        Broken{"LevelTwice",
               [](Json& a) {
                 a["Levelvs"] = {1, 2, 1};
               },
               {"Levelvs[2]", "twice"}},
        Broken{"TooFewTitles",
               [](Json& a) {
                 a["GradingStrings"] = {"A", "B"};
               },
               {"GradingStrings", "2"}},
        Broken{"NoFlag", [](Json& a) { a["NationSprites"] = Json::array(); }, {"NationSprites"}},
        Broken{"FlagMissing",
               [](Json& a) { a["NationSprites"] = {"Flags/NoSuchFlag"}; },
               {"NationSprites"}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(StageMaterialsCheck, NeedsTheNumbersZeroToNine) {
  platform::Resources resources{RUNWAY_SOURCE_CONTENT_DIR};
  platform::JsonReader reader{resources, "Data/MaterialsData.asset.json"};
  Json asset = {{"Hair", "Materials/PatternHair"},         {"Jacket", "Materials/PatternJacket"},
                {"Prop", "Materials/PatternProp"},         {"Shoes", "Materials/PatternShoes"},
                {"Trousers", "Materials/PatternTrousers"}, {"MathMaterials", Json::array()}};
  // Stops at Number8, one short of the ten needed.
  for (int n = 0; n < 9; ++n)
    asset["MathMaterials"].push_back("Materials/Number" + std::to_string(n));
  try {
    StageMaterials::Read(reader, asset);
    FAIL() << "nine numbers were accepted";
  } catch (const platform::ContentError& error) {
    EXPECT_THAT(error.what(), HasSubstr("Data/MaterialsData.asset.json"));
    EXPECT_THAT(error.what(), HasSubstr("MathMaterials"));
  }
  // The same asset passes once the tenth is added, which shows that the count was its only fault.
  asset["MathMaterials"].push_back("Materials/Number9");
  EXPECT_EQ(StageMaterials::Read(reader, asset).Numbers.size(), 10u);
}

}  // namespace
