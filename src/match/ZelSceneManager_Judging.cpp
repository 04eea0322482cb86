// The end of a match: each character in turn poses and is judged, withdraws to its kick spot,
// then the two face each other and the kick phase starts.

#include <algorithm>

#include "characters/ModelController.h"
#include "characters/PersonScript.h"
#include "core/MatchEvents.h"
#include "core/ZelGameManager.h"
#include "match/ZelSceneManager.h"
#include "platform/math.h"
#include "platform/random.h"
#include "platform/render.h"
#include "screens/CoinCollect.h"
#include "screens/GamUI.h"
#include "services/AudioManager.h"
#include "ui/GlobalCanvas.h"

// Walks one character to the posing spot, has it judged there and sends it on to its own kick
// spot. The chain runs on tween completions: 2.2 s to the pose, 2 s standing, 2.2 s to the kick
// spot, so about 6.4 s in all. The call itself returns at once.
void ZelSceneManager::PlayPlayerPose(PersonScript* tran) {
  platform::SceneObject& node = tran->Object();
  platform::SceneObject* kick_spot = tran == Player ? PlayerKickPin : AIKickPin;
  tran->GetModelController().PlayPoseAnim();
  node.SetForward(PosePin - node.Position());
  auto& tweens = GetEngine().GetTweens();
  tweens.Move(node, PosePin, 2.2f).OnComplete([this, tran, kick_spot] {
    bool is_player = tran == Player;
    // The total has to be set before PlayMark starts, because PlayMark adds markPlayer or markAi
    // to the panel's score.
    SetMarkMaterials(is_player);
    GetEngine().GetRoutines().Start(this, PlayMark(is_player));
    platform::SceneObject& node = tran->Object();
    // Strength 0: the character stands still for two seconds.
    GetEngine()
        .GetTweens()
        .ShakePosition(node, 2.0f, 0.0f, 10, 90.0f, false, true)
        .OnComplete([this, tran, kick_spot] {
          platform::SceneObject& node = tran->Object();
          // The vector points from the kick spot to the character, so it faces away from its goal
          // and withdraws backwards.
          node.SetForward(node.Position() - kick_spot->Position());
          GetEngine().GetTweens().Move(node, kick_spot->Position(), 2.2f);
        });
  });
}

// Works out a character's total and splits it over the plates. The total is 9, plus 3 for an open
// item that belongs to the theme and 1 for another: two of each give 9 + 6 + 2 = 17.
void ZelSceneManager::SetMarkMaterials(bool _player) {
  PersonScript* character = _player ? Player : AI;
  int total = 9;
  for (const std::string& name : character->GetModelController().TheOpenObjs)
    total += GetIsSelected(name) ? 3 : 1;
  if (_player)
    markPlayer = total;
  else
    markAi = total;

  static const std::vector<const platform::Material*> kNone;
  const MaterialsData* materials = ZelGameManager::Instance().MaterialsDataInfo;
  const auto& numbers = materials ? materials->MathMaterials : kNone;
  const int plates = static_cast<int>(Marks.size());
  int rest = total;
  for (int i = 0; i < plates; ++i) {
    int value;
    if (i == plates - 1) {
      // The last plate takes what is left, so the plates add up to the total whatever was drawn
      // before.
      value = rest;
    } else {
      // The draw is made around an even share of the rest. With 15 on three plates the share is 5,
      // drawn from 4 up; a 6 leaves 9, whose share is 4; a 5 then leaves 4 for the last plate.
      int share = rest / (plates - i);
      value = platform::GameRandom().Range(share - 1, share + 3);
      rest -= value;
    }
    Events().Raise(match_event::JudgeMark{_player ? Side::Player : Side::AI, i + 1, value});
    // Three plates split 9..21 into 0..9; keep a number outside the materials from indexing
    // past them.
    if (numbers.empty()) continue;
    // The clamp changes the picture alone: the event above and the stored total keep the drawn
    // value.
    int shown = std::clamp(value, 0, static_cast<int>(numbers.size()) - 1);
    if (auto* renderer = Marks[i]->GetComponent<platform::MeshRenderer>())
      renderer->SetMaterial(numbers[shown]);
  }
}

