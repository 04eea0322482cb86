#pragma once
// The ad placement table: per placement its name, ad type and sources in waterfall order. The
// asset names two tab-separated text tables (iOS and Android builds) that are read when it loads.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/resources.h"

enum class AdType : int32_t { Banner = 0, Interstitial = 1, Rewarded = 2 };

// One ad source of a placement.
struct AdSourceEntry {
  std::string ad_source;  // "max", "admob", "audiencenetwork", "csj"
  std::string ad_id;      // the ad-unit identifier at that source
  int32_t ad_order = 0;   // smallest first
};

// The source cell of a table line, read as {"InfoList": <cell>}.
struct AdSourceList {
  std::vector<AdSourceEntry> Entries;
};

// One placement.
struct AdPlacement {
  std::string Name;
  AdType Type = AdType::Banner;
  std::string Description;
  std::vector<AdSourceEntry> Sources;  // ascending ad_order
};

// Reads one text table into `target` (cleared first): a header line, then one placement per line,
// each ending with a line feed. A line that cannot be read ends the table there with an error
// naming `table` and the line; the placements before it stay. Returns whether the whole table was
// read.
bool ReadPlacementTable(const std::string& text, const std::string& table,
                        std::vector<AdPlacement>& target);

struct AdPlacements {
  std::vector<AdPlacement> IosPlacements;
  std::vector<AdPlacement> AndroidPlacements;  // the list the game uses
  std::string IosTable = "AdvertisementData_Mediation_IOS";
  std::string AndroidTable = "AdvertisementData_Mediation_Android";

  // Rebuild the lists from their text resources; false when the table is missing or broken.
  bool ReadIosTable(platform::Resources& resources);
  bool ReadAndroidTable(platform::Resources& resources);

  // The asset: {"android": text resource, "ios": text resource}. Reads the iOS table, then (if it
  // was whole) the Android table.
  static AdPlacements Read(const platform::JsonReader& reader, const nlohmann::json& json);
};
