#include "platform/data_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/log.h"

namespace platform {

namespace fs = std::filesystem;

namespace {
constexpr std::string_view kWithoutSaving = "this instance of the game runs without saving";
}  // namespace

DataFolderLock::DataFolderLock(fs::path data_dir)
    : dir_(std::move(data_dir)), file_(dir_.empty() ? fs::path() : dir_ / kFileName) {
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

void DataFolderLock::Refuse(std::string why, std::string_view then) {
  refusal_ = std::move(why);
  log::Warning(refusal_ + "; " + std::string(then));
}

bool DataFolderLock::TryLocked() {
  if (fd_ >= 0) return StillHeld();
  if (!refusal_.empty() || dir_.empty()) return false;
  const fs::path& file = file_;
  auto cannot_take = [&](int cause) {
    Refuse("cannot take the lock " + file.string() + " of the data folder (" +
               std::system_category().message(cause) + ")",
           kWithoutSaving);
    return false;
  };
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
  if (fd < 0) {
    const int cause = errno;
    // The folder is not there (yet): the first save makes it, or reports why it cannot.
    if (cause == ENOENT || cause == ENOTDIR) return false;
    return cannot_take(cause);
  }
  struct stat info;
  if (::fstat(fd, &info) != 0) {
    const int cause = errno;
    ::close(fd);
    return cannot_take(cause);
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    Refuse(
        "cannot take the lock " + file.string() + " of the data folder (it is not a regular file)",
        kWithoutSaving);
    return false;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int cause = errno;
    ::close(fd);
    if (cause != EWOULDBLOCK) return cannot_take(cause);
    Refuse("another instance of the game is using the data folder " + dir_.string(),
           "this one runs without saving");
    return false;
  }
  fd_ = fd;
  // Temporaries of writers killed between write and rename; nobody else writes here now.
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(dir_, error)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".tmp-") != std::string::npos) fs::remove(entry.path(), error);
  }
  return true;
}

// The lock holds only while its file is the one in the folder: once the folder is deleted (and
// perhaps made again) or the file replaced, another instance can lock the new one.
bool DataFolderLock::StillHeld() {
  struct stat held, now;
  if (::fstat(fd_, &held) == 0 && held.st_nlink > 0 && ::lstat(file_.c_str(), &now) == 0 &&
      held.st_dev == now.st_dev && held.st_ino == now.st_ino)
    return true;
  ::close(fd_);
  fd_ = -1;
  Refuse("the data folder " + dir_.string() + " was deleted or replaced while the game ran",
         "this instance of the game saves nothing more in this run");
  return false;
}

}  // namespace platform
