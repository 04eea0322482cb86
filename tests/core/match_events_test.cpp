// The match event stream: delivery order, and what handlers may do while an event is delivered.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/MatchEventStream.h"

namespace {

int Points(const MatchEvent& event) {
  return std::get<match_event::PointsScored>(event).points;
}
MatchEvent Scored(int points) {
  return match_event::PointsScored{Side::Player, points, points, false};
}

TEST(MatchEventsTest, HandlersHearEachEventInSubscriptionOrderUntilTheirSubscriptionEnds) {
  MatchEvents stream;
  std::string heard;
  auto a = stream.Subscribe([&](const MatchEvent& e) { heard += "a" + std::to_string(Points(e)); });
  std::optional<MatchEvents::Subscription> b =
      stream.Subscribe([&](const MatchEvent& e) { heard += "b" + std::to_string(Points(e)); });
  auto c = stream.Subscribe([&](const MatchEvent& e) { heard += "c" + std::to_string(Points(e)); });
  stream.Raise(Scored(1));
  b.reset();
  stream.Raise(Scored(2));
  MatchEvents::Subscription moved = std::move(a);
  stream.Raise(Scored(3));
  moved = std::move(c);  // ends a's subscription, keeps c's
  stream.Raise(Scored(4));
  EXPECT_EQ(heard, "a1b1c1a2c2a3c3c4");
}

// A handler may subscribe, end subscriptions (its own too) and raise while it is being called.
TEST(MatchEventsTest, ChangesMadeDuringADeliveryAreSafeAndTakeEffectAsDocumented) {
  MatchEvents stream;
  std::vector<std::string> heard;
  std::vector<MatchEvents::Subscription> late;
  std::optional<MatchEvents::Subscription> self, victim;
  self = stream.Subscribe([&](const MatchEvent& e) {
    heard.push_back("self" + std::to_string(Points(e)));
    if (Points(e) != 1) return;
    late.push_back(stream.Subscribe(
        [&](const MatchEvent& e) { heard.push_back("late" + std::to_string(Points(e))); }));
    victim.reset();            // not yet called for this event: it is not called at all
    stream.Raise(Scored(10));  // nested: delivered at once to those still subscribed
    self.reset();
  });
  victim = stream.Subscribe(
      [&](const MatchEvent& e) { heard.push_back("victim" + std::to_string(Points(e))); });
  stream.Raise(Scored(1));
  stream.Raise(Scored(2));
  EXPECT_EQ(heard, (std::vector<std::string>{"self1", "self10", "late2"}));
}

TEST(MatchEventsTest, ASubscriptionMayOutliveItsStream) {
  MatchEvents::Subscription kept;
  {
    MatchEvents stream;
    kept = stream.Subscribe([](const MatchEvent&) {});
  }
  kept.Reset();  // and its destructor after: both do nothing
  SUCCEED();
}

}  // namespace
