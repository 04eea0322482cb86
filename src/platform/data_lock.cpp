/*
 * Claims a data folder for one process by keeping a file in it open under an exclusive flock.
 * Acquire takes the mutex and TryLocked does the work: a held lock or a recorded refusal settles
 * every later call, while other failures leave the next call free to try again.
 */
#include "platform/data_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/log.h"

namespace platform {

namespace fs = std::filesystem;

DataFolderLock::DataFolderLock(fs::path data_dir) : dir_(std::move(data_dir)) {
  std::error_code error;
  if (!dir_.empty() && fs::is_directory(dir_, error)) Acquire();
}

DataFolderLock::~DataFolderLock() {
  // Closing the descriptor lets the lock go; the lock file stays in the folder.
  if (fd_ >= 0) ::close(fd_);
}

std::string DataFolderLock::Refusal() {
  std::lock_guard lock(mutex_);
  return refusal_;
}

bool DataFolderLock::Acquire() {
  std::lock_guard lock(mutex_);
  return TryLocked();
}

bool DataFolderLock::TryLocked() {
  if (fd_ >= 0) return true;
  if (!refusal_.empty() || dir_.empty()) return false;
  const fs::path file = dir_ / kFileName;
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return false;  // the folder is not there (yet) or not writable: saving reports it
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved first because close may overwrite errno.
    const int cause = errno;
    ::close(fd);
    if (cause != EWOULDBLOCK) return false;
    refusal_ = "another instance of the game is using the data folder " + dir_.string();
    log::Warning(refusal_ + "; this one runs without saving");
    return false;
  }
  fd_ = fd;
  // Temporaries of writers killed between write and rename; nobody else writes here now.
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(dir_, error)) {
    const std::string name = entry.path().filename().string();
    // Matches anywhere in the name: save.tmp-12 is removed, save.tmp is kept.
    if (name.find(".tmp-") != std::string::npos) fs::remove(entry.path(), error);
  }
  return true;
}

}  // namespace platform
