// The stage set-up of the match controller, on a small stage template and a minimal character.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <glm/geometric.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "app/GameComponents.h"
#include "characters/OutfitModel.h"
#include "characters/RunwayCharacter.h"
#include "core/GameManager.h"
#include "game_services/SoundRegistry.h"
#include "match/CameraRig.h"
#include "match/MatchController.h"
#include "platform/log.h"
#include "platform/math.h"
#include "platform/render.h"
#include "platform/runtime.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using platform::SceneObject;

// Slack in world units for positions that went through interpolation, rotation or a parent
// transform. Values taken over unchanged are compared exactly instead.
constexpr float kNear = 1e-4f;
constexpr glm::vec3 kZero(0.0f);
// The real content tree, set by the build. The fixture only reads from it or links to it; the
// files the tests write go to a temporary folder.
const fs::path kSourceContent = RUNWAY_SOURCE_CONTENT_DIR;

// Arrays are spelt out: a one-element brace list would make an object with some compilers.
using Nodes = std::vector<json>;

// Builds one node of a prefab in the JSON form the template loader reads, with the rotation as
// Euler angles in degrees. Optional keys such as "components", "active" and "tag" are left out,
// and callers add them to the returned object.
json Node(const std::string& name, glm::vec3 position = glm::vec3(0.0f),
          glm::vec3 euler = glm::vec3(0.0f), Nodes children = {}) {
  json node = json::object();
  node["name"] = name;
  node["position"] = json::array({position.x, position.y, position.z});
  node["rotation"] = json::array({euler.x, euler.y, euler.z});
  node["children"] = json::array();
  // The children were taken by value, so each subtree can be moved into the array instead of being
  // copied.
  for (json& child : children) node["children"].push_back(std::move(child));
  return node;
}

// Holds only the type; a component that needs fields gets them from the caller before it is put
// into a node.
json Component(const std::string& type) {
  json component = json::object();
  component["type"] = type;
  return component;
}

// A node with a mesh renderer, as the floor patterns and the mark plates need one. Its material
// comes from the linked real content, and the offer test later compares the patterns that must not
// be recoloured against it.
json Plate(const std::string& name, glm::vec3 position, glm::vec3 euler = glm::vec3(0.0f)) {
  json node = Node(name, position, euler);
  json renderer = Component("MeshRenderer");
  renderer["mesh"] = "quad";
  renderer["material"] = "Materials/Floor";
  node["components"] = json::array({renderer});
  return node;
}

// The runway goes from z 2 to z 42 on the line x 1.5; the patterns' parent is lifted a little so
// that placing in world coordinates shows.
json StageTemplate() {
  // P0 to P3 get new positions from the controller, so their authored ones are arbitrary, while P4
  // and P5 are only shifted from where they stand. The differing yaws matter because the shift
  // follows each pattern's own right: P2, turned by 180 degrees, ends at x 1.5 - 6 = -4.5 and not
  // at 7.5.
  json patterns = Node("Patterns", {0.0f, 0.05f, 0.0f}, kZero,
                       {
                           Plate("P0", {0.0f, 0.0f, 0.0f}),
                           Plate("P1", {9.0f, 0.0f, 9.0f}, {0.0f, 90.0f, 0.0f}),
                           Plate("P2", {0.0f, 0.0f, 0.0f}, {0.0f, 180.0f, 0.0f}),
                           Plate("P3", {0.0f, 0.0f, 0.0f}, {0.0f, -45.0f, 0.0f}),
                           Plate("P4", {3.0f, 0.0f, 10.0f}),
                           Plate("P5", {-2.0f, 0.0f, 30.0f}, {0.0f, 90.0f, 0.0f}),
                       });
  // Exactly three plates, each with a renderer; the broken-stage cases show that two plates, or
  // one without a renderer, are refused.
  json marks =
      Node("Marks", {1.5f, 0.0f, 45.0f}, kZero,
           {Plate("Mark1", {-1, 1, 0}), Plate("Mark2", {0, 1, 0}), Plate("Mark3", {1, 1, 0})});
  // The pins are direct children of the root and keep the AI prefix, which the controller maps to
  // its Rival fields. The root and the pins' parent add no offset, so the authored pin positions
  // are also their world positions.
  return Node(
      "Panl", kZero, kZero,
      {Node("Corridor", kZero, kZero, {Node("RunwayA")}),
       Node("CamInitPin", {0.0f, 3.0f, -8.0f}, {15.0f, 20.0f, 0.0f}),
       Node("CamStartPin", {1.5f, 2.0f, -2.0f}, {10.0f, 0.0f, 0.0f}),
       Node("CamEndPin", {1.5f, 2.5f, 50.0f}, {10.0f, 180.0f, 0.0f}),
       Node("AIStartPin", {-1.5f, 0.0f, 2.0f}), Node("AIEndPin", {-1.5f, 0.0f, 42.0f}),
       Node("PlayerStartPin", {1.5f, 0.0f, 2.0f}), Node("PlayerEndPin", {1.5f, 0.0f, 42.0f}),
       Node("PosePin", {0.0f, 0.0f, 44.0f}), Node("PlayerKickPin", {1.0f, 0.0f, 44.0f}),
       Node("AIKickPin", {-1.0f, 0.0f, 44.0f}), patterns, marks});
}

