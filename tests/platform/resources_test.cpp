/*
 * These tests write small content files into the fixture's folder, load them by path without the
 * extension, and check what comes back. A missing file gives null, a repeated load gives the same
 * pointer, and faulty content throws a ContentError whose text must name the file and, inside
 * JSON, the path of the key. Text, typed records, sprites, audio clips and templates are covered
 * in turn. Templates are also built into scene objects, to check references between nodes and the
 * clean-up after a failed build.
 */
#include "platform/resources.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "platform/ui.h"
#include "runtime_fixture.h"

namespace platform {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ResourcesTest = testing::RuntimeTest;

// A small data record read through the typed reader.
struct Grading {
  // These defaults hold until Read fills the record. badge is a plain pointer to a sprite the
  // record does not own.
  int rounds = 0;
  float weight = 0;
  std::vector<std::string> judges;
  const Sprite* badge = nullptr;
  std::vector<int> scores;
  // Reads the keys in order and stops at the first fault, since the reader throws. A file lacking
  // both rounds and badge would thus report rounds.
  static Grading Read(const JsonReader& r, const nlohmann::json& j) {
    Grading g;
    g.rounds = r.Int(j, "rounds");
    // The third argument is the fallback for a missing key. A value that is present is still
    // checked, so 1e300 is an error and not 1.0.
    g.weight = r.Float(j, "weight", 1.0f);
    g.judges = r.StringList(j, "judges");
    g.badge = r.SpriteRef(j, "badge");
    // Each hands over one list element at a time and keeps its index in the key path, so a fault
    // in the second level is reported as 'levels[1].score'.
    r.Each(j, "levels",
           [&](const nlohmann::json& level, size_t) { g.scores.push_back(r.Int(level, "score")); });
    return g;
  }
};

TEST_F(ResourcesTest, TextDropsOnlyTheByteOrderMark) {
  // The three leading bytes are the UTF-8 byte order mark; line ends must come through untouched.
  // The last escape stops at the "o" because that is no hex digit. A text starting with a letter
  // from a to f would be swallowed by it.
  Write("Data/Lines.txt", "\xEF\xBB\xBFone\r\ntwo\r\n");
  Write("Data/Table.tsv", "a\tb\n");
  const std::string* text = resources().LoadText("Data/Lines");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(*text, "one\r\ntwo\r\n");
  EXPECT_EQ(*resources().LoadText("Data/Table"), "a\tb\n");
  // Compares addresses, not contents: the second load must return the same string object.
  EXPECT_EQ(resources().LoadText("Data/Lines"), text);  // cached
  EXPECT_EQ(resources().LoadText("Data/Absent"), nullptr);
}

TEST_F(ResourcesTest, DataAssetReadsIntoARecord) {
  // Width and height differ so that swapping them would show.
  WritePng("UI/Badge", 4, 2);
  Write("Data/Grading.asset.json",
        R"({"rounds": 3, "judges": ["A", "B"], "badge": "UI/Badge",
            "levels": [{"score": 5}, {"score": 7}]})");
  // The JSON has no weight, so the record must come out with the fallback of 1.0.
  const Grading* g = resources().LoadAsset<Grading>("Data/Grading");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->rounds, 3);
  EXPECT_EQ(g->weight, 1.0f);
  EXPECT_THAT(g->judges, ElementsAre("A", "B"));
  ASSERT_NE(g->badge, nullptr);
  EXPECT_EQ(g->badge->width, 4);
  EXPECT_EQ(g->badge->height, 2);
  EXPECT_THAT(g->scores, ElementsAre(5, 7));
  EXPECT_EQ(resources().LoadAsset<Grading>("Data/Grading"), g);
  EXPECT_EQ(resources().LoadAsset<Grading>("Data/None"), nullptr);
}

struct BrokenCase {
  const char* name;
  // A std::string, unlike its neighbours, because one case builds its text at run time.
  std::string json;
  const char* message;  // what the error must say besides the file
};

// Takes the parameter through WithParamInterface because RuntimeTest already brings the gtest base
// class; TestWithParam would add a second one.
class BrokenAssetTest : public testing::RuntimeTest,
                        public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenAssetTest, ErrorNamesTheFileAndTheKeyPath) {
  // The sprite exists, so a case that names UI/Badge cannot fail on it and hide the fault under
  // test.
  WritePng("UI/Badge", 1, 1);
  Write("Data/Broken.asset.json", GetParam().json);
  try {
    resources().LoadAsset<Grading>("Data/Broken");
    // Reached when nothing was thrown. An exception of another type is not caught here and fails
    // the test as well.
    FAIL() << "no error";
  } catch (const ContentError& e) {
    EXPECT_THAT(e.what(), HasSubstr("Broken.asset.json"));
    EXPECT_THAT(e.what(), HasSubstr(GetParam().message));
  }
}

