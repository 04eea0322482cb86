#pragma once
// One writer per data folder: the process that holds the folder's lock file saves; another
// instance on the same folder is told so once and runs without saving. The lock is an advisory
// flock on data_dir/lock, so it goes away with its process however that ends (kill -9 included).

#include <filesystem>
#include <mutex>
#include <string>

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
  // and nobody else holds it. The first refusal is logged in one line.
  bool Acquire();
  // Why this process may not write the folder (another instance holds it); empty otherwise.
  std::string Refusal();

  static constexpr const char* kFileName = "lock";

 private:
  bool TryLocked();

  std::filesystem::path dir_;
  std::mutex mutex_;
  int fd_ = -1;
  std::string refusal_;
};

}  // namespace platform
