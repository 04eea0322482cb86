// The --services file. Parse either accepts the text or refuses it with an error naming the key;
// an accepted config holds only values the simulated services can run with.

#include <cmath>

#include "fuzz_support.h"
#include "platform/outside_services/services_config.h"

using namespace runway::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Quiet();
  platform::ServicesConfig config;
  std::string error;
  if (!platform::ServicesConfig::Parse(Text(data, size), config, error)) {
    if (error.empty()) Fault("a refused services file has no error");
    return 0;
  }
  const auto& m = config.mediation;
  for (double chance : {m.rewarded.fill, m.interstitial.fill, m.banner.fill})
    if (!(chance >= 0 && chance <= 1)) Fault("a fill chance outside 0..1 was accepted");
  for (double seconds : {m.initDelay, m.adSeconds, m.rewarded.loadDelay, m.interstitial.loadDelay,
                         config.remoteConfig.fetchDelay})
    if (!std::isfinite(seconds) || seconds < 0) Fault("a bad duration was accepted");
  return 0;
}
