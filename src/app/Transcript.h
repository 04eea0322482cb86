#pragma once
// A transcript a person can read of a headless run: one line per event that matters, each with
// its game time. It listens to the match's events and prints those of a frame after it, in a
// fixed order.

#include <cstdio>
#include <string>

#include "core/MatchEventStream.h"

namespace platform {
class Runtime;
}

namespace runway {

class Transcript {
 public:
  explicit Transcript(platform::Runtime& runtime, std::FILE* out = stdout);
  void AfterFrame();
  void Line(const std::string& text);

 private:
  // What a frame's lines are about, in the order they are printed.
  enum Topic {
    kStart,
    kPause,
    kWalk,
    kOffer,
    kRivalPick,
    kPlayerPick,
    kScore,
    kWalkEnd,
    kWinner,
    kKick,
    kResult,
    kTopics
  };
  void OnEvent(const MatchEvent& event);
  // What each kind of event adds to the frame's lines: one overload per kind, an empty one for a
  // kind the transcript does not tell. A kind without one stops the build in OnEvent.
  void On(const match_event::StartScreenShown& event);
  void On(const match_event::MatchStarted& event);
  void On(const match_event::OfferMade& event);
  void On(const match_event::ItemPicked& event);
  void On(const match_event::PointsScored& event);
  void On(const match_event::WalkEnded& event);
  void On(const match_event::JudgeMark&) {}  // the judges' sum is told with their points
  void On(const match_event::Winner& event);
  void On(const match_event::Kick& event);
  void On(const match_event::ResultShown& event);
  void On(const match_event::Credited&) {}  // told by the saved total it changes
  void On(const match_event::Saved& event);
  void On(const match_event::Paused& event);
  void On(const match_event::MatchEnded&) {}  // the start screen that follows is told
  void Add(Topic topic, const std::string& text);

  struct SavedValue {
    bool written = false;
    int before = 0;
    int after = 0;
    bool Changed() const { return written && before != after; }
  };

  platform::Runtime& runtime_;
  std::FILE* out_;
  MatchEvents::Subscription subscription_;
  std::string lines_[kTopics];  // this frame's, each ending in a newline
  int player_total_ = 0;
  int rival_total_ = 0;
  // A checkpoint scores both sides: one line with what each got.
  bool offer_scored_ = false;
  int player_points_ = 0;
  int rival_points_ = 0;
  // Writes of saved values this frame: one line, with the outcome of the last write (every write
  // saves all values).
  SavedValue level_, total_, rank_;
  std::string save_error_;
};

}  // namespace runway
