/*
 * Carries out file work through POSIX calls and builds longer, durable operations from those
 * steps. Creating folders, replacing a file and setting one aside go through the FileOps they are
 * given, while ReadDataFile calls the system directly. A replacement is written to a temporary
 * file, flushed, renamed over the target and made lasting by a flush of the folder, and that order
 * must be kept. Failures come back as a FileStatus with a message.
 */
#include "platform/file_ops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <system_error>
#include <vector>

#include "platform/file_kind.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

std::string Cause(int error) {
  return std::system_category().message(error);
}

// Takes the error number by value, because building the strings here may change errno.
FileStatus Failure(std::string_view what, const fs::path& path, int error) {
  return FileStatus::Fail(std::string(what) + " " + path.string() + ": " + Cause(error));
}

// Closes the descriptor on every path out; Close() reports the error of an explicit close.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  bool Close() {
    int fd = fd_;
    // Cleared before the close, even if that fails, so the destructor cannot close the same number
    // again after another thread has been given it.
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

FileStatus SyncPath(const fs::path& path, int flags, std::string_view what) {
  Fd fd(::open(path.c_str(), flags | O_CLOEXEC));
  if (fd.get() < 0) return Failure(what, path, errno);
  // A fresh descriptor still sees a writeback error nobody has been told about (Linux >= 4.16).
  if (::fsync(fd.get()) != 0) return Failure(what, path, errno);
  if (!fd.Close()) return Failure(what, path, errno);
  return FileStatus::Ok();
}

class PosixFileOps final : public FileOps {
 public:
  // Uses lstat, so a dangling link counts as existing. A missing entry or a parent that is not a
  // folder is a plain "no"; other errors, such as a denied lookup, are failures.
  FileStatus Exists(const fs::path& path, bool* exists) override {
    struct stat info;
    if (::lstat(path.c_str(), &info) == 0) {
      *exists = true;
      return FileStatus::Ok();
    }
    *exists = false;
    if (errno == ENOENT || errno == ENOTDIR) return FileStatus::Ok();
    return Failure("cannot look up", path, errno);
  }

  FileStatus ReadFile(const fs::path& path, std::string* contents) override {
    return ReadDataFile(path, contents);
  }

  // Replaces what the file held, but does not flush it: a caller that needs the data to survive a
  // power loss must call SyncFile afterwards.
  FileStatus WriteFile(const fs::path& path, std::string_view data) override {
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (fd.get() < 0) return Failure("cannot create", path, errno);
    while (!data.empty()) {
      ssize_t n = ::write(fd.get(), data.data(), data.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return Failure("cannot write", path, errno);
      }
      // One write may take only part of the data. If 4 of 10 bytes were taken, the next round
      // offers the remaining 6.
      data.remove_prefix(static_cast<size_t>(n));
    }
    if (!fd.Close()) return Failure("cannot write", path, errno);
    return FileStatus::Ok();
  }

  FileStatus SyncFile(const fs::path& path) override {
    return SyncPath(path, O_RDONLY, "cannot flush");
  }

  FileStatus Rename(const fs::path& from, const fs::path& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0) {
      int error = errno;
      return FileStatus::Fail("cannot rename " + from.string() + " to " + to.string() + ": " +
                              Cause(error));
    }
    return FileStatus::Ok();
  }

  FileStatus SyncDir(const fs::path& dir) override {
    return SyncPath(dir, O_RDONLY | O_DIRECTORY, "cannot flush folder");
  }

  FileStatus CreateDirs(const fs::path& dir) override {
    std::error_code error;
    fs::create_directories(dir, error);
    if (error)
      return FileStatus::Fail("cannot create folder " + dir.string() + ": " + error.message());
    return FileStatus::Ok();
  }

  FileStatus Remove(const fs::path& path) override {
    if (::unlink(path.c_str()) != 0) return Failure("cannot remove", path, errno);
    return FileStatus::Ok();
  }
};

}  // namespace

FileStatus ReadDataFile(const fs::path& path, std::string* contents, size_t max_bytes) {
  // Non-blocking open: opening a FIFO for reading would otherwise wait for a writer.
  Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) {
    // Saved first, because NotARegularFile makes system calls of its own that can overwrite errno.
    const int error = errno;
    // A link that leads nowhere fails as "no such file", which hides what is there.
    if (std::string what = NotARegularFile(path); !what.empty())
      return FileStatus::Fail(path.string() + " is " + what);
    return Failure("cannot open", path, error);
  }
  struct stat info;
  // Asks about the open descriptor and not the path, so the kind and size belong to the very file
  // that is read below, even if the path is replaced meanwhile.
  if (::fstat(fd.get(), &info) != 0) return Failure("cannot read", path, errno);
  if (!S_ISREG(info.st_mode)) {
    const char* kind = S_ISDIR(info.st_mode)                            ? "a folder"
                       : S_ISFIFO(info.st_mode)                         ? "a FIFO"
                       : S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) ? "a device"
                                                                        : "not a file";
    return FileStatus::Unusable(path.string() + " is " + kind + ", not a regular file");
  }
  auto too_large = [&] {
    return FileStatus::Unusable(path.string() + " is larger than " + std::to_string(max_bytes) +
                                " bytes");
  };
  // A file of exactly max_bytes is accepted. Contents stays untouched until this check has passed;
  // after a later read failure it may hold part of the file.
  if (static_cast<uint64_t>(info.st_size) > max_bytes) return too_large();
  contents->clear();
  contents->reserve(static_cast<size_t>(info.st_size));
  char buffer[8192];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return Failure("cannot read", path, errno);
    }
    // The file may grow while it is read.
    if (contents->size() + static_cast<size_t>(n) > max_bytes) return too_large();
    contents->append(buffer, static_cast<size_t>(n));
  }
  return FileStatus::Ok();
}

