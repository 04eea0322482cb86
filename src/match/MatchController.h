#pragma once
// The match controller: owns the stage references, the two runway characters, the outfit lists
// drawn for the match and the judges' totals, and runs the per-frame walk that fires the
// checkpoints. Step routines that await tweens and waits then drive the end of a match.

#include <glm/vec3.hpp>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/ContentData.h"
#include "core/SceneManagerComponent.h"
#include "platform/resources.h"
#include "platform/routine.h"

class RunwayCharacter;
class CameraRig;
class MatchPanel;

class MatchController : public SceneManagerComponent<MatchController> {
 public:
  static constexpr const char* kClassName = "ZelSceneManager";
  // The fractions of the walk at which the checkpoints fire, in order: the four offers (each
  // after the first also scores the one before), the last scoring as the camera leaves the
  // player, and the end of the walk. The stage's floor patterns mark the offers.
  static constexpr int kOffers = 4;
  static constexpr float kCheckpointAt[] = {0.05f, 0.275f, 0.5f, 0.725f, 0.95f, 1.0f};
  static constexpr int kCheckpoints = static_cast<int>(std::size(kCheckpointAt));

  void Awake() override;
  void Update() override;

  // Start-up, once: item pictures, stage, characters.
  void Init();
  // Prepares the next match behind the start screen.
  void PrepareMatch();
  // Starts the walk (the camera's flight to the walk start has ended).
  void StartWalk();

  // The slot (0..6) of an item name, or -1.
  int SlotOf(const std::string& item) const;
  // A pick by the player: cloud effect, and the close-up of the first pick of an offer.
  void CloseUpOn(const std::string& name);
  void MakeCharacters();

  bool OfferCloseUpDone = false;
  std::map<std::string, const platform::Sprite*> ItemPictures;
  Theme MatchTheme;
  RunwayCharacter* Player = nullptr;
  RunwayCharacter* Rival = nullptr;
  std::vector<platform::SceneObject*> RunwayVariants;
  CameraRig* Camera = nullptr;
  platform::SceneObject* CamInitPin = nullptr;
  platform::SceneObject* CamStartPin = nullptr;
  platform::SceneObject* CamEndPin = nullptr;
  glm::vec3 RivalStartPin{0.0f};
  glm::vec3 RivalEndPin{0.0f};
  glm::vec3 PlayerStartPin{0.0f};
  glm::vec3 PlayerEndPin{0.0f};
  glm::vec3 PosePin{0.0f};
  platform::SceneObject* PlayerKickPin = nullptr;
  platform::SceneObject* RivalKickPin = nullptr;
  platform::SceneObject* FloorPatterns = nullptr;

  // Read by tests.
  bool Playing() const { return IsPlaying; }
  bool Walking() const { return IsWalking; }
  bool Won() const { return PlayerWon; }
  int NextCheckpoint() const { return NextCheckpointIndex; }
  int PlayerMark() const { return PlayerMarks; }
  int RivalMark() const { return RivalMarks; }
  const std::vector<std::vector<std::string>>& Offers() const { return OfferLists; }
  platform::SceneObject* ModelBaseNode() const { return ModelBase; }
  platform::SceneObject* MarkBase() const { return MarkBaseNode; }
  const std::vector<platform::SceneObject*>& MarkPlates() const { return Plates; }
  // Whether the name is the theme's item for its slot.
  bool IsThemeItem(const std::string& name) const;

 private:
  friend struct MatchControllerProbe;  // the tests of the end of a match

  // Stage set-up.
  void BuildStage();
  void ShowRandomRunway();
  void ResetCamera();
  void ColourFloorPatterns();
  void FollowPlayer();
  // Outfit draw and choices.
  void LoadItemPictures();
  void DrawOffers();
  // The item a list leads with and its slot; advances the slot the next list starts from.
  std::pair<std::string, int> LeadItemOfOffer(int offer, int& next_slot) const;
  std::vector<std::string> FillOffer(const std::string& first, int slot) const;
  std::string DrawStartHair() const;
  void PlaceCharacters(const std::string& start_hair);
  void MakeNextOffer();
  void ScoreOffer();
  void CloseItemButtons();
  // Pose, judging and kick: the whole end of a match, from the end of the walk to the kick phase.
  platform::Routine Judging();
  // One character's turn: to the posing spot, judged, to its kick spot.
  platform::Routine PoseTurn(RunwayCharacter* character);
  void Judge(bool player);
  int JudgesTotal(const RunwayCharacter& character) const;
  void ShowMarksOnPlates(bool player, int total);
  platform::Routine RevealMarks(bool player);
  void RaisePlateAt(int i);
  platform::Routine RaisePlate(platform::SceneObject* plate);
  // Both turn to face each other; the higher score wins and the kick phase starts.
  platform::Routine FaceOff();
  void StartKickPhase();
  // Walk.
  void StepWalk(float dt);
  float WalkedFraction() const;
  void PassCheckpoints();
  void OfferAtCheckpoint(int checkpoint);
  void LeaveForTheRunwayEnd();
  void EndWalk();
  void LevelUpIfWon(bool won);
  MatchPanel* InMatchPanel() const;

  bool IsPlaying = false;
  bool IsWalking = false;
  bool PlayerWon = false;
  float WalkSpeed = 0.0375f;  // fraction of the runway walked per second: a walk of 26.7 s
  int NextCheckpointIndex = 0;
  int PlayerMarks = 0;
  int RivalMarks = 0;
  std::vector<std::vector<std::string>> OfferLists;
  platform::SceneObject* ModelBase = nullptr;
  platform::SceneObject* MarkBaseNode = nullptr;
  std::vector<platform::SceneObject*> Plates;
};
