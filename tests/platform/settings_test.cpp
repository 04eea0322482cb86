/*
 * Checks that Settings, a store of integer values kept in settings.json, neither loses nor
 * corrupts what it saved. One group of tests works in a real temporary folder, the other on a
 * FakeDisk that numbers its operations and can fail, or lose power, at a chosen number. The second
 * group first makes a dry run to learn the numbers, then replays the same calls on a fresh disk
 * with the fault armed, so both runs must perform the same operations in the same order. Outcomes
 * are judged from captured log lines, from the callbacks given to SetInt, and by opening another
 * Settings on the same folder as a later launch would.
 */
#include "platform/settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <climits>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <vector>

#include "platform/data_lock.h"
#include "platform/fake_disk.h"
#include "platform/file_ops.h"
#include "platform/log.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

using Values = std::map<std::string, int>;

// Reads in binary so that comparisons are byte for byte. A file that cannot be opened gives an
// empty string, the same as an empty file.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Replaces the contents of an existing file. The parent folder must exist already, because
// ofstream does not create it and a failed write is not reported here.
void WriteAll(const fs::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// Matches the level exactly, not "this level or worse", and keeps the capture's order, so that
// tests can index the lines by when they were logged.
std::vector<std::string> LinesAt(const log::Capture& capture, log::Level level) {
  std::vector<std::string> lines;
  for (const auto& line : capture.Lines()) {
    if (line.level == level) lines.push_back(line.text);
  }
  return lines;
}

// What a Settings shows for the given keys: only the ones it holds.
Values Shown(const Settings& settings, const std::vector<std::string>& keys) {
  Values shown;
  for (const auto& key : keys) {
    // Without the HasKey check an absent key would appear as the fallback 0 and look just like a
    // stored 0.
    if (settings.HasKey(key)) shown[key] = settings.GetInt(key, 0);
  }
  return shown;
}

// Keeps the terminal free of the warnings and errors these tests provoke on purpose.
struct QuietLog {
  QuietLog() { log::SetTerminal(false); }
  // Turns the terminal on whatever its state was before, so if two of these overlap, the first one
  // destroyed ends the silence for both.
  ~QuietLog() { log::SetTerminal(true); }
};

// A fresh folder on the real file system per test.
class SettingsOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::path(::testing::TempDir()) / "settings_test_XXXXXX").string();
    // mkdtemp replaces the X's in the buffer it is given, so it needs a writable string, and the
    // real folder name is known only after the call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    // Two levels below root_ and not created here: tests that need the folder make it themselves,
    // and the others see whether Settings creates the missing parents on its first save.
    dir_ = root_ / "profile" / "data";
  }
  void TearDown() override { fs::remove_all(root_); }

  QuietLog quiet_;
  fs::path root_;
  fs::path dir_;
};

TEST_F(SettingsOnDisk, NothingStoredGivesDefaultsAndWritesNothing) {
  // Created before the Settings so that lines logged while it loads are captured too.
  log::Capture capture;
  Settings settings(dir_);
  EXPECT_EQ(settings.FilePath(), dir_ / "settings.json");
  EXPECT_FALSE(settings.HasKey("volume"));
  EXPECT_EQ(settings.GetInt("volume", 7), 7);
  // A second default for the same key shows that the first one, 7, was not stored by asking for
  // it.
  EXPECT_EQ(settings.GetInt("volume", -1), -1);
  EXPECT_FALSE(fs::exists(dir_)) << "reading must not create the folder";
  EXPECT_TRUE(capture.Lines().empty());
}

