#pragma once
// Setting a damaged data file aside while keeping only its latest few copies, so a file that is
// found damaged at every launch cannot fill the data folder with copies of itself.

#include <filesystem>

#include "platform/file_ops.h"

namespace platform {

// Renames `file` to its next kept copy as KeepFileAside does (file.damaged, .damaged-2, ...),
// after removing the oldest copies beyond the latest keep - 1 and renumbering the rest from
// .damaged up, so the numbers still follow age: at most `keep` copies stay, the new one last.
FileStatus KeepLatestCopiesAside(FileOps& ops, const std::filesystem::path& file,
                                 const std::filesystem::path& dir, int keep,
                                 std::filesystem::path* kept);

}  // namespace platform
