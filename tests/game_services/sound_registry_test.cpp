/*
 * Runs the sound registry against a real runtime over a throwaway content folder: a test writes a
 * JSON sound table, a runtime is started on that folder, and the registry builds one audio source
 * per entry from it. An observer on the audio layer records plays, stops and pauses, so the checks
 * can look at the state of the sources as well as at the calls they received and their order. The
 * table must be on disk before LoadSounds runs, and the helpers make the runtime before they ask
 * for the registry instance. One test uses the shipped content instead of the temporary folder.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/GameComponents.h"
#include "game_services/SoundRegistry.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/runtime.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using ::testing::HasSubstr;

// LoadSounds insists on each of these names: the broken-table test drops them one at a time and
// expects a failure. A name added here is also put into GameTable and looked up in the shipped
// table.
const char* const kGameSounds[] = {"BG1",    "BG2",   "BG3",   "BG4",    "TouchBut",
                                   "GetObj", "Tobj1", "Tobj2", "Camera", "KickStart",
                                   "KickFX", "Win",   "Die"};

// Records what the sources are asked to do, in order.
class AudioLog : public platform::AudioObserver {
 public:
  struct Event {
    std::string kind;
    // Used only as an identity to compare with; the tests never read the source through this
    // pointer.
    const platform::AudioSource* source;
  };
  void OnPlay(const platform::AudioSource& s) override { events.push_back({"play", &s}); }
  void OnStop(const platform::AudioSource& s) override { events.push_back({"stop", &s}); }
  void OnPause(const platform::AudioSource& s) override { events.push_back({"pause", &s}); }
  int Plays(const platform::AudioSource* s) const {
    int n = 0;
    // The whole && expression is added as 1 or 0, so stops, pauses and plays of other sources
    // count nothing.
    for (const Event& e : events) n += e.kind == "play" && e.source == s;
    return n;
  }
  std::vector<Event> events;
};

fs::path MakeTempDir(const char* stem) {
  // mkdtemp replaces the six X characters in place, so the pattern has to be a mutable string, and
  // after the call that same string holds the real folder name.
  std::string pattern = (fs::path(::testing::TempDir()) / (std::string(stem) + "_XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

// Every sound the game plays, on one short clip; BG tracks loop like the shipped ones.
json GameTable() {
  json sounds = json::array();
  for (const char* name : kGameSounds) {
    // rfind with position 0 can match only at the very start, which makes it a prefix test: "BG1"
    // gives 0 and loops, "TouchBut" gives npos and does not.
    bool bg = std::string(name).rfind("BG", 0) == 0;
    sounds.push_back({{"name", name}, {"clip", "Audio/Clip"}, {"loop", bg}});
  }
  return sounds;
}

// A registry over a small content folder whose sound table each test writes.
class SoundRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::log::SetTerminal(false);
    content_ = MakeTempDir("audio_content");
    data_ = MakeTempDir("audio_data");
    fs::create_directories(content_ / "Audio");
    fs::create_directories(content_ / "Data");
    fs::path shipped = fs::path(RUNWAY_SOURCE_CONTENT_DIR) / "Audio";
    // Two clips under different names let a test tell from clip->name which entry a source was
    // built from.
    fs::copy_file(shipped / "TouchBut.ogg", content_ / "Audio" / "Clip.ogg");
    fs::copy_file(shipped / "GetObj.ogg", content_ / "Audio" / "Other.ogg");
  }
  void TearDown() override {
    // The observer is a global pointer to log_, a member of this fixture, so it must be cleared
    // before the fixture dies. Clearing it before the runtime goes also keeps the shutdown from
    // reporting to the log. The folders are removed last, once no runtime is using them.
    platform::SetAudioObserver(nullptr);
    runtime_.reset();
    fs::remove_all(content_);
    fs::remove_all(data_);
  }

  void WriteTable(const json& sounds) {
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // a runtime reads it. The braces around the one name and value pair build an object,
    // {"sounds": [...]}, not an array.
    std::ofstream(content_ / "Data" / "AudioData.asset.json") << json{{"sounds", sounds}}.dump(2);
  }
  // Starts a runtime over the folder and builds the registry.
  SoundRegistry& Start() {
    runtime_ = MakeRuntime(content_);
    // Set before LoadSounds, so that a source starting to play while it is created would show up
    // in the log.
    platform::SetAudioObserver(&log_);
    SoundRegistry& audio = SoundRegistry::Instance();
    audio.LoadSounds();
    return audio;
  }
  // Starts a runtime without building the registry (for the failures of LoadSounds).
  SoundRegistry& Bare() {
    runtime_ = MakeRuntime(content_);
    return SoundRegistry::Instance();
  }
  // Only the content folder varies; the data folder is the temporary one even when the shipped
  // content is used.
  std::unique_ptr<platform::Runtime> MakeRuntime(const fs::path& content) {
    platform::RuntimeOptions options;
    options.content_dir = content;
    options.data_dir = data_;
    auto runtime = std::make_unique<platform::Runtime>(options);
    runway::LinkGame(*runtime);
    return runtime;
  }
  // Throws on an unknown name, so a typo in a test fails with that name instead of following a
  // null pointer. The reference is to the live source, and later plays show through it.
  platform::AudioSource& Source(SoundRegistry& audio, const std::string& name) {
    Sound* sound = audio.FindSound(name);
    if (!sound) throw std::runtime_error("no sound " + name);
    return *sound->source;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) runtime_->Step();
  }

  fs::path content_;
  fs::path data_;
  std::unique_ptr<platform::Runtime> runtime_;
  AudioLog log_;
};

// "Bare" leaves out all the optional fields, and "Full" sets each to something other than its
// default, such as volume 0.3 against 0.75, so a field that was ignored on loading cannot pass
// unnoticed.
TEST_F(SoundRegistryTest, EachEntryGetsItsOwnSourceAndMissingFieldsTakeTheDefaults) {
  json table = GameTable();
  table.push_back({{"name", "Bare"}, {"clip", "Audio/Other"}});
  table.push_back({{"name", "Full"},
                   {"clip", "Audio/Clip"},
                   {"volume", 0.3},
                   {"volumeVariance", 0.0},
                   {"pitch", 1.5},
                   {"pitchVariance", 0.25},
                   {"loop", true}});
  WriteTable(table);
  SoundRegistry& audio = Start();

  ASSERT_EQ(audio.sounds.size(), table.size());
  EXPECT_NE(audio.Object().GetComponent<platform::AudioListener>(), nullptr);
  // Gathers the sources in component order, to be matched with the entries index by index. The
  // size check after the loop has to be fatal, because made[i] is read for every entry.
  std::vector<const platform::AudioSource*> made;
  for (const auto& c : audio.Object().Components())
    if (auto* s = dynamic_cast<const platform::AudioSource*>(c.get())) made.push_back(s);
  ASSERT_EQ(made.size(), audio.sounds.size()) << "one source per entry, on the manager's object";
  for (size_t i = 0; i < audio.sounds.size(); ++i) {
    const Sound& s = audio.sounds[i];
    SCOPED_TRACE(s.name);
    EXPECT_EQ(s.source, made[i]) << "sources are made in table order";
    EXPECT_EQ(s.source->clip, s.clip);
    EXPECT_EQ(s.source->loop, s.loop);
    EXPECT_FALSE(s.source->play_on_awake);
    EXPECT_EQ(s.source->output, audio.mixerGroup);
    EXPECT_EQ(log_.Plays(s.source), 0) << "nothing plays on creation";
  }

  const Sound& bare = *audio.FindSound("Bare");
  ASSERT_NE(bare.clip, nullptr);
  // The clip's name is the last part of its path: "Audio/Other" becomes "Other".
  EXPECT_EQ(bare.clip->name, "Other");
  EXPECT_FLOAT_EQ(bare.volume, 0.75f);
  EXPECT_FLOAT_EQ(bare.volumeVariance, 0.1f);
  EXPECT_FLOAT_EQ(bare.pitch, 1.0f);
  EXPECT_FLOAT_EQ(bare.pitchVariance, 0.1f);
  EXPECT_FALSE(bare.loop);
  const Sound& full = *audio.FindSound("Full");
  EXPECT_FLOAT_EQ(full.volume, 0.3f);
  EXPECT_FLOAT_EQ(full.volumeVariance, 0.0f);
  EXPECT_FLOAT_EQ(full.pitch, 1.5f);
  EXPECT_FLOAT_EQ(full.pitchVariance, 0.25f);
  EXPECT_TRUE(full.loop);
}

TEST_F(SoundRegistryTest, ShippedTableRegistersEverySoundTheGamePlays) {
  // Neither Start nor Bare fits here, since both use the temporary folder. No observer is set, as
  // this test checks only the loading.
  runtime_ = MakeRuntime(RUNWAY_SOURCE_CONTENT_DIR);
  SoundRegistry& audio = SoundRegistry::Instance();
  ASSERT_NO_THROW(audio.LoadSounds());
  for (const char* name : kGameSounds) {
    Sound* sound = audio.FindSound(name);
    ASSERT_NE(sound, nullptr) << name;
    EXPECT_NE(sound->clip, nullptr) << name;
  }
}

TEST_F(SoundRegistryTest, BrokenOrIncompleteTablesFailNamingTheFileAndTheProblem) {
  // `edit` changes a fresh copy of the full table, so cases do not affect each other. Each string
  // in `message` must occur somewhere in the error text, in any order.
  struct Case {
    std::string label;
    std::function<void(json&)> edit;  // null: no table at all
    std::vector<std::string> message;
  };
  // The edits hit entries 4, 2 and 0, so the path in the message, such as sounds[4].clip, has to
  // be taken from the entry at fault.
  std::vector<Case> cases = {
      {"no table", nullptr, {"Data/AudioData"}},
      {"clip that does not exist",
       [](json& t) { t[4]["clip"] = "Audio/Nothing"; },
       {"AudioData.asset.json", "sounds[4].clip", "Audio/Nothing"}},
      {"volume of the wrong kind",
       [](json& t) { t[2]["volume"] = "loud"; },
       {"AudioData.asset.json", "sounds[2].volume"}},
      {"entry without a name",
       [](json& t) { t[0].erase("name"); },
       {"AudioData.asset.json", "sounds[0].name"}},
  };
  // One more case per game sound, 13 on top of the 4 above. The name is expected in double quotes
  // in the message.
  for (const char* name : kGameSounds) {
    cases.push_back({std::string("without ") + name,
                     [name](json& t) {
                       // The loop must end right after the erase, which invalidates the iterator.
                       for (auto it = t.begin(); it != t.end(); ++it)
                         if ((*it)["name"] == name) {
                           t.erase(it);
                           break;
                         }
                     },
                     {"Data/AudioData", std::string("\"") + name + "\""}});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Removes what the previous case wrote; without this the case with a null edit would find an
    // old table.
    fs::remove(content_ / "Data" / "AudioData.asset.json");
    if (c.edit) {
      json table = GameTable();
      c.edit(table);
      WriteTable(table);
    }
    SoundRegistry& audio = Bare();
    // Only ContentError counts as the right failure; another exception type would leave the loop
    // and fail the test. A table that loads is a non-fatal failure, so the remaining cases still
    // run.
    try {
      audio.LoadSounds();
      ADD_FAILURE() << "InitAudio accepted the table";
    } catch (const platform::ContentError& e) {
      for (const std::string& part : c.message) EXPECT_THAT(e.what(), HasSubstr(part));
    }
    // Bare builds the new runtime before the assignment drops the old one, so without this reset
    // two runtimes would exist at once.
    runtime_.reset();
  }
}

// The variance is a fraction of the base value, half of it on each side. Volume 0.75 with variance
// 0.1 stays within 0.7125 and 0.7875, and pitch 1.2 with variance 0.3 within 1.02 and 1.38.
TEST_F(SoundRegistryTest, PlayVariesVolumeAndPitchByHalfTheVarianceEitherWay) {
  json table = GameTable();
  table.push_back({{"name", "Varied"},
                   {"clip", "Audio/Clip"},
                   {"volume", 0.75},
                   {"volumeVariance", 0.1},
                   {"pitch", 1.2},
                   {"pitchVariance", 0.3}});
  WriteTable(table);
  SoundRegistry& audio = Start();
  platform::AudioSource& source = Source(audio, "Varied");
  // The starting values lie outside the possible ranges, so the first play replaces all four.
  float vmin = 10, vmax = 0, pmin = 10, pmax = 0;
  for (int i = 0; i < 2000; ++i) {
    audio.Play("Varied");
    ASSERT_GE(source.volume, 0.75f * 0.95f - 1e-6f);
    ASSERT_LE(source.volume, 0.75f * 1.05f + 1e-6f);
    ASSERT_GE(source.pitch, 1.2f * 0.85f - 1e-6f);
    ASSERT_LE(source.pitch, 1.2f * 1.15f + 1e-6f);
    vmin = std::min(vmin, source.volume);
    vmax = std::max(vmax, source.volume);
    pmin = std::min(pmin, source.pitch);
    pmax = std::max(pmax, source.pitch);
  }
  // The spread is used in full, around the base in both directions.
  EXPECT_LT(vmin, 0.75f * 0.955f);
  // The limits sit just inside the ends: 0.955 is a twentieth of the way from 0.95 to 1.05, and
  // 0.86 a thirtieth of the way from 0.85 to 1.15. Over 2000 plays both ends must be approached.
  EXPECT_GT(vmax, 0.75f * 1.045f);
  EXPECT_LT(pmin, 1.2f * 0.86f);
  EXPECT_GT(pmax, 1.2f * 1.14f);
  EXPECT_EQ(log_.Plays(&source), 2000);
}

// A second generator with the same seed replays the draws: first ±0.1, half of the 0.2 volume
// variance, then ±0.2, half of the 0.4 pitch variance. Swapping the draws in Play would give other
// values.
TEST_F(SoundRegistryTest, PlayDrawsTheVolumeFirstThenThePitch) {
  json table = GameTable();
  table.push_back({{"name", "Varied"},
                   {"clip", "Audio/Clip"},
                   {"volume", 0.6},
                   {"volumeVariance", 0.2},
                   {"pitch", 0.9},
                   {"pitchVariance", 0.4}});
  WriteTable(table);
  SoundRegistry& audio = Start();
  // Seeded after Start, so nothing drawn during loading can shift the sequence.
  platform::CosmeticRandom().Seed(2024);
  platform::Random expected(2024);
  // A copy of the generator's state; it would no longer compare equal after a draw.
  const platform::Random game = platform::GameRandom();
  for (int i = 0; i < 5; ++i) {
    audio.Play("Varied");
    float v = expected.Range(-0.1f, 0.1f);
    float q = expected.Range(-0.2f, 0.2f);
    EXPECT_FLOAT_EQ(Source(audio, "Varied").volume, 0.6f * (1.0f + v));
    EXPECT_FLOAT_EQ(Source(audio, "Varied").pitch, 0.9f * (1.0f + q));
  }
  EXPECT_EQ(platform::GameRandom(), game) << "sound variation never draws from the game's stream";
}

// Compares with EXPECT_EQ, not EXPECT_FLOAT_EQ: a zero variance must give a factor of exactly 1,
// with no rounding left over.
TEST_F(SoundRegistryTest, ZeroVarianceKeepsTheBaseValuesExactly) {
  json table = GameTable();
  table.push_back({{"name", "Steady"},
                   {"clip", "Audio/Clip"},
                   {"volume", 0.43},
                   {"volumeVariance", 0},
                   {"pitch", 1.37},
                   {"pitchVariance", 0}});
  WriteTable(table);
  SoundRegistry& audio = Start();
  for (int i = 0; i < 20; ++i) {
    audio.Play("Steady");
    EXPECT_EQ(Source(audio, "Steady").volume, 0.43f);
    EXPECT_EQ(Source(audio, "Steady").pitch, 1.37f);
  }
}

TEST_F(SoundRegistryTest, PlayingAPlayingSoundRestartsItsOneSource) {
  WriteTable(GameTable());
  SoundRegistry& audio = Start();
  platform::AudioSource& bg = Source(audio, "BG2");
  audio.Play("BG2");
  // Engine time has to advance between the two plays, or the second start time could not be
  // greater than the first.
  Frames(30);
  double first = bg.started;
  audio.Play("BG2");
  EXPECT_GT(bg.started, first) << "played again from the beginning";
  EXPECT_TRUE(bg.IsPlaying());
  EXPECT_EQ(log_.Plays(&bg), 2);
}

TEST_F(SoundRegistryTest, SetSoundLeavesOnlyTheChosenBackgroundTrackPlaying) {
  WriteTable(GameTable());
  SoundRegistry& audio = Start();
  // Asks the sources themselves and lists the names in track order, so one comparison shows both
  // that the chosen track plays and that the others do not.
  auto playing = [&] {
    std::vector<std::string> on;
    for (int k = 1; k <= 4; ++k)
      if (Source(audio, "BG" + std::to_string(k)).IsPlaying())
        on.push_back("BG" + std::to_string(k));
    return on;
  };
  using V = std::vector<std::string>;

  audio.PlayMusic(1);
  EXPECT_EQ(playing(), V{"BG1"});
  Frames(10);

  // Drops the events of PlayMusic(1), so that the four counted below belong to PlayMusic(3) alone.
  // Tracks that were already silent get a stop too.
  log_.events.clear();
  audio.PlayMusic(3);
  EXPECT_EQ(playing(), V{"BG3"});
  ASSERT_EQ(log_.events.size(), 4u) << "k = 1..4 in order: stop, stop, play, stop";
  const char* kinds[] = {"stop", "stop", "play", "stop"};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(log_.events[k].kind, kinds[k]) << k + 1;
    EXPECT_EQ(log_.events[k].source, &Source(audio, "BG" + std::to_string(k + 1)));
  }
  Frames(10);

  double before = Source(audio, "BG3").started;
  audio.PlayMusic(3);
  EXPECT_EQ(playing(), V{"BG3"});
  EXPECT_GT(Source(audio, "BG3").started, before) << "the chosen track restarts";

  // No track number matches these values, so all four tracks are stopped and the result is
  // silence. Playing track 3 first in each round gives the call something to stop.
  for (int outside : {0, 5, -1}) {
    audio.PlayMusic(3);
    log_.events.clear();
    audio.PlayMusic(outside);
    EXPECT_EQ(playing(), V{}) << outside;
    EXPECT_EQ(log_.events.size(), 4u);
    for (const auto& e : log_.events) EXPECT_EQ(e.kind, "stop");
  }
}

TEST_F(SoundRegistryTest, PauseAndStopReachTheNamedSourceOnly) {
  WriteTable(GameTable());
  SoundRegistry& audio = Start();
  audio.Play("BG1");
  audio.Play("BG2");
  audio.Pause("BG1");
  EXPECT_TRUE(Source(audio, "BG1").Paused());
  EXPECT_FALSE(Source(audio, "BG1").IsPlaying());
  EXPECT_TRUE(Source(audio, "BG2").IsPlaying());
  audio.Stop("BG2");
  EXPECT_FALSE(Source(audio, "BG2").IsPlaying());
  audio.Play("BG1");
  EXPECT_TRUE(Source(audio, "BG1").IsPlaying()) << "a paused sound plays again";
}

TEST_F(SoundRegistryTest, UnknownNameWarnsAndChangesNothing) {
  WriteTable(GameTable());
  SoundRegistry& audio = Start();
  std::vector<float> volumes;
  for (const Sound& s : audio.sounds) volumes.push_back(s.source->volume);
  platform::log::Capture capture;
  // Play draws from this generator. With a known seed, a single draw made for an unknown name
  // would put its next number out of step with the fresh generator below.
  platform::CosmeticRandom().Seed(7);
  audio.Play("Trumpet");
  audio.Pause("Trumpet");
  audio.Stop("bg1");  // names are matched exactly
  // One warning from Play and one from Pause.
  EXPECT_EQ(capture.Count("Sound: Trumpet not found!"), 2u);
  EXPECT_EQ(capture.Count("Sound: bg1 not found!"), 1u);
  for (const auto& line : capture.Lines()) EXPECT_EQ(line.level, platform::log::Level::Warning);
  EXPECT_TRUE(log_.events.empty());
  for (size_t i = 0; i < audio.sounds.size(); ++i)
    EXPECT_EQ(audio.sounds[i].source->volume, volumes[i]);
  platform::Random untouched(7);
  EXPECT_EQ(platform::CosmeticRandom().NextU32(), untouched.NextU32()) << "no random draw was made";
}

// A repeated name is not a loading error: the second entry gets its own source, but lookups by
// name stop at the first. The clip names tell them apart, "Clip" for the table's own entry and
// "Other" for the added one.
TEST_F(SoundRegistryTest, OfTwoEntriesWithOneNameOnlyTheFirstIsPlayed) {
  json table = GameTable();
  table.push_back({{"name", "GetObj"}, {"clip", "Audio/Other"}, {"volumeVariance", 0}});
  WriteTable(table);
  SoundRegistry& audio = Start();
  const platform::AudioSource* first = &Source(audio, "GetObj");
  const platform::AudioSource* second = audio.sounds.back().source;
  ASSERT_NE(first, second);
  EXPECT_EQ(first->clip->name, "Clip");
  for (int i = 0; i < 10; ++i) audio.Play("GetObj");
  EXPECT_EQ(log_.Plays(first), 10);
  EXPECT_EQ(log_.Plays(second), 0);
  audio.Stop("GetObj");
  EXPECT_FALSE(first->IsPlaying());
}

TEST_F(SoundRegistryTest, TouchButPlaysTheTapSound) {
  WriteTable(GameTable());
  SoundRegistry& audio = Start();
  audio.PlayTap();
  // Exactly one event, so the tap sound neither stops nor plays anything else.
  ASSERT_EQ(log_.events.size(), 1u);
  EXPECT_EQ(log_.events[0].kind, "play");
  EXPECT_EQ(log_.events[0].source, &Source(audio, "TouchBut"));
}

}  // namespace
