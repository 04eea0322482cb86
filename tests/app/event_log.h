#pragma once
// Keeps every match event of a run with the game time it was raised at. The texts of an event
// are views valid only while it is delivered, so the log keeps copies and points the kept events
// at them.

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "core/MatchEvents.h"
#include "platform/runtime.h"

namespace runway::app::testing {

class EventLog {
 public:
  struct Entry {
    double time;
    MatchEvent event;
  };

  explicit EventLog(platform::Runtime& runtime)
      : subscription_(Events().Subscribe([this, &runtime](const MatchEvent& event) {
          entries_.push_back({runtime.GetEngine().Time(), Kept(event)});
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
  std::string_view Keep(std::string_view text) { return texts_.emplace_back(text); }
  MatchEvent Kept(MatchEvent event) {
    using namespace match_event;
    if (auto* e = std::get_if<StartScreenShown>(&event)) e->title = Keep(e->title);
    if (auto* e = std::get_if<MatchStarted>(&event)) e->theme = Keep(e->theme);
    if (auto* e = std::get_if<OfferMade>(&event))
      for (auto& item : e->items) item = Keep(item);
    if (auto* e = std::get_if<ItemPicked>(&event)) e->item = Keep(e->item);
    if (auto* e = std::get_if<Saved>(&event)) e->error = Keep(e->error);
    return event;
  }

  std::deque<std::string> texts_;  // a deque: the kept views stay good as it grows
  std::vector<Entry> entries_;
  MatchEvents::Subscription subscription_;
};

}  // namespace runway::app::testing
