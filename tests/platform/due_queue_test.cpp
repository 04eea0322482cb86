// The due-time queue the simulated services answer from.
#include "platform/due_queue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using platform::DueQueue;

struct Added {
  double due;
  std::string item;
};

// Everything due at `now`, in the order it comes out.
std::vector<std::string> Drain(DueQueue<std::string>& queue, double now) {
  std::vector<std::string> out;
  while (auto item = queue.TakeDue(now)) out.push_back(*item);
  return out;
}

TEST(DueQueueTest, TakesWhatIsDueEarliestFirstAndKeepsTheAddingOrderOfEqualTimes) {
  struct Case {
    const char* what;
    std::vector<Added> added;
    double now;
    std::vector<std::string> taken;
    size_t left;
  };
  const std::vector<Case> cases = {
      {"empty", {}, 10.0, {}, 0},
      {"by due time", {{3, "c"}, {1, "a"}, {2, "b"}}, 10.0, {"a", "b", "c"}, 0},
      {"equal times as added",
       {{1, "x"}, {1, "y"}, {0.5, "w"}, {1, "z"}},
       1.0,
       {"w", "x", "y", "z"},
       0},
      {"due exactly now", {{2, "a"}}, 2.0, {"a"}, 0},
      {"not yet due stays", {{1, "a"}, {5, "late"}, {2, "b"}}, 2.0, {"a", "b"}, 1},
      {"nothing due", {{4, "a"}}, 3.999, {}, 1},
  };
  for (const Case& c : cases) {
    DueQueue<std::string> queue;
    for (const Added& a : c.added) queue.Add(a.due, a.item);
    EXPECT_EQ(Drain(queue, c.now), c.taken) << c.what;
    EXPECT_EQ(queue.Size(), c.left) << c.what;
  }
}

// An answer may queue another while the owner is draining: one due already comes out in the same
// drain, after what was queued before it at the same time.
TEST(DueQueueTest, AnItemAddedWhileDrainingIsTakenInTurn) {
  DueQueue<std::string> queue;
  queue.Add(1.0, "first");
  queue.Add(1.0, "second");
  std::vector<std::string> out;
  while (auto item = queue.TakeDue(1.0)) {
    out.push_back(*item);
    if (*item == "first") queue.Add(0.0, "overdue");
  }
  EXPECT_EQ(out, (std::vector<std::string>{"first", "overdue", "second"}));
}

TEST(DueQueueTest, TakeAllEmptiesTheQueueAndHandsTheItemsOverInAddingOrder) {
  DueQueue<std::shared_ptr<int>> queue;
  auto kept = std::make_shared<int>(1);
  queue.Add(5.0, kept);
  queue.Add(1.0, std::make_shared<int>(2));
  std::vector<std::shared_ptr<int>> taken = queue.TakeAll();
  EXPECT_TRUE(queue.Empty());
  EXPECT_FALSE(queue.TakeDue(100.0));
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(*taken[0], 1);
  EXPECT_EQ(*taken[1], 2);
  EXPECT_EQ(kept.use_count(), 2) << "the queue let go; the caller holds the only other";
  // Ordering goes on after a clear.
  DueQueue<std::string> again;
  again.Add(1.0, "a");
  again.TakeAll();
  again.Add(1.0, "b");
  again.Add(1.0, "c");
  EXPECT_EQ(Drain(again, 1.0), (std::vector<std::string>{"b", "c"}));
}

}  // namespace
