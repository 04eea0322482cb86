// The test event log: what it keeps of an event outlives the strings the raiser's views point at,
// for every kind of event, without a line per kind.

#include "app/event_log.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace runway::app::testing {
namespace {

// Every text field of `event`, in field order.
std::vector<std::string_view*> TextsOf(MatchEvent& event) {
  std::vector<std::string_view*> texts;
  auto find = [&texts](auto& field, auto& self) -> void {
    using Field = std::decay_t<decltype(field)>;
    if constexpr (std::is_same_v<Field, std::string_view>)
      texts.push_back(&field);
    else if constexpr (event_fields::kIsArray<Field>)
      for (auto& element : field) self(element, self);
  };
  std::visit([&](auto& kind) { event_fields::ForEach(kind, [&](auto& f) { find(f, find); }); },
             event);
  return texts;
}

template <std::size_t... Kind>
std::vector<MatchEvent> OneOfEachKind(std::index_sequence<Kind...>) {
  return {MatchEvent(std::in_place_index<Kind>)...};
}

TEST(EventLogTest, KeepsTheTextsOfEveryKindOfEventAfterTheRaisersStringsChange) {
  MatchEvents stream;
  platform::Engine clock;
  EventLog log(stream, clock);
  std::vector<MatchEvent> events =
      OneOfEachKind(std::make_index_sequence<std::variant_size_v<MatchEvent>>());
  std::deque<std::string> game_strings;  // a deque: the views stay good as it grows
  std::vector<std::string> expected;
  for (MatchEvent& event : events)
    for (std::string_view* text : TextsOf(event)) {
      expected.push_back("text " + std::to_string(expected.size()));
      *text = game_strings.emplace_back(expected.back());
    }
  ASSERT_GE(expected.size(), 8u);  // titles, themes, the offer's items, picks, save errors
  for (const MatchEvent& event : events) stream.Raise(event);
  for (std::string& text : game_strings) text.assign(text.size(), '#');

  std::vector<std::string> kept;
  ASSERT_EQ(log.Entries().size(), events.size());
  for (const EventLog::Entry& entry : log.Entries()) {
    MatchEvent event = entry.event;
    for (std::string_view* text : TextsOf(event)) kept.emplace_back(*text);
  }
  EXPECT_EQ(kept, expected);
}

}  // namespace
}  // namespace runway::app::testing
