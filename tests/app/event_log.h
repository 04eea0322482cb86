#pragma once
// Keeps every match event of a run with the game time it was raised at. The texts of an event
// are views valid only while it is delivered, so the log copies every text field of a kept event
// and points the event at its copies. It finds the fields itself: a new kind of event needs no
// edit here, and a field of a kind the log does not know stops the build in EventLog::Keep.

#include <array>
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "core/MatchEventStream.h"
#include "platform/engine.h"
#include "platform/runtime.h"

namespace runway::app::testing {

namespace event_fields {

// Converts to any type: an aggregate takes as many of these as it has fields.
struct AnyField {
  template <class T>
  constexpr operator T() const noexcept;
};

template <class Event, class... Taken>
constexpr std::size_t Count() {
  if constexpr (requires { Event{Taken{}..., AnyField{}}; })
    return Count<Event, Taken..., AnyField>();
  else
    return sizeof...(Taken);
}

template <class>
constexpr bool kTooMany = false;

// Calls visit(field) for every field of an event, in declaration order.
template <class Event, class Visit>
void ForEach(Event& event, Visit&& visit) {
  constexpr std::size_t count = Count<Event>();
  if constexpr (count == 0) {
  } else if constexpr (count == 1) {
    auto& [a] = event;
    visit(a);
  } else if constexpr (count == 2) {
    auto& [a, b] = event;
    visit(a), visit(b);
  } else if constexpr (count == 3) {
    auto& [a, b, c] = event;
    visit(a), visit(b), visit(c);
  } else if constexpr (count == 4) {
    auto& [a, b, c, d] = event;
    visit(a), visit(b), visit(c), visit(d);
  } else if constexpr (count == 5) {
    auto& [a, b, c, d, e] = event;
    visit(a), visit(b), visit(c), visit(d), visit(e);
  } else if constexpr (count == 6) {
    auto& [a, b, c, d, e, f] = event;
    visit(a), visit(b), visit(c), visit(d), visit(e), visit(f);
  } else {
    static_assert(kTooMany<Event>,
                  "a match event of more than six fields: add its case to "
                  "event_fields::ForEach in tests/app/event_log.h");
  }
}

template <class T>
constexpr bool kIsArray = false;
template <class T, std::size_t N>
constexpr bool kIsArray<std::array<T, N>> = true;

}  // namespace event_fields

class EventLog {
 public:
  struct Entry {
    double time;
    MatchEvent event;
  };

  // Listens to the stream of the game run on `runtime`.
  explicit EventLog(platform::Runtime& runtime)
      : EventLog(MatchEvents::Instance(), runtime.GetEngine()) {}
  EventLog(MatchEvents& stream, const platform::Engine& clock)
      : subscription_(stream.Subscribe([this, &clock](const MatchEvent& event) {
          entries_.push_back({clock.Time(), Kept(event)});
        })) {}

  const std::vector<Entry>& Entries() const { return entries_; }
  // The events of one kind, in order.
  template <class E>
  std::vector<E> All() const {
    std::vector<E> out;
    for (const Entry& entry : entries_)
      if (const E* e = std::get_if<E>(&entry.event)) out.push_back(*e);
    return out;
  }
  template <class E>
  std::vector<double> Times() const {
    std::vector<double> out;
    for (const Entry& entry : entries_)
      if (std::holds_alternative<E>(entry.event)) out.push_back(entry.time);
    return out;
  }

 private:
  template <class>
  static constexpr bool kUnknownField = false;

  template <class Field>
  void Keep(Field& field) {
    if constexpr (std::is_same_v<Field, std::string_view>) {
      field = texts_.emplace_back(field);
    } else if constexpr (event_fields::kIsArray<Field>) {
      for (auto& element : field) Keep(element);
    } else if constexpr (std::is_arithmetic_v<Field> || std::is_enum_v<Field>) {
      // A value: the copy of the event is its own.
    } else {
      static_assert(kUnknownField<Field>,
                    "a match event field of a kind the event log cannot keep: say how to copy "
                    "it in EventLog::Keep, tests/app/event_log.h");
    }
  }
  MatchEvent Kept(MatchEvent event) {
    // Default captures: a kind without fields leaves the inner lambda unused.
    std::visit([&](auto& kind) { event_fields::ForEach(kind, [&](auto& f) { Keep(f); }); }, event);
    return event;
  }

  std::deque<std::string> texts_;  // a deque: the kept views stay good as it grows
  std::vector<Entry> entries_;
  MatchEvents::Subscription subscription_;
};

}  // namespace runway::app::testing
