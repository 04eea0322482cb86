// The settings store writing on its own thread: frames go on while the disk works, the writes
// land in order with nothing lost, and everything is on the disk when the store goes.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/test_dir.h"
#include "platform/file_ops.h"
#include "platform/log.h"
#include "platform/settings.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The real disk, where the settings file's writes wait at a gate the test opens, and are counted
// with the thread that made them.
class GatedDisk final : public FileOps {
 public:
  void Close() {
    std::lock_guard lock(mutex_);
    open_ = false;
  }
  void Open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    changed_.notify_all();
  }
  // Waits (at most a while, so a fault fails instead of hanging) until `count` writes are at the
  // gate or past it.
  bool WaitForWrites(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return started_ >= count; });
  }
  std::vector<std::thread::id> Writers() {
    std::lock_guard lock(mutex_);
    return writers_;
  }

  FileStatus Exists(const fs::path& p, bool* e) override { return RealFileOps().Exists(p, e); }
  FileStatus ReadFile(const fs::path& p, std::string* c) override {
    return RealFileOps().ReadFile(p, c);
  }
  FileStatus WriteFile(const fs::path& p, std::string_view d) override {
    std::unique_lock lock(mutex_);
    ++started_;
    writers_.push_back(std::this_thread::get_id());
    changed_.notify_all();
    changed_.wait_for(lock, 10s, [&] { return open_; });
    lock.unlock();
    return RealFileOps().WriteFile(p, d);
  }
  FileStatus SyncFile(const fs::path& p) override { return RealFileOps().SyncFile(p); }
  FileStatus Rename(const fs::path& a, const fs::path& b) override {
    return RealFileOps().Rename(a, b);
  }
  FileStatus SyncDir(const fs::path& d) override { return RealFileOps().SyncDir(d); }
  FileStatus CreateDirs(const fs::path& d) override { return RealFileOps().CreateDirs(d); }
  FileStatus Remove(const fs::path& p) override { return RealFileOps().Remove(p); }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = true;
  int started_ = 0;
  std::vector<std::thread::id> writers_;
};

class SettingsThread : public ::testing::Test {
 protected:
  void SetUp() override { log::SetTerminal(false); }
  void TearDown() override { log::SetTerminal(true); }
  runway::app::testing::TestDir root_;
  const fs::path dir_ = root_.Path() / "data";
};

// A frame hands its changes over and goes on while the disk is stuck; frames meanwhile pile up
// into one more write holding all of their keys, written after the first, so the file ends with
// every change; each change hears "saved" only once its write is done.
TEST_F(SettingsThread, FramesGoOnWhileTheDiskWritesAndLaterWritesKeepEarlierKeys) {
  GatedDisk disk;
  std::vector<std::string> heard;
  {
    Settings settings(dir_, disk, nullptr, Settings::Writing::kThread);
    auto note = [&](const char* what) {
      return [&heard, what](std::string_view error) { heard.push_back(what + std::string(error)); };
    };
    disk.Close();
    settings.SetInt("Level", 2, note("Level"));
    settings.Commit();
    ASSERT_TRUE(disk.WaitForWrites(1));
    // The first write waits at the gate; these frames return at once.
    settings.SetInt("PlayerRank", 3227, note("PlayerRank"));
    settings.SetInt("PlayerScore", 705, note("PlayerScore"));
    settings.Commit();
    settings.SetInt("Level", 3, note("Level again"));
    settings.Commit();
    settings.SetInt("coin", 4);
    settings.Commit();
    EXPECT_TRUE(heard.empty()) << "nothing is saved yet";
    disk.Open();
    settings.Flush();
    EXPECT_EQ(heard,
              (std::vector<std::string>{"Level", "PlayerRank", "PlayerScore", "Level again"}));
    EXPECT_EQ(disk.Writers().size(), 2u) << "the frames that waited are written once, together";
    for (std::thread::id writer : disk.Writers()) EXPECT_NE(writer, std::this_thread::get_id());
  }
  Settings later(dir_);
  for (auto [key, value] :
       {std::pair{"Level", 3}, {"PlayerRank", 3227}, {"PlayerScore", 705}, {"coin", 4}})
    EXPECT_EQ(later.GetInt(key, -1), value) << key;
}

// What was changed or handed over is on the disk once the store is gone, also when no frame
// committed it and when the disk was still busy.
TEST_F(SettingsThread, EveryPendingWriteIsFinishedWhenTheStoreGoes) {
  GatedDisk disk;
  std::thread opener;
  {
    Settings settings(dir_, disk, nullptr, Settings::Writing::kThread);
    disk.Close();
    settings.SetInt("Level", 5);
    settings.Commit();
    ASSERT_TRUE(disk.WaitForWrites(1));
    settings.SetInt("PlayerScore", 40);  // never committed by a frame
    opener = std::thread([&] {
      std::this_thread::sleep_for(50ms);
      disk.Open();
    });
  }
  opener.join();
  Settings later(dir_);
  EXPECT_EQ(later.GetInt("Level", 0), 5);
  EXPECT_EQ(later.GetInt("PlayerScore", 0), 40);
}

// A frame that waits for its write (headless runs) hears the outcome in that frame, from the
// store's thread.
TEST_F(SettingsThread, AWaitingFrameHearsItsOutcomeInThatFrame) {
  GatedDisk disk;
  Settings settings(dir_, disk, nullptr, Settings::Writing::kThreadWaited);
  std::string heard = "nothing";
  settings.SetInt("Level", 2, [&](std::string_view error) { heard = error; });
  settings.Commit();
  EXPECT_EQ(heard, "");
  ASSERT_EQ(disk.Writers().size(), 1u);
  EXPECT_NE(disk.Writers()[0], std::this_thread::get_id());
  EXPECT_EQ(Settings(dir_).GetInt("Level", 0), 2);
}

}  // namespace
}  // namespace platform
