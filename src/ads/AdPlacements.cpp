/*
 * Parses the tab-separated placement tables into lists of placements, where the fourth cell of a
 * line is itself a JSON array of ad sources. AdPlacements::Read takes the two table names from the
 * asset; ReadTable then fetches a table's text, and ReadPlacementTable splits it into lines and
 * cells and checks them. A placement is appended only after its whole line has passed, so after a
 * failure the list still holds complete placements from the lines before.
 */
#include "ads/AdPlacements.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <set>

#include "platform/json_input.h"
#include "platform/log.h"

namespace {

// Always gives at least one piece and keeps empty ones: an empty text gives one empty piece, and
// "a\n" gives "a" and "".
std::vector<std::string> Split(const std::string& text, char at) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (;;) {
    size_t end = text.find(at, start);
    if (end == std::string::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

// Matches the lower-case names exactly; on an unknown name `type` keeps its value.
bool TypeNamed(const std::string& name, AdType& type) {
  if (name == "banner")
    type = AdType::Banner;
  else if (name == "interstitial")
    type = AdType::Interstitial;
  else if (name == "rewarded")
    type = AdType::Rewarded;
  else
    return false;
  return true;
}

// Reads the source cell; on failure returns false with `what` saying why.
bool ReadSources(const std::string& cell, AdSourceList& out, std::string& what) {
  // The cell is wrapped in an object before parsing. An empty cell therefore fails to parse, while
  // "[]" is valid and gives a placement without sources.
  nlohmann::json doc;
  if (std::optional<std::string> problem =
          platform::ParseJson("{\"InfoList\":" + cell + "}", &doc)) {
    what = "the source cell is not a JSON array: " + *problem;
    return false;
  }
  const nlohmann::json& list = doc["InfoList"];
  if (!list.is_array()) {
    what = "the source cell is not a JSON array";
    return false;
  }
  for (size_t i = 0; i < list.size(); ++i) {
    const nlohmann::json& entry = list[i];
    const std::string where = "source " + std::to_string(i + 1) + ": ";
    if (!entry.is_object()) {
      what = where + "not an object";
      return false;
    }
    for (const char* key : {"ad_source", "ad_id", "ad_order"}) {
      if (!entry.contains(key)) {
        what = where + "the key \"" + key + "\" is missing";
        return false;
      }
    }
    const auto& source = entry["ad_source"];
    const auto& id = entry["ad_id"];
    const auto& order = entry["ad_order"];
    if (!source.is_string() || !id.is_string()) {
      what = where + "\"ad_source\" and \"ad_id\" must be strings";
      return false;
    }
    // Signed and unsigned values are checked apart, because reading a huge unsigned number as
    // int64_t could wrap to a negative one and pass. So 3000000000 is refused as above 2147483647,
    // and 1.0 is refused because it is not stored as an integer.
    if (!order.is_number_integer() ||
        (order.is_number_unsigned() &&
         order.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) ||
        (!order.is_number_unsigned() &&
         (order.get<int64_t>() < std::numeric_limits<int32_t>::min() ||
          order.get<int64_t>() > std::numeric_limits<int32_t>::max()))) {
      what = where + "\"ad_order\" must be a 32-bit integer";
      return false;
    }
    // Entries read before a bad one stay in `out`; the caller drops the list when this function
    // fails.
    out.Entries.push_back({source.get<std::string>(), id.get<std::string>(),
                           static_cast<int32_t>(order.get<int64_t>())});
  }
  return true;
}

}  // namespace

bool ReadPlacementTable(const std::string& text, const std::string& table,
                        std::vector<AdPlacement>& target) {
  target.clear();
  std::vector<std::vector<std::string>> lines;
  // With a header, two placements and a closing line feed this gives four lines, of which the loop
  // below reads indexes 1 and 2.
  for (const std::string& line : Split(text, '\n')) lines.push_back(Split(line, '\t'));
  // The header first; the piece after the last line feed is not a placement.
  for (size_t i = 1; i + 1 < lines.size(); ++i) {
    const std::vector<std::string>& cells = lines[i];
    auto fail = [&](const std::string& what) {
      platform::log::Error(table + " line " + std::to_string(i + 1) + ": " + what +
                           "; the placements from this line on are not read");
      return false;
    };
    // A blank line between placements has a single cell and ends the table here; cells after the
    // fourth are ignored.
    if (cells.size() < 4) {
      return fail("expected 4 tab-separated cells (name, type, description, sources), found " +
                  std::to_string(cells.size()));
    }
    AdPlacement info;
    info.Name = cells[0];
    if (!TypeNamed(cells[1], info.Type)) {
      return fail("unknown ad type \"" + cells[1] +
                  "\" (expected \"banner\", \"interstitial\" or \"rewarded\")");
    }
    info.Description = cells[2];
    AdSourceList read;
    std::string what;
    if (!ReadSources(cells[3], read, what)) return fail(what);
    // The waterfall order must be distinct and not negative.
    std::set<int32_t> seen;
    for (const AdSourceEntry& entry : read.Entries) {
      if (entry.ad_order < 0)
        return fail("source \"" + entry.ad_source + "\" has the negative ad_order " +
                    std::to_string(entry.ad_order));
      // `insert` reports false in `second` when the order is already in the set.
      if (!seen.insert(entry.ad_order).second)
        return fail("the ad_order " + std::to_string(entry.ad_order) + " appears twice");
    }
    // With distinct orders, ascending order is the whole of the waterfall order.
    std::stable_sort(
        read.Entries.begin(), read.Entries.end(),
        [](const AdSourceEntry& a, const AdSourceEntry& b) { return a.ad_order < b.ad_order; });
    for (const AdSourceEntry& entry : read.Entries) info.Sources.push_back(entry);
    target.push_back(std::move(info));
  }
  return true;
}

namespace {
bool ReadTable(platform::Resources& resources, const std::string& path,
               std::vector<AdPlacement>& target) {
  // Cleared here as well, so that a missing table leaves an empty list and not the previous one.
  target.clear();
  const std::string* text = resources.LoadText(path);
  if (!text) {
    platform::log::Error(path + ": the ad placement table is missing");
    return false;
  }
  return ReadPlacementTable(*text, path, target);
}
}  // namespace

bool AdPlacements::ReadIosTable(platform::Resources& resources) {
  return ReadTable(resources, IosTable, IosPlacements);
}

bool AdPlacements::ReadAndroidTable(platform::Resources& resources) {
  return ReadTable(resources, AndroidTable, AndroidPlacements);
}

AdPlacements AdPlacements::Read(const platform::JsonReader& reader, const nlohmann::json& json) {
  AdPlacements data;
  data.AndroidTable = reader.String(json, "android");
  data.IosTable = reader.String(json, "ios");
  // The table names must be set before this line, since both reads look them up. If the iOS table
  // fails, `AndroidPlacements` stays empty, and that is the list AdController works from.
  if (data.ReadIosTable(reader.Res())) data.ReadAndroidTable(reader.Res());
  return data;
}
