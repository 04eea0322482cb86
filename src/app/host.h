#pragma once
// What differs between the platforms the game runs on, chosen here in the program and nowhere
// else: where content and saved values are found, whether service work gets a worker thread, the
// font files text is drawn from, and how old the process is. The clock, taps, lifecycle events and
// sound output come from the host's front end (the SDL window, the browser page) and reach the
// engine through the frame's length, its input, the pause and its audio back end.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/options.h"

namespace runway::app {

struct Host {
  std::string name;
  Environment environment;  // default content and data folders
  bool worker_threads = true;
  std::vector<std::filesystem::path>
      font_files;                       // in fallback order: the first that has a glyph draws it
  std::function<double()> process_age;  // seconds since the process started; negative: unknown
};

// Linux: the fonts of fonts-dejavu-core and the CJK fonts Debian ships, /proc for the age.
Host NativeHost(const char* argv0);

// The desktop's font files in fallback order: Latin first, then Arabic, Devanagari, Thai and CJK,
// each opened only when a text needs it. Debian's font packages put them here.
const std::vector<std::filesystem::path>& NativeFontFiles();

}  // namespace runway::app