// Cases that get past parsing carry one fault each, with every other required key in order.
// Parsing faults come before any key is read, so {"rounds": 1e999} may leave the rest out. The
// 100000 open brackets are never closed, yet the depth is what must be reported, so the limit of
// 256 has to act before the end of the text is reached. The last argument turns each case's name
// into its test name.
INSTANTIATE_TEST_SUITE_P(
    Inputs, BrokenAssetTest,
    ::testing::Values(
        BrokenCase{"MissingKey", R"({"judges": [], "badge": "UI/Badge", "levels": []})",
                   "key 'rounds': is missing"},
        BrokenCase{"WrongType",
                   R"({"rounds": "3", "judges": [], "badge": "UI/Badge", "levels": []})",
                   "key 'rounds': expected an integer, found a string"},
        BrokenCase{"WrongTypeInList",
                   R"({"rounds": 3, "judges": ["A", 2], "badge": "UI/Badge", "levels": []})",
                   "key 'judges[1]': expected a string, found a number"},
        BrokenCase{"NestedKey",
                   R"({"rounds": 3, "judges": [], "badge": "UI/Badge",
                       "levels": [{"score": 1}, {"scor": 2}]})",
                   "key 'levels[1].score': is missing"},
        BrokenCase{"BadJson", R"({"rounds": 3,,})", "is not valid JSON"},
        BrokenCase{"BeyondADouble", R"({"rounds": 1e999})",
                   "is not valid JSON: number overflow parsing '1e999'"},
        BrokenCase{"DeepNesting", "{\"rounds\": " + std::string(100000, '[') + "}",
                   "is nested deeper than 256 levels"},
        // 2^64 - 1 once wrapped to -1 on its way to a 32-bit integer.
        BrokenCase{"HugeUnsigned",
                   R"({"rounds": 18446744073709551615, "judges": [], "badge": "UI/Badge",
                       "levels": []})",
                   "key 'rounds': does not fit a 32-bit integer"},
        BrokenCase{"BeyondAFloat",
                   R"({"rounds": 3, "judges": [], "badge": "UI/Badge", "weight": 1e300,
                       "levels": []})",
                   "key 'weight': is outside the range of a 32-bit float"},
        BrokenCase{"MissingSprite",
                   R"({"rounds": 3, "judges": [], "badge": "UI/Gone", "levels": []})",
                   "key 'badge': names the sprite 'UI/Gone', which does not exist"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResourcesTest, SpritesOfAFolderComeSortedByName) {
  // Written out of order, so the result cannot be sorted by chance of creation. Names compare
  // character by character, which puts c10 before c2, as '1' sorts before '2'.
  for (const char* name : {"b", "A", "a", "c10", "c2"})
    WritePng(std::string("Items/") + name, 1, 1);
  Write("Items/notes.txt", "not a sprite");
  std::vector<std::string> names;
  for (const Sprite* s : resources().LoadAllSprites("Items")) names.push_back(s->name);
  EXPECT_THAT(names, ElementsAre("A", "a", "b", "c10", "c2"));
  EXPECT_TRUE(resources().LoadAllSprites("Nowhere").empty());
  // Added after the folder was listed. The extension alone does not make a sprite: bytes that are
  // not a PNG must throw, rather than count as missing.
  Write("Items/Fake.png", "not a png at all, long enough.");
  EXPECT_THROW(resources().LoadSprite("Items/Fake"), ContentError);
}

