/*
 * Runs OutfitModel on a small JSON model that the tests build in code and can break on purpose.
 * The fixture lays out a temporary content folder, starts a Runtime on it, registers the game's
 * components and loads the sounds before a test makes a model. Make writes the JSON as a new
 * template and instantiates it; Init then indexes it, which has to happen before items are worn.
 * Results are read from active flags, animator parameters and the audio sources the observer
 * recorded. The last test leaves the fixture aside and checks the authored template against the
 * item catalogue.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/GameComponents.h"
#include "characters/OutfitModel.h"
#include "characters/character_fixture.h"
#include "core/GameManager.h"
#include "game_services/SoundRegistry.h"
#include "platform/audio.h"
#include "platform/log.h"
#include "platform/runtime.h"

namespace {

namespace fs = std::filesystem;
using character_fixture::CountPlays;
using character_fixture::Write;
using nlohmann::json;
using ::testing::AllOf;
using ::testing::HasSubstr;

// A small model: two starting garments, one or two items per slot (names from the game's
// content, so their slots are the real ones), a group that is no item group, the close-up
// pins and both effects.
json FixtureModel() {
  // Items start switched off, so an item that is active later was put on by the model.
  auto item = [](const char* name) { return json{{"name", name}, {"active", false}}; };
  // Built as a vector: a braced list of one json would be taken for a copy of it.
  auto group = [](const char* name, const char* tag, std::initializer_list<json> items) {
    return json{{"name", name}, {"tag", tag}, {"children", std::vector<json>(items)}};
  };
  json obj = {{"name", "Obj"},
              {"children",
               {group("Jackets", "ObjBase", {item("Denim Jacket")}),
                group("Dresses", "ObjBase", {item("Red Gown")}),
                group("Trousers", "ObjBase", {item("Cargo Pants")}),
                group("Shoes", "ObjBase", {item("Stiletto"), item("Sneaker")}),
                group("Props", "ObjBase",
                      {item("Handbag"), item("随机道具"), item("篮球服道具"), item("婚纱道具")}),
                group("Hair", "ObjBase", {item("Ponytail"), item("Bob Cut")}),
                group("Decor", "", {item("Earring")})}}};
  json body = {{"name", "Body"},
               {"children",
                {{{"name", "Armature"},
                  {"children", {{{"name", "StartCoat"}}, {{"name", "StartTrousers"}}, obj}}}}}};
  // The pins differ only in height, which is enough for the tests to tell which one was used.
  auto pin = [](const char* name, float y) {
    return json{{"name", name}, {"position", {0.0f, y, 0.3f}}};
  };
  // BrokenModelIsAContentError edits this tree by index, so the order matters: child 0 is the
  // body, 2 the shoes pin, 5 Cloud and 6 DieFX, component 0 is the Animator, and Obj is child 2 of
  // Armature. Adding or moving an entry means updating those edits.
  return {{"name", "Player"},
          {"components",
           {{{"type", "Animator"}, {"controller", "Animation/Model"}},
            {{"type", "ModelController"},
             {"StartCoat", "Body/Armature/StartCoat"},
             {"Starttrousers", "Body/Armature/StartTrousers"},
             {"DieFX", "DieFX"}}}},
          {"children",
           {body,
            pin("CloseUpJacket", 1.4f),
            pin("CloseUpShoes", 0.1f),
            pin("CloseUpTrousers", 0.8f),
            pin("CloseUpHair", 1.7f),
            {{"name", "Cloud"}, {"components", {{{"type", "ParticleSystem"}}}}},
            {{"name", "DieFX"}, {"components", {{{"type", "ParticleSystem"}}}}}}}};
}

// Idle, and the kick the start-up check asks for.
json FixtureController() {
  // Kick has no transition back to Idle. That does not matter here, as the tests using this
  // controller read parameters and never step the runtime.
  return {{"parameters", character_fixture::ModelParameters()},
          {"clips",
           {{{"name", "Idle"}, {"length", 1.0f}, {"loop", true}},
            {{"name", "Kick"},
             {"length", 1.0f},
             {"events", {{{"time", 0.5f}, {"function", "KickEvents"}}}}}}},
          {"states", {{{"name", "Idle"}, {"clip", "Idle"}}, {{"name", "Kick"}, {"clip", "Kick"}}}},
          {"entry", "Idle"},
          {"transitions", {{{"from", "any"}, {"to", "Kick"}, {"when", {{{"param", "Kick"}}}}}}}};
}

// A runtime over a temp content folder: the game's data and audio, with the fixture model and
// controller in place of the authored ones.
class OutfitModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::path(::testing::TempDir()) / "model_test_XXXXXX").string();
    // mkdtemp replaces the X's in the string itself, so it needs a writable buffer, and `pattern`
    // holds the real path only after this call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    character_fixture::MakeContent(root_ / "content", FixtureModel(), FixtureController());
    platform::log::SetTerminal(false);
    platform::RuntimeOptions options;
    options.content_dir = root_ / "content";
    options.data_dir = root_ / "data";
    runtime_ = std::make_unique<platform::Runtime>(options);
    runway::LinkGame(*runtime_);
    // Template files name their components by type, so the types have to be registered before Make
    // instantiates one.
    runway::RegisterGameComponents(runtime_->GetResources().Components());
    SoundRegistry::Instance().LoadSounds();
    // Set after the sounds are loaded, so that only plays from here on are counted. The observer
    // is a member of the fixture, so TearDown has to unset it before the fixture goes away.
    platform::SetAudioObserver(&plays_);
  }
  void TearDown() override {
    platform::SetAudioObserver(nullptr);
    // The runtime has to be gone before the folders it was opened on are deleted.
    runtime_.reset();
    platform::log::SetTerminal(true);
    // remove_all deletes symbolic links without following them, so the game's own content behind
    // the links stays untouched.
    fs::remove_all(root_);
  }

  // Instantiates a model template (the fixture unless another is given) without indexing it.
  OutfitModel& Make(const json& model = FixtureModel()) {
    // A new path for each call, Variant1, Variant2 and so on, so that a changed model is read from
    // its own file and not mistaken for one loaded earlier under the same name.
    static int made = 0;
    std::string path = "Prefabs/Model/Variant" + std::to_string(++made);
    Write(root_ / "content" / (path + ".prefab.json"), model);
    auto& res = runtime_->GetResources();
    platform::SceneObject& root = res.Instantiate(*res.LoadTemplate(path), runtime_->GetScene());
    return *root.GetComponent<OutfitModel>();
  }
  OutfitModel& MakeIndexed() {
    OutfitModel& model = Make();
    model.Init();
    return model;
  }

  // Counts by the identity of the sound's source, so every play of that source is included,
  // whoever asked for it. The name must belong to a loaded sound, because the lookup result is
  // dereferenced unchecked.
  size_t Plays(const std::string& sound) const {
    const platform::AudioSource* source = SoundRegistry::Instance().FindSound(sound)->source;
    return std::count(plays_.played.begin(), plays_.played.end(), source);
  }
  // Reads the object's own flag, not its state in the hierarchy. The item has to exist on the
  // model.
  static bool On(const OutfitModel& model, const std::string& item) {
    return model.ItemObject(item)->ActiveSelf();
  }

  fs::path root_;
  std::unique_ptr<platform::Runtime> runtime_;
  CountPlays plays_;
};

TEST_F(OutfitModelTest, InitIndexesItemGroupsPinsAndEffects) {
  OutfitModel& model = MakeIndexed();
  std::vector<std::string> names;
  for (const auto& [name, object] : model.Items()) names.push_back(name);
  EXPECT_THAT(names, ::testing::UnorderedElementsAre(
                         "Denim Jacket", "Red Gown", "Cargo Pants", "Stiletto", "Sneaker",
                         "Handbag", "随机道具", "篮球服道具", "婚纱道具", "Ponytail", "Bob Cut"));
  EXPECT_EQ(model.ItemObject("Earring"), nullptr) << "a group not tagged ObjBase holds no items";
  EXPECT_EQ(model.ItemObject("Sneaker")->Parent()->Name(), "Shoes");
  EXPECT_EQ(model.CloseUpJacket, glm::vec3(0.0f, 1.4f, 0.3f));
  EXPECT_EQ(model.CloseUpShoes, glm::vec3(0.0f, 0.1f, 0.3f));
  EXPECT_EQ(model.CloseUpTrousers, glm::vec3(0.0f, 0.8f, 0.3f));
  EXPECT_EQ(model.CloseUpHair, glm::vec3(0.0f, 1.7f, 0.3f));
  EXPECT_EQ(model.ModelAnimator, model.Object().GetComponent<platform::Animator>());
  // The template's ModelController entry names StartCoat, Starttrousers and DieFX but not Cloud,
  // so the cloud has to be located without a reference.
  ASSERT_NE(model.Cloud(), nullptr);
  EXPECT_EQ(model.Cloud()->Object().Name(), "Cloud");
  ASSERT_NE(model.KnockOutEffect, nullptr);
  EXPECT_EQ(&model.KnockOutEffect->Object(), model.KnockOutEffectNode);
  EXPECT_EQ(model.SelectedItem, "");
}

// Each broken model is a content error that names the template and what is wrong.
TEST_F(OutfitModelTest, BrokenModelIsAContentError) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because none of the edits captures anything.
    void (*breakIt)(json&);
    const char* message;
  };
  // Each edit starts from a fresh copy of the model and breaks one thing. The duplicate goes into
  // the Hair group while the first Sneaker is in Shoes, so names have to be unique across groups,
  // not just inside one.
  const Case cases[] = {
      {"no Obj node", [](json& m) { m["children"][0]["children"][0]["children"].erase(2); },
       "\"Obj\""},
      {"no shoes pin", [](json& m) { m["children"].erase(2); }, "CloseUpShoes"},
      {"cloud without effect", [](json& m) { m["children"][5].erase("components"); }, "Cloud"},
      {"no animator", [](json& m) { m["components"].erase(0); }, "Animator"},
      {"die effect without effect", [](json& m) { m["children"][6].erase("components"); }, "DieFX"},
      {"duplicate item",
       [](json& m) {
         m["children"][0]["children"][0]["children"][2]["children"][5]["children"].push_back(
             {{"name", "Sneaker"}});
       },
       "\"Sneaker\" appears twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    json model = FixtureModel();
    c.breakIt(model);
    // Outside the try block on purpose: a broken model still has to instantiate, and only Init may
    // report the error.
    OutfitModel& broken = Make(model);
    try {
      broken.Init();
      ADD_FAILURE() << "no error";
    } catch (const platform::ContentError& e) {
      // The message is expected to name Prefabs/Model/Player, although Make stored this template
      // under a Variant name.
      EXPECT_THAT(e.what(), AllOf(HasSubstr("Prefabs/Model/Player"), HasSubstr(c.message)));
    }
  }
}

// Which starting garments an item covers while on, and that switching it off brings them back.
TEST_F(OutfitModelTest, ItemsHideTheStartingGarmentsOfTheirSlot) {
  struct Case {
    const char* item;
    // The three flags give the state of the starting garments and hair while the item is on. A
    // dress covers both garments, trousers and jackets one each, and shoes and handbag none.
    bool coat_while_on;
    bool trousers_while_on;
    bool start_hair_while_on;
  };
  const Case cases[] = {
      {"Denim Jacket", false, true, true}, {"Red Gown", false, false, true},
      {"Cargo Pants", true, false, true},  {"Stiletto", true, true, true},
      {"Sneaker", true, true, true},       {"Handbag", true, true, true},
      {"Bob Cut", true, true, false},
  };
  OutfitModel& model = MakeIndexed();
  // The start hair is itself one of the items, so On can read it. Only another hair item should
  // hide it.
  model.SetStartHair("Ponytail");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    // All cases share one model. Switching each item off again restores the starting look for the
    // next row, and as the names all differ, no row runs into the shortcut for an item that is
    // already selected.
    model.SetWorn(c.item, true);
    EXPECT_TRUE(On(model, c.item));
    EXPECT_EQ(model.SelectedItem, c.item);
    EXPECT_EQ(model.StartCoat->ActiveSelf(), c.coat_while_on);
    EXPECT_EQ(model.StartTrousers->ActiveSelf(), c.trousers_while_on);
    EXPECT_EQ(On(model, "Ponytail"), c.start_hair_while_on);
    model.SetWorn(c.item, false);
    EXPECT_FALSE(On(model, c.item));
    EXPECT_EQ(model.SelectedItem, c.item) << "switching off keeps the selection";
    EXPECT_TRUE(model.StartCoat->ActiveSelf());
    EXPECT_TRUE(model.StartTrousers->ActiveSelf());
    EXPECT_TRUE(On(model, "Ponytail"));
  }
}

TEST_F(OutfitModelTest, SameItemTwicePlaysTheSoundOnceAndOnlyShowsItAgain) {
  OutfitModel& model = MakeIndexed();
  model.SetWorn("婚纱道具", true);
  EXPECT_EQ(Plays("GetObj"), 1u);
  EXPECT_FLOAT_EQ(model.ModelAnimator->GetFloat("Walks"), 0.5f);
  // Undo by hand what the first call did: hide the item and change both walk parameters. The
  // repeated call should bring back only the item, so Walks staying at 0.25 and Walk staying off
  // show that the rest was skipped.
  model.ItemObject("婚纱道具")->SetActive(false);
  model.ModelAnimator->SetFloat("Walks", 0.25f);
  model.ModelAnimator->SetBool("Walk", false);

  model.SetWorn("婚纱道具", true);
  EXPECT_TRUE(On(model, "婚纱道具"));
  EXPECT_EQ(Plays("GetObj"), 1u);
  EXPECT_FLOAT_EQ(model.ModelAnimator->GetFloat("Walks"), 0.25f);
  EXPECT_FALSE(model.ModelAnimator->GetBool("Walk"));

  // A different name goes the full way again, sound included.
  model.SetWorn("Sneaker", true);
  EXPECT_EQ(Plays("GetObj"), 2u);
}

TEST_F(OutfitModelTest, EmptyOrUnknownItemNameChangesNothing) {
  OutfitModel& model = MakeIndexed();
  model.SetWorn("Sneaker", true);
  // Capturing starts after the valid pick, so the log holds only what the three refused calls
  // write.
  platform::log::Capture log;

  model.SetWorn("", true);
  EXPECT_TRUE(log.Contains("打开的皮肤是Null"));

  model.SetWorn("Glass Slipper", true);
  bool named = false;
  for (const auto& line : log.Lines())
    named |= line.level == platform::log::Level::Error &&
             line.text.find("\"Glass Slipper\"") != std::string::npos;
  EXPECT_TRUE(named) << "the error names the missing item";

  model.SetStartHair("Mohawk");
  EXPECT_EQ(model.StartHair, nullptr);
  // Three refused calls, three lines: the empty name, the unknown item and the unknown start hair.
  EXPECT_EQ(log.Lines().size(), 3u);

  EXPECT_EQ(model.SelectedItem, "Sneaker");
  EXPECT_EQ(Plays("GetObj"), 1u);
  EXPECT_TRUE(model.StartCoat->ActiveSelf());
  EXPECT_TRUE(model.StartTrousers->ActiveSelf());
}

TEST_F(OutfitModelTest, WalkStyleFollowsTheItem) {
  struct Case {
    const char* name;
    bool open;
    float walks;  // starting from 0.6
  };
  const Case cases[] = {
      {"随机道具", true, 1.0f},   {"篮球服道具", true, 0.75f}, {"婚纱道具", true, 0.5f},
      {"婚纱道具", false, 0.25f}, {"Walk", true, 0.25f},       {"Walk", false, 0.25f},
      {"Handbag", true, 0.6f},    {"Red Gown", false, 0.6f},
  };
  OutfitModel& model = MakeIndexed();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.open ? " on" : " off"));
    // No walk style uses 0.6, so a row that still reads 0.6 shows that the item left the style
    // alone. Walk is reset as well because it has to come on in every row, even for a garment that
    // is switched off.
    model.ModelAnimator->SetFloat("Walks", 0.6f);
    model.ModelAnimator->SetBool("Walk", false);
    model.PlayWalkAnim(c.name, c.open);
    EXPECT_FLOAT_EQ(model.ModelAnimator->GetFloat("Walks"), c.walks);
    EXPECT_TRUE(model.ModelAnimator->GetBool("Walk"));
  }
}

TEST_F(OutfitModelTest, KickPoseAndDanceParameters) {
  OutfitModel& model = MakeIndexed();
  // The kick number is scaled to quarters for the animator: 3 becomes 3 / 4 = 0.75.
  model.PlayKickAnim(3);
  EXPECT_TRUE(model.ModelAnimator->TriggerSet("Kick"));
  EXPECT_FLOAT_EQ(model.ModelAnimator->GetFloat("Kicks"), 0.75f);

  // Start walking first; otherwise the check that the pose ends the walk would pass without the
  // pose doing anything.
  model.PlayWalkAnim("Walk", true);
  model.PlayPoseAnim();
  EXPECT_FALSE(model.ModelAnimator->GetBool("Walk"));
  EXPECT_TRUE(model.ModelAnimator->TriggerSet("pose"));

  model.PlayDanceAnim();
  EXPECT_TRUE(model.ModelAnimator->GetBool("dance"));
}

TEST_F(OutfitModelTest, CloudPlaysAtTheSlotsPinOrWhereItLastWas) {
  OutfitModel& model = MakeIndexed();
  // Indexed by slot. Seven slots share four pins: 0, 1 and 5 use the jacket pin, 2 the trousers
  // pin, 3 and 4 the shoes pin, and 6 the hair pin.
  const glm::vec3 pins[] = {model.CloseUpJacket, model.CloseUpJacket, model.CloseUpTrousers,
                            model.CloseUpShoes,  model.CloseUpShoes,  model.CloseUpJacket,
                            model.CloseUpHair};
  platform::SceneObject& cloud = model.Cloud()->Object();
  for (int slot = 0; slot < 7; ++slot) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(model.CloseUpPin(slot), pins[slot]);
    model.PlayCloud(slot);
    EXPECT_EQ(cloud.LocalPosition(), pins[slot]);
  }
  // Put the cloud at a known pin, then try the numbers just outside 0 to 6. It should play where
  // it is instead of moving.
  model.PlayCloud(4);
  for (int other : {-1, 7}) {
    model.PlayCloud(other);
    EXPECT_EQ(cloud.LocalPosition(), model.CloseUpShoes) << other;
  }
  // Seven slots, one return to slot 4 and two numbers out of range make 7 + 1 + 2 = 10 plays.
  EXPECT_EQ(model.Cloud()->plays, 10);
  EXPECT_TRUE(model.Cloud()->IsPlaying());

  model.PlayKnockOut();
  EXPECT_EQ(model.KnockOutEffect->plays, 1);
}

TEST_F(OutfitModelTest, KeepSelectedItemKeepsOnlyASelection) {
  OutfitModel& model = MakeIndexed();
  model.KeepSelectedItem();
  EXPECT_TRUE(model.KeptItems.empty());
  EXPECT_EQ(model.SelectedItem, "");

  model.SetWorn("Sneaker", true);
  model.KeepSelectedItem();
  // The first call emptied the selection, so the second has nothing to keep and the list does not
  // gain a duplicate.
  model.KeepSelectedItem();
  EXPECT_EQ(model.KeptItems, std::vector<std::string>{"Sneaker"});
  EXPECT_EQ(model.SelectedItem, "");
}

TEST_F(OutfitModelTest, RestoreAfterAMatchTakesOffEveryWornItem) {
  OutfitModel& model = MakeIndexed();
  model.SetStartHair("Ponytail");
  EXPECT_EQ(model.StartHair, model.ItemObject("Ponytail"));
  for (const char* kept : {"Red Gown", "Stiletto", "篮球服道具"}) {
    model.SetWorn(kept, true);
    model.KeepSelectedItem();
  }
  // Worn without being kept (a pick the checkpoint never saved): it comes off as well.
  model.SetWorn("Denim Jacket", true);
  model.PlayDanceAnim();
  // Both garments must be hidden at this point, or finding them visible after TakeOffAll would
  // prove nothing.
  ASSERT_FALSE(model.StartCoat->ActiveSelf());
  ASSERT_FALSE(model.StartTrousers->ActiveSelf());

  model.TakeOffAll();
  // Goes through every item, so the start hair has to be off too and not only what was worn over
  // it.
  for (const auto& [name, object] : model.Items()) EXPECT_FALSE(object->ActiveSelf()) << name;
  EXPECT_TRUE(model.StartCoat->ActiveSelf());
  EXPECT_TRUE(model.StartTrousers->ActiveSelf());
  EXPECT_TRUE(model.KeptItems.empty());
  EXPECT_EQ(model.StartHair, nullptr);
  EXPECT_EQ(model.SelectedItem, "");
  EXPECT_FALSE(model.ModelAnimator->GetBool("dance"));
  EXPECT_FALSE(model.ModelAnimator->GetBool("Walk"));
  EXPECT_FLOAT_EQ(model.ModelAnimator->GetFloat("Walks"), 0.25f) << "the prop's style is gone";

  // With no start hair set, a second restore has nothing to switch off.
  model.TakeOffAll();
  EXPECT_TRUE(model.StartCoat->ActiveSelf());
}

// The authored model, once it exists: every item of the content is on it, and it indexes.
TEST(ModelTemplate, AuthoredModelHoldsEveryContentItem) {
  const fs::path content = RUNWAY_SOURCE_CONTENT_DIR;
  // The skip returns from the test before the temp folder is made or the terminal log is turned
  // off, so there is nothing to undo.
  if (!fs::exists(content / "Prefabs/Model/Player.prefab.json"))
    GTEST_SKIP() << "no authored model template in " << content;
  std::string pattern = (fs::path(::testing::TempDir()) / "model_data_XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  platform::log::SetTerminal(false);
  {
    // The inner block ends the runtime's life before its data folder is deleted below. The content
    // folder here is the game's own; only the data goes to the temp folder.
    platform::RuntimeOptions options;
    options.content_dir = content;
    options.data_dir = pattern;
    platform::Runtime runtime(options);
    runway::LinkGame(runtime);
    runway::RegisterGameComponents(runtime.GetResources().Components());
    auto& res = runtime.GetResources();
    platform::SceneObject& root =
        res.Instantiate(*res.LoadTemplate("Prefabs/Model/Player"), runtime.GetScene());
    OutfitModel* model = root.GetComponent<OutfitModel>();
    ASSERT_NE(model, nullptr);
    model->Init();
    // The catalogue decides what has to be there: an item added to it without an object on the
    // model fails here by name.
    for (const SlotItems& row : GameManager::Instance().Catalogue().Slots)
      for (const std::string& name : row.Items)
        EXPECT_NE(model->ItemObject(name), nullptr) << row.Name << " item " << name;
    for (const char* param : {"Walk", "Walks", "Kick", "Kicks", "dance", "pose", "Hit"})
      EXPECT_GE(model->ModelAnimator->Controller()->ParamIndex(param), 0) << param;
  }
  platform::log::SetTerminal(true);
  fs::remove_all(pattern);
}

}  // namespace
