#pragma once
// The built-in player: taps through the real UI as a person would (the same hit testing and
// input flags): the play button, at most one item per offer, a kick button when the player has
// won, and a result button. It learns what happens from the match's events and never calls the
// game. It also counts the matches that have come back to the start screen.

#include <array>
#include <string>

#include "core/MatchEventStream.h"
#include "platform/random.h"
#include "platform/runtime.h"
#include "platform/scene.h"

class StartScreen;
class MatchPanel;
class ResultScreen;

namespace runway {

struct AutoplayPolicy {
  enum class Pick { Right, Random, None, Wrong } pick = Pick::Right;
  int kick = 4;  // 1..4; kicks 1 to 3 need a rewarded ad, else kick 4
  enum class Result { Back, Bonus } result = Result::Back;

  // "pick=right,kick=4,result=back" (every key optional, any order). False with a message
  // naming the bad part.
  static bool Parse(const std::string& text, AutoplayPolicy& out, std::string& error);
};

// A panel of the UI manager by name, once made. The manager keeps each panel for the run, so the
// name is looked up only until the panel exists, and again should its object go.
template <class T>
class KnownPanel {
 public:
  explicit KnownPanel(const char* name) : name_(name) {}
  T* Get();

 private:
  std::string name_;
  T* panel_ = nullptr;
  platform::ObjectRef object_;
};

class Autoplayer {
 public:
  Autoplayer(platform::Runtime& runtime, AutoplayPolicy policy, uint64_t seed);
  // Taps once per frame, after the frame, when a person would: what there is to do comes from
  // the match's events, where to tap from the screen.
  void AfterFrame();
  int MatchesDone() const { return matches_; }

 private:
  void On(const MatchEvent& event);
  bool Tap(platform::SceneObject* object);
  bool Reachable(platform::SceneObject* object);
  void ChooseItem(MatchPanel& panel);

  platform::Runtime& runtime_;
  AutoplayPolicy policy_;
  // Answers of Reachable while the scene's UI generation stays the same: the same few controls
  // are asked about every frame, and most frames change nothing a tap would reach.
  struct Answer {
    const platform::SceneObject* object = nullptr;
    bool reachable = false;
  };
  std::array<Answer, 8> answers_{};
  size_t answer_count_ = 0;
  uint64_t answers_generation_ = 0;
  KnownPanel<StartScreen> start_panel_{"StartUI"};
  KnownPanel<MatchPanel> match_panel_{"GamUI"};
  KnownPanel<ResultScreen> result_panel_{"EndUI"};
  platform::Random random_;
  MatchEvents::Subscription subscription_;
  int matches_ = 0;
  bool in_match_ = false;
  // What the events have put before the player.
  // From the start screen until the walk starts; a player made while the start screen is up has
  // missed its event, and the play button is only tapped once it takes taps anyway.
  bool start_screen_ = true;
  bool kick_turn_ = false;  // the player has won and has not kicked yet
  bool result_screen_ = false;
  // The latest offer (0: none yet this match) and which of its items are the theme's.
  int offer_ = 0;
  int offer_count_ = 0;
  std::array<bool, 4> offer_right_{};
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
