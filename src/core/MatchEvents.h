#pragma once
// What happens in a match, as plain values: raised where the game acts and handed at once, in
// subscription order, to whoever listens (the transcript, the built-in player, tests). Nothing
// has to guess an event from the state of a panel. A raiser needs only this header; listening
// is core/MatchEventStream.h. Adding a kind of event: docs/CONVENTIONS.md, "Match events".

#include <array>
#include <string_view>
#include <variant>

enum class Side { Player, Rival };

// An event is an aggregate of plain fields: numbers, bools, enums, texts (std::string_view) and
// std::arrays of those. Text fields are views of the game's own strings, valid while the event
// is being delivered: a listener that keeps one copies it.
namespace match_event {

// The start screen opened; the next match is prepared behind it.
struct StartScreenShown {
  int level = 0;
  std::string_view title;
  int coins = 0;
};
// The walk starts under the match's theme.
struct MatchStarted {
  std::string_view theme;
};
// A checkpoint put the next items on the four buttons, in button order.
struct OfferMade {
  int offer = 0;  // 1..4
  int slot = -1;  // the outfit slot the items are for
  int count = 0;  // items on the buttons; fewer than four only with broken content
  std::array<std::string_view, 4> items{};
  std::array<bool, 4> right{};  // whether the item is the theme's for the slot
};
// A character put on an item of the offer.
struct ItemPicked {
  Side side = Side::Player;
  std::string_view item;
  int button = 0;  // 1..4: the button the player tapped; 0 for the AI, which needs none
  bool right = false;
};
// Points added to a side's match score: for a checkpoint's pick, or the judges' marks.
struct PointsScored {
  Side side = Side::Player;
  int points = 0;
  int total = 0;
  bool judges = false;
};
// Both characters have reached the end of the runway.
struct WalkEnded {};
// One judge's mark for a side (three judges; their marks sum to what PointsScored then adds).
struct JudgeMark {
  Side side = Side::Player;
  int judge = 0;  // 1..3
  int mark = 0;
};
// The judging is over: the higher score wins, a tie goes to the player.
struct Winner {
  Side side = Side::Player;
  int player_score = 0;
  int rival_score = 0;
};
// The winner kicks: kick 1..4.
struct Kick {
  Side side = Side::Player;
  int kick = 0;
};
// The result screen opened with the match's final score: score times its multiplier.
struct ResultShown {
  int match_score = 0;
  int multiplier = 0;
  int final_score = 0;
  int rank = 0;  // the saved rank the leaderboard starts from
};
// Points credited to the saved total: the final score, or three times it for the bonus.
struct Credited {
  int points = 0;
  bool bonus = false;
};
// A saved progress value was written: raised once the store knows the outcome (at the end of the
// frame of the change headless, a frame or more later in a window or a page); `error` is empty
// when it reached the disk, else why not (the value is then kept for this run only).
enum class Progress { Level, TotalScore, Rank };
struct Saved {
  Progress value = Progress::Level;
  int before = 0;
  int after = 0;
  std::string_view error;
};
// The player paused the match (true) or resumed it (false).
struct Paused {
  bool paused = false;
};
// The result screen closed; the start screen follows.
struct MatchEnded {};

}  // namespace match_event

using MatchEvent =
    std::variant<match_event::StartScreenShown, match_event::MatchStarted, match_event::OfferMade,
                 match_event::ItemPicked, match_event::PointsScored, match_event::WalkEnded,
                 match_event::JudgeMark, match_event::Winner, match_event::Kick,
                 match_event::ResultShown, match_event::Credited, match_event::Saved,
                 match_event::Paused, match_event::MatchEnded>;

// Raises on the stream of this game run: delivered at once, before Raise returns.
struct MatchEventRaiser {
  void Raise(const MatchEvent& event) const;
};
inline MatchEventRaiser Events() {
  return {};
}