FileOps& RealFileOps() {
  static PosixFileOps ops;
  return ops;
}

// Does nothing when the path already exists. Otherwise it notes which levels are missing before
// creating them, since afterwards the new folders could not be told from the old ones. For a/b/c
// where only a exists, missing holds a/b/c and a/b, and the flushes go to a, then a/b.
FileStatus CreateFolderDurably(FileOps& ops, const std::filesystem::path& dir) {
  bool exists = false;
  if (FileStatus status = ops.Exists(dir, &exists); !status || exists) return status;
  std::vector<fs::path> missing{dir};
  for (fs::path at = dir; at.has_relative_path() && at.parent_path() != at;) {
    at = at.parent_path();
    if (at.empty()) break;
    bool parent_exists = false;
    if (FileStatus status = ops.Exists(at, &parent_exists); !status) return status;
    if (parent_exists) break;
    missing.push_back(at);
  }
  if (FileStatus status = ops.CreateDirs(dir); !status) return status;
  // Outermost first: each new folder's entry is flushed into a parent that is itself durable.
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    fs::path parent = it->parent_path();
    // A relative path of one part, such as "saves", has an empty parent, which stands for the
    // current folder and cannot be opened as it is.
    if (parent.empty()) parent = ".";
    if (FileStatus status = ops.SyncDir(parent); !status) return status;
  }
  return FileStatus::Ok();
}

// The dir argument must be the folder that holds file, as its flush makes the rename last. A
// failure with replaced set to true means the new contents are in place but that last flush
// failed; with false, the old file was not replaced.
FileStatus ReplaceFileAtomically(FileOps& ops, const std::filesystem::path& file,
                                 const std::filesystem::path& dir, std::string_view data,
                                 bool* replaced) {
  *replaced = false;
  if (data.size() > kMaxDataFileBytes) {
    return FileStatus::Fail("not writing " + file.string() + ": its " +
                            std::to_string(data.size()) + " bytes are more than the " +
                            std::to_string(kMaxDataFileBytes) +
                            " a data file may hold, so it could not be read back");
  }
  // Unique per process and call: two writers of one folder never write into each other's file.
  static std::atomic<uint64_t> serial{0};
  std::filesystem::path temp = file;
  // The suffix is added to the full path, which keeps the temporary file in the target's folder:
  // rename cannot move a file across file systems.
  temp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(serial.fetch_add(1));
  auto undo = [&](FileStatus status) {
    (void)ops.Remove(temp);
    return status;
  };
  if (FileStatus status = ops.WriteFile(temp, data); !status) return undo(status);
  // Flushed before the rename; otherwise a crash could leave the final name pointing at contents
  // that never reached the disk.
  if (FileStatus status = ops.SyncFile(temp); !status) return undo(status);
  if (FileStatus status = ops.Rename(temp, file); !status) return undo(status);
  *replaced = true;
  return ops.SyncDir(dir);
}

FileStatus KeepFileAside(FileOps& ops, const std::filesystem::path& file,
                         const std::filesystem::path& dir, std::filesystem::path* kept) {
  constexpr int kMaxKeptFiles = 1000;
  for (int n = 1; n <= kMaxKeptFiles; ++n) {
    std::filesystem::path candidate = file;
    // For save.json the names tried are save.json.damaged, then save.json.damaged-2, and so on up
    // to save.json.damaged-1000.
    candidate += n == 1 ? std::string(".damaged") : ".damaged-" + std::to_string(n);
    bool taken = false;
    if (FileStatus status = ops.Exists(candidate, &taken); !status) return status;
    // A rename onto a taken name would replace the file kept there earlier, so the next number is
    // tried.
    if (taken) continue;
    if (FileStatus status = ops.Rename(file, candidate); !status) return status;
    // Not fatal if this fails: the damaged file would simply be found again next launch.
    (void)ops.SyncDir(dir);
    *kept = candidate;
    return FileStatus::Ok();
  }
  return FileStatus::Fail("too many kept files beside " + file.string());
}

}  // namespace platform
