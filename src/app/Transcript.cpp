/*
 * Writes the match's events as timestamped lines of text, one batch per frame. Each event is only
 * noted when it arrives: most become text in a buffer for their topic, while offer points and
 * saved values are gathered so that several events make one line. AfterFrame then writes the
 * buffers in topic order, not arrival order, and empties them. It has to run after each frame,
 * because the time printed is the engine's time at that call and events noted after the last call
 * are not written.
 */
#include "app/Transcript.h"

#include <string_view>
#include <type_traits>
#include <variant>

#include "platform/engine.h"
#include "platform/runtime.h"

namespace runway {

namespace {
// In C++20 a string_view cannot be joined to a std::string with +, so the views in events are
// converted first.
std::string Text(std::string_view view) {
  return std::string(view);
}
}  // namespace

// The subscribed callback holds this object's address, so the transcript must not be moved while
// subscribed.
Transcript::Transcript(platform::Runtime& runtime, std::FILE* out)
    : runtime_(runtime),
      out_(out),
      subscription_(
          MatchEvents::Instance().Subscribe([this](const MatchEvent& event) { OnEvent(event); })) {}

void Transcript::Line(const std::string& text) {
  // Time is padded to seven characters with two decimals, so 3.5 prints as "[   3.50]". The text
  // is passed as an argument, not as the format, so a percent sign in a title prints unchanged.
  std::fprintf(out_, "[%7.2f] %s\n", runtime_.GetEngine().Time(), text.c_str());
}

// False for every kind: what the build stops on when a kind has no handler.
template <class Event>
inline constexpr bool kUntold = false;

void Transcript::OnEvent(const MatchEvent& event) {
  std::visit(
      [this](const auto& kind) {
        using Event = std::decay_t<decltype(kind)>;
        // The check is made at compile time for each kind in the variant. The assertion depends on
        // Event, so it fires only for a kind that reaches the else branch.
        if constexpr (requires { On(kind); })
          On(kind);
        else
          static_assert(kUntold<Event>,
                        "a kind of match event the transcript has no word on: declare "
                        "Transcript::On for it in src/app/Transcript.h (inline and empty when the "
                        "transcript does not tell it) and write it in src/app/Transcript.cpp; see "
                        "docs/CONVENTIONS.md, Match events");
      },
      event);
}

// The newline ends each entry, and AfterFrame relies on it to find where a line stops. Entries of
// one topic keep their arrival order.
void Transcript::Add(Topic topic, const std::string& text) {
  lines_[topic] += text + '\n';
}

void Transcript::On(const match_event::StartScreenShown& e) {
  Add(kStart, "start screen: Level " + std::to_string(e.level) + ", title \"" + Text(e.title) +
                  "\", " + std::to_string(e.coins) + " coins");
}

void Transcript::On(const match_event::Paused& e) {
  Add(kPause, e.paused ? "paused" : "resumed");
}

void Transcript::On(const match_event::MatchStarted& e) {
  Add(kWalk, "walk starts; theme \"" + Text(e.theme) + "\"");
}

void Transcript::On(const match_event::OfferMade& e) {
  std::string items;
  for (int i = 0; i < e.count; ++i) items += (i ? ", " : "") + Text(e.items[i]);
  Add(kOffer, "offer " + std::to_string(e.offer) + ": " + items);
}

void Transcript::On(const match_event::ItemPicked& e) {
  const bool you = e.side == Side::Player;
  Add(you ? kPlayerPick : kRivalPick, std::string(you ? "you put on " : "AI puts on ") +
                                          Text(e.item) +
                                          (e.right ? " (right)" : " (not the theme's)"));
}

void Transcript::On(const match_event::PointsScored& e) {
  const bool you = e.side == Side::Player;
  (you ? player_total_ : rival_total_) = e.total;
  if (e.judges) {
    Add(kScore, you ? "judges give you " + std::to_string(e.points) + " (your total " +
                          std::to_string(e.total) + ")"
                    : "judges give the AI " + std::to_string(e.points) + " (AI total " +
                          std::to_string(e.total) + ")");
  } else {
    // Points add up over the frame while the total is simply the latest one. If you score 10 and
    // then 5, with totals 110 and 115, the frame tells "you +15" and a total of 115. A side that
    // did not score shows +0 and its last known total.
    offer_scored_ = true;
    (you ? player_points_ : rival_points_) += e.points;
  }
}

void Transcript::On(const match_event::WalkEnded&) {
  Add(kWalkEnd, "walk ends");
}

void Transcript::On(const match_event::Winner& e) {
  Add(kWinner, std::string(e.side == Side::Player ? "you win " : "the AI wins ") +
                   std::to_string(e.player_score) + " : " + std::to_string(e.rival_score));
}

void Transcript::On(const match_event::Kick& e) {
  Add(kKick, std::string(e.side == Side::Player ? "you kick" : "the AI kicks") + " (Kick" +
                 std::to_string(e.kick) + ")");
}

void Transcript::On(const match_event::ResultShown& e) {
  Add(kResult, "result: match score " + std::to_string(e.match_score) + " x" +
                   std::to_string(e.multiplier) + " = " + std::to_string(e.final_score) +
                   ", rank " + std::to_string(e.rank));
}

void Transcript::On(const match_event::Saved& e) {
  using match_event::Progress;
  // Whatever is neither Level nor TotalScore lands in rank_, so a new kind of progress needs its
  // own branch here.
  SavedValue& value = e.value == Progress::Level        ? level_
                      : e.value == Progress::TotalScore ? total_
                                                        : rank_;
  // Only the first write of a frame sets the old value, while the last sets the new one: rank 5 to
  // 4 and then 4 to 3 is told as "5 -> 3".
  if (!value.written) value.before = e.before;
  value.written = true;
  value.after = e.after;
  save_error_ = e.error;
}

void Transcript::AfterFrame() {
  // This must come before the loop that writes the buffers. The line joins the score topic after
  // any judges' lines of the same frame.
  if (offer_scored_) {
    lines_[kScore] += "offer scored: you +" + std::to_string(player_points_) + ", AI +" +
                      std::to_string(rival_points_) + " (totals " + std::to_string(player_total_) +
                      " : " + std::to_string(rival_total_) + ")\n";
    offer_scored_ = false;
    player_points_ = rival_points_ = 0;
  }
  for (std::string& lines : lines_) {
    for (size_t at = 0; at < lines.size();) {
      // A newline is found each time because Add and the offer line both end with one. Without it,
      // end + 1 would wrap round to 0 and the loop would never finish.
      const size_t end = lines.find('\n', at);
      Line(lines.substr(at, end - at));
      at = end + 1;
    }
    lines.clear();
  }
  if (level_.Changed() || total_.Changed() || rank_.Changed()) {
    std::string values;
    // Each part brings its own leading space, so any subset of the three reads correctly after the
    // colon.
    if (level_.Changed()) values += " level " + std::to_string(level_.after);
    if (total_.Changed()) values += " total score " + std::to_string(total_.after);
    if (rank_.Changed())
      values += " rank " + std::to_string(rank_.before) + " -> " + std::to_string(rank_.after);
    Line(save_error_.empty()
             ? "saved:" + values
             : "not saved, kept for this run only:" + values + " (" + save_error_ + ")");
  }
  // Forgetting the values here lets the next frame take its old value from its own first write.
  level_ = total_ = rank_ = {};
}

}  // namespace runway
