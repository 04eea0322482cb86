/*
 * Fills in the Host for the machine the program runs on: environment, worker threads, font list
 * and a function that tells the process's age. Compile-time checks pick the variant, so the rest
 * of the program reads one struct.
 */
#include "app/host.h"

#include <fstream>
#include <sstream>

namespace runway::app {

namespace {

#ifdef __linux__
double LinuxProcessAge() {
  std::ifstream stat("/proc/self/stat");
  std::ifstream uptime("/proc/uptime");
  std::string line;
  double up = 0.0;
  if (!std::getline(stat, line) || !(uptime >> up)) return -1.0;
  // Field 22 (start time in clock ticks) counts from after the command name's closing paren.
  const size_t paren = line.rfind(')');
  if (paren == std::string::npos || paren + 2 > line.size()) return -1.0;
  std::istringstream fields(line.substr(paren + 2));
  std::string field;
  // The text after the paren and its space begins with field 3, so counting starts there and field
  // 22 is what the string holds at the end.
  for (int i = 3; i <= 22 && fields >> field; ++i) {
  }
  try {
    // Both times count from boot, with 100 ticks taken as a second: an uptime of 5000 and a field
    // of 400000 give 5000 - 4000 = 1000 seconds.
    return up - std::stod(field) / 100.0;
  } catch (const std::exception&) {
    return -1.0;
  }
}
#endif

}  // namespace

const std::vector<std::filesystem::path>& NativeFontFiles() {
  static const std::vector<std::filesystem::path> files = {
      "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
      "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
      "/usr/share/fonts/truetype/kacst-one/KacstOne.ttf",
      "/usr/share/fonts/truetype/lohit-devanagari/Lohit-Devanagari.ttf",
      "/usr/share/fonts/truetype/tlwg/Garuda.ttf",
      "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
      "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
      "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
  };
  return files;
}

Host NativeHost(const char* argv0) {
  Host host;
  host.name = "native";
  host.environment = ProcessEnvironment(argv0);
#ifdef __EMSCRIPTEN__
  host.worker_threads = false;  // WebAssembly without shared memory has no threads
#else
  host.worker_threads = true;
#endif
  host.font_files = NativeFontFiles();
#ifdef __linux__
  host.process_age = LinuxProcessAge;
#else
  host.process_age = [] { return -1.0; };
#endif
  return host;
}

}  // namespace runway::app
