// The end of a match: each character in turn poses and is judged, withdraws to its kick spot,
// then the two face each other and the kick phase starts.

#include <algorithm>

#include "characters/OutfitModel.h"
#include "characters/RunwayCharacter.h"
#include "core/GameManager.h"
#include "core/MatchEvents.h"
#include "game_services/SoundRegistry.h"
#include "match/MatchController.h"
#include "match_screens/CoinBurst.h"
#include "match_screens/MatchPanel.h"
#include "platform/engine.h"
#include "platform/math.h"
#include "platform/random.h"
#include "platform/render.h"
#include "platform/tween.h"
#include "ui/UiManager.h"

namespace {
// A character's turn at the posing spot, in scaled seconds.
constexpr float kWalkToPose = 2.2f;
constexpr float kHoldPose = 2.0f;
constexpr float kWalkToKick = 2.2f;
// The player sets off 0.3 s after the AI has turned away from the posing spot, and the two face
// each other 3.1 s after the player has reached its kick spot. Both are counted from the start
// of the turn before, not awaited from the end of its steps: a tween counts its time in float,
// so at 60 Hz a 2 s hold lasts 121 frames, and a hand-over counted from it would move a frame.
constexpr float kPlayerSetsOff = kWalkToPose + kHoldPose + 0.3f;
constexpr float kFaceOffAfterPlayer = kWalkToPose + kHoldPose + kWalkToKick + 3.1f;
constexpr float kTurnToFace = 0.5f;
}  // namespace

platform::Routine MatchController::Judging() {
  auto& routines = GetEngine().GetRoutines();
  routines.StartSequence(this, PoseTurn(Rival));
  co_await platform::WaitSeconds{kPlayerSetsOff};
  routines.StartSequence(this, PoseTurn(Player));
  co_await platform::WaitSeconds{kFaceOffAfterPlayer};
  routines.StartSequence(this, FaceOff());
}

platform::Routine MatchController::PoseTurn(RunwayCharacter* character) {
  const bool is_player = character == Player;
  platform::SceneObject& node = character->Object();
  platform::SceneObject* kick_spot = is_player ? PlayerKickPin : RivalKickPin;
  auto& tweens = GetEngine().GetTweens();
  character->Model().PlayPoseAnim();
  node.SetForward(PosePin - node.Position());
  if (!co_await tweens.Move(node, PosePin, kWalkToPose)) co_return;
  Judge(is_player);
  GetEngine().GetRoutines().Start(this, RevealMarks(is_player));
  // Strength 0: the character stands still.
  if (!co_await tweens.ShakePosition(node, kHoldPose, 0.0f, 10, 90.0f, false, true)) co_return;
  node.SetForward(node.Position() - kick_spot->Position());
  co_await tweens.Move(node, kick_spot->Position(), kWalkToKick);
}

void MatchController::Judge(bool player) {
  RunwayCharacter* character = player ? Player : Rival;
  const int total = JudgesTotal(*character);
  if (player)
    PlayerMarks = total;
  else
    RivalMarks = total;
  ShowMarksOnPlates(player, total);
}

// Nine, and for each kept item three when it is the theme's, else one.
int MatchController::JudgesTotal(const RunwayCharacter& character) const {
  constexpr int kBase = 9;
  constexpr int kThemeItem = 3;
  constexpr int kOtherItem = 1;
  int total = kBase;
  for (const std::string& name : character.Model().KeptItems)
    total += IsThemeItem(name) ? kThemeItem : kOtherItem;
  return total;
}