// Something other than a file under a content file's name is reported as what it is; before, each
// loader took it for a missing file, and a FIFO was one open away from blocking the start.
TEST_F(ResourcesTest, WhatStandsInPlaceOfAContentFileIsNamed) {
  namespace fs = std::filesystem;
  // The odd objects are put straight into the content folder, past the Write helper, which makes
  // ordinary files.
  const fs::path content = resources().Root();
  // make puts something at the given path that is not a regular file, and says is how the error
  // must describe it.
  struct Kind {
    const char* says;
    std::function<void(const fs::path&)> make;
  };
  // A relative link target is resolved from the link's own folder. The loop is therefore a link to
  // its own file name, and the dangling link points at Gone/File beside it, where nothing exists.
  const Kind kinds[] = {
      {"is a FIFO, not a regular file",
       [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0); }},
      {"is a folder, not a regular file", [](const fs::path& at) { fs::create_directory(at); }},
      {"is a symbolic link loop",
       [](const fs::path& at) { fs::create_symlink(at.filename(), at); }},
      {"is a dangling symbolic link to Gone/File",
       [](const fs::path& at) { fs::create_symlink("Gone/File", at); }},
  };
  // file is the full name on disk, while load asks for the same content the way a caller would, by
  // its path without the extension.
  struct Loader {
    const char* file;
    std::function<void(Resources&)> load;
  };
  // One entry for each way of loading. LoadAllSprites is given the folder, so it must stumble over
  // Items/Odd.png while listing it.
  const Loader loaders[] = {
      {"Data/Lines.txt", [](Resources& r) { r.LoadText("Data/Lines"); }},
      {"Data/Grading.asset.json", [](Resources& r) { r.LoadAsset<Grading>("Data/Grading"); }},
      {"Prefabs/Panel.prefab.json", [](Resources& r) { r.LoadTemplate("Prefabs/Panel"); }},
      {"UI/Badge.png", [](Resources& r) { r.LoadSprite("UI/Badge"); }},
      {"Items/Odd.png", [](Resources& r) { r.LoadAllSprites("Items"); }},
      {"Sounds/Click.ogg", [](Resources& r) { r.LoadAudioClip("Sounds/Click"); }},
      {"Materials/Red.mat.json", [](Resources& r) { r.LoadMaterial("Materials/Red"); }},
      {"Animation/Model.controller.json",
       [](Resources& r) { r.LoadController("Animation/Model"); }},
  };
  for (const Kind& kind : kinds) {
    for (const Loader& loader : loaders) {
      SCOPED_TRACE(std::string(loader.file) + " " + kind.says);
      const fs::path at = content / loader.file;
      fs::create_directories(at.parent_path());
      kind.make(at);
      // A new loader for each pair, so that nothing remembered from an earlier round can answer
      // instead of the disk.
      Resources fresh(content);
      try {
        loader.load(fresh);
        // Records the failure but carries on, so the object is still removed below.
        ADD_FAILURE() << "loaded";
      } catch (const ContentError& e) {
        // The full path and the description must stand next to each other, so naming the right
        // file with the wrong kind is not enough.
        EXPECT_THAT(e.what(), HasSubstr(at.string() + ": " + kind.says));
      }
      // Clears the path for the next kind. A link is removed itself, without being followed, and
      // the folder made here is empty, so a plain remove is enough.
      fs::remove(at);
    }
  }
}

// Writes the lowest bytes of value, least significant first: Le(8000, 4) is 0x1f40 and gives 40 1f
// 00 00. bytes may be at most 8, beyond which the shift would exceed the 64-bit value.
std::string Le(uint64_t value, int bytes) {
  std::string s;
  for (int i = 0; i < bytes; ++i) s += static_cast<char>((value >> (8 * i)) & 0xff);
  return s;
}

// An Ogg page around one packet (no checksum: the reader does not need it).
std::string OggPage(uint64_t granule, int flags, const std::string& packet) {
  // The packet's size goes into a single length byte, and in Ogg a length of 255 means that the
  // packet continues. Packets must therefore stay below 255 bytes. Zero bytes are built with a
  // counted string, since a "\0" literal would end at once and add nothing. In flags, 2 marks the
  // first page of a stream and 4 the last.
  return "OggS" + std::string(1, '\0') + std::string(1, static_cast<char>(flags)) + Le(granule, 8) +
         Le(7, 4) + Le(0, 4) + Le(0, 4) + std::string(1, '\1') +
         std::string(1, static_cast<char>(packet.size())) + packet;
}

// The Vorbis identification header: version 0, channels, rate, bitrates, block sizes, framing.
std::string VorbisId(int channels, uint32_t rate) {
  // Makes 30 bytes in all, well within one length byte of OggPage. channels is stored in one byte,
  // and 0 is allowed here so that a test can build a header that must be refused.
  return "\x01vorbis" + Le(0, 4) + std::string(1, static_cast<char>(channels)) + Le(rate, 4) +
         std::string(12, '\0') + "\xb8\x01";
}

