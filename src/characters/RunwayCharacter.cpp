#include "characters/RunwayCharacter.h"

#include "characters/OutfitModel.h"
#include "core/MatchEvents.h"
#include "game_services/SoundRegistry.h"
#include "platform/engine.h"
#include "platform/math.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "platform/tween.h"
#include "ui/UiManager.h"

void RunwayCharacter::Init() {
  model_ = Object().GetComponent<OutfitModel>();
  if (!model_)
    throw platform::ContentError("Prefabs/Model/Player", "the model's root has no ModelController");
  model_->Init();
}

void RunwayCharacter::PlaceAt(glm::vec3 position) {
  Object().SetPosition(position);
  Object().SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
}

void RunwayCharacter::StartWalk() {
  model_->PlayWalkAnim("Walk", true);
}

void RunwayCharacter::EndWalk() {
  model_->ModelAnimator->SetBool("Walk", false);
}

void RunwayCharacter::Pose() {
  model_->PlayPoseAnim();
}

void RunwayCharacter::PickAtRandom(const std::vector<std::string>& items) {
  // -1 stands for "no pick", as likely as each candidate.
  int pick = platform::GameRandom().Range(-1, static_cast<int>(items.size()));
  if (pick == -1) return;
  model_->SetWorn(items[pick], true);
}

void RunwayCharacter::Kick(int a) {
  platform::SceneObject& self = Object();
  // A tween that changes nothing measures the wind-up second in scaled time; it ends with us.
  GetEngine().GetTweens().Scale(self, self.LocalScale(), 1.0f).OnComplete([this, a] {
    model_->PlayKickAnim(a);
    Events().Raise(match_event::Kick{Side::Player, a});
  });
}

void RunwayCharacter::KickAtRandom() {
  const int kick = platform::GameRandom().Range(1, 5);
  model_->PlayKickAnim(kick);
  Events().Raise(match_event::Kick{Side::Rival, kick});
}

void RunwayCharacter::OnKickLanded() {
  const CharacterLink& link = CharacterLink::Instance();
  const Sides match = link.match_sides ? link.match_sides() : Sides{};
  if (this == match.player) {
    if (match.rival) match.rival->KnockOff();
    SoundRegistry::Instance().Play("Win");
  } else {
    if (match.player) match.player->KnockOff();
    SoundRegistry::Instance().Play("Die");
  }
  SoundRegistry::Instance().Play("KickFX");
  Dance();
  // Face along the runway's side, whichever way round the kick left us.
  glm::vec3 right = Object().Right();
  glm::vec3 side = right.z > 0.0f ? right : -right;
  Object().SetRotation(platform::math::LookRotation(side, glm::vec3(0.0f, 1.0f, 0.0f)));
}

void RunwayCharacter::OnAnimationEvent(std::string_view function) {
  if (function == "KickEvents") OnKickLanded();
}

void RunwayCharacter::KnockOff() {
  platform::SceneObject& self = Object();
  glm::vec3 position = self.Position();
  glm::vec3 forward = self.Forward();
  glm::vec3 up = self.Up();
  glm::vec3 target = position + (-forward + up / 2.0f) * 50.0f;
  // Slow off the mark: the kick shot has little room beside the loser, so a fast start would
  // carry it out of frame before the blow and the start of its fall are seen.
  GetEngine().GetTweens().Move(self, target, 1.0f).SetEase(platform::Ease::InQuint);
  model_->PlayKnockOut();
  model_->ModelAnimator->SetTrigger("Hit");
}

void RunwayCharacter::Dance() {
  model_->PlayDanceAnim();
  GetEngine().Invoke(this, "OpenEndUI", 3.0f, [this] { OpenResultScreen(); });
}

void RunwayCharacter::OpenResultScreen() {
  if (Panel* panel = UiManager::Instance().FindPanel<Panel>("EndUI", UiLayer::Middle))
    panel->Open();
}

void RunwayCharacter::TakeOffOutfit() {
  model_->TakeOffAll();
}