// The total split over the plates: each but the last about an even share of what is left, the
// last the rest; each plate shows its mark in the stage's number materials.
void MatchController::ShowMarksOnPlates(bool player, int total) {
  static const std::vector<const platform::Material*> kNone;
  const StageMaterials* materials = GameManager::Instance().Materials;
  const auto& numbers = materials ? materials->Numbers : kNone;
  const int plates = static_cast<int>(Plates.size());
  int rest = total;
  for (int i = 0; i < plates; ++i) {
    int mark;
    if (i == plates - 1) {
      mark = rest;
    } else {
      const int share = rest / (plates - i);
      mark = platform::GameRandom().Range(share - 1, share + 3);
      rest -= mark;
    }
    Events().Raise(match_event::JudgeMark{player ? Side::Player : Side::Rival, i + 1, mark});
    // Three plates split 9..21 into 0..9; keep a number outside the materials from indexing
    // past them.
    if (numbers.empty()) continue;
    const int shown = std::clamp(mark, 0, static_cast<int>(numbers.size()) - 1);
    if (auto* renderer = Plates[i]->GetComponent<platform::MeshRenderer>())
      renderer->SetMaterial(numbers[shown]);
  }
}

platform::Routine MatchController::RevealMarks(bool player) {
  if (MarkBaseNode) MarkBaseNode->SetActive(true);
  SoundRegistry::Instance().Play("Camera");
  for (int i = 0; i < 3; ++i) {
    RaisePlateAt(i);
    co_await platform::WaitRealSeconds{0.2f};
  }
  MatchPanel* panel = InMatchPanel();
  if (!panel) co_return;
  if (player) {
    panel->PlayerScore += PlayerMarks;
    panel->StartScoreBarUpdate(true);
    Events().Raise(match_event::PointsScored{Side::Player, PlayerMarks, panel->PlayerScore, true});
    auto* coins = UiManager::Instance().FindPanel<CoinBurst>("CoinCollect", UiLayer::Middle);
    if (coins && panel->ChoiceTimer && panel->PlayerScoreBar)
      coins->Open(panel->ChoiceTimer->Object().Position(),
                  panel->PlayerScoreBar->Object().Position());
  } else {
    panel->RivalScore += RivalMarks;
    panel->StartScoreBarUpdate(false);
    Events().Raise(match_event::PointsScored{Side::Rival, RivalMarks, panel->RivalScore, true});
  }
}

void MatchController::RaisePlateAt(int i) {
  if (i < 0 || i >= static_cast<int>(Plates.size())) return;
  GetEngine().GetRoutines().StartSequence(this, RaisePlate(Plates[i]));
}

platform::Routine MatchController::RaisePlate(platform::SceneObject* plate) {
  const glm::quat rest_rotation = plate->Rotation();
  auto& tweens = GetEngine().GetTweens();
  // Each step's target is taken when it starts.
  if (!co_await tweens.Move(*plate, plate->Position() + glm::vec3(0, 8, 0), 0.6f)) co_return;
  if (!co_await tweens.Rotate(*plate, platform::math::Euler({-5.0f, 45.0f, -5.0f}), 0.4f))
    co_return;
  if (!co_await tweens.Move(*plate, plate->Position(), 1.0f)) co_return;  // it holds
  if (!co_await tweens.Move(*plate, plate->Position() + glm::vec3(0, -8, 0), 0.6f)) co_return;
  plate->SetRotation(rest_rotation);
}

platform::Routine MatchController::FaceOff() {
  MatchPanel* panel = InMatchPanel();
  // A tie goes to the player.
  PlayerWon = panel && panel->PlayerScore >= panel->RivalScore;
  auto& tweens = GetEngine().GetTweens();
  tweens.LookAt(Rival->Object(), PlayerKickPin->Position(), kTurnToFace);
  if (!co_await tweens.LookAt(Player->Object(), RivalKickPin->Position(), kTurnToFace)) co_return;
  StartKickPhase();
}

// The winner is told and the level raised before the kick: the player picks a kick on the
// panel, a winning rival kicks at once.
void MatchController::StartKickPhase() {
  const MatchPanel* scores = InMatchPanel();
  Events().Raise(match_event::Winner{PlayerWon ? Side::Player : Side::Rival,
                                     scores ? scores->PlayerScore : 0,
                                     scores ? scores->RivalScore : 0});
  LevelUpIfWon(PlayerWon);
  if (PlayerWon) {
    if (MatchPanel* kick_panel = InMatchPanel()) kick_panel->ShowKickButtons();
  } else {
    Rival->KickAtRandom();
  }
}
