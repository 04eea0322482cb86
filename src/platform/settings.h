#pragma once
// Integer settings by string key, kept in data_dir/settings.json. Every change is written to disk
// at once and atomically, so a crash or power cut leaves either the old or the new values.
// One owner at a time; not for use from several threads.

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/data_lock.h"
#include "platform/file_ops.h"

namespace platform {

class Settings {
 public:
  // Reads the stored file, if any. A damaged one is kept aside (settings.json.damaged, -2, ...)
  // with a warning, and the store starts from defaults. One that cannot be read is left where it
  // is and nothing is saved this run. With a lock, saving needs the folder's lock (another
  // instance holding it: the file is read but never written).
  explicit Settings(std::filesystem::path data_dir, FileOps& ops = RealFileOps(),
                    DataFolderLock* lock = nullptr);

  int GetInt(std::string_view key, int default_value) const;  // stored value, or the default
  bool HasKey(std::string_view key) const;
  // Saves at once; when saving fails the error is logged and the value still holds for this run.
  void SetInt(std::string_view key, int value);
  const std::filesystem::path& FilePath() const { return file_path_; }  // data_dir/settings.json
  // Why the last SetInt did not reach the disk; empty when it did (with every earlier value).
  const std::string& SaveError() const { return save_error_; }

  using Values = std::map<std::string, int, std::less<>>;
  // Reads the text of a settings file into *out; returns what is wrong with it, or nothing.
  static std::optional<std::string> ParseText(std::string_view text, Values* out);

  // Called after every SetInt (for the trace); may be empty.
  std::function<void(std::string_view key, int value)> on_write;

 private:
  void Load();
  void KeepAside(const std::string& problem);
  void Save();
  FileStatus EnsureDataDir();
  bool OtherInstanceHoldsFolder();
  std::string Serialize() const;

  std::filesystem::path data_dir_;
  std::filesystem::path file_path_;
  FileOps* ops_;
  DataFolderLock* lock_;
  Values values_;
  std::set<std::string, std::less<>> memory_only_;  // keys JSON cannot hold (bad UTF-8)
  // Why saving is off for this run (a damaged file could not be kept aside, the file cannot be
  // read, another instance holds the folder); empty when it works.
  std::string save_blocked_;
  std::string save_error_;
};

}  // namespace platform
