// The remote value "advertisement" as the service hands it over: either it is read as a table
// and published whole, or it is refused and the table in force stays.

#include <memory>

#include "core/ZelGameManager.h"
#include "fuzz_support.h"
#include "platform/remote_config.h"
#include "platform/runtime.h"
#include "services/RemoteConfigData.h"
#include "services/RemoteConfigManager.h"

using namespace runway::fuzz;

namespace {

// Answers every key with the value under test.
class FixedValue final : public platform::RemoteConfigService {
 public:
  std::string value;
  platform::Async<void> SetDefaultsAsync(const platform::RemoteValues&) override {
    platform::Promise<void> done;
    done.Complete();
    return done.GetAsync();
  }
  std::string GetValue(const std::string&) override { return value; }
  platform::Async<void> FetchAsync(double) override { return platform::Promise<void>().GetAsync(); }
  platform::Async<bool> FetchAndActivateAsync() override {
    return platform::Promise<bool>().GetAsync();
  }
  platform::RemoteConfigInfo Info() override { return {}; }
};

FixedValue& Service() {
  static FixedValue* service = [] {
    platform::RuntimeOptions options;
    options.content_dir = RUNWAY_SOURCE_CONTENT_DIR;
    options.data_dir = ScratchDir() / "data";
    new platform::Runtime(std::move(options));
    auto* made = new FixedValue;
    platform::SetRemoteConfig(made);
    return made;
  }();
  return *service;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Quiet();
  Service().value = Text(data, size);
  AdvertisementData* table = ZelGameManager::Instance().AdvertisementData;
  if (!table) Fault("the game manager has no advertisement table");
  const std::shared_ptr<const RemoteConfigJson> before = table->Current();
  const bool read = RemoteConfigManager::Instance().GetDate();
  const std::shared_ptr<const RemoteConfigJson> after = table->Current();
  if (!after) Fault("no table in force");
  if (read == (after == before)) Fault("the table in force does not match what was read");
  return 0;
}
