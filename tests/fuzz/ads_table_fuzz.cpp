// The ad placement tables (tab-separated text). Every placement read has its sources in waterfall
// order: distinct, non-negative orders, ascending.

#include "ads/AdsData.h"
#include "fuzz_support.h"

using namespace runway::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Quiet();
  // No cell of a table holds a line feed, so this placement can only be left over.
  std::vector<AdsInfo> placements{AdsInfo{"\n", AdsType::banner, "", {}}};
  (void)ReadAdsTable(Text(data, size), "Fuzz/Table", placements);
  for (const AdsInfo& info : placements) {
    if (info.Name == "\n") Fault("the list was not cleared");
    int32_t last = -1;
    for (const AdsIDJson& source : info.AdsIDJsons) {
      if (source.ad_order <= last) Fault("sources are out of waterfall order");
      last = source.ad_order;
    }
  }
  return 0;
}
