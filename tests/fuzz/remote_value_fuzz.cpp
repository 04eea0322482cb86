// The remote value "advertisement" as the game receives it: fetched and activated by the
// simulated service, then read. Either it is read as a table and published whole, or it is
// refused and the table in force stays.

#include <memory>

#include "app/GameComponents.h"
#include "core/GameManager.h"
#include "fuzz_support.h"
#include "game_services/AdProbabilityTable.h"
#include "game_services/RemoteConfigManager.h"
#include "platform/outside_services/remote_config.h"
#include "platform/runtime.h"

using namespace runway::fuzz;

namespace {

AdProbabilityTable& Table() {
  static AdProbabilityTable* table = [] {
    platform::RuntimeOptions options;
    options.content_dir = RUNWAY_SOURCE_CONTENT_DIR;
    options.data_dir = ScratchDir() / "data";
    runway::LinkGame(*new platform::Runtime(std::move(options)));
    return GameManager::Instance().AdProbabilities;
  }();
  if (!table) Fault("the game manager has no advertisement table");
  return *table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Quiet();
  AdProbabilityTable& table = Table();
  platform::ServicesConfig::RemoteConfig config;
  config.advertisement = Text(data, size);
  config.fetchDelay = 0;
  // No data folder: the activated value is kept in memory only.
  platform::SimulatedRemoteConfig service(config, {}, [] { return 0.0; });
  platform::SetRemoteConfig(&service);
  (void)service.FetchAndActivateAsync();
  service.Advance();

  const std::shared_ptr<const AdProbabilityRows> before = table.Current();
  const bool read = RemoteConfigManager::Instance().ReadTable();
  const std::shared_ptr<const AdProbabilityRows> after = table.Current();
  platform::SetRemoteConfig(nullptr);
  if (!after) Fault("no table in force");
  if (read == (after == before)) Fault("the table in force does not match what was read");
  return 0;
}
