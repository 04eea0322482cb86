#pragma once
// The runway character, the player or the AI: placing, walking, the AI's pick, the kick, the
// knock-off and the winner's dance, and the timed opening of the result screen.

#include <functional>
#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "platform/scene.h"

class OutfitModel;

class RunwayCharacter : public platform::Component {
 public:
  OutfitModel& Model() const { return *model_; }

  void Init();
  void PlaceAt(glm::vec3 position);
  void StartWalk();
  void EndWalk();
  void Pose();
  void PickAtRandom(const std::vector<std::string>& items);
  void Kick(int a);
  void KickAtRandom();
  void OnKickLanded();
  void KnockOff();
  void Dance();
  void TakeOffOutfit();
  void OnAnimationEvent(std::string_view function) override;

  // The two sides of the match in progress, asked when a kick lands. The match sits above the
  // characters, so the composition root hands this in; empty: neither side is known.
  struct Sides {
    RunwayCharacter* player = nullptr;
    RunwayCharacter* rival = nullptr;
  };
  static inline std::function<Sides()> MatchSides;

 private:
  friend struct RunwayCharacterProbe;  // tests that build a character by hand
  void OpenResultScreen();
  OutfitModel* model_ = nullptr;
};