TEST_F(SettingsOnDisk, ValuesSurviveIntoALaterLaunch) {
  log::Capture capture;
  std::vector<std::pair<std::string, int>> writes;
  {
    // There is no Commit in this scope: the values must have reached the file by the time the
    // object is gone.
    Settings first(dir_);
    first.on_write = [&](std::string_view key, int value) { writes.emplace_back(key, value); };
    first.SetInt("volume", 3);
    first.SetInt("min", INT_MIN);
    first.SetInt("max", INT_MAX);
    first.SetInt("volume", -8);  // replaces, not appends
    first.SetInt("name with \"quotes\" and é", 1);
    EXPECT_EQ(first.GetInt("volume", 0), -8);
  }
  // The hook hears each SetInt in call order, including the one that replaces a value, so there
  // are five entries for four keys.
  EXPECT_EQ(writes, (std::vector<std::pair<std::string, int>>{{"volume", 3},
                                                              {"min", INT_MIN},
                                                              {"max", INT_MAX},
                                                              {"volume", -8},
                                                              {"name with \"quotes\" and é", 1}}));

  Settings later(dir_);
  EXPECT_EQ(
      Shown(later, {"volume", "min", "max", "name with \"quotes\" and é", "absent"}),
      (Values{
          {"volume", -8}, {"min", INT_MIN}, {"max", INT_MAX}, {"name with \"quotes\" and é", 1}}));
  // The default-constructed iterator marks the end of the listing. Expecting exactly one entry
  // rules out any other leftover as well as a temporary file.
  std::vector<fs::path> entries{fs::directory_iterator(dir_), fs::directory_iterator()};
  EXPECT_EQ(entries, std::vector<fs::path>{dir_ / "settings.json"}) << "no temporary file left";
  EXPECT_TRUE(capture.Lines().empty());
}

TEST_F(SettingsOnDisk, KeyThatIsNotUtf8IsKeptInMemoryOnlyAndTheRestIsSaved) {
  log::Capture capture;
  {
    Settings settings(dir_);
    // The byte 0xFF cannot occur in UTF-8, so this key has no place in a JSON text. The good key
    // set after it shows that one refused key does not hold back the others.
    settings.SetInt("bad\xff", 5);
    settings.SetInt("good", 6);
    EXPECT_EQ(settings.GetInt("bad\xff", 0), 5);
    // Nothing has been committed and the object is still alive, so the refusal must already be
    // logged by SetInt. Exactly one line means the good key caused none.
    auto errors = LinesAt(capture, log::Level::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], HasSubstr("not valid UTF-8"));
  }
  Settings later(dir_);
  EXPECT_EQ(Shown(later, {"bad\xff", "good"}), (Values{{"good", 6}}));
}

struct DamagedCase {
  // Becomes the test's name suffix, so it must be unique in the suite and made of letters, digits
  // and underscores only.
  const char* name;
  std::string contents;
  std::string problem;  // part of the warning
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of its
// type. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const DamagedCase& c, std::ostream* os) {
  *os << c.name;
}

// SettingsOnDisk derives from plain Test, so the parameter support has to be mixed in here.
class DamagedFile : public SettingsOnDisk, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedFile, IsKeptAsideWithAWarningAndDefaultsAreUsed) {
  const DamagedCase& c = GetParam();
  fs::create_directories(dir_);
  const fs::path file = dir_ / "settings.json";
  const fs::path kept = dir_ / "settings.json.damaged";
  WriteAll(file, c.contents);

  log::Capture capture;
  Settings settings(dir_);
  // The file is taken whole or not at all: the StringValue case holds a good volume of 3 beside
  // the bad key, and even that 3 must not be picked up.
  EXPECT_FALSE(settings.HasKey("volume"));
  EXPECT_EQ(settings.GetInt("volume", 42), 42);
  auto warnings = LinesAt(capture, log::Level::Warning);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_THAT(warnings[0], HasSubstr(file.string() + " is damaged"));
  EXPECT_THAT(warnings[0], HasSubstr(c.problem));
  EXPECT_THAT(warnings[0], HasSubstr("kept it as " + kept.string()));
  // The warning names both the file and the kept copy, so the bound grows with the path. Quoting
  // all 100000 characters of the LongValue case would go far beyond it.
  EXPECT_LT(warnings[0].size(), 200 + 3 * file.string().size()) << "quotes only an excerpt";
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(ReadAll(kept), c.contents);

  // Saving starts a good file and leaves the kept one alone.
  settings.SetInt("volume", 2);
  settings.Commit();
  // Read through a second object while the first is still alive, so it is Commit, not destruction,
  // that must have written the file.
  EXPECT_EQ(Settings(dir_).GetInt("volume", 0), 2);
  EXPECT_EQ(ReadAll(kept), c.contents);
}

