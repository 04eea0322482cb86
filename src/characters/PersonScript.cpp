#include "characters/PersonScript.h"

#include "characters/ModelController.h"
#include "core/MatchEvents.h"
#include "platform/engine.h"
#include "platform/math.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "services/SoundRegistry.h"
#include "ui/UiManager.h"

void PersonScript::Init() {
  modelController = Object().GetComponent<ModelController>();
  if (!modelController)
    throw platform::ContentError("Prefabs/Model/Player", "the model's root has no ModelController");
  modelController->Init();
}

void PersonScript::OnStart(glm::vec3 vector3) {
  Object().SetPosition(vector3);
  Object().SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
}

void PersonScript::OnPlay() {
  modelController->PlayWalkAnim("Walk", true);
}

void PersonScript::EndWalk() {
  modelController->_Animator->SetBool("Walk", false);
}

void PersonScript::OnPose() {
  modelController->PlayPoseAnim();
}

void PersonScript::AIRamObj(const std::vector<std::string>& vs) {
  // -1 stands for "no pick", as likely as each candidate.
  int k = platform::GameRandom().Range(-1, static_cast<int>(vs.size()));
  if (k == -1) return;
  modelController->SetObj(vs[k], true);
}

void PersonScript::OnKick(int a) {
  platform::SceneObject& self = Object();
  // A tween that changes nothing measures the wind-up second in scaled time; it ends with us.
  GetEngine().GetTweens().Scale(self, self.LocalScale(), 1.0f).OnComplete([this, a] {
    modelController->PlayKickAnim(a);
    Events().Raise(match_event::Kick{Side::Player, a});
  });
}

void PersonScript::AIKick() {
  const int kick = platform::GameRandom().Range(1, 5);
  modelController->PlayKickAnim(kick);
  Events().Raise(match_event::Kick{Side::AI, kick});
}

void PersonScript::KickEvents() {
  const Sides match = MatchSides ? MatchSides() : Sides{};
  if (this == match.player) {
    if (match.ai) match.ai->OnDie();
    SoundRegistry::Instance().Play("Win");
  } else {
    if (match.player) match.player->OnDie();
    SoundRegistry::Instance().Play("Die");
  }
  SoundRegistry::Instance().Play("KickFX");
  OnDance();
  // Face along the runway's side, whichever way round the kick left us.
  glm::vec3 r = Object().Right();
  glm::vec3 d = r.z > 0.0f ? r : -r;
  Object().SetRotation(platform::math::LookRotation(d, glm::vec3(0.0f, 1.0f, 0.0f)));
}

void PersonScript::OnAnimationEvent(std::string_view function) {
  if (function == "KickEvents") KickEvents();
}

void PersonScript::OnDie() {
  platform::SceneObject& self = Object();
  glm::vec3 p = self.Position();
  glm::vec3 f = self.Forward();
  glm::vec3 u = self.Up();
  glm::vec3 target = p + (-f + u / 2.0f) * 50.0f;
  // Slow off the mark: the kick shot has little room beside the loser, so a fast start would
  // carry it out of frame before the blow and the start of its fall are seen.
  GetEngine().GetTweens().Move(self, target, 1.0f).SetEase(platform::Ease::InQuint);
  modelController->PlayDieFX();
  modelController->_Animator->SetTrigger("Hit");
}

void PersonScript::OnDance() {
  modelController->PlayDanceAnim();
  GetEngine().Invoke(this, "OpenEndUI", 3.0f, [this] { OpenEndUI(); });
}

void PersonScript::OpenEndUI() {
  if (Panel* panel = UiManager::Instance().FindPanel<Panel>("EndUI", UiLayer::Middle))
    panel->Open();
}

void PersonScript::Restore() {
  modelController->ObjsRestore();
}
