#include "app/Transcript.h"

#include <string_view>

namespace runway {

namespace {
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;  // older compilers deduce no aggregate's arguments

std::string Text(std::string_view view) {
  return std::string(view);
}
}  // namespace

Transcript::Transcript(platform::Runtime& runtime, std::FILE* out)
    : runtime_(runtime),
      out_(out),
      subscription_(Events().Subscribe([this](const MatchEvent& event) { On(event); })) {}

void Transcript::Line(const std::string& text) {
  std::fprintf(out_, "[%7.2f] %s\n", runtime_.GetEngine().Time(), text.c_str());
}

void Transcript::On(const MatchEvent& event) {
  using namespace match_event;
  auto add = [this](Topic topic, const std::string& text) { lines_[topic] += text + '\n'; };
  std::visit(Overloaded{
                 [&](const StartScreenShown& e) {
                   add(kStart, "start screen: Level " + std::to_string(e.level) + ", title \"" +
                                   Text(e.title) + "\", " + std::to_string(e.coins) + " coins");
                 },
                 [&](const Paused& e) { add(kPause, e.paused ? "paused" : "resumed"); },
                 [&](const MatchStarted& e) {
                   add(kWalk, "walk starts; theme \"" + Text(e.theme) + "\"");
                 },
                 [&](const OfferMade& e) {
                   std::string items;
                   for (int i = 0; i < e.count; ++i) items += (i ? ", " : "") + Text(e.items[i]);
                   add(kOffer, "offer " + std::to_string(e.offer) + ": " + items);
                 },
                 [&](const ItemPicked& e) {
                   const bool you = e.side == Side::Player;
                   add(you ? kPlayerPick : kRivalPick,
                       std::string(you ? "you put on " : "AI puts on ") + Text(e.item) +
                           (e.right ? " (right)" : " (not the theme's)"));
                 },
                 [&](const PointsScored& e) {
                   const bool you = e.side == Side::Player;
                   (you ? player_total_ : rival_total_) = e.total;
                   if (e.judges) {
                     add(kScore, you ? "judges give you " + std::to_string(e.points) +
                                           " (your total " + std::to_string(e.total) + ")"
                                     : "judges give the AI " + std::to_string(e.points) +
                                           " (AI total " + std::to_string(e.total) + ")");
                   } else {
                     offer_scored_ = true;
                     (you ? player_points_ : rival_points_) += e.points;
                   }
                 },
                 [&](const WalkEnded&) { add(kWalkEnd, "walk ends"); },
                 [&](const Winner& e) {
                   add(kWinner, std::string(e.side == Side::Player ? "you win " : "the AI wins ") +
                                    std::to_string(e.player_score) + " : " +
                                    std::to_string(e.rival_score));
                 },
                 [&](const Kick& e) {
                   add(kKick, std::string(e.side == Side::Player ? "you kick" : "the AI kicks") +
                                  " (Kick" + std::to_string(e.kick) + ")");
                 },
                 [&](const ResultShown& e) {
                   add(kResult, "result: match score " + std::to_string(e.match_score) + " x" +
                                    std::to_string(e.multiplier) + " = " +
                                    std::to_string(e.final_score) + ", rank " +
                                    std::to_string(e.rank));
                 },
                 [&](const Saved& e) {
                   SavedValue& value = e.value == Progress::Level        ? level_
                                       : e.value == Progress::TotalScore ? total_
                                                                         : rank_;
                   if (!value.written) value.before = e.before;
                   value.written = true;
                   value.after = e.after;
                   save_error_ = e.error;
                 },
                 [](const auto&) {},
             },
             event);
}

void Transcript::AfterFrame() {
  if (offer_scored_) {
    lines_[kScore] += "offer scored: you +" + std::to_string(player_points_) + ", AI +" +
                      std::to_string(rival_points_) + " (totals " + std::to_string(player_total_) +
                      " : " + std::to_string(rival_total_) + ")\n";
    offer_scored_ = false;
    player_points_ = rival_points_ = 0;
  }
  for (std::string& lines : lines_) {
    for (size_t at = 0; at < lines.size();) {
      const size_t end = lines.find('\n', at);
      Line(lines.substr(at, end - at));
      at = end + 1;
    }
    lines.clear();
  }
  if (level_.Changed() || total_.Changed() || rank_.Changed()) {
    std::string values;
    if (level_.Changed()) values += " level " + std::to_string(level_.after);
    if (total_.Changed()) values += " total score " + std::to_string(total_.after);
    if (rank_.Changed())
      values += " rank " + std::to_string(rank_.before) + " -> " + std::to_string(rank_.after);
    Line(save_error_.empty()
             ? "saved:" + values
             : "not saved, kept for this run only:" + values + " (" + save_error_ + ")");
  }
  level_ = total_ = rank_ = {};
}

}  // namespace runway
