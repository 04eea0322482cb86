/*
 * Turns parsed JSON into checked in-memory records and answers small lookups on them. Each Read
 * fills a local record through the JsonReader, reports broken content through its Fail, and
 * returns the record by value. The catalogue is read in a fixed order: slot rows first, building
 * an index from item name to row, then the themes, whose items are checked against that index.
 * Later lookups lean on these checks instead of repeating them. SplitLines stands apart and works
 * on plain text.
 */
#include "core/ContentData.h"

#include <algorithm>
#include <set>

namespace {
// SlotItem returns a reference, so its fallback needs an object that outlives the call.
const std::string kNone;
// The order follows the values of Slot, and the spellings match the theme keys in the JSON, so a
// failure reported under SlotName(slot) points at the right key.
constexpr const char* kSlotNames[kSlotCount] = {"Jacket", "Dress", "Trousers", "HhShoes",
                                                "Shoes",  "Prop",  "Hair"};
}  // namespace

const char* SlotName(int slot) {
  return slot >= 0 && slot < kSlotCount ? kSlotNames[slot] : "?";
}

// The reference points into this theme and is valid only as long as the theme is.
const std::string& Theme::SlotItem(int slot) const {
  switch (slot) {
    case 0:
      return Jacket;
    case 1:
      return Dress;
    case 2:
      return Trousers;
    case 3:
      return HighHeels;
    case 4:
      return Shoes;
    case 5:
      return Prop;
    case 6:
      return Hair;
    default:
      return kNone;
  }
}

// Searches row by row. Rows past the seventh are searched too, so the result can be 7 or more if
// the content has extra rows.
int OutfitCatalogue::SlotOf(const std::string& name) const {
  for (size_t i = 0; i < Slots.size(); ++i) {
    const auto& items = Slots[i].Items;
    if (std::find(items.begin(), items.end(), name) != items.end()) return static_cast<int>(i);
  }
  return -1;
}

OutfitCatalogue OutfitCatalogue::Read(const platform::JsonReader& r, const nlohmann::json& json) {
  OutfitCatalogue data;
  r.Each(json, "keyValueObjs", [&](const nlohmann::json& row, size_t) {
    data.Slots.push_back({r.String(row, "EnumName"), r.StringList(row, "vsObjs")});
  });
  // Must come before the hair check below, which indexes row 6 directly. Extra rows are accepted.
  if (data.Slots.size() < kSlotCount)
    r.Fail("keyValueObjs",
           "needs one row per outfit slot (7), found " + std::to_string(data.Slots.size()));
  // Every list of an offer holds four distinct names of one row; an item name belongs to one
  // row only.
  std::map<std::string, size_t> row_of;
  for (size_t i = 0; i < data.Slots.size(); ++i) {
    platform::JsonReader::Scope scope(r, "keyValueObjs[" + std::to_string(i) + "]");
    const auto& names = data.Slots[i].Items;
    std::set<std::string> distinct(names.begin(), names.end());
    // Counts distinct names, so a row of A, A, B, C has three and is refused. Rows past the
    // seventh are exempt from this minimum but not from the name checks below.
    if (i < kSlotCount && distinct.size() < 4)
      r.Fail("vsObjs", std::string("the ") + SlotName(static_cast<int>(i)) +
                           " row needs at least 4 different item names, found " +
                           std::to_string(distinct.size()));
    for (const auto& name : names) {
      if (name.empty()) r.Fail("vsObjs", "holds an empty item name");
      if (name.find('/') != std::string::npos)
        r.Fail("vsObjs", "item name '" + name + "' must not contain '/'");
      // emplace keeps the first row seen for a name. A repeat within row 2 finds 2 and passes; the
      // same name again in row 5 still finds 2 and is refused.
      auto [it, fresh] = row_of.emplace(name, i);
      if (!fresh && it->second != i)
        r.Fail("vsObjs", "item '" + name + "' also stands in row " + std::to_string(it->second));
    }
  }
  bool some_theme_short = false;
  r.Each(json, "GroupKeyValues", [&](const nlohmann::json& row, size_t) {
    Theme theme;
    theme.Title = r.String(row, "GroupName");
    theme.PointsTier = r.Int(row, "Index");
    theme.Jacket = r.String(row, "Jacket");
    theme.Dress = r.String(row, "Dress");
    theme.Trousers = r.String(row, "Trousers");
    theme.HighHeels = r.String(row, "HhShoes");
    theme.Shoes = r.String(row, "Shoes");
    theme.Prop = r.String(row, "Prop");
    theme.Hair = r.String(row, "Hair");
    int filled = 0;
    for (int slot = 0; slot < kSlotCount; ++slot) {
      const std::string& item = theme.SlotItem(slot);
      if (item.empty()) continue;
      // Hair is checked against its row but not counted: a theme with a jacket, shoes and hair has
      // filled == 2, enough to pass yet short of four.
      if (slot < static_cast<int>(Slot::Hair)) ++filled;
      auto it = row_of.find(item);
      if (it == row_of.end() || it->second != static_cast<size_t>(slot))
        r.Fail(SlotName(slot),
               "names '" + item + "', which is not an item of the " + SlotName(slot) + " row");
    }
    // The draw makes four lists from the group's slots Jacket..Prop, topping up with random
    // props and hairs; with fewer than two it could not finish.
    if (filled < 2)
      r.Fail("", "group '" + theme.Title +
                     "' needs items for at least two of the slots Jacket to Prop, has " +
                     std::to_string(filled));
    if (filled < 4) some_theme_short = true;
    data.Themes.push_back(std::move(theme));
  });
  if (data.Themes.empty()) r.Fail("GroupKeyValues", "holds no outfit group");
  // A group with fewer than four slots is offered four random hairs, and the start hair must be
  // another one.
  std::set<std::string> hairs(data.Slots[6].Items.begin(), data.Slots[6].Items.end());
  // Raises the hair row's minimum from four to five, for four offered plus one worn at the start,
  // but only if some theme is short.
  if (some_theme_short && hairs.size() < 5)
    r.Fail("keyValueObjs[6].vsObjs",
           "needs at least 5 different hair names, found " + std::to_string(hairs.size()));
  return data;
}