// Looks at direct children only and returns a reference into the tree, so that callers edit the
// stage itself. Adding or erasing siblings can invalidate that reference. A misspelt name throws a
// plain runtime_error, which the tests for content errors do not catch, so a fixture mistake
// cannot pass as an expected failure.
json& ChildNamed(json& node, const std::string& name) {
  for (json& child : node["children"])
    if (child["name"] == name) return child;
  throw std::runtime_error("fixture has no node " + name);
}

// A model with every item of the content's slot rows, so that dressing it works.
json CharacterTemplate() {
  // The item names come from the real catalogue, so the model follows changes to the data without
  // an edit here. A missing file makes the parse throw.
  std::ifstream in(kSourceContent / "Data" / "ExcelLoadData.asset.json");
  const json catalogue = json::parse(in);
  Nodes groups;
  // Each catalogue row becomes a group named after its EnumName, with one child for each item in
  // the row.
  for (const json& row : catalogue["keyValueObjs"]) {
    Nodes items;
    for (const json& item : row["vsObjs"]) {
      items.push_back(Node(item.get<std::string>()));
      // Items start hidden, so an item is visible only once something has put it on.
      items.back()["active"] = false;
    }
    groups.push_back(Node(row["EnumName"].get<std::string>(), kZero, kZero, std::move(items)));
    // The tag goes on the group and not on its items.
    groups.back()["tag"] = "ObjBase";
  }
  json animator = Component("Animator");
  // Has to match the path under which SetUp writes the result of Controller().
  animator["controller"] = "Animation/Model";
  // These fields refer to other nodes by their path below the model root, so renaming StartCoat,
  // Starttrousers or DieFX further down means changing the strings here as well.
  json model = Component("ModelController");
  model["StartCoat"] = "Body/StartCoat";
  model["Starttrousers"] = "Body/Starttrousers";
  model["DieFX"] = "DieFX";
  json cloud = Node("Cloud");
  cloud["components"] = json::array({Component("ParticleSystem")});
  json die = Node("DieFX");
  die["components"] = json::array({Component("ParticleSystem")});
  // The item groups sit at Body/Rig/Obj, the path that the player and AI test looks up on both
  // characters.
  json body = Node("Body", kZero, kZero,
                   {Node("Rig", kZero, kZero, {Node("Obj", kZero, kZero, std::move(groups))}),
                    Node("StartCoat"), Node("Starttrousers")});
  json root =
      Node("Model", kZero, kZero,
           {body, Node("CloseUpJacket", {0.0f, 1.3f, 0.3f}),
            Node("CloseUpShoes", {0.0f, 0.1f, 0.3f}), Node("CloseUpTrousers", {0.0f, 0.8f, 0.3f}),
            Node("CloseUpHair", {0.0f, 1.7f, 0.3f}), cloud, die});
  // Both components belong on the root, since the paths in the model component start from there.
  root["components"] = json::array({animator, model});
  return root;
}

