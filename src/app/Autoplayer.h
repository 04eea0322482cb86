#pragma once
// The built-in player: taps through the real UI as a person would (the same hit testing and
// input flags): the play button, at most one item per offer, a kick button when the player has
// won, and a result button. It also counts the matches that have come back to the start screen.

#include <string>

#include "platform/random.h"
#include "platform/runtime.h"

namespace runway {

struct AutoplayPolicy {
  enum class Pick { Right, Random, None, Wrong } pick = Pick::Right;
  int kick = 4;  // 1..4; kicks 1 to 3 need a rewarded ad, else kick 4
  enum class Result { Back, Bonus } result = Result::Back;

  // "pick=right,kick=4,result=back" (every key optional, any order). False with a message
  // naming the bad part.
  static bool Parse(const std::string& text, AutoplayPolicy& out, std::string& error);
};

class Autoplayer {
 public:
  Autoplayer(platform::Runtime& runtime, AutoplayPolicy policy, uint64_t seed);
  // Looks at the screen once per frame, after the frame, and taps when a person would.
  void AfterFrame();
  int MatchesDone() const { return matches_; }

 private:
  enum class Phase { Waiting, Start, Walk, Kick, Result };
  bool Tap(platform::SceneObject* object);
  bool Reachable(platform::SceneObject* object) const;
  void ChooseItem();

  platform::Runtime& runtime_;
  AutoplayPolicy policy_;
  platform::Random random_;
  int matches_ = 0;
  bool in_match_ = false;
  // The offer now on the buttons and what was done about it.
  int offers_seen_ = 0;
  int offer_handled_ = -1;
  double offer_time_ = 0.0;
  double pick_delay_ = 0.0;
  double kick_tapped_ = -1.0;
  bool kick_fallback_ = false;
  double result_tapped_ = -1.0;
  bool result_fallback_ = false;
};

}  // namespace runway
