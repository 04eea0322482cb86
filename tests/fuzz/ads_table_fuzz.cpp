// The ad placement tables (tab-separated text). Every placement read has its sources in waterfall
// order: distinct, non-negative orders, ascending.

#include "ads/AdPlacements.h"
#include "fuzz_support.h"

using namespace runway::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Quiet();
  // No cell of a table holds a line feed, so this placement can only be left over.
  std::vector<AdPlacement> placements{AdPlacement{"\n", AdType::Banner, "", {}}};
  (void)ReadPlacementTable(Text(data, size), "Fuzz/Table", placements);
  for (const AdPlacement& info : placements) {
    if (info.Name == "\n") Fault("the list was not cleared");
    int32_t last = -1;
    for (const AdSourceEntry& source : info.Sources) {
      if (source.ad_order <= last) Fault("sources are out of waterfall order");
      last = source.ad_order;
    }
  }
  return 0;
}