// TooLarge and TooSmall lie one past each end of the int range. HugeUnsigned is 2^64 - 1, which
// would turn into an acceptable -1 if it were narrowed before the range check. In DeepNesting the
// text before the brackets takes 10 columns and the object itself is level 1, so the 256th bracket
// opens level 257, at column 10 + 256 = 266.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedFile,
    ::testing::Values(
        DamagedCase{"Garbage", "volume=3\x01\x02",
                    "not valid JSON: parse error at line 1, column 1"},
        DamagedCase{"Empty", "", "not valid JSON"},
        DamagedCase{"CutOff", "{\"volume\": 3, \"mus", "not valid JSON: parse error at line 1"},
        DamagedCase{"Array", "[1, 2]", "the top level is array, expected an object"},
        DamagedCase{"Number", "7", "the top level is number"},
        DamagedCase{"StringValue", R"({"volume": 3, "music": "loud"})",
                    "key \"music\": \"loud\" is not an integer"},
        DamagedCase{"FractionValue", R"({"volume": 1.5})", "key \"volume\": 1.5 is not an integer"},
        DamagedCase{"NestedValue", R"({"volume": {"level": 1}})", "is not an integer"},
        DamagedCase{"NullValue", R"({"volume": null})", "key \"volume\": null is not an integer"},
        DamagedCase{"TooLarge", R"({"volume": 2147483648})",
                    "key \"volume\": 2147483648 is outside the 32-bit integer range"},
        DamagedCase{"TooSmall", R"({"volume": -2147483649})",
                    "key \"volume\": -2147483649 is outside the 32-bit integer range"},
        DamagedCase{"HugeUnsigned", R"({"volume": 18446744073709551615})",
                    "outside the 32-bit integer range"},
        DamagedCase{"BeyondADouble", R"({"Level": 1e999})",
                    "not valid JSON: number overflow parsing '1e999'"},
        DamagedCase{"DeepNesting",
                    "{\"Level\": " + std::string(70000, '[') + std::string(70000, ']') + "}",
                    "nested deeper than 256 levels (line 1, column 266)"},
        DamagedCase{"LongValue", "{\"Level\": \"" + std::string(100000, 'x') + "\"}",
                    "key \"Level\": \"xxxxxxxx"}),
    [](const auto& info) { return std::string(info.param.name); });

// The accepted neighbours of the TooLarge and TooSmall cases: both ends of the range load
// unchanged and without a log line.
TEST_F(SettingsOnDisk, LimitsOfThe32BitRangeAreAccepted) {
  fs::create_directories(dir_);
  WriteAll(dir_ / "settings.json", R"({"lo": -2147483648, "hi": 2147483647, "zero": 0})");
  log::Capture capture;
  Settings settings(dir_);
  EXPECT_EQ(Shown(settings, {"lo", "hi", "zero"}),
            (Values{{"lo", INT_MIN}, {"hi", INT_MAX}, {"zero", 0}}));
  EXPECT_TRUE(capture.Lines().empty());
}

// Something other than a file in its place: read at once (a FIFO would block, a device never
// end), kept aside like a damaged file, and saving goes on.
TEST_F(SettingsOnDisk, NonRegularFileIsKeptAsideWithoutBeingRead) {
  struct Case {
    const char* name;
    // Called with a path that is still free, inside a folder that exists.
    std::function<void(const fs::path&)> make;
    const char* kind;
  };
  // The device is reached through a link because creating a device node needs privileges.
  // Expecting "a device" also means that the kind is judged by the link's target.
  const Case cases[] = {
      {"folder", [](const fs::path& f) { fs::create_directories(f / "inside"); }, "a folder"},
      {"fifo", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0644), 0); }, "a FIFO"},
      {"device", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); }, "a device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs an empty folder. An entry kept aside by the previous case would occupy
    // settings.json.damaged and satisfy the check below by itself.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    c.make(dir_ / "settings.json");
    log::Capture capture;
    Settings settings(dir_);
    EXPECT_EQ(settings.GetInt("volume", 4), 4);
    auto warnings = LinesAt(capture, log::Level::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_THAT(warnings[0], HasSubstr(std::string(" is ") + c.kind + ", not a regular file"));
    std::error_code error;
    // symlink_status looks at the entry itself, so for the device case it is the moved link that
    // counts and not its target.
    EXPECT_TRUE(fs::exists(fs::symlink_status(dir_ / "settings.json.damaged", error)));
    settings.SetInt("volume", 1);
    settings.Commit();
    EXPECT_EQ(Settings(dir_).GetInt("volume", 0), 1);
  }
}