TEST_F(ResourcesTest, OggVorbisLengthComesFromItsHeadersAndBrokenFilesNameTheProblem) {
  // Plain words stand in the place of the real comment and set-up packets. The clip still loads,
  // so its length cannot depend on decoding them.
  const std::string middle = OggPage(0, 0, "comments and set-up");
  // Half a second of stereo at 8 kHz: the last page's granule position is the frame count.
  Write("Sounds/Click.ogg", OggPage(0, 2, VorbisId(2, 8000)) + middle + OggPage(4000, 4, "audio"));
  const AudioClip* clip = resources().LoadAudioClip("Sounds/Click");
  ASSERT_NE(clip, nullptr);
  // 4000 frames at 8000 per second make 0.5 s. The two channels do not enter into it, as a frame
  // holds one sample for each.
  EXPECT_FLOAT_EQ(clip->length, 0.5f);
  EXPECT_EQ(clip->frames, 4000u);
  EXPECT_EQ(clip->sample_rate, 8000);
  EXPECT_EQ(clip->channels, 2);
  EXPECT_EQ(resources().LoadAudioClip("Sounds/Absent"), nullptr);

  // A complete mono file, from which a case below takes a single byte to get one that is cut
  // short.
  const std::string whole = OggPage(0, 2, VorbisId(1, 22050)) + middle + OggPage(100, 4, "x");
  // name serves both as the file's name and as the text that the error must contain.
  struct Case {
    const char* name;
    std::string bytes;
    const char* problem;
  };
  // The cases go from the outside in: no Ogg at all, an Ogg stream of another codec, a Vorbis
  // header without channels, and a bad end. The Opus packet is 30 bytes long like a Vorbis header,
  // so its length cannot give it away. CutShort ends with a page that announces one byte and has
  // none; NoLength ends with a granule position of 0, which gives no frame count.
  for (const Case& c : {
           Case{"Wave", "RIFF....WAVEfmt ", "is not an Ogg file"},
           Case{"Empty", "", "is not an Ogg file"},
           Case{"Opus", OggPage(0, 2, "OpusHead" + std::string(22, '\1')) + middle,
                "no Vorbis identification header"},
           Case{"NoChannels", OggPage(0, 2, VorbisId(0, 22050)) + middle,
                "has 0 channels at 22050 Hz"},
           Case{"CutShort", whole.substr(0, whole.size() - 1),
                "does not end with a whole Ogg page"},
           Case{"NoLength", OggPage(0, 2, VorbisId(1, 22050)) + middle + OggPage(0, 4, "x"),
                "does not end with a whole Ogg page"},
       }) {
    SCOPED_TRACE(c.name);
    Write(std::string("Sounds/") + c.name + ".ogg", c.bytes);
    try {
      resources().LoadAudioClip(std::string("Sounds/") + c.name);
      ADD_FAILURE() << "no content error";
    } catch (const ContentError& e) {
      EXPECT_THAT(e.what(), HasSubstr(std::string(c.name) + ".ogg"));
      EXPECT_THAT(e.what(), HasSubstr(c.problem));
    }
  }
}

// checkmark and fillRect name nodes by their path below the template's root, such as
// "Toggle/Check". Check is inactive here although its toggle is on, and the fill spans the whole
// bar although the slider is at 0; the test looks at how both are settled.
constexpr const char* kPanel = R"({
  "name": "Panel", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
  "components": [{"type": "CanvasGroup", "alpha": 0.5, "input": false}],
  "children": [
    {"name": "Toggle", "rect": {"size": [80, 40]},
     "components": [{"type": "Image", "sprite": "UI/Box", "color": [1, 0, 0, 1]},
                    {"type": "Toggle", "isOn": true, "checkmark": "Toggle/Check"}],
     "children": [{"name": "Check", "active": false, "rect": {}}]},
    {"name": "Bar", "rect": {"size": [200, 20]},
     "components": [{"type": "Slider", "value": 0, "fillRect": "Bar/Fill"}],
     "children": [{"name": "Fill", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1]}}]},
    {"name": "Label", "active": false, "rect": {"pos": [5, 6]},
     "components": [{"type": "Text", "text": "Hi", "alignment": "right"}]},
    {"name": "Stage", "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2]}
  ]})";

