#include "platform/settings.h"

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "platform/json_input.h"
#include "platform/log.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kFileName = "settings.json";
fs::path FolderOf(const fs::path& path) {
  fs::path parent = path.parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

bool IsValidJsonString(std::string_view text) {
  try {
    (void)json(std::string(text)).dump();
    return true;
  } catch (const json::type_error&) {
    return false;
  }
}

}  // namespace

std::optional<std::string> Settings::ParseText(std::string_view text, Values* out) {
  json doc;
  if (std::optional<std::string> problem = ParseJson(text, &doc)) return problem;
  if (!doc.is_object()) {
    return std::string("the top level is ") + doc.type_name() +
           ", expected an object of key -> integer";
  }
  for (const auto& [key, value] : doc.items()) {
    std::string where = "key \"" + key + "\": ";
    if (!value.is_number_integer()) {
      return where + JsonExcerpt(value) + " is not an integer";
    }
    bool in_range = value.is_number_unsigned()
                        ? value.get<std::uint64_t>() <=
                              static_cast<std::uint64_t>(std::numeric_limits<int>::max())
                        : value.get<std::int64_t>() >= std::numeric_limits<int>::min() &&
                              value.get<std::int64_t>() <= std::numeric_limits<int>::max();
    if (!in_range) return where + value.dump() + " is outside the 32-bit integer range";
    (*out)[key] = static_cast<int>(value.get<std::int64_t>());
  }
  return std::nullopt;
}

Settings::Settings(fs::path data_dir, FileOps& ops, DataFolderLock* lock)
    : data_dir_(std::move(data_dir)), file_path_(data_dir_ / kFileName), ops_(&ops), lock_(lock) {
  Load();
}

// Another instance saves this folder: this one reads what is there and writes nothing.
bool Settings::OtherInstanceHoldsFolder() {
  if (!lock_ || lock_->Acquire() || lock_->Refusal().empty()) return false;
  save_blocked_ = lock_->Refusal();
  return true;
}

int Settings::GetInt(std::string_view key, int default_value) const {
  auto it = values_.find(key);
  return it == values_.end() ? default_value : it->second;
}

bool Settings::HasKey(std::string_view key) const {
  return values_.find(key) != values_.end();
}

void Settings::SetInt(std::string_view key, int value) {
  if (auto it = values_.find(key); it != values_.end()) {
    it->second = value;
  } else {
    values_.emplace(std::string(key), value);
    if (!IsValidJsonString(key)) {
      memory_only_.emplace(key);
      log::Error("settings: key " +
                 json(std::string(key)).dump(-1, ' ', false, json::error_handler_t::replace) +
                 " is not valid UTF-8; its value is kept for this run only, not in " +
                 file_path_.string());
    }
  }
  Save();
  if (on_write) on_write(key, value);
}

void Settings::Load() {
  // Saving is off, and the file stays where it is, when it is there but cannot be read: it may
  // well be fine, and a save would replace it with defaults.
  auto cannot_read = [&](const std::string& cause) {
    save_blocked_ = file_path_.string() + " could not be read";
    log::Error("settings: cannot read " + file_path_.string() + " (" + cause +
               "); left it where it is, starting from defaults and not saving changes this run");
  };
  bool exists = false;
  if (FileStatus status = ops_->Exists(file_path_, &exists); !status)
    return cannot_read(status.error);
  if (!exists) return;  // first launch: all defaults
  std::string text;
  if (FileStatus status = ops_->ReadFile(file_path_, &text); !status) {
    if (!status.unusable) return cannot_read(status.error);
    if (OtherInstanceHoldsFolder()) return cannot_read(status.error);
    KeepAside(status.error);
    return;
  }
  Values values;
  if (std::optional<std::string> problem = ParseText(text, &values)) {
    // Only the folder's writer moves files in it.
    if (OtherInstanceHoldsFolder()) return cannot_read(*problem);
    KeepAside(*problem);
    return;
  }
  values_ = std::move(values);
}

// Moves a file we cannot use out of the way, never over an earlier kept one, so the user's data
// survives for inspection and the next save does not overwrite it.
void Settings::KeepAside(const std::string& problem) {
  fs::path kept;
  if (FileStatus status = KeepFileAside(*ops_, file_path_, data_dir_, &kept); !status) {
    save_blocked_ = "the damaged file " + file_path_.string() + " could not be kept aside";
    log::Error("settings: " + file_path_.string() + " is damaged (" + problem +
               ") and could not be kept aside (" + status.error +
               "); starting from defaults and not saving changes this run");
    return;
  }
  log::Warning("settings: " + file_path_.string() + " is damaged (" + problem + "); kept it as " +
               kept.string() + " and starting from defaults");
}

std::string Settings::Serialize() const {
  json doc = json::object();
  for (const auto& [key, value] : values_) {
    if (!memory_only_.count(key)) doc[key] = value;
  }
  return doc.dump(2) + "\n";
}

// Creates the data folder and flushes each new folder's entry into its parent, so the saved file
// is reachable after a power cut.
FileStatus Settings::EnsureDataDir() {
  bool exists = false;
  if (FileStatus status = ops_->Exists(data_dir_, &exists); !status || exists) return status;
  std::vector<fs::path> missing{data_dir_};
  for (fs::path dir = data_dir_; dir.has_relative_path() && dir.parent_path() != dir;) {
    dir = dir.parent_path();
    if (dir.empty()) break;
    bool parent_exists = false;
    if (FileStatus status = ops_->Exists(dir, &parent_exists); !status) return status;
    if (parent_exists) break;
    missing.push_back(dir);
  }
  if (FileStatus status = ops_->CreateDirs(data_dir_); !status) return status;
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (FileStatus status = ops_->SyncDir(FolderOf(*it)); !status) return status;
  }
  return FileStatus::Ok();
}

// Write a temporary file, flush it, rename it over the old one, flush the folder: at every moment
// the disk holds either the complete old file or the complete new one.
void Settings::Save() {
  save_error_.clear();
  // The lock has told the player once; a line per change would only repeat it.
  auto held_elsewhere = [&] {
    if (!OtherInstanceHoldsFolder()) return false;
    save_error_ = "another instance of the game is using " + data_dir_.string();
    return true;
  };
  if (held_elsewhere()) return;
  if (!save_blocked_.empty()) {
    save_error_ = save_blocked_;
    log::Error("settings: not saving " + file_path_.string() + ": " + save_blocked_ +
               "; the new value is kept for this run only");
    return;
  }
  auto fail = [&](const std::string& cause) {
    save_error_ = "could not save " + file_path_.string() + " (" + cause + ")";
    log::Error("settings: could not save " + file_path_.string() + " (" + cause +
               "); the new value is kept for this run only");
  };
  if (FileStatus status = EnsureDataDir(); !status) return fail(status.error);
  if (held_elsewhere()) return;
  bool replaced = false;
  FileStatus status = ReplaceFileAtomically(*ops_, file_path_, data_dir_, Serialize(), &replaced);
  if (!replaced) return fail(status.error);
  if (!status) {
    log::Error("settings: saved " + file_path_.string() + " but could not flush its folder (" +
               status.error + "); the change may be lost on a power cut");
  }
}

}  // namespace platform
