#pragma once
// One writer per data folder: the process that holds the folder's lock file saves; another
// instance on the same folder is told so once and runs without saving. The lock is an advisory
// flock on data_dir/lock, so it goes away with its process however that ends (kill -9 included).
// A lock that cannot be taken for any other reason (no permission, something else named `lock`)
// means the same, and so does losing it: a holder whose lock file is no longer the folder's (the
// folder was deleted or replaced during the run) stops saving.

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

namespace platform {

class DataFolderLock {
 public:
  // Takes the lock at once when the folder exists; a folder made later is locked by the first
  // save (Acquire).
  explicit DataFolderLock(std::filesystem::path data_dir);
  ~DataFolderLock();
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;

  // Any thread. True when this process holds the folder, taking the lock if the folder now exists
  // and nobody else holds it. A holder checks that its lock file is still the folder's. The first
  // refusal is logged in one line; after one, the answer stays false for the run.
  bool Acquire();
  // Why this process may not write the folder (another instance holds it, the lock cannot be
  // taken, the folder went away); empty while it may, or while the folder is not there yet.
  std::string Refusal();

  static constexpr const char* kFileName = "lock";

 private:
  bool TryLocked();
  bool StillHeld();
  void Refuse(std::string why, std::string_view then);

  std::filesystem::path dir_;
  std::filesystem::path file_;  // dir_/lock, made once: every save checks it
  std::mutex mutex_;
  int fd_ = -1;
  std::string refusal_;
};

}  // namespace platform