// The smallest animator controller the character can run on: a looping Idle as the entry state and
// a Kick that can be reached from any state. Clips, states and transitions refer to each other by
// name, so a renamed clip has to be renamed in its state too.
json Controller() {
  json params = json::array();
  // Only the first entry spells out std::pair. The loop takes its element type from that one, and
  // the other brace lists convert to it, so the first entry must keep the explicit type.
  for (auto [name, type] : {std::pair{"Walk", "bool"},
                            {"Walks", "float"},
                            {"Kick", "trigger"},
                            {"Kicks", "float"},
                            {"dance", "bool"},
                            {"pose", "trigger"},
                            {"Hit", "trigger"}}) {
    json param = json::object();
    param["name"] = name;
    param["type"] = type;
    params.push_back(param);
  }
  json clip = json::object();
  clip["name"] = "Idle";
  clip["length"] = 1.0;
  clip["loop"] = true;
  json state = json::object();
  state["name"] = "Idle";
  state["clip"] = "Idle";
  // The kick the start-up check asks for.
  json kick_clip = {
      {"name", "Kick"}, {"length", 1.0}, {"events", {{{"time", 0.5}, {"function", "KickEvents"}}}}};
  json kick_state = {{"name", "Kick"}, {"clip", "Kick"}};
  json controller = json::object();
  controller["parameters"] = params;
  controller["clips"] = json::array({clip, kick_clip});
  controller["states"] = json::array({state, kick_state});
  controller["entry"] = "Idle";
  // Setting the Kick trigger is the only condition, so the kick can start from whichever state is
  // playing.
  controller["transitions"] =
      json::array({{{"from", "any"}, {"to", "Kick"}, {"when", {{{"param", "Kick"}}}}}});
  return controller;
}

// A content folder of the real data with fixture templates, and a runtime over it.
class StageTest : public ::testing::Test {
 protected:
  // Prepares the files but starts nothing. Each test calls Start itself, which leaves it room to
  // change stage_ or remove a file first.
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so it needs a writable buffer, and only
    // afterwards does the string hold the real folder name.
    std::string pattern = (fs::path(::testing::TempDir()) / "stage_test_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    content_ = root_ / "content";
    // Prefabs and Animation are real folders because the fixture writes into them. Were they
    // links, the writes would land in the source content.
    fs::create_directories(content_ / "Prefabs" / "Model");
    fs::create_directories(content_ / "Animation");
    fs::create_directories(root_ / "data");
    // The screens as authored: the game's start-up asks for them.
    fs::create_directory_symlink(fs::path(kSourceContent) / "Prefabs" / "UI",
                                 content_ / "Prefabs" / "UI");
    // Everything else at the top level is linked rather than copied. Prefabs and Animation are
    // skipped because they already exist here, and creating a link over them would fail.
    for (const auto& entry : fs::directory_iterator(kSourceContent)) {
      const std::string name = entry.path().filename().string();
      if (entry.is_directory() && name != "Prefabs" && name != "Animation")
        fs::create_directory_symlink(entry.path(), content_ / name);
      else if (entry.is_regular_file())
        fs::create_symlink(entry.path(), content_ / name);
    }
    // Kept in memory for now; Start writes it, so edits a test makes in between reach the runtime.
    stage_ = StageTemplate();
    Write("Prefabs/Model/Player.prefab.json", CharacterTemplate());
    Write("Animation/Model.controller.json", Controller());
  }
  void TearDown() override {
    // The runtime goes first, so that it no longer exists when its content and data folders
    // disappear. remove_all deletes the links themselves and does not follow them into the source
    // content.
    runtime_.reset();
    fs::remove_all(root_);
  }

