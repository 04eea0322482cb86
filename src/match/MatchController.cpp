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
  StepWalk(GetEngine().DeltaTime());
  PassCheckpoints();
}

// Both characters walk with their common base, the same fraction of the runway per second.
void MatchController::StepWalk(float dt) {
  const float length = PlayerEndPin.z - PlayerStartPin.z;
  ModelBase->SetPosition(ModelBase->Position() +
                         glm::vec3(0.0f, 0.0f, 1.0f) * length * dt * WalkSpeed);
}

float MatchController::WalkedFraction() const {
  const float length = PlayerEndPin.z - PlayerStartPin.z;
  return (Player->Object().Position().z - PlayerStartPin.z) / length;
}

// Only the next checkpoint is tested, so a frame passes at most one: a long frame that jumps two
// fires the second on the frame after.
void MatchController::PassCheckpoints() {
  if (NextCheckpointIndex >= kCheckpoints) return;
  if (WalkedFraction() < kCheckpointAt[NextCheckpointIndex]) return;
  const int checkpoint = NextCheckpointIndex++;
  if (checkpoint < kOffers)
    OfferAtCheckpoint(checkpoint);
  else if (checkpoint == kOffers)
    LeaveForTheRunwayEnd();
  else
    EndWalk();
}

void MatchController::OfferAtCheckpoint(int checkpoint) {
  if (checkpoint > 0) ScoreOffer();
  MakeNextOffer();
  OfferCloseUpDone = false;
}

// The last offer is scored, the buttons go and the camera flies ahead to the runway's end.
void MatchController::LeaveForTheRunwayEnd() {
  ScoreOffer();
  CloseItemButtons();
  Camera->FlyToPin(CamEndPin, nullptr);
}

void MatchController::EndWalk() {
  IsWalking = false;
  NextCheckpointIndex = 0;
  Player->EndWalk();
  Rival->EndWalk();
  GetEngine().GetRoutines().StartSequence(this, Judging());
  Events().Raise(match_event::WalkEnded{});
}

void MatchController::LevelUpIfWon(bool won) {
  if (!won) return;
  // A level read from the file may already be the largest one; it stays there.
  const int level = SavedProgress::Level();
  if (level < std::numeric_limits<int>::max()) SavedProgress::SetLevel(level + 1);
}
