#pragma once
// The file operations that durable writers (the settings store) go through, so tests can put a
// disk underneath that fails or loses power at any step.

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

// Outcome of one file operation: ok, or a text naming the path and the cause.
struct FileStatus {
  bool ok = true;
  std::string error;

  static FileStatus Ok() { return {}; }
  static FileStatus Fail(std::string error) { return {false, std::move(error)}; }
  explicit operator bool() const { return ok; }
};

class FileOps {
 public:
  virtual ~FileOps() = default;

  // Fails only when the answer cannot be known (e.g. a parent folder cannot be searched).
  virtual FileStatus Exists(const std::filesystem::path& path, bool* exists) = 0;
  virtual FileStatus ReadFile(const std::filesystem::path& path, std::string* contents) = 0;
  // Creates or truncates the file and writes all of data; not durable until SyncFile.
  virtual FileStatus WriteFile(const std::filesystem::path& path, std::string_view data) = 0;
  // Flushes the file's contents to the disk (fsync).
  virtual FileStatus SyncFile(const std::filesystem::path& path) = 0;
  // Atomically replaces `to`; the new entry is durable only once the folder is synced.
  virtual FileStatus Rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  // Flushes the folder's entries (creations, renames, removals) to the disk.
  virtual FileStatus SyncDir(const std::filesystem::path& dir) = 0;
  // Creates the folder and any missing parents; ok when it already exists.
  virtual FileStatus CreateDirs(const std::filesystem::path& dir) = 0;
  virtual FileStatus Remove(const std::filesystem::path& path) = 0;
};

// POSIX implementation: open/read/write/fsync/rename, fsync of the folder.
FileOps& RealFileOps();

}  // namespace platform
