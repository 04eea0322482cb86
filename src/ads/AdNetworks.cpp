#include "ads/AdSourceRegistry.h"

// The networks of this build, one line each. A network's file defines
// `void Register<Network>Sources(AdSourceRegistry&)`, which registers its source kinds by name.
#define RUNWAY_AD_NETWORKS(NETWORK) \
  NETWORK(Placeholder)              \
  NETWORK(Mediation)                \
  /* end of the list */

#define RUNWAY_DECLARE_NETWORK(network) void Register##network##Sources(AdSourceRegistry& registry);
RUNWAY_AD_NETWORKS(RUNWAY_DECLARE_NETWORK)
#undef RUNWAY_DECLARE_NETWORK

void RegisterAdNetworks(AdSourceRegistry& registry) {
#define RUNWAY_REGISTER_NETWORK(network) Register##network##Sources(registry);
  RUNWAY_AD_NETWORKS(RUNWAY_REGISTER_NETWORK)
#undef RUNWAY_REGISTER_NETWORK
}
