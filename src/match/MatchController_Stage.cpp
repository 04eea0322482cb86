// Stage set-up: the stage template with its runway variants, pins, floor patterns and judges'
// plates, the camera rig, the two characters, and the per-match dressing of the stage.

#include <span>
#include <string>

#include "characters/RunwayCharacter.h"
#include "core/ContentData.h"
#include "core/GameContext.h"
#include "core/GameManager.h"
#include "match/CameraRig.h"
#include "match/MatchController.h"
#include "platform/math.h"
#include "platform/random.h"
#include "platform/render.h"

namespace {

constexpr const char* kStagePath = "Prefabs/Panl";
constexpr const char* kCharacterPath = "Prefabs/Model/Player";
// The patterns mark where the offers are made.
constexpr std::span<const float> kPatternAt(MatchController::kCheckpointAt,
                                            MatchController::kOffers);
constexpr float kPatternAside = 6.0f;
constexpr size_t kMinPlates = 3;

// Being noreturn, it lets NamedChild end without a return after the failed search.
[[noreturn]] void StageError(const std::string& what) {
  throw platform::ContentError(kStagePath, what);
}

// Gives a reference or throws, so callers can chain on the result or keep its address without a
// null test. Where siblings share a name, the first in child order wins.
platform::SceneObject& NamedChild(const platform::SceneObject& root, const char* name) {
  // Direct children only: a deeper node of the same name is not the stage's.
  for (size_t i = 0; i < root.ChildCount(); ++i)
    if (root.Child(i)->Name() == name) return *root.Child(i);
  StageError(std::string("the stage root has no child \"") + name + "\"");
}

// One child without a renderer is enough to throw. The message gives the index as well as the
// name, because siblings may share a name.
void NeedRenderers(const platform::SceneObject& parent, const char* what) {
  for (size_t i = 0; i < parent.ChildCount(); ++i) {
    const platform::SceneObject& child = *parent.Child(i);
    if (!child.GetComponent<platform::MeshRenderer>())
      StageError(std::string(what) + " \"" + child.Name() + "\" (child " + std::to_string(i) +
                 " of \"" + parent.Name() + "\") has no MeshRenderer");
  }
}

// The set-up steps trust the stage, so every shortcoming is reported before the first of them.
void CheckStage(const platform::SceneObject& root) {
  // These are the names BuildStage looks up; a pin added there belongs here too, or its absence
  // shows only halfway through the set-up.
  static constexpr const char* kRequired[] = {
      "Corridor",  "CamInitPin",     "CamStartPin",  "CamEndPin", "AIStartPin",
      "AIEndPin",  "PlayerStartPin", "PlayerEndPin", "PosePin",   "PlayerKickPin",
      "AIKickPin", "Patterns",       "Marks"};
  for (const char* name : kRequired) NamedChild(root, name);

  if (NamedChild(root, "Corridor").ChildCount() == 0)
    StageError("\"Corridor\" holds no runway variant");

  const platform::SceneObject& patterns = NamedChild(root, "Patterns");
  // Each offer needs a pattern of its own. More are allowed, and BuildStage leaves the extra ones
  // at their place along the runway.
  if (patterns.ChildCount() < std::size(kPatternAt))
    StageError("\"Patterns\" needs at least " + std::to_string(std::size(kPatternAt)) +
               " floor patterns, has " + std::to_string(patterns.ChildCount()));
  NeedRenderers(patterns, "floor pattern");

  const platform::SceneObject& marks = NamedChild(root, "Marks");
  // RevealMarks raises the plates 0, 1 and 2, so three is the least that gives each raise a plate.
  if (marks.ChildCount() < kMinPlates)
    StageError("\"Marks\" needs at least " + std::to_string(kMinPlates) + " score plates, has " +
               std::to_string(marks.ChildCount()));
  NeedRenderers(marks, "score plate");

  const float start_z = NamedChild(root, "PlayerStartPin").Position().z;
  const float end_z = NamedChild(root, "PlayerEndPin").Position().z;
  // Progress along the runway is the z walked divided by this difference, so equal values would
  // divide by zero. The sign is free: the end may lie at a smaller z than the start.
  if (start_z == end_z)
    StageError("\"PlayerStartPin\" and \"PlayerEndPin\" stand at the same z (" +
               std::to_string(start_z) + "); the runway has no length");
}

platform::Camera& MainCamera(platform::Scene& scene) {
  if (platform::Camera* camera = scene.MainCamera()) return *camera;
  // Our start scene holds only the entry object, so the camera is made here.
  auto& camera = scene.Create("Main Camera").AddComponent<platform::Camera>();
  camera.SetMain(true);
  return camera;
}

}  // namespace

