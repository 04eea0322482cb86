#pragma once
// The file operations that durable writers (settings, remote values) go through, so tests can put a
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
  // The path exists but no data can be read from it (not a regular file, or larger than a data
  // file may be), as opposed to a file that could not be opened or read.
  bool unusable = false;

  static FileStatus Ok() { return {}; }
  static FileStatus Fail(std::string error) { return {false, std::move(error)}; }
  static FileStatus Unusable(std::string error) { return {false, std::move(error), true}; }
  explicit operator bool() const { return ok; }
};

class FileOps {
 public:
  virtual ~FileOps() = default;

  // Fails only when the answer cannot be known (e.g. a parent folder cannot be searched).
  virtual FileStatus Exists(const std::filesystem::path& path, bool* exists) = 0;
  // Reads a data file: see ReadDataFile.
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

// The largest data file the program reads; far above any it writes or ships.
inline constexpr size_t kMaxDataFileBytes = 16u << 20;

// Reads a whole data file without blocking on it: a FIFO, device or folder in its place, or a file
// over max_bytes, fails as unusable before anything is read.
FileStatus ReadDataFile(const std::filesystem::path& path, std::string* contents,
                        size_t max_bytes = kMaxDataFileBytes);

// POSIX implementation: open/read/write/fsync/rename, fsync of the folder.
FileOps& RealFileOps();

// Makes folder `dir` and any missing parents, and flushes each new folder's entry into its parent,
// so that what is saved in it is still reachable after a power cut.
FileStatus CreateFolderDurably(FileOps& ops, const std::filesystem::path& dir);

// Replaces `file` in folder `dir` with `data` so that at every moment the disk holds the whole old
// file or the whole new one: a temporary file beside it, flushed, renamed over, then the folder
// flushed. A failure before the rename removes the temporary and leaves the old file;
// `*replaced` tells whether the new file is in place (the folder flush may still have failed).
// Data over kMaxDataFileBytes is refused and nothing is written: the reader would set the file
// aside at the next launch.
FileStatus ReplaceFileAtomically(FileOps& ops, const std::filesystem::path& file,
                                 const std::filesystem::path& dir, std::string_view data,
                                 bool* replaced);

// Renames a file that cannot be used to file.damaged (then .damaged-2, ...), never over an
// earlier kept one, so the user's data survives for inspection; `*kept` names where it went.
FileStatus KeepFileAside(FileOps& ops, const std::filesystem::path& file,
                         const std::filesystem::path& dir, std::filesystem::path* kept);

}  // namespace platform
