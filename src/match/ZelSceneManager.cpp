/*
 * Drives the walk of a match from set-up to judging. StartWalk sets IsPlay and IsMove; from then
 * on Update moves ModelBase a step each frame and calls MovaController, which turns the player's z
 * into a fraction of the runway and advances WaitMovaIndex at fixed fractions. At the end the walk
 * stops, the index returns to 0 and Judging starts as a routine.
 */
#include "match/ZelSceneManager.h"

#include <limits>

#include "characters/RunwayCharacter.h"
#include "core/MatchEvents.h"
#include "core/SavedProgress.h"
#include "match/CamScript.h"
#include "match/ContentCheck.h"
#include "screens/MatchPanel.h"
#include "ui/UiManager.h"

void ZelSceneManager::Awake() {
  WantUpdates(platform::kUpdate);
}

void ZelSceneManager::Init() {
  SkinInit();
  PanlInit();
  LoadAIAndPlayer();
  CheckContent();
}

void ZelSceneManager::OnStart() {
  RamObj();
  RamCorridor();
  CamInit();
  SetPatternsMaterials();
  if (Markbase) Markbase->SetActive(false);
}

void ZelSceneManager::StartWalk() {
  CamStart();
  IsPlay = true;
  IsMove = true;
  AI->StartWalk();
  Player->StartWalk();
  if (MatchPanel* panel = InMatchPanel()) panel->ShowTitle();
  Events().Raise(match_event::MatchStarted{RandomGroup.Title});
}

MatchPanel* ZelSceneManager::InMatchPanel() const {
  return UiManager::Instance().FindPanel<MatchPanel>("GamUI", UiLayer::Middle);
}

void ZelSceneManager::Update() {
  if (!IsPlay || !IsMove) return;
  float length = PlayerEndPin.z - PlayerStartPin.z;
  float dt = GetEngine().DeltaTime();
  // The step scales with the length, so a walk takes equally long on any runway: length 40, speed
  // 0.05 and a 0.02 s frame give 0.04.
  ModelBase->SetPosition(ModelBase->Position() + glm::vec3(0.0f, 0.0f, 1.0f) * length * dt * speed);
  MovaController();
}

void ZelSceneManager::MovaController() {
  float length = PlayerEndPin.z - PlayerStartPin.z;
  float f = (Player->Object().Position().z - PlayerStartPin.z) / length;
  switch (WaitMovaIndex) {
    case 0:
      if (f >= 0.05f) {
        WaitMovaIndex = 1;
        SetUIValue();
        IsCamCloseUp = false;
      }
      break;
    case 1:
    case 2:
    case 3: {
      // Entry 0 only fills the place of case 0, which has its own limit. One call passes at most
      // one threshold.
      static constexpr float kThreshold[] = {0.0f, 0.275f, 0.5f, 0.725f};
      if (f >= kThreshold[WaitMovaIndex]) {
        ++WaitMovaIndex;
        SaveAIAndPlayerObj();
        SetUIValue();
        IsCamCloseUp = false;
      }
      break;
    }
    case 4:
      if (f >= 0.95f) {
        WaitMovaIndex = 5;
        SaveAIAndPlayerObj();
        CloseButsUI();
        _Camera->GotoPin(CamEndPin, nullptr);
      }
      break;
    case 5:
      if (f >= 1.0f) {
        // Clearing IsMove keeps Update from entering here again, so Judging starts once per walk.
        IsMove = false;
        WaitMovaIndex = 0;
        Player->EndWalk();
        AI->EndWalk();
        GetEngine().GetRoutines().StartSequence(this, Judging());
        Events().Raise(match_event::WalkEnded{});
      }
      break;
    default:
      break;
  }
}

void ZelSceneManager::LevelUpdate(bool iswin) {
  if (!iswin) return;
  // A level read from the file may already be the largest one; it stays there.
  const int level = SavedProgress::Level();
  if (level < std::numeric_limits<int>::max()) SavedProgress::SetLevel(level + 1);
}