  // The stream is a temporary that closes at the end of the statement, so the file is complete
  // before a runtime reads it. The target folder must already exist.
  void Write(const std::string& file, const json& value) {
    std::ofstream(content_ / file) << value.dump(1);
  }

  // Writes the stage (unless told not to) and starts a runtime over the folder.
  void Start(bool write_stage = true) {
    // Without this write the folder has no stage at all, since only the UI part of the real
    // prefabs is linked in. The missing-template case depends on that.
    if (write_stage) Write("Prefabs/Panl.prefab.json", stage_);
    platform::RuntimeOptions options;
    options.content_dir = content_;
    options.data_dir = root_ / "data";
    // A fixed seed keeps random choices, such as the runway variant, from changing between runs.
    options.seed = 7;
    runtime_ = std::make_unique<platform::Runtime>(options);
    runway::LinkGame(*runtime_);
    // The component types have to be registered before InitStage loads the templates that name
    // them.
    runway::RegisterGameComponents(runtime_->GetResources().Components());
  }

  // The start-up path of the match controller.
  MatchController& InitStage() {
    // Needs a runtime from Start. Errors in the content come out of Init as exceptions, which is
    // what the broken-stage tests catch.
    MatchController& manager = MatchController::Instance();
    manager.Init();
    return manager;
  }

  // Dereferences the lookup without a check, so call it only after InitStage has put the stage
  // into the scene.
  SceneObject& Stage() const { return *runtime_->GetScene().Find("Panl"); }

  fs::path root_;
  fs::path content_;
  // The stage template as the test wants it. Changes made after Start have no effect on the files
  // already written.
  json stage_;
  std::unique_ptr<platform::Runtime> runtime_;
};

TEST_F(StageTest, IndexesTheStageAndPutsTheRigOnANewMainCamera) {
  Start();
  // Confirms that the scene starts without a camera, so the one found below must come from the
  // controller's Init.
  ASSERT_EQ(runtime_->GetScene().MainCamera(), nullptr);
  MatchController& manager = InitStage();

  platform::Camera* camera = runtime_->GetScene().MainCamera();
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->Object().Name(), "Main Camera");
  EXPECT_EQ(camera->Object().Parent(), nullptr);
  EXPECT_EQ(camera->Object().GetComponent<CameraRig>(), manager.Camera);

  SceneObject& stage = Stage();
  EXPECT_EQ(stage.Parent(), nullptr);
  // Stops the test on a wrong count, because the next line reads the first element.
  ASSERT_EQ(manager.RunwayVariants.size(), 1u);
  EXPECT_EQ(manager.RunwayVariants[0], stage.Find("Corridor/RunwayA"));
  EXPECT_EQ(manager.CamInitPin, stage.Find("CamInitPin"));
  EXPECT_EQ(manager.CamStartPin, stage.Find("CamStartPin"));
  EXPECT_EQ(manager.CamEndPin, stage.Find("CamEndPin"));
  // The run's start and end points and the pose point are held as world positions, whereas the
  // camera and kick pins are held as nodes. The former are therefore compared by value and the
  // latter by pointer.
  EXPECT_EQ(manager.RivalStartPin, glm::vec3(-1.5f, 0.0f, 2.0f));
  EXPECT_EQ(manager.RivalEndPin, glm::vec3(-1.5f, 0.0f, 42.0f));
  EXPECT_EQ(manager.PlayerStartPin, glm::vec3(1.5f, 0.0f, 2.0f));
  EXPECT_EQ(manager.PlayerEndPin, glm::vec3(1.5f, 0.0f, 42.0f));
  EXPECT_EQ(manager.PosePin, glm::vec3(0.0f, 0.0f, 44.0f));
  EXPECT_EQ(manager.PlayerKickPin, stage.Find("PlayerKickPin"));
  EXPECT_EQ(manager.RivalKickPin, stage.Find("AIKickPin"));
  EXPECT_EQ(manager.FloorPatterns, stage.Find("Patterns"));
  EXPECT_EQ(manager.MarkBase(), stage.Find("Marks"));
  // Comparing whole vectors also fixes the order of the plates, from Mark1 to Mark3.
  EXPECT_EQ(manager.MarkPlates(),
            (std::vector<SceneObject*>{stage.Find("Marks/Mark1"), stage.Find("Marks/Mark2"),
                                       stage.Find("Marks/Mark3")}));
}

