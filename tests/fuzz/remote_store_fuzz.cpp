// The activated remote values kept in the data folder, as found at launch. A value that was read
// must survive being activated again and saved, and a saved file is never set aside.

#include "fuzz_support.h"
#include "platform/outside_services/remote_config.h"

using namespace runway::fuzz;
using platform::SimulatedRemoteConfig;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Quiet();
  const fs::path dir = ScratchDir() / "data";
  MemoryDisk disk;
  disk.Put(dir / SimulatedRemoteConfig::kFileName, Text(data, size));
  platform::ServicesConfig::RemoteConfig config;
  config.fetchDelay = 0;
  auto clock = [] { return 0.0; };

  std::optional<std::string> stored;
  bool set_aside = false;
  {
    SimulatedRemoteConfig first(config, dir, clock, disk);
    set_aside = disk.Count(".damaged") != 0;
    const platform::RemoteValues read = first.ActiveValues();
    if (auto it = read.find(SimulatedRemoteConfig::kKey); it != read.end()) stored = it->second;
    if (set_aside && !read.empty()) Fault("values of a damaged file are in force");
    if (!stored) return 0;
  }
  // The remote side answers with the stored value; activating it writes the file again.
  config.advertisement = stored;
  {
    SimulatedRemoteConfig again(config, dir, clock, disk);
    (void)again.FetchAndActivateAsync();
    again.Advance();
  }
  SimulatedRemoteConfig last(config, dir, clock, disk);
  if (disk.Count(".damaged") != (set_aside ? 1u : 0u)) Fault("a saved file was set aside");
  const platform::RemoteValues values = last.ActiveValues();
  if (values.size() != 1 || values.begin()->second != *stored)
    Fault("a stored value changed across a save");
  return 0;
}