// Runs before the other stage steps, which use the pointers and positions stored here. The
// template is instantiated first and checked as a scene object, before any member is set from it.
void MatchController::BuildStage() {
  GameContext& game = GameContext::Current();
  auto& resources = game.GetResources();
  auto& scene = game.GetScene();

  const platform::Template* prefab = resources.LoadTemplate(kStagePath);
  if (!prefab) StageError("the stage template is missing");
  platform::SceneObject& root = resources.Instantiate(*prefab, scene, nullptr);
  CheckStage(root);

  platform::SceneObject& corridor = NamedChild(root, "Corridor");
  // Starting from a new vector drops pointers to the variants of a stage built earlier.
  RunwayVariants = std::vector<platform::SceneObject*>();
  for (size_t i = 0; i < corridor.ChildCount(); ++i) RunwayVariants.push_back(corridor.Child(i));

  Camera = &MainCamera(scene).Object().AddComponent<CameraRig>();

  CamInitPin = &NamedChild(root, "CamInitPin");
  CamStartPin = &NamedChild(root, "CamStartPin");
  CamEndPin = &NamedChild(root, "CamEndPin");

  // These pins are kept as positions, read once here, so moving a pin's node later changes
  // nothing. The kick pins below are kept as nodes, and their position is read when a turn or the
  // face-off needs it.
  RivalStartPin = NamedChild(root, "AIStartPin").Position();
  RivalEndPin = NamedChild(root, "AIEndPin").Position();
  PlayerStartPin = NamedChild(root, "PlayerStartPin").Position();
  PlayerEndPin = NamedChild(root, "PlayerEndPin").Position();
  PosePin = NamedChild(root, "PosePin").Position();

  PlayerKickPin = &NamedChild(root, "PlayerKickPin");
  RivalKickPin = &NamedChild(root, "AIKickPin");
  FloorPatterns = &NamedChild(root, "Patterns");
  MarkBaseNode = &NamedChild(root, "Marks");

  // Child order decides both which share of the marks a plate shows and when it rises: child 0 is
  // judge 1 and goes up first.
  Plates = std::vector<platform::SceneObject*>();
  for (size_t i = 0; i < MarkBaseNode->ChildCount(); ++i) Plates.push_back(MarkBaseNode->Child(i));

  for (size_t i = 0; i < FloorPatterns->ChildCount(); ++i) {
    platform::SceneObject& pattern = *FloorPatterns->Child(i);
    // Only as many patterns as there are checkpoints are placed along the line from start to end;
    // a fraction of 0.5 puts one midway. The test also keeps the index inside kPatternAt.
    if (i < std::size(kPatternAt))
      pattern.SetPosition(platform::math::Lerp(PlayerStartPin, PlayerEndPin, kPatternAt[i]));
    // The shift follows the placing, which would otherwise overwrite it. It goes along the
    // pattern's own right, so a turned pattern moves in another direction, and extra patterns are
    // shifted too.
    pattern.SetPosition(pattern.Position() + pattern.Right() * kPatternAside);
  }
}