TEST_F(ResourcesTest, TemplateBuildsNodesComponentsAndNodeReferences) {
  WritePng("UI/Box", 8, 8);
  Write("Prefabs/Panel.prefab.json", kPanel);
  SceneObject& canvas = scene().Create("Canvas");
  canvas.AddComponent<Canvas>();
  const Template* prefab = resources().LoadTemplate("Prefabs/Panel");
  ASSERT_NE(prefab, nullptr);
  // Given a parent, the new root hangs below it. The call further down leaves the parent out.
  SceneObject& root = resources().Instantiate(*prefab, scene(), &canvas);
  EXPECT_EQ(root.Parent(), &canvas);
  auto* group = root.GetComponent<CanvasGroup>();
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->Alpha(), 0.5f);
  EXPECT_FALSE(group->Input());
  SceneObject* toggle_node = root.Find("Toggle");
  ASSERT_NE(toggle_node, nullptr);
  auto* toggle = toggle_node->GetComponent<Toggle>();
  ASSERT_NE(toggle, nullptr);
  // The path from the JSON must have become a pointer to the node of this very instance.
  EXPECT_EQ(toggle->checkmark, root.Find("Toggle/Check"));
  // The checkmark shows the toggle's state, whatever the template's own flag says.
  EXPECT_TRUE(toggle->IsOn());
  EXPECT_TRUE(toggle->checkmark->ActiveSelf());
  auto* image = toggle_node->GetComponent<Image>();
  ASSERT_NE(image, nullptr);
  ASSERT_NE(image->GetSprite(), nullptr);
  EXPECT_EQ(image->GetSprite()->name, "Box");
  EXPECT_EQ(image->color, glm::vec4(1, 0, 0, 1));
  EXPECT_EQ(toggle_node->RectSize(), glm::vec2(80, 40));
  // A slider at its minimum empties its fill from the start.
  EXPECT_EQ(root.Find("Bar/Fill")->Rect().anchor_max.x, 0.0f);
  SceneObject* label = root.Find("Label");
  EXPECT_FALSE(label->ActiveSelf());
  EXPECT_EQ(label->GetComponent<Text>()->Value(), "Hi");
  // The word "right" is stored as the number 2.
  EXPECT_EQ(label->GetComponent<Text>()->alignment, 2);
  EXPECT_EQ(label->AnchoredPosition(), glm::vec2(5, 6));
  SceneObject* stage = root.Find("Stage");
  EXPECT_EQ(stage->LocalPosition(), glm::vec3(1, 2, 3));
  // A turn of 90 degrees about y has the quaternion part y = sin(45°), about 0.7071. It is
  // compared with a tolerance because it comes from trigonometry.
  EXPECT_NEAR(stage->LocalRotation().y, std::sqrt(0.5f), 1e-5f);
  EXPECT_EQ(stage->LocalScale(), glm::vec3(2));
  // Instances are independent.
  SceneObject& second = resources().Instantiate(*prefab, scene());
  // The same path in the second instance must lead to a different object; a shared checkmark would
  // let one panel switch the other's.
  EXPECT_NE(second.Find("Toggle/Check"), toggle->checkmark);
}

struct BrokenTemplate {
  const char* name;
  const char* json;
  // The part of the error after the file name, which the test checks separately.
  const char* message;
};

class BrokenTemplateTest : public testing::RuntimeTest,
                           public ::testing::WithParamInterface<BrokenTemplate> {};

TEST_P(BrokenTemplateTest, FailsWithFileAndKeyAndLeavesNothingBehind) {
  Write("Prefabs/Bad.prefab.json", GetParam().json);
  // A live object unrelated to the template. Cleaning up after the failure must leave it alone,
  // and its probe counts any destruction.
  SceneObject& keep = scene().Create("Keep");
  // Shared, because the handler can still run when Keep is torn down, after this function's own
  // variables are gone.
  auto kept_destroyed = std::make_shared<int>(0);  // Keep outlives the test body
  keep.AddComponent<testing::Probe>(0u).on_destroy = [kept_destroyed] { ++*kept_destroyed; };
  SceneObject& doomed = scene().Create("Doomed");
  // Destruction is merely requested here and carried out at the end of a frame. The failed build
  // happens in between, so its clean-up could wrongly free this object early.
  scene().Destroy(doomed);
  ObjectRef doomed_ref = doomed.Ref();
  try {
    // Loading and building share one try block, so a case passes whichever of the two steps
    // notices the fault.
    const Template* t = resources().LoadTemplate("Prefabs/Bad");
    ASSERT_NE(t, nullptr);
    resources().Instantiate(*t, scene());
    FAIL() << "no error";
  } catch (const ContentError& e) {
    EXPECT_THAT(e.what(), HasSubstr("Bad.prefab.json"));
    EXPECT_THAT(e.what(), HasSubstr(GetParam().message));
  }
  // Objects asked for destruction earlier are still freed at frame end, not mid-frame.
  EXPECT_TRUE(doomed_ref);
  // Ends the frame, which frees Doomed. After it Keep must be the only root, with no "R" left over
  // from the failed build.
  Step();
  EXPECT_FALSE(doomed_ref);
  EXPECT_EQ(scene().RootCount(), 1u);
  EXPECT_EQ(*kept_destroyed, 0);
}

