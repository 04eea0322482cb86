#include "match/MatchController.h"

#include <limits>

#include "characters/RunwayCharacter.h"
#include "core/GameManager.h"
#include "core/MatchEvents.h"
#include "core/SavedProgress.h"
#include "match/CameraRig.h"
#include "match/ContentCheck.h"
#include "match_screens/MatchPanel.h"
#include "platform/engine.h"
#include "ui/UiManager.h"

void MatchController::Awake() {
  WantUpdates(platform::kUpdate);
}

void MatchController::Init() {
  LoadItemPictures();
  BuildStage();
  MakeCharacters();
  CheckContent(*this, GameManager::Instance().Catalogue());
}

void MatchController::PrepareMatch() {
  DrawOffers();
  ShowRandomRunway();
  ResetCamera();
  ColourFloorPatterns();
  if (MarkBaseNode) MarkBaseNode->SetActive(false);
}

void MatchController::StartWalk() {
  FollowPlayer();
  IsPlaying = true;
  IsWalking = true;
  Rival->StartWalk();
  Player->StartWalk();
  if (MatchPanel* panel = InMatchPanel()) panel->ShowTitle();
  Events().Raise(match_event::MatchStarted{MatchTheme.Title});
}

MatchPanel* MatchController::InMatchPanel() const {
  return UiManager::Instance().FindPanel<MatchPanel>("GamUI", UiLayer::Middle);
}

void MatchController::Update() {
  if (!IsPlaying || !IsWalking) return;
  float length = PlayerEndPin.z - PlayerStartPin.z;
  float dt = GetEngine().DeltaTime();
  ModelBase->SetPosition(ModelBase->Position() +
                         glm::vec3(0.0f, 0.0f, 1.0f) * length * dt * WalkSpeed);
  PassCheckpoints();
}

void MatchController::PassCheckpoints() {
  float length = PlayerEndPin.z - PlayerStartPin.z;
  float walked = (Player->Object().Position().z - PlayerStartPin.z) / length;
  switch (NextCheckpointIndex) {
    case 0:
      if (walked >= 0.05f) {
        NextCheckpointIndex = 1;
        MakeNextOffer();
        OfferCloseUpDone = false;
      }
      break;
    case 1:
    case 2:
    case 3: {
      static constexpr float kThreshold[] = {0.0f, 0.275f, 0.5f, 0.725f};
      if (walked >= kThreshold[NextCheckpointIndex]) {
        ++NextCheckpointIndex;
        ScoreOffer();
        MakeNextOffer();
        OfferCloseUpDone = false;
      }
      break;
    }
    case 4:
      if (walked >= 0.95f) {
        NextCheckpointIndex = 5;
        ScoreOffer();
        CloseItemButtons();
        Camera->FlyToPin(CamEndPin, nullptr);
      }
      break;
    case 5:
      if (walked >= 1.0f) {
        IsWalking = false;
        NextCheckpointIndex = 0;
        Player->EndWalk();
        Rival->EndWalk();
        GetEngine().GetRoutines().StartSequence(this, Judging());
        Events().Raise(match_event::WalkEnded{});
      }
      break;
    default:
      break;
  }
}

void MatchController::LevelUpIfWon(bool won) {
  if (!won) return;
  // A level read from the file may already be the largest one; it stays there.
  const int level = SavedProgress::Level();
  if (level < std::numeric_limits<int>::max()) SavedProgress::SetLevel(level + 1);
}