void MatchController::MakeCharacters() {
  GameContext& game = GameContext::Current();
  auto& resources = game.GetResources();
  auto& scene = game.GetScene();

  // Both characters hang under this node, so moving it carries them down the runway together.
  ModelBase = &scene.Create("ModelBase");
  // Looping over the addresses of the two members lets one body fill both, and comparing the
  // address tells whose turn it is.
  for (RunwayCharacter** person : {&Player, &Rival}) {
    const platform::Template* prefab = resources.LoadTemplate(kCharacterPath);
    if (!prefab) throw platform::ContentError(kCharacterPath, "the character template is missing");
    platform::SceneObject& model = resources.Instantiate(*prefab, scene, ModelBase);
    const bool mine = person == &Player;
    model.SetName(mine ? "Player" : "AI");
    // The two share one template: the player's wears the marker, the rival has a look of its own.
    if (platform::SceneObject* marker = model.Find("YouMarker")) marker->SetActive(mine);
    if (!mine) {
      platform::SceneObject* own = model.Find("Body/Rig/Obj/BodyMesh");
      platform::SceneObject* rival = model.Find("Body/Rig/RivalBodyMesh");
      // The bodies are swapped only when both are found; with one missing, the rival keeps the
      // shared body instead of having none.
      if (own && rival) {
        own->SetActive(false);
        rival->SetActive(true);
      }
    }
    *person = &model.AddComponent<RunwayCharacter>();
    (*person)->Init();
  }
}

// Hiding all variants first clears the one shown for an earlier match. Range leaves out its upper
// bound, so three variants give 0, 1 or 2.
void MatchController::ShowRandomRunway() {
  for (platform::SceneObject* variant : RunwayVariants) variant->SetActive(false);
  if (RunwayVariants.empty()) return;
  const int shown = platform::GameRandom().Range(0, static_cast<int>(RunwayVariants.size()));
  RunwayVariants[static_cast<size_t>(shown)]->SetActive(true);
}

// Needs BuildStage to have set both the rig and the pin.
void MatchController::ResetCamera() {
  Camera->SetPin(CamInitPin);
}

// Belongs after DrawOffers has shuffled the lists and before MakeNextOffer removes the first. Only
// then does pattern i stand for offer i; after one removal, each pattern would get the colour of
// the offer that follows its own.
void MatchController::ColourFloorPatterns() {
  const StageMaterials* materials = GameManager::Instance().Materials;
  if (!materials) return;
  // The stage holds at least four patterns and four lists are drawn; the bound keeps a longer
  // draw from reading past the patterns.
  for (size_t i = 0; i < OfferLists.size() && i < FloorPatterns->ChildCount(); ++i) {
    auto* renderer = FloorPatterns->Child(i)->GetComponent<platform::MeshRenderer>();
    if (!renderer || OfferLists[i].empty()) continue;
    // The first item can speak for the whole list, since FillOffer draws all four from one slot's
    // row.
    switch (SlotOf(OfferLists[i][0])) {
      case static_cast<int>(Slot::Jacket):
      case static_cast<int>(Slot::Dress):
        renderer->SetMaterial(materials->Jacket);
        break;
      case static_cast<int>(Slot::Trousers):
        renderer->SetMaterial(materials->Trousers);
        break;
      case static_cast<int>(Slot::HighHeels):
      case static_cast<int>(Slot::Shoes):
        renderer->SetMaterial(materials->Shoes);
        break;
      case static_cast<int>(Slot::Prop):
        renderer->SetMaterial(materials->Prop);
        break;
      case static_cast<int>(Slot::Hair):
        renderer->SetMaterial(materials->Hair);
        break;
      default:
        break;  // an item in no slot row leaves the pattern as it is
    }
  }
}

// Needs the characters made as well as the stage, since it takes the address of the player's
// object.
void MatchController::FollowPlayer() {
  Camera->SetFollowTarget(&Player->Object());
}