TEST_F(StageTest, PutsTheRigOnTheSceneMainCameraWhenThereIsOne) {
  Start();
  SceneObject& own = runtime_->GetScene().Create("Eye");
  // The camera must be marked as main before InitStage runs, since that is when the controller
  // decides whether it needs to make one.
  own.AddComponent<platform::Camera>().SetMain(true);
  MatchController& manager = InitStage();
  EXPECT_EQ(own.GetComponent<CameraRig>(), manager.Camera);
  EXPECT_EQ(runtime_->GetScene().Find("Main Camera"), nullptr);
  EXPECT_EQ(runtime_->GetScene().MainCamera(), own.GetComponent<platform::Camera>());
}

TEST_F(StageTest, PlacesFourPatternsOnTheRunwayAndShiftsEveryPatternSixToItsRight) {
  Start();
  MatchController& manager = InitStage();
  const glm::vec3 start(1.5f, 0.0f, 2.0f);
  const glm::vec3 end(1.5f, 0.0f, 42.0f);
  // Fractions of the 40-unit run from z 2 to z 42. They give z 4, 13, 22 and 31, so the patterns
  // stand 9 units apart before the sideways shift.
  const float at[] = {0.05f, 0.275f, 0.5f, 0.725f};
  // Authored world positions of the two patterns beyond the fourth (parent lifted by 0.05).
  const glm::vec3 authored[] = {{3.0f, 0.05f, 10.0f}, {-2.0f, 0.05f, 30.0f}};

  ASSERT_EQ(manager.FloorPatterns->ChildCount(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    SceneObject& pattern = *manager.FloorPatterns->Child(i);
    const glm::vec3 base = i < 4 ? platform::math::Lerp(start, end, at[i]) : authored[i - 4];
    // The shift moves a pattern without turning it, so its right vector read afterwards is still
    // the one used. P3, at -45 degrees, goes from (1.5, 31) in x and z to about (5.74, 35.24); P5,
    // at 90 degrees, goes from z 30 to z 24.
    const glm::vec3 expected = base + pattern.Right() * 6.0f;
    EXPECT_NEAR(glm::distance(pattern.Position(), expected), 0.0f, kNear)
        << pattern.Name() << " at (" << pattern.Position().x << ", " << pattern.Position().y << ", "
        << pattern.Position().z << ")";
  }
  // A pattern facing down the runway (right = +x) lies 6 units beside the player's line.
  const glm::vec3 first = manager.FloorPatterns->Child(0)->Position();
  EXPECT_NEAR(first.x, 7.5f, kNear);
  // A height of 0 and not 0.05 shows that the position was set in world space, which cancels the
  // lift of the parent.
  EXPECT_NEAR(first.y, 0.0f, kNear);
  EXPECT_NEAR(first.z, 4.0f, kNear);
  // Turned a quarter (right = -z), the second pattern stays on the line, 6 units short of z 13.
  const glm::vec3 second = manager.FloorPatterns->Child(1)->Position();
  EXPECT_NEAR(second.x, 1.5f, kNear);
  EXPECT_NEAR(second.z, 13.0f - 6.0f, kNear);
}

TEST_F(StageTest, MakesPlayerAndAIFromTheCharacterTemplateUnderModelBase) {
  Start();
  MatchController& manager = InitStage();
  SceneObject* base = manager.ModelBaseNode();
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(base->Name(), "ModelBase");
  EXPECT_EQ(base->Parent(), nullptr);
  // The children are read by index below, player first and AI second, so the count is asserted
  // before that.
  ASSERT_EQ(base->ChildCount(), 2u);

  ASSERT_NE(manager.Player, nullptr);
  ASSERT_NE(manager.Rival, nullptr);
  EXPECT_EQ(base->Child(0), &manager.Player->Object());
  EXPECT_EQ(base->Child(1), &manager.Rival->Object());
  EXPECT_EQ(manager.Player->Object().Name(), "Player");
  EXPECT_EQ(manager.Rival->Object().Name(), "AI");
  for (RunwayCharacter* person : {manager.Player, manager.Rival}) {
    SceneObject& model = person->Object();
    EXPECT_EQ(model.GetComponent<RunwayCharacter>(), person);
    EXPECT_NE(model.GetComponent<OutfitModel>(), nullptr) << model.Name();
    EXPECT_NE(model.Find("Body/Rig/Obj"), nullptr) << model.Name();
  }
  // Each character has its own outfit component, so the two can be dressed separately.
  EXPECT_NE(manager.Player->Object().GetComponent<OutfitModel>(),
            manager.Rival->Object().GetComponent<OutfitModel>());
}

// What each match's preparation does to the stage: one runway variant, the camera on its
// start-screen pose, the patterns coloured after the offers.
class StageMatchTest : public StageTest {
 protected:
  // Brings up what PrepareMatch needs beyond the bare stage. The game manager and the sounds come
  // after Start, because they need the runtime, and before the controller's Init.
  MatchController& Prepare() {
    platform::log::SetTerminal(false);
    Start();
    // The result is dropped on purpose: the call is there to have the manager in place before the
    // stage is initialised.
    GameManager::Instance();
    SoundRegistry::Instance().LoadSounds();
    return InitStage();
  }
  void TearDown() override {
    // The base class destroys the runtime first, so anything logged during shutdown stays off the
    // terminal. The switch is global and has to be turned back on for the tests that follow.
    StageTest::TearDown();
    platform::log::SetTerminal(true);
  }
};

TEST_F(StageMatchTest, ASingleRunwayVariantIsShownInEveryMatch) {
  // The variant is authored hidden, so it can only be visible if PrepareMatch shows it. The edit
  // must come before Prepare, which writes the template.
  ChildNamed(stage_, "Corridor")["children"][0]["active"] = false;
  MatchController& manager = Prepare();
  for (int match = 0; match < 5; ++match) {
    manager.PrepareMatch();
    EXPECT_TRUE(manager.RunwayVariants[0]->ActiveSelf()) << "match " << match;
  }
}

TEST_F(StageMatchTest, EachMatchShowsExactlyOneOfSeveralVariants) {
  ChildNamed(stage_, "Corridor")["children"] =
      json::array({Node("RunwayA"), Node("RunwayB"), Node("RunwayC")});
  MatchController& manager = Prepare();
  std::set<SceneObject*> seen;
  for (int match = 0; match < 40; ++match) {
    manager.PrepareMatch();
    // Counted afresh for each match: a variant left on from the match before would make this 2.
    int shown = 0;
    for (SceneObject* variant : manager.RunwayVariants)
      if (variant->ActiveSelf()) {
        ++shown;
        seen.insert(variant);
      }
    EXPECT_EQ(shown, 1) << "match " << match;
  }
  // With an even draw, the chance that one of three variants is missing after 40 matches is about
  // 3 * (2/3)^40, less than one in a million.
  EXPECT_EQ(seen.size(), 3u) << "every variant comes up in 40 matches";
}

TEST_F(StageMatchTest, PreparationPutsTheCameraOnItsStartScreenPose) {
  MatchController& manager = Prepare();
  manager.PrepareMatch();
  SceneObject& camera = manager.Camera->Object();
  // The pin is away from the origin and turned about two axes, so a camera left at its default
  // pose would fail both checks.
  EXPECT_NEAR(glm::distance(camera.Position(), manager.CamInitPin->Position()), 0.0f, kNear);
  EXPECT_LT(platform::math::Angle(camera.Rotation(), manager.CamInitPin->Rotation()), 0.01f);
}

TEST_F(StageMatchTest, PatternsShowTheKindOfEachOffer) {
  MatchController& manager = Prepare();
  const StageMaterials& materials = *GameManager::Instance().Materials;
  // Indexed by slot number, so the order matters. Slots 0 and 1 share the jacket material and
  // slots 3 and 4 the shoe material; a new slot needs an entry here and a higher bound in the
  // check below.
  const platform::Material* by_slot[] = {materials.Jacket, materials.Jacket, materials.Trousers,
                                         materials.Shoes,  materials.Shoes,  materials.Prop,
                                         materials.Hair};
  // Materials are compared by pointer, which relies on a repeated load of the same path giving the
  // same object.
  const platform::Material* floor = runtime_->GetResources().LoadMaterial("Materials/Floor");
  for (int match = 0; match < 6; ++match) {
    manager.PrepareMatch();
    const auto& offers = manager.Offers();
    ASSERT_EQ(offers.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
      // The first item of an offer decides the material of the whole pattern.
      const int slot = manager.SlotOf(offers[i][0]);
      // Both bounds are asserted before the slot is used as an index into by_slot.
      ASSERT_GE(slot, 0) << offers[i][0];
      ASSERT_LT(slot, 7);
      EXPECT_EQ(
          manager.FloorPatterns->Child(i)->GetComponent<platform::MeshRenderer>()->GetMaterial(),
          by_slot[slot])
          << "pattern " << i << " for " << offers[i][0];
    }
    // There are four offers but six patterns, so P4 and P5 have none and must keep the floor
    // material through all the matches.
    for (size_t i = 4; i < 6; ++i)
      EXPECT_EQ(
          manager.FloorPatterns->Child(i)->GetComponent<platform::MeshRenderer>()->GetMaterial(),
          floor)
          << "pattern " << i << " keeps its material";
  }
}

// One way to damage the stage, together with the text that the resulting error has to contain.
struct BrokenStage {
  const char* name;
  std::function<void(json&)> breakit;  // null: no stage template at all
  const char* names;                   // what the message must name
};

class BrokenStageTest : public StageTest, public ::testing::WithParamInterface<BrokenStage> {};

TEST_P(BrokenStageTest, StopsWithAContentErrorNamingTheStageAndTheFault) {
  const BrokenStage& broken = GetParam();
  // The damage is done to stage_ in memory, and Start then writes the result. With a null function
  // nothing is changed and no stage file is written.
  if (broken.breakit) broken.breakit(stage_);
  Start(broken.breakit != nullptr);
  try {
    InitStage();
    // FAIL returns from the test and does not throw, so the catch below never sees it. Another
    // exception type also fails the test, because only ContentError is caught.
    FAIL() << "no error for " << broken.name;
  } catch (const platform::ContentError& error) {
    const std::string message = error.what();
    // The message must name the template as well as the fault, so that someone editing content
    // knows which file to open.
    EXPECT_NE(message.find("Prefabs/Panl"), std::string::npos) << message;
    EXPECT_NE(message.find(broken.names), std::string::npos) << message;
  }
}

// Makes an edit that removes the first direct child of that name. If there is none, the stage
// stays whole, and the test then fails for lack of an error.
std::function<void(json&)> Without(std::string name) {
  return [name](json& stage) {
    json& children = stage["children"];
    for (size_t i = 0; i < children.size(); ++i)
      if (children[i]["name"] == name) {
        children.erase(i);
        // Leaves at once, because erasing moves the later elements down and the index would no
        // longer fit.
        return;
      }
  };
}

// Makes an edit that cuts a node's children down from the end, so the first ones stay: keeping 3
// of the patterns leaves P0, P1 and P2.
std::function<void(json&)> WithChildren(std::string name, size_t keep) {
  return [name, keep](json& stage) {
    json& children = ChildNamed(stage, name)["children"];
    while (children.size() > keep) children.erase(children.size() - 1);
  };
}

// Makes an edit that strips the components from one child but keeps the node, so the count is
// still right and only the renderer is missing.
std::function<void(json&)> Bare(std::string parent, size_t index) {
  return [parent, index](json& stage) {
    ChildNamed(stage, parent)["children"][index].erase("components");
  };
}

// Node names are expected inside quotation marks, so a passing mention of the word is not enough.
// P5 is included because patterns beyond the four with offers need a renderer too. The case names
// become test names, so they have to be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Content, BrokenStageTest,
    ::testing::Values(
        BrokenStage{"NoTemplate", nullptr, "missing"},
        BrokenStage{"NoCorridor", Without("Corridor"), "\"Corridor\""},
        BrokenStage{"NoCamInitPin", Without("CamInitPin"), "\"CamInitPin\""},
        BrokenStage{"NoCamStartPin", Without("CamStartPin"), "\"CamStartPin\""},
        BrokenStage{"NoCamEndPin", Without("CamEndPin"), "\"CamEndPin\""},
        BrokenStage{"NoAIStartPin", Without("AIStartPin"), "\"AIStartPin\""},
        BrokenStage{"NoAIEndPin", Without("AIEndPin"), "\"AIEndPin\""},
        BrokenStage{"NoPlayerStartPin", Without("PlayerStartPin"), "\"PlayerStartPin\""},
        BrokenStage{"NoPlayerEndPin", Without("PlayerEndPin"), "\"PlayerEndPin\""},
        BrokenStage{"NoPosePin", Without("PosePin"), "\"PosePin\""},
        BrokenStage{"NoPlayerKickPin", Without("PlayerKickPin"), "\"PlayerKickPin\""},
        BrokenStage{"NoAIKickPin", Without("AIKickPin"), "\"AIKickPin\""},
        BrokenStage{"NoPatterns", Without("Patterns"), "\"Patterns\""},
        BrokenStage{"NoMarks", Without("Marks"), "\"Marks\""},
        BrokenStage{"PinOnlyDeeper",
                    [](json& stage) {
                      // Moves the pin one level down. A search through the whole tree would still
                      // find it, so the expected error shows that only direct children of the
                      // stage count.
                      Without("PosePin")(stage);
                      ChildNamed(stage, "Marks")["children"].push_back(Node("PosePin"));
                    },
                    "\"PosePin\""},
        BrokenStage{"NoRunwayVariant", WithChildren("Corridor", 0), "runway variant"},
        BrokenStage{"ThreePatterns", WithChildren("Patterns", 3), "has 3"},
        BrokenStage{"PatternWithoutRenderer", Bare("Patterns", 2), "\"P2\""},
        BrokenStage{"ExtraPatternWithoutRenderer", Bare("Patterns", 5), "\"P5\""},
        BrokenStage{"TwoPlates", WithChildren("Marks", 2), "has 2"},
        BrokenStage{"PlateWithoutRenderer", Bare("Marks", 0), "\"Mark1\""},
        BrokenStage{"FlatRunway",
                    [](json& stage) {
                      // Puts the end at z 2, the same as the start, which leaves a runway of no
                      // length along z.
                      ChildNamed(stage, "PlayerEndPin")["position"] = json::array({1.5, 0.0, 2.0});
                    },
                    "same z"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StageTest, AMissingCharacterTemplateIsAContentErrorNamingIt) {
  // SetUp has already written this file, so it is removed here, before the runtime starts.
  fs::remove(content_ / "Prefabs/Model/Player.prefab.json");
  Start();
  try {
    InitStage();
    FAIL() << "no error";
  } catch (const platform::ContentError& error) {
    EXPECT_NE(std::string(error.what()).find("Prefabs/Model/Player"), std::string::npos)
        << error.what();
  }
}

}  // namespace
