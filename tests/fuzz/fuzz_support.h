#pragma once
// What the fuzz targets share: a quiet log, a scratch folder per process, a content folder that
// is the game's own plus one folder for the input, and a disk held in memory for the durable
// stores. A target catches only the errors its reader documents; anything else escapes and
// libFuzzer reports it.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>

#include "platform/file_ops.h"
#include "platform/log.h"

namespace runway::fuzz {

namespace fs = std::filesystem;

inline std::string Text(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// Turns the terminal log off once: readers warn about every damaged input.
inline void Quiet() {
  static const bool done = [] {
    platform::log::SetTerminal(false);
    return true;
  }();
  (void)done;
}

// This process's scratch folder; removed when the process exits normally.
inline const fs::path& ScratchDir() {
  static const fs::path dir = [] {
    fs::path made = fs::temp_directory_path() / ("runway_fuzz_" + std::to_string(::getpid()));
    fs::remove_all(made);
    fs::create_directories(made);
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(ScratchDir(), ec);
    });
    return made;
  }();
  return dir;
}

// A content folder whose entries link to the game's content, so that references in the input
// (sprites, materials, tables) resolve, plus a real folder "Fuzz" where the input is written.
inline const fs::path& ContentDir() {
  static const fs::path dir = [] {
    fs::path made = ScratchDir() / "content";
    fs::create_directories(made / "Fuzz");
    for (const auto& entry : fs::directory_iterator(RUNWAY_SOURCE_CONTENT_DIR))
      fs::create_symlink(entry.path(), made / entry.path().filename());
    return made;
  }();
  return dir;
}

// Writes the input as a file of the content folder (path relative to it, with its extension).
inline void WriteContent(const std::string& path, std::string_view bytes) {
  std::ofstream out(ContentDir() / path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Files in memory: the durable stores read and write through it as through the real disk.
class MemoryDisk final : public platform::FileOps {
 public:
  void Put(const fs::path& path, std::string contents) { files_[path] = std::move(contents); }
  // How many files hold `part` in their name (e.g. the ".damaged" copies set aside).
  size_t Count(std::string_view part) const {
    size_t n = 0;
    for (const auto& [path, contents] : files_)
      if (path.filename().string().find(part) != std::string::npos) ++n;
    return n;
  }

  platform::FileStatus Exists(const fs::path& path, bool* exists) override {
    *exists = files_.count(path) != 0;
    return {};
  }
  platform::FileStatus ReadFile(const fs::path& path, std::string* contents) override {
    auto it = files_.find(path);
    if (it == files_.end()) return platform::FileStatus::Fail(path.string() + ": no such file");
    *contents = it->second;
    return {};
  }
  platform::FileStatus WriteFile(const fs::path& path, std::string_view data) override {
    files_[path] = std::string(data);
    return {};
  }
  platform::FileStatus SyncFile(const fs::path&) override { return {}; }
  platform::FileStatus Rename(const fs::path& from, const fs::path& to) override {
    auto it = files_.find(from);
    if (it == files_.end()) return platform::FileStatus::Fail(from.string() + ": no such file");
    std::string contents = std::move(it->second);
    files_.erase(it);
    files_[to] = std::move(contents);
    return {};
  }
  platform::FileStatus SyncDir(const fs::path&) override { return {}; }
  platform::FileStatus CreateDirs(const fs::path&) override { return {}; }
  platform::FileStatus Remove(const fs::path& path) override {
    files_.erase(path);
    return {};
  }

 private:
  std::map<fs::path, std::string> files_;
};

// A broken promise of a reader that is not a crash: stop here so libFuzzer keeps the input.
[[noreturn]] inline void Fault(const char* what) {
  std::fprintf(stderr, "fuzz: %s\n", what);
  std::abort();
}

}  // namespace runway::fuzz
