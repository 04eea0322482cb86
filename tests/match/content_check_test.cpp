// The start-up check across assets: a slot-row item without a model object or a picture, or a
// sound the game plays that is not registered, stops the start-up with a message naming both.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "app/GameComponents.h"
#include "core/GameManager.h"
#include "match/ContentCheck.h"
#include "platform/runtime.h"

namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace {

// Rewrites a JSON document in place. Parsing finishes before the output stream opens, because
// opening it truncates the same path. Both streams are temporaries, so the new text is flushed
// when the last statement ends and the start-up can read it.
void EditJson(const fs::path& file, const std::function<void(nlohmann::json&)>& edit) {
  nlohmann::json json = nlohmann::json::parse(std::ifstream(file));
  edit(json);
  std::ofstream(file) << json.dump(2);
}

// One fault and the evidence it must leave. breakIt gets the copied content directory; each string
// in message has to occur somewhere in the error, in no particular order.
struct BrokenContent {
  const char* label;
  std::function<void(const fs::path& content)> breakIt;
  std::vector<std::string> message;
};

// GoogleTest finds this by argument-dependent lookup and prints the label instead of the raw bytes
// of the parameter.
void PrintTo(const BrokenContent& c, std::ostream* os) {
  *os << c.label;
}

class ContentCheck : public ::testing::TestWithParam<BrokenContent> {
 protected:
  void SetUp() override {
    // The process id separates test processes running side by side, and the counter separates the
    // tests within one process.
    static int serial = 0;
    root_ = fs::temp_directory_path() /
            ("runway_check_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
    fs::remove_all(root_);
    fs::create_directories(root_);
    // Each test works on its own copy, so breakIt can delete and edit without changing the source
    // content.
    fs::copy(RUNWAY_SOURCE_CONTENT_DIR, root_ / "content", fs::copy_options::recursive);
    fs::create_directories(root_ / "data");
  }
  void TearDown() override {
    // The error_code overload keeps a failed clean-up from throwing.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  // Runs the game's start-up; returns the content error's message, or "" when it passes.
  std::string StartUp() {
    platform::RuntimeOptions options;
    options.content_dir = root_ / "content";
    options.data_dir = root_ / "data";
    platform::Runtime runtime(options);
    runway::LinkGame(runtime);
    runway::RegisterGameComponents(runtime.GetResources().Components());
    try {
      // Only ContentError becomes a return value; another exception type escapes and fails the
      // test by itself. The local runtime is gone before TearDown deletes its directories.
      GameManager::Instance().Init();
    } catch (const platform::ContentError& error) {
      return error.what();
    }
    return "";
  }
  fs::path root_;
};

// The baseline for the fault cases: an untouched copy starts, so a refusal there comes from
// breakIt. As a TEST_F it must not call GetParam().
TEST_F(ContentCheck, AuthoredContentPasses) {
  EXPECT_EQ(StartUp(), "");
}

TEST_P(ContentCheck, RefusesAndNamesTheFault) {
  GetParam().breakIt(root_ / "content");
  const std::string message = StartUp();
  ASSERT_NE(message, "") << "the broken content was accepted";
  for (const auto& part : GetParam().message) EXPECT_THAT(message, HasSubstr(part));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ContentCheck,
    ::testing::Values(
        BrokenContent{"ItemWithoutModelObject",
                      [](const fs::path& c) {
                        EditJson(c / "Data/ExcelLoadData.asset.json", [](nlohmann::json& j) {
                          // Appends to the row at index 6, which is why the message must contain
                          // keyValueObjs[6].
                          j["keyValueObjs"][6]["vsObjs"].push_back("Ghost Hat");
                        });
                      },
                      {"Prefabs/Model/Player", "Ghost Hat", "keyValueObjs[6]"}},
        BrokenContent{"ItemWithoutPicture",
                      [](const fs::path& c) { fs::remove(c / "ObjSprite/Clutch.png"); },
                      {"ObjSprite", "Clutch", "keyValueObjs[5]"}},
        BrokenContent{"PlayedSoundNotRegistered",
                      [](const fs::path& c) {
                        EditJson(c / "Data/AudioData.asset.json", [](nlohmann::json& j) {
                          auto& sounds = j["sounds"];
                          for (size_t i = 0; i < sounds.size(); ++i)
                            if (sounds[i]["name"] == "Tobj2") sounds.erase(i);
                        });
                      },
                      {"Tobj2"}}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
