#pragma once
// The match controller: owns the stage references, the two runway characters, the outfit lists
// drawn for the match and the judges' totals, and runs the per-frame walk that fires the
// checkpoints. Step routines that await tweens and waits then drive the end of a match.

#include <glm/vec3.hpp>
#include <map>
#include <string>
#include <vector>

#include "core/ContentData.h"
#include "core/SceneManagerComponent.h"
#include "platform/resources.h"
#include "platform/routine.h"

class RunwayCharacter;
class CamScript;
class MatchPanel;

class ZelSceneManager : public SceneManagerComponent<ZelSceneManager> {
 public:
  static constexpr const char* kClassName = "ZelSceneManager";

  void Awake() override;
  void Update() override;

  // Start-up, once: item pictures, stage, characters.
  void Init();
  // Prepares the next match behind the start screen.
  void OnStart();
  // Starts the walk (the camera's flight to the walk start has ended).
  void StartWalk();

  // The slot (0..6) of an item name, or -1.
  int GetobjEnum(const std::string& objname) const;
  // A pick by the player: cloud effect, and the close-up of the first pick of an offer.
  void CamCloseUp(const std::string& name);
  void LoadAIAndPlayer();

  bool IsCamCloseUp = false;
  std::map<std::string, const platform::Sprite*> ObjSpriteKeyValue;
  Theme RandomGroup;
  RunwayCharacter* Player = nullptr;
  RunwayCharacter* AI = nullptr;
  std::vector<platform::SceneObject*> Corridors;
  CamScript* _Camera = nullptr;
  platform::SceneObject* CamInitPin = nullptr;
  platform::SceneObject* CamStartPin = nullptr;
  platform::SceneObject* CamEndPin = nullptr;
  glm::vec3 AIStartPin{0.0f};
  glm::vec3 AIEndPin{0.0f};
  glm::vec3 PlayerStartPin{0.0f};
  glm::vec3 PlayerEndPin{0.0f};
  glm::vec3 PosePin{0.0f};
  platform::SceneObject* PlayerKickPin = nullptr;
  platform::SceneObject* AIKickPin = nullptr;
  platform::SceneObject* Patterns = nullptr;

  // Read by tests and the transcript.
  bool Playing() const { return IsPlay; }
  bool Moving() const { return IsMove; }
  bool Won() const { return IsWin; }
  int NextCheckpoint() const { return WaitMovaIndex; }
  int PlayerMark() const { return markPlayer; }
  int AIMark() const { return markAi; }
  const std::vector<std::vector<std::string>>& Offers() const { return ObjRams; }
  platform::SceneObject* ModelBaseNode() const { return ModelBase; }
  platform::SceneObject* MarkBase() const { return Markbase; }
  const std::vector<platform::SceneObject*>& MarkPlates() const { return Marks; }
  float Speed() const { return speed; }
  // Whether the name is the group's item for its slot.
  bool GetIsSelected(const std::string& name) const;

 private:
  friend struct ZelSceneManagerProbe;  // the tests of the end of a match

  // Stage set-up.
  void PanlInit();
  void RamCorridor();
  void CamInit();
  void SetPatternsMaterials();
  void CamStart();
  // Outfit draw and choices.
  void SkinInit();
  void RamObj();
  void SetAIAndStart(const std::string& start_hair);
  void SetUIValue();
  void SaveAIAndPlayerObj();
  void CloseButsUI();
  // Pose, judging and kick: the whole end of a match, from the end of the walk to the kick phase.
  platform::Routine Judging();
  // One character's turn: to the posing spot, judged, to its kick spot.
  platform::Routine Pose(RunwayCharacter* character);
  void SetMarkMaterials(bool _player);
  platform::Routine PlayMark(bool player);
  void OnMark(int i);
  platform::Routine RaisePlate(platform::SceneObject* plate);
  // Both turn to face each other; the higher score wins and the kick phase starts.
  platform::Routine FaceOff();
  // Walk.
  void MovaController();
  void LevelUpdate(bool iswin);
  MatchPanel* InMatchPanel() const;

  bool IsPlay = false;
  bool IsMove = false;
  bool IsWin = false;
  float speed = 0.0375f;
  int WaitMovaIndex = 0;
  int markPlayer = 0;
  int markAi = 0;
  std::vector<std::vector<std::string>> ObjRams;
  platform::SceneObject* ModelBase = nullptr;
  platform::SceneObject* Markbase = nullptr;
  std::vector<platform::SceneObject*> Marks;
};