// The expected key path counts from the template's root. In UnknownComponentDeepDown the faulty
// entry has valid ones before it at two levels, so children[1] and components[1] show that real
// positions are reported and not just the first. BadActive uses the number 1, which is not
// accepted as true.
INSTANTIATE_TEST_SUITE_P(
    Inputs, BrokenTemplateTest,
    ::testing::Values(
        BrokenTemplate{
            "UnknownComponent",
            R"({"name": "R", "children": [{"name": "C", "components": [{"type": "Wobble"}]}]})",
            "key 'children[0].components[0].type': names the component type 'Wobble', "
            "which is not registered"},
        BrokenTemplate{"UnknownComponentDeepDown",
                       R"({"name": "R", "children": [{"name": "A"}, {"name": "B", "children": [
                             {"name": "C", "components": [{"type": "Image"}, {"type": "Wobble"}]}]}]})",
                       "key 'children[1].children[0].components[1].type': names the component "
                       "type 'Wobble'"},
        BrokenTemplate{"BadNodeRef",
                       R"({"name": "R", "components": [{"type": "Toggle", "checkmark": "Nope"}]})",
                       "key 'components[0].checkmark': names the node 'Nope'"},
        BrokenTemplate{"BadRect", R"({"name": "R", "rect": {"size": [1]}})",
                       "key 'rect.size': expected an array of 2 numbers"},
        BrokenTemplate{"BadActive", R"({"name": "R", "children": [{"name": "C", "active": 1}]})",
                       "key 'children[0].active': expected true or false"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every template under the folder, nested ones too, before any is made: the first fault in name
// order is reported with its file and key.
TEST_F(ResourcesTest, CheckingTemplatesFindsEveryUnregisteredComponentType) {
  // Valid and first in name order, so the check has to go on past it to find the fault in B.
  Write("Prefabs/A.prefab.json", R"({"name": "A", "components": [{"type": "Image"}]})");
  Write("Prefabs/UI/Deep/B.prefab.json",
        R"({"name": "B", "children": [{"name": "C", "components": [{"type": "Wobble"}]}]})");
  Write("Prefabs/UI/Deep/notes.txt", "not a template");
  struct Case {
    const char* name;
    // Runs just before the check. The changes add up from case to case, so their order matters.
    std::function<void()> change;
    const char* message;  // empty: no fault
  };
  // First B fails on Wobble. Registering Wobble then makes the whole folder pass. The last case
  // adds C, whose component has no type, and because Wobble is still registered C is the one fault
  // left to find.
  const Case cases[] = {
      {"unregistered", [] {},
       "B.prefab.json: key 'children[0].components[0].type': names the component type 'Wobble', "
       "which is not registered"},
      {"registered",
       [this] {
         // The factory's result does not matter, as long as the type name is known: checking looks
         // templates over without making them.
         resources().Components().Register(
             "Wobble", [](const nlohmann::json&, TemplateLoader&) -> std::unique_ptr<Component> {
               return std::make_unique<Component>();
             });
       },
       ""},
      {"no type", [this] { Write("Prefabs/C.prefab.json", R"({"components": [{}]})"); },
       "C.prefab.json: key 'components[0].type': is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    // True for an empty message, the mark of a case that must pass.
    if (!*c.message) {
      EXPECT_NO_THROW(resources().CheckTemplates("Prefabs"));
      continue;
    }
    try {
      resources().CheckTemplates("Prefabs");
      ADD_FAILURE() << "no error";
    } catch (const ContentError& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.message));
    }
  }
  EXPECT_NO_THROW(resources().CheckTemplates("Absent")) << "a folder without templates is fine";
}

TEST_F(ResourcesTest, TemplateThatIsNotJsonNamesItsFile) {
  // The text stops after the colon, so parsing fails before any key is read. The message therefore
  // follows the file name directly, without a key path.
  Write("Prefabs/Bad.prefab.json", "{\"name\": ");
  try {
    resources().LoadTemplate("Prefabs/Bad");
    FAIL() << "no error";
  } catch (const ContentError& e) {
    EXPECT_THAT(e.what(), HasSubstr("Bad.prefab.json: is not valid JSON"));
  }
}

}  // namespace
}  // namespace platform
