// Atomic replacement by several writers of one file at once, with a reader watching it.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_ops.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Each writer has temporaries of its own, so no writer renames a file another is still writing:
// whoever looks at the file sees one writer's whole text, never an empty or partial one.
TEST(ReplaceFileAtomically, ConcurrentWritersNeverExposeAPartialFile) {
  std::string pattern = (fs::path(::testing::TempDir()) / "file_ops_XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  const fs::path file = dir / "settings.json";
  std::set<std::string> whole;
  for (char c : {'a', 'b', 'c'}) whole.insert(std::string(64 * 1024, c));
  bool replaced = false;
  ASSERT_TRUE(ReplaceFileAtomically(RealFileOps(), file, dir, *whole.begin(), &replaced));

  std::atomic<bool> done{false};
  std::atomic<int> bad{0};
  std::thread reader([&] {
    while (!done) {
      std::ifstream in(file, std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      if (!whole.count(text.str())) ++bad;
    }
  });
  std::vector<std::thread> writers;
  for (const std::string& text : whole) {
    writers.emplace_back([&, text] {
      for (int i = 0; i < 60; ++i) {
        bool ok = false;
        (void)ReplaceFileAtomically(RealFileOps(), file, dir, text, &ok);
      }
    });
  }
  for (auto& writer : writers) writer.join();
  done = true;
  reader.join();
  EXPECT_EQ(bad.load(), 0) << "reads that saw a partial or empty file";
  std::vector<fs::path> entries{fs::directory_iterator(dir), fs::directory_iterator()};
  EXPECT_EQ(entries, std::vector<fs::path>{file}) << "a temporary was left behind";
  fs::remove_all(dir);
}

}  // namespace
}  // namespace platform
