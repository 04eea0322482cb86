#pragma once
// Says in words what stands at a path that a reader expected to be a file, so that a message
// names what is there (a folder, a FIFO, a link that leads nowhere) instead of "missing".

#include <filesystem>
#include <string>

namespace platform {

// "a folder", "a FIFO", "a device", "a socket", "a dangling symbolic link to TARGET" or "a
// symbolic link loop" for what is at `path`; empty when it is a regular file (or a link to one),
// when nothing is there or when it cannot be looked at. Never opens the path.
std::string NotARegularFile(const std::filesystem::path& path);

}  // namespace platform
