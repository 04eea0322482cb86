#pragma once
// The runway character, the player or the AI: placing, walking, the AI's pick, the kick, the
// knock-off and the winner's dance, and the timed opening of the result screen.

#include <functional>
#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "platform/scene.h"

class ModelController;

class PersonScript : public platform::Component {
 public:
  ModelController& GetModelController() const { return *modelController; }

  void Init();
  void OnStart(glm::vec3 vector3);
  void OnPlay();
  void EndWalk();
  void OnPose();
  void AIRamObj(const std::vector<std::string>& vs);
  void OnKick(int a);
  void AIKick();
  void KickEvents();
  void OnDie();
  void OnDance();
  void Restore();
  void OnAnimationEvent(std::string_view function) override;

  // The two sides of the match in progress, asked when a kick lands. The match sits above the
  // characters, so the composition root hands this in; empty: neither side is known.
  struct Sides {
    PersonScript* player = nullptr;
    PersonScript* ai = nullptr;
  };
  static inline std::function<Sides()> MatchSides;

 private:
  friend struct PersonScriptProbe;  // tests that build a character by hand
  void OpenEndUI();
  ModelController* modelController = nullptr;
};