// Two instances on one folder: the one that holds it saves; the other is told once and its changes
// stay in memory, so the first one's progress is never replaced by the second's.
TEST_F(SettingsOnDisk, OnlyTheInstanceHoldingTheFolderSavesIt) {
  log::Capture capture;
  DataFolderLock first_lock(dir_);  // no folder yet: taken by the first save
  // The lock is passed by address and used by later saves, so each lock is declared before its
  // Settings and thus destroyed after it.
  Settings first(dir_, RealFileOps(), &first_lock);
  first.SetInt("Level", 5);
  // This save creates the folder and takes the lock, so second_lock below meets a folder that is
  // already held.
  first.Commit();
  DataFolderLock second_lock(dir_);
  Settings second(dir_, RealFileOps(), &second_lock);
  EXPECT_EQ(second.GetInt("Level", 0), 5) << "the second instance still reads the progress";
  std::vector<std::string> told;
  // Only this change carries a callback, so told counts the answers to it alone. The warning count
  // further down covers both changes and the commit.
  second.SetInt("Level", 9, [&](std::string_view error) { told.emplace_back(error); });
  second.SetInt("Score", 1);
  second.Commit();
  EXPECT_EQ(second.GetInt("Level", 0), 9);
  first.SetInt("Score", 40);
  first.Commit();
  EXPECT_EQ(told, std::vector<std::string>{
                      "another instance of the game is using the data folder " + dir_.string()});

  // The file holds the first instance's 5 and 40 and neither the 9 nor the 1 of the second, which
  // still reads its own 9 from memory.
  EXPECT_EQ(Shown(Settings(dir_), {"Level", "Score"}), (Values{{"Level", 5}, {"Score", 40}}));
  auto warnings = LinesAt(capture, log::Level::Warning);
  ASSERT_EQ(warnings.size(), 1u) << "told once";
  EXPECT_THAT(warnings[0], HasSubstr("another instance of the game is using the data folder " +
                                     dir_.string() + "; this one runs without saving"));
  EXPECT_TRUE(LinesAt(capture, log::Level::Error).empty());
}

// Each bare scope is one launch, and starting it is enough to move the file away. The second
// launch finds the .damaged name taken and goes on to .damaged-2.
TEST_F(SettingsOnDisk, ALaterDamagedFileDoesNotOverwriteTheOneKeptEarlier) {
  fs::create_directories(dir_);
  const fs::path file = dir_ / "settings.json";
  WriteAll(file, "first damage");
  { Settings settings(dir_); }
  WriteAll(file, "[\"second damage\"]");
  // Started after the first launch so that only the second one's warning is counted.
  log::Capture capture;
  { Settings settings(dir_); }
  EXPECT_EQ(ReadAll(dir_ / "settings.json.damaged"), "first damage");
  EXPECT_EQ(ReadAll(dir_ / "settings.json.damaged-2"), "[\"second damage\"]");
  auto warnings = LinesAt(capture, log::Level::Warning);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_THAT(warnings[0], HasSubstr("kept it as " + (dir_ / "settings.json.damaged-2").string()));
}