// Raises the plates 0.2 s apart, then adds the points, so the score changes about 0.6 s after the
// first plate starts. SetMarkMaterials must have run for the same side.
platform::Routine ZelSceneManager::PlayMark(bool player) {
  if (Markbase) Markbase->SetActive(true);
  AudioManager::Instance().Play("Camera");
  for (int i = 0; i < 3; ++i) {
    OnMark(i);
    co_await platform::WaitRealSeconds{0.2f};
  }
  GamUI* panel = Panel();
  if (!panel) co_return;
  if (player) {
    panel->PlayerScore += markPlayer;
    panel->StartScoreSlider(true);
    Events().Raise(match_event::PointsScored{Side::Player, markPlayer, panel->PlayerScore, true});
    auto* coins = GlobalCanvas::Instance().FindUI<CoinCollect>("CoinCollect", UILayer::Middle);
    if (coins && panel->_slider && panel->PlayerSlider)
      coins->Open(panel->_slider->Object().Position(), panel->PlayerSlider->Object().Position());
  } else {
    panel->AIScore += markAi;
    panel->StartScoreSlider(false);
    Events().Raise(match_event::PointsScored{Side::AI, markAi, panel->AIScore, true});
  }
}

void ZelSceneManager::OnMark(int i) {
  if (i < 0 || i >= static_cast<int>(Marks.size())) return;
  platform::SceneObject* plate = Marks[i];
  // Kept from before the tilt, so that the last step can put the plate back as it was for the next
  // character.
  glm::quat rest_rotation = plate->Rotation();
  auto& tweens = GetEngine().GetTweens();
  // Each step's target is taken when it starts.
  tweens.Move(*plate, plate->Position() + glm::vec3(0, 8, 0), 0.6f)
      .OnComplete([this, plate, rest_rotation] {
        auto& tweens = GetEngine().GetTweens();
        tweens.Rotate(*plate, platform::math::Euler({-5.0f, 45.0f, -5.0f}), 0.4f)
            .OnComplete([this, plate, rest_rotation] {
              auto& tweens = GetEngine().GetTweens();
              tweens.Move(*plate, plate->Position(), 1.0f).OnComplete([this, plate, rest_rotation] {
                GetEngine()
                    .GetTweens()
                    .Move(*plate, plate->Position() + glm::vec3(0, -8, 0), 0.6f)
                    .OnComplete([plate, rest_rotation] { plate->SetRotation(rest_rotation); });
              });
            });
      });
}

void ZelSceneManager::WaitPose() {
  PlayPlayerPose(Player);
  // The delay counts from the start of the pose, not its end: the 6.4 s of movement leave about 3
  // s before the kick phase.
  GetEngine().Invoke(this, "WaitKick", 9.5f, [this] { WaitKick(); });
}

// Compares the panel's totals, so both sides' points must be in by now. A tie goes to the player;
// without a panel the rival wins.
void ZelSceneManager::WaitKick() {
  GamUI* panel = Panel();
  IsWin = panel && panel->PlayerScore >= panel->AIScore;
  auto& tweens = GetEngine().GetTweens();
  tweens.LookAt(AI->Object(), PlayerKickPin->Position(), 0.5f);
  // Both turns last 0.5 s, and the player's alone carries the completion that announces the winner
  // and opens the kick.
  tweens.LookAt(Player->Object(), AIKickPin->Position(), 0.5f).OnComplete([this] {
    const GamUI* scores = Panel();
    Events().Raise(match_event::Winner{IsWin ? Side::Player : Side::AI,
                                       scores ? scores->PlayerScore : 0,
                                       scores ? scores->AIScore : 0});
    LevelUpdate(IsWin);
    if (IsWin) {
      if (GamUI* panel = Panel()) panel->OpenKick();
    } else {
      AI->AIKick();
    }
  });
}
