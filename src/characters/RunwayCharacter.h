#pragma once
// The runway character, the player or the AI: placing, walking, the AI's pick, the kick, the
// knock-off and the winner's dance, and the timed opening of the result screen.

#include <functional>
#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "core/ContextManager.h"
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

  // The two sides of the match in progress, asked when a kick lands (CharacterLink).
  struct Sides {
    RunwayCharacter* player = nullptr;
    RunwayCharacter* rival = nullptr;
  };

 private:
  friend struct RunwayCharacterProbe;  // tests that build a character by hand
  void OpenResultScreen();
  OutfitModel* model_ = nullptr;
};

// What the characters ask of the match above them, kept by the game context of the run: the
// composition root fills it in.
struct CharacterLink : ContextManager<CharacterLink> {
  // The sides of the match in progress; empty: neither side is known.
  std::function<RunwayCharacter::Sides()> match_sides;
};