// A large file the game accepted is saved back in a form it accepts again: compact, and never over
// the size the reader takes. A save that would pass it is refused, with the old file kept whole.
TEST_F(SettingsOnDisk, WhatIsSavedIsAlwaysReadableAgain) {
  fs::create_directories(dir_);
  const fs::path file = dir_ / "settings.json";
  // About 16.6 MB of 200-character keys: pretty-printed it would be more than 16 MiB.
  std::string text = "{\"Level\":7";
  const int keys = 81000;
  for (int i = 0; i < keys; ++i) {
    // The number keeps the keys distinct after padding to 200 characters. Each entry adds 205
    // bytes: a comma, two quotes, the key, a colon and a 0.
    std::string key = "key" + std::to_string(i);
    key.resize(200, '.');
    text += ",\"" + key + "\":0";
  }
  // 81000 entries of 205 bytes and the 10 bytes before them make 16605010, below 16 MiB
  // (16777216). Four more bytes per entry, such as a line break, two spaces of indentation and one
  // after the colon, give 16929010, which is above it.
  ASSERT_GT(text.size() + 4 * keys, kMaxDataFileBytes) << "the pretty form is over the limit";
  text += "}";
  ASSERT_LT(text.size(), kMaxDataFileBytes);
  WriteAll(file, text);
  log::Capture capture;
  {
    Settings settings(dir_);
    ASSERT_EQ(settings.GetInt("Level", 0), 7);
    settings.SetInt("Level", 8);
    settings.Commit();
    EXPECT_TRUE(capture.Lines().empty());
    // Changing 7 to 8 keeps the length, so a compact save is about as long as the text it was
    // loaded from. Two bytes are left as slack.
    EXPECT_LE(fs::file_size(file), text.size() + 2);
    EXPECT_EQ(Settings(dir_).GetInt("Level", 0), 8) << "read back whole, not set aside";

    // Long enough that the file would pass the limit.
    const std::string saved = ReadAll(file);
    std::string heard = "nothing";
    // The key's characters alone bring the file to ten bytes over the limit, before its quotes,
    // colon and value are counted. The subtraction cannot wrap, because the saved file was just
    // read back within the limit.
    settings.SetInt(std::string(kMaxDataFileBytes - saved.size() + 10, 'k'), 1,
                    [&](std::string_view error) { heard = error; });
    settings.SetInt("Level", 9);
    settings.Commit();
    EXPECT_THAT(heard, HasSubstr("could not save " + file.string() + " (not writing"));
    EXPECT_THAT(heard, HasSubstr("a data file may hold"));
    auto errors = LinesAt(capture, log::Level::Error);
    // Two changes were pending, but they go into one file, so the refusal is logged once.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], HasSubstr(std::to_string(kMaxDataFileBytes)));
    EXPECT_EQ(ReadAll(file), saved) << "the old file is kept";
    EXPECT_EQ(settings.GetInt("Level", 0), 9) << "the value holds for this run";
  }
  // The oversized key held back the new Level as well, since both belonged to the same save. The 9
  // lasted only as long as the object, and destroying it did not alter the file.
  EXPECT_EQ(Settings(dir_).GetInt("Level", 0), 8);
}