// Indexes Titles by the positions of Levels, so it needs at least as many titles as levels, which
// Read checks. Surplus titles are ignored.
std::map<int, std::string> GradeTitles::TitleByLevel() const {
  std::map<int, std::string> map;
  for (size_t i = 0; i < Levels.size(); ++i) map.emplace(Levels[i], Titles[i]);
  return map;
}

GradeTitles GradeTitles::Read(const platform::JsonReader& r, const nlohmann::json& json) {
  GradeTitles data;
  data.Levels = r.IntList(json, "Levelvs");
  data.Titles = r.StringList(json, "GradingStrings");
  data.NationFlags = r.SpriteList(json, "NationSprites");
  std::set<int> seen;
  for (size_t i = 0; i < data.Levels.size(); ++i)
    if (!seen.insert(data.Levels[i]).second)
      r.Fail("Levelvs[" + std::to_string(i) + "]",
             "level " + std::to_string(data.Levels[i]) + " stands twice");
  if (data.Titles.size() < data.Levels.size())
    r.Fail("GradingStrings", "has " + std::to_string(data.Titles.size()) + " titles for " +
                                 std::to_string(data.Levels.size()) + " levels");
  if (data.NationFlags.empty()) r.Fail("NationSprites", "holds no flag");
  return data;
}

StageMaterials StageMaterials::Read(const platform::JsonReader& r, const nlohmann::json& json) {
  StageMaterials data;
  data.Hair = r.MaterialRef(json, "Hair");
  data.Jacket = r.MaterialRef(json, "Jacket");
  data.Prop = r.MaterialRef(json, "Prop");
  data.Shoes = r.MaterialRef(json, "Shoes");
  data.Trousers = r.MaterialRef(json, "Trousers");
  data.Numbers = r.MaterialList(json, "MathMaterials");
  // Three plates split a judges' total of 9 to 21 into numbers from 0 to 9.
  if (data.Numbers.size() < 10)
    r.Fail("MathMaterials",
           "needs the numbers 0 to 9, has " + std::to_string(data.Numbers.size()) + " materials");
  return data;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '\n' || c == '\r') {
      lines.push_back(text.substr(start, i - start));
      // Steps over "\r\n" as one terminator; the bounds test covers a "\r" that ends the text.
      // "a\r\nb\n\nc" gives "a", "b", "" and "c", so blank lines inside the text are kept.
      i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
      start = i;
    } else {
      ++i;
    }
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}
