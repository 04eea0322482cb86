/*
 * Looks at a path with lstat first, so that a symbolic link is seen as itself, and follows it with
 * stat only when it is one. The mode bits are then put into words, and an empty string means there
 * is nothing to report.
 */
#include "platform/file_kind.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

std::string KindOf(mode_t mode) {
  switch (mode & S_IFMT) {
    case S_IFREG:
      return {};
    case S_IFDIR:
      return "a folder";
    case S_IFIFO:
      return "a FIFO";
    case S_IFCHR:
    case S_IFBLK:
      return "a device";
    case S_IFSOCK:
      return "a socket";
    default:
      return "neither a file nor a folder";
  }
}

// readlink adds no terminating zero, so the string is built from the returned length. A target
// longer than the buffer is cut.
std::string LinkTarget(const std::filesystem::path& path) {
  char target[4096];
  const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
  if (length < 0) return "an unknown target";
  return std::string(target, static_cast<size_t>(length));
}

}  // namespace

std::string NotARegularFile(const std::filesystem::path& path) {
  struct stat entry;
  if (::lstat(path.c_str(), &entry) != 0) return {};
  if (!S_ISLNK(entry.st_mode)) return KindOf(entry.st_mode);
  struct stat target;
  if (::stat(path.c_str(), &target) == 0) return KindOf(target.st_mode);
  if (errno == ELOOP) return "a symbolic link loop";
  if (errno == ENOENT || errno == ENOTDIR) return "a dangling symbolic link to " + LinkTarget(path);
  return {};
}

}  // namespace platform