// A regular file stands where the parent folder would be, so creating the folder fails with the
// system's "Not a directory". The error must be logged rather than thrown, and the obstacle must
// not be removed to make room.
TEST_F(SettingsOnDisk, FolderThatCannotBeCreatedLogsAnErrorAndKeepsTheValue) {
  WriteAll(root_ / "profile", "a file where the folder should be");
  log::Capture capture;
  Settings settings(dir_);
  settings.SetInt("volume", 5);
  settings.Commit();
  EXPECT_EQ(settings.GetInt("volume", 0), 5);
  auto errors = LinesAt(capture, log::Level::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_THAT(errors[0], HasSubstr("could not save " + (dir_ / "settings.json").string()));
  EXPECT_THAT(errors[0], HasSubstr("Not a directory"));
  EXPECT_EQ(ReadAll(root_ / "profile"), "a file where the folder should be");
}

// These paths exist only on a FakeDisk. They are initialised in the order written, and kFile and
// kTemp are built from kDataDir, so it has to stay first.
const fs::path kDataDir = "/disk/home/game";
const fs::path kFile = kDataDir / "settings.json";
const fs::path kTemp = kDataDir / "settings.json.tmp-1-0";
const std::string kOldFile = "{\"music\": 1, \"volume\": 3}";
// Must say the same as kOldFile: tests put the text on the disk and compare what is read with
// these values.
const Values kOldValues{{"music", 1}, {"volume", 3}};

struct Setup {
  const char* name;
  bool seeded;  // an earlier launch saved kOldFile
};

void PrintTo(const Setup& s, std::ostream* os) {
  *os << s.name;
}

class FailingWrite : public ::testing::TestWithParam<Setup> {};

// Fails each step of one save in turn: the old file stays whole, the error names the file and
// the cause, and the new value still reads back for this run.
TEST_P(FailingWrite, KeepsTheOldFileLogsTheCauseAndTheValueStaysReadable) {
  // Used for the dry run and for each real one, since a step number means the same operation only
  // on disks prepared alike.
  auto prepare = [&](FakeDisk& disk) {
    if (GetParam().seeded) disk.Seed(kFile, kOldFile);
  };
  const Values old_values = GetParam().seeded ? kOldValues : Values{};
  Values new_values = old_values;
  new_values["volume"] = 9;

  FakeDisk dry;
  prepare(dry);
  Settings probe(kDataDir, dry);
  // Taken after the constructor, so the steps spent on loading are left out and the loop below
  // fails only those of the save.
  const int save_start = dry.steps();
  probe.SetInt("volume", 9);
  probe.Commit();
  const int save_end = dry.steps();
  // Without any steps the loop would run zero times and the test would pass having checked
  // nothing.
  ASSERT_GT(save_end, save_start);

  QuietLog quiet;
  for (int step = save_start; step < save_end; ++step) {
    const std::string& what = dry.step_log()[step];
    SCOPED_TRACE("failing step " + std::to_string(step) + ": " + what);
    // A prefix test. Syncing the data folder comes after the new file has taken the old one's
    // place, so a failure there is still logged but the change counts as saved. Syncing a parent
    // such as /disk/home does not match.
    const bool replaced = what.rfind("SyncDir " + kDataDir.string(), 0) == 0;
    FakeDisk disk;
    prepare(disk);
    disk.FailAtStep(step, "No space left on device");
    log::Capture capture;
    Settings settings(kDataDir, disk);
    std::vector<std::string> told;
    settings.SetInt("volume", 9, [&](std::string_view error) { told.emplace_back(error); });
    settings.Commit();
    EXPECT_EQ(settings.GetInt("volume", 0), 9);
    ASSERT_EQ(told.size(), 1u);
    // An empty string is how the callback reports success.
    EXPECT_EQ(told[0].empty(), replaced) << "saved only once the new file is in place";

    auto errors = LinesAt(capture, log::Level::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], HasSubstr(kFile.string()));
    EXPECT_THAT(errors[0], HasSubstr("No space left on device"));
    EXPECT_FALSE(disk.HasTemporary()) << "temporary file left behind";
    if (!replaced) {
      // On a first launch there was no old file, so a failed save must leave none at all, not even
      // an empty one.
      EXPECT_EQ(disk.Contents(kFile), GetParam().seeded ? std::optional(kOldFile) : std::nullopt);
    }
    Settings later(kDataDir, disk);
    EXPECT_EQ(Shown(later, {"music", "volume"}), replaced ? new_values : old_values);
    EXPECT_TRUE(LinesAt(capture, log::Level::Warning).empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Setups, FailingWrite,
                         ::testing::Values(Setup{"FirstLaunch", false}, Setup{"Existing", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The disk step of a start over a settings file holding `text` at which its last `op` is made (a
// dry run counts the steps), or -1: where to make that operation fail.
int LastStepOf(const std::string& text, const std::string& op) {
  FakeDisk dry;
  dry.Seed(kFile, text);
  { Settings probe(kDataDir, dry); }
  int step = -1;
  // Goes on to the end so that a later match replaces an earlier one. Callers check for -1 before
  // arming a fault with the result.
  for (int i = 0; i < dry.steps(); ++i)
    if (dry.step_log()[i].rfind(op, 0) == 0) step = i;
  return step;
}

TEST(SettingsKeepAside, WhenTheDamagedFileCannotBeMovedItIsNeverOverwritten) {
  QuietLog quiet;
  const int rename_step = LastStepOf("not json", "Rename");
  ASSERT_GE(rename_step, 0);

  FakeDisk disk;
  disk.Seed(kFile, "not json");
  disk.FailAtStep(rename_step, "Read-only file system");
  log::Capture capture;
  Settings settings(kDataDir, disk);
  EXPECT_EQ(settings.GetInt("volume", 6), 6);
  settings.SetInt("volume", 1);
  settings.Commit();
  EXPECT_EQ(settings.GetInt("volume", 6), 1);

  auto errors = LinesAt(capture, log::Level::Error);
  // The first error comes from loading, where the file could not be moved aside. The second comes
  // from the save, which is refused because it would replace the only copy of the damaged text.
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_THAT(errors[0], HasSubstr(kFile.string() + " is damaged (not valid JSON"));
  EXPECT_THAT(errors[0], HasSubstr("Read-only file system"));
  EXPECT_THAT(errors[1], HasSubstr("not saving " + kFile.string()));
  EXPECT_EQ(disk.Contents(kFile), "not json");
}

// A file that cannot be opened may well be fine: it stays where it is, and nothing replaces it
// with defaults in this run.
TEST(SettingsUnreadable, AFileThatCannotBeOpenedIsLeftAloneAndNotOverwritten) {
  QuietLog quiet;
  const int read_step = LastStepOf(kOldFile, "ReadFile");
  ASSERT_GE(read_step, 0);

  FakeDisk disk;
  disk.Seed(kFile, kOldFile);
  disk.FailAtStep(read_step, "Permission denied");
  log::Capture capture;
  Settings settings(kDataDir, disk);
  EXPECT_EQ(settings.GetInt("volume", 6), 6);
  settings.SetInt("volume", 1);
  settings.Commit();
  EXPECT_EQ(settings.GetInt("volume", 6), 1);
  EXPECT_EQ(disk.Contents(kFile), kOldFile);
  // Contents gives an empty optional when there is no such file, so this checks that no copy was
  // set aside.
  EXPECT_FALSE(disk.Contents(kDataDir / "settings.json.damaged"));
  auto errors = LinesAt(capture, log::Level::Error);
  // The number of errors is left open here, and only the first one, from loading, is pinned down.
  ASSERT_FALSE(errors.empty());
  EXPECT_THAT(errors[0], HasSubstr("cannot read " + kFile.string()));
  EXPECT_THAT(errors[0], HasSubstr("Permission denied"));
  EXPECT_THAT(errors[0], HasSubstr("left it where it is"));
  EXPECT_TRUE(LinesAt(capture, log::Level::Warning).empty()) << "not called damaged";
  // A later launch that can read it finds the progress untouched.
  EXPECT_EQ(Shown(Settings(kDataDir, disk), {"music", "volume"}), kOldValues);
}

// A frame's writes: they reach the disk together at its commit.
using Frame = std::vector<std::pair<std::string, int>>;

struct CrashScenario {
  const char* name;
  // Runs once for the dry run and once for each cut and loss mode, so it must leave the same disk
  // every time.
  std::function<void(FakeDisk&)> prepare;
  // What a launch must read from the disk that prepare leaves. The test does not derive it, so the
  // two have to be changed together.
  Values initial;
  std::vector<Frame> frames;
};

void PrintTo(const CrashScenario& s, std::ostream* os) {
  *os << s.name;
}

class PowerCut : public ::testing::TestWithParam<CrashScenario> {};

// Cuts the power before every step of the launch and its frames' saves (and after the last), with
// each way unsynced data can be lost. The next launch must see the values before or after the
// frame whose save was under way, whole (never some of a frame's changes without the others), and
// everything the store reported saved.
TEST_P(PowerCut, LeavesTheOldOrTheNewValuesOfAWholeFrameAtEveryStep) {
  const CrashScenario& scenario = GetParam();
  // The key written after the crash is looked up from the start, which also shows that it is
  // absent until then.
  std::vector<std::string> keys{"after"};
  std::vector<Values> states{scenario.initial};  // states[i]: after i frames
  for (const Frame& frame : scenario.frames) {
    // Each state copies the one before and lays the frame's changes over it. From music 1 and
    // volume 3, the frames volume 7 and sfx 0 give first music 1, volume 7 and then the same with
    // sfx 0, so n frames make n + 1 states.
    states.push_back(states.back());
    for (const auto& [key, value] : frame) {
      keys.push_back(key);
      states.back()[key] = value;
    }
  }

  FakeDisk dry;
  scenario.prepare(dry);
  std::vector<int> save_start;
  {
    Settings probe(kDataDir, dry);
    for (const Frame& frame : scenario.frames) {
      for (const auto& [key, value] : frame) probe.SetInt(key, value);
      // The number of the first step of this frame's save, taken after its SetInt calls and before
      // the commit.
      save_start.push_back(dry.steps());
      probe.Commit();
    }
  }
  const int total = dry.steps();

  QuietLog quiet;
  // The last round, cut == total, interrupts nothing, and it has no entry in the step log, which
  // is why the trace text tests for it.
  for (int cut = 0; cut <= total; ++cut) {
    for (auto mode : {FakeDisk::LostData::Dropped, FakeDisk::LostData::HalfWritten,
                      FakeDisk::LostData::ZeroFilled}) {
      SCOPED_TRACE("power cut before step " + std::to_string(cut) +
                   (cut < total ? ": " + dry.step_log()[cut] : " (after the last save returned)") +
                   ", unsynced data " + FakeDisk::Name(mode));
      FakeDisk disk;
      scenario.prepare(disk);
      disk.CutPowerAtStep(cut);
      size_t committed = 0;
      size_t reported = 0;  // frames whose every change was reported saved
      // The cut arrives as a PowerLoss exception from whichever call reached that step, possibly
      // the constructor. The Settings lives inside the try block so that it is gone before the
      // disk drops its unsynced data, while the two counters outlive it.
      try {
        Settings settings(kDataDir, disk);
        for (const Frame& frame : scenario.frames) {
          for (size_t i = 0; i < frame.size(); ++i) {
            // The callback answers during the commit, when i has moved on, so whether this is the
            // frame's last change is worked out now and captured by value.
            settings.SetInt(frame[i].first, frame[i].second,
                            [&, last = i + 1 == frame.size()](std::string_view error) {
                              EXPECT_EQ(error, "");
                              if (last) ++reported;
                            });
          }
          settings.Commit();
          ++committed;
        }
      } catch (const FakeDisk::PowerLoss&) {
      }
      disk.PowerCut(mode);
      // A commit that returned must have reported its frame, and one that was interrupted must not
      // have. Success announced before the last step of a save would make reported the larger
      // number.
      EXPECT_EQ(reported, committed);

      log::Capture capture;
      Settings reopened(kDataDir, disk);
      // The [0] is evaluated only when the check fails, which means there is at least one line to
      // show.
      EXPECT_TRUE(capture.Lines().empty()) << capture.Lines()[0].text;
      Values shown = Shown(reopened, keys);
      // If a save starts at step 10, a cut at 10 comes before any of it ran, so only the old
      // values are right; from 11 on either state may be on the disk. The first condition also
      // keeps the index in range once all frames are committed.
      bool save_under_way = committed < scenario.frames.size() && cut > save_start[committed];
      if (save_under_way) {
        // A mixture matches neither state: in the credit scenario, rank 3227 with score 0 would
        // fail here.
        EXPECT_THAT(shown, ::testing::AnyOf(states[committed], states[committed + 1]));
      } else {
        EXPECT_EQ(shown, states[committed]);
      }

      // The launch after the crash saves normally over whatever the crash left behind.
      reopened.SetInt("after", 1);
      reopened.Commit();
      EXPECT_TRUE(capture.Lines().empty());
      // Built from what was actually read, because after an interrupted save both the old and the
      // new state are correct.
      Values expected = shown;
      expected["after"] = 1;
      EXPECT_EQ(Shown(Settings(kDataDir, disk), keys), expected);
    }
  }
}

// The braces nest as a list of frames, each a list of key and value pairs. So the sequence
// scenario makes four saves of one change each, while the credit scenario's second frame saves two
// changes at once.
INSTANTIATE_TEST_SUITE_P(
    Scenarios, PowerCut,
    ::testing::Values(
        CrashScenario{"FirstSaveCreatesTheFolders", [](FakeDisk&) {}, {}, {{{"volume", 4}}}},
        CrashScenario{"SequenceOverAnOldFile",
                      [](FakeDisk& disk) { disk.Seed(kFile, kOldFile); },
                      kOldValues,
                      {{{"volume", 7}}, {{"sfx", 0}}, {{"volume", -5}}, {{"music", 2}}}},
        // A match's credit: rank and total score change in one frame and land together.
        CrashScenario{
            "ACreditChangesTwoValuesInOneFrame",
            [](FakeDisk& disk) { disk.Seed(kFile, R"({"PlayerRank": 3297, "PlayerScore": 0})"); },
            {{"PlayerRank", 3297}, {"PlayerScore", 0}},
            {{{"Level", 2}}, {{"PlayerRank", 3227}, {"PlayerScore", 705}}}},
        CrashScenario{"StaleTemporaryFileFromAnEarlierCrash",
                      [](FakeDisk& disk) {
                        disk.Seed(kFile, kOldFile);
                        // A leftover cut off in the middle of a key. Its 99 must not show up as
                        // the volume, and its broken text must not cause a log line when the next
                        // launch loads.
                        disk.Seed(kTemp, "{\"volume\": 99, \"garbage");
                      },
                      kOldValues,
                      {{{"volume", 8}}, {{"music", 0}}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform
