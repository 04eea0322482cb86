// The data folder's rules that both of its writers (saved progress, remote values) live by: one
// writer per folder, kept only while its lock is the folder's, and folders made durably.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/test_dir.h"
#include "platform/data_lock.h"
#include "platform/fake_disk.h"
#include "platform/log.h"
#include "platform/outside_services/remote_config.h"
#include "platform/settings.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

std::vector<std::string> Warnings(const log::Capture& capture) {
  std::vector<std::string> lines;
  for (const auto& line : capture.Lines())
    if (line.level == log::Level::Warning) lines.push_back(line.text);
  return lines;
}

class DataFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    log::SetTerminal(false);
    fs::create_directories(dir_);
  }
  void TearDown() override { log::SetTerminal(true); }
  runway::app::testing::TestDir root_dir_;
  const fs::path root_ = root_dir_.Path();
  const fs::path dir_ = root_ / "data";
};

// Whatever stands in the way of the lock, the instance says so once and writes nothing: were it to
// save anyway, every instance on the folder would, over each other.
TEST_F(DataFolder, ALockThatCannotBeTakenMeansRunningWithoutSaving) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& lock)> make;
    const char* cause;
  };
  const Case cases[] = {
      {"a folder", [](const fs::path& f) { fs::create_directory(f); }, "(Is a directory)"},
      {"a link to a file",
       [this](const fs::path& f) {
         std::ofstream(root_ / "elsewhere") << "";
         fs::create_symlink(root_ / "elsewhere", f);
       },
       "(Too many levels of symbolic links)"},
      {"a dangling link", [this](const fs::path& f) { fs::create_symlink(root_ / "none", f); },
       "(Too many levels of symbolic links)"},
      {"a FIFO", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0644), 0); },
       "(it is not a regular file)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    c.make(dir_ / DataFolderLock::kFileName);
    log::Capture capture;
    DataFolderLock lock(dir_);
    Settings settings(dir_, RealFileOps(), &lock);
    std::vector<std::string> heard;
    for (int frame = 0; frame < 2; ++frame) {
      settings.SetInt("Level", 7 + frame,
                      [&](std::string_view error) { heard.emplace_back(error); });
      settings.Commit();
    }
    EXPECT_EQ(settings.GetInt("Level", 0), 8) << "the change holds for this run";
    EXPECT_FALSE(fs::exists(dir_ / "settings.json"));
    const std::string told =
        "cannot take the lock " + (dir_ / "lock").string() + " of the data folder " + c.cause;
    ASSERT_EQ(Warnings(capture),
              std::vector<std::string>{told + "; this instance of the game runs without saving"});
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1], told);
  }
}

// The folder deleted during a run and made again by another instance: the first one no longer
// holds it, so it stops saving rather than write over the second.
TEST_F(DataFolder, AHolderWhoseFolderWasDeletedStopsSaving) {
  log::Capture capture;
  DataFolderLock first_lock(dir_);
  Settings first(dir_, RealFileOps(), &first_lock);
  first.SetInt("Level", 3);
  first.Commit();
  ASSERT_EQ(Settings(dir_).GetInt("Level", 0), 3);

  fs::remove_all(dir_);
  DataFolderLock second_lock(dir_);
  Settings second(dir_, RealFileOps(), &second_lock);
  second.SetInt("Level", 9);
  second.Commit();
  std::string heard = "nothing";
  first.SetInt("Level", 4, [&](std::string_view error) { heard = error; });
  first.Commit();
  first.SetInt("Level", 5);
  first.Commit();

  EXPECT_EQ(Settings(dir_).GetInt("Level", 0), 9) << "the first instance wrote over the second";
  const std::string told =
      "the data folder " + dir_.string() + " was deleted or replaced while the game ran";
  EXPECT_EQ(heard, told);
  EXPECT_EQ(Warnings(capture),
            std::vector<std::string>{told + "; this instance of the game saves nothing more in "
                                            "this run"});
  EXPECT_EQ(first.GetInt("Level", 0), 5);
}

// First launch on a disk that loses whatever was not flushed: each writer's first save makes the
// data folder and its parents, and the folder's entries must reach the disk with the file.
TEST(DataFolderFirstLaunch, TheFirstSaveOfEachWriterSurvivesAPowerCut) {
  log::SetTerminal(false);
  const fs::path dir = "/disk/home/user/.local/share/runway";
  {
    FakeDisk disk;
    disk.Seed("/disk/home/user/.profile", "");
    {
      Settings settings(dir, disk);
      settings.SetInt("Level", 2);
    }
    disk.PowerCut(FakeDisk::LostData::Dropped);
    EXPECT_EQ(Settings(dir, disk).GetInt("Level", 0), 2) << "settings";
  }
  {
    FakeDisk disk;
    disk.Seed("/disk/home/user/.profile", "");
    ServicesConfig::RemoteConfig config;
    config.advertisement = "[1]";
    double now = 0.0;
    {
      SimulatedRemoteConfig service(
          config, dir, [&] { return now; }, disk);
      auto activate = service.FetchAndActivateAsync();
      now += 1.0;
      service.Advance();
      ASSERT_EQ(service.GetValue("advertisement"), "[1]");
    }
    disk.PowerCut(FakeDisk::LostData::Dropped);
    config.advertisement = std::nullopt;
    SimulatedRemoteConfig later(
        config, dir, [&] { return now; }, disk);
    EXPECT_EQ(later.GetValue("advertisement"), "[1]") << "remote values";
  }
  log::SetTerminal(true);
}

}  // namespace
}  // namespace platform
