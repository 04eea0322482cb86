/*
 * Makes room before a damaged file is set aside: surplus old copies are removed and the rest
 * renumbered first, and a failure there returns before the file itself is touched.
 */
#include "platform/damaged_copies.h"

#include <string>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;

// KeepFileAside numbers copies up to this.
constexpr int kHighestCopyNumber = 1000;

fs::path CopyName(const fs::path& file, int number) {
  fs::path copy = file;
  copy += number == 1 ? std::string(".damaged") : ".damaged-" + std::to_string(number);
  return copy;
}

}  // namespace

FileStatus KeepLatestCopiesAside(FileOps& ops, const fs::path& file, const fs::path& dir, int keep,
                                 fs::path* kept) {
  // Copies are numbered from 1 without gaps; past the ones that may stay, the first gap ends them.
  std::vector<int> present;
  for (int number = 1; number <= kHighestCopyNumber; ++number) {
    bool taken = false;
    if (FileStatus status = ops.Exists(CopyName(file, number), &taken); !status) return status;
    // A gap below keep doesn't end the scan, so copies behind a hole left by an interrupted run
    // are still found.
    if (taken)
      present.push_back(number);
    else if (number >= keep)
      break;
  }
  // With keep 3 and copies 1, 2 and 3, room is 2 and dropped 1; a keep below 1 acts as 1.
  const size_t room = keep > 1 ? static_cast<size_t>(keep - 1) : 0;
  const size_t dropped = present.size() > room ? present.size() - room : 0;
  for (size_t i = 0; i < dropped; ++i) {
    if (FileStatus status = ops.Remove(CopyName(file, present[i])); !status) return status;
  }
  int number = 1;
  // Going upwards, each target name is already free, so no rename lands on a surviving copy.
  for (size_t i = dropped; i < present.size(); ++i, ++number) {
    if (present[i] == number) continue;
    if (FileStatus status = ops.Rename(CopyName(file, present[i]), CopyName(file, number)); !status)
      return status;
  }
  return KeepFileAside(ops, file, dir, kept);
}

}  // namespace platform
