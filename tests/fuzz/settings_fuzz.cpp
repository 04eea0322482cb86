// The settings file as found at launch. Whatever the store reads must come back unchanged after
// it saves, and the saved file must not be set aside at the next launch.

#include <map>
#include <nlohmann/json.hpp>

#include "fuzz_support.h"
#include "platform/settings.h"

using namespace runway::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Quiet();
  const fs::path dir = ScratchDir() / "data";
  MemoryDisk disk;
  const std::string text = Text(data, size);
  disk.Put(dir / "settings.json", text);

  // Two launches in turn: the first reads the file and saves a value, the second reads it back.
  bool set_aside = false;
  std::map<std::string, int> read;
  {
    platform::Settings first(dir, disk);
    set_aside = disk.Count(".damaged") != 0;
    if (!set_aside) {
      // The file was accepted, so it is an object of integers and every key was read.
      const nlohmann::json doc = nlohmann::json::parse(text);
      for (const auto& [key, value] : doc.items()) {
        if (!first.HasKey(key)) Fault("a key of an accepted file was not read");
        read[key] = first.GetInt(key, 0);
      }
    }
    first.SetInt("coin", 12);
  }
  platform::Settings second(dir, disk);
  if (disk.Count(".damaged") != (set_aside ? 1u : 0u)) Fault("a saved file was set aside");
  if (second.GetInt("coin", 0) != 12) Fault("a saved value was not read back");
  for (const auto& [key, value] : read)
    if (key != "coin" && (!second.HasKey(key) || second.GetInt(key, 0) != value))
      Fault("a stored value changed across a save");
  return 0;
}
