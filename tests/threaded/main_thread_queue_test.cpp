/*
 * Checks the queue that lets other threads hand work to the thread that drains it. Ops go in
 * through Post and run inside Drain, which takes what was pending when it began and returns how
 * many ops it ran. Close drops what is waiting and makes later posts return false. Results are
 * gathered in plain variables wherever just the draining thread touches them, and in atomics where
 * posters write too.
 */
#include "platform/main_thread_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "platform/log.h"

namespace platform {
namespace {

// Gives each test a fresh open queue and a record of the values its ops appended, in the order
// they ran.
class MainThreadQueueTest : public ::testing::Test {
 protected:
  MainThreadQueueTest() { log::SetTerminal(false); }
  ~MainThreadQueueTest() override { log::SetTerminal(true); }

  // Posts an op that appends value to ran_ (only ever touched by the draining thread).
  bool PostRecord(int value) {
    return queue_.Post([this, value] { ran_.push_back(value); });
  }

  MainThreadQueue queue_;
  std::vector<int> ran_;
};

// The counters and the vector need no lock because the ops run inside Drain on this thread, which
// off_main_thread confirms.
TEST_F(MainThreadQueueTest, ConcurrentPostersWhileDrainingRunEachOpOnceInPerThreadOrder) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 3000;
  std::vector<std::pair<int, int>> ran;  // (poster, sequence)
  bool off_main_thread = false;
  const auto main_id = std::this_thread::get_id();
  std::atomic<int> finished{0};

  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t) {
    posters.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        EXPECT_TRUE(queue_.Post([&, t, i] {
          if (std::this_thread::get_id() != main_id) off_main_thread = true;
          ran.emplace_back(t, i);
        }));
      }
      // Counted after the poster's last Post, so once all four have reported, nothing more can
      // arrive.
      finished.fetch_add(1);
    });
  }
  while (finished.load() < kThreads) queue_.Drain();
  for (auto& poster : posters) poster.join();
  // Picks up ops posted after the loop's last Drain had taken its batch.
  queue_.Drain();

  EXPECT_FALSE(off_main_thread);
  ASSERT_EQ(ran.size(), static_cast<size_t>(kThreads * kPerThread));
  // next[p] is the sequence number due from poster p. After 0 and 1 it is 2, so a repeated 1 or a
  // skipped-to 3 fails at once.
  std::vector<int> next(kThreads, 0);
  for (auto [poster, sequence] : ran) {
    ASSERT_EQ(sequence, next[poster]) << "poster " << poster << " ran out of order or twice";
    ++next[poster];
  }
  EXPECT_EQ(queue_.PendingCount(), 0u);
}

TEST_F(MainThreadQueueTest, RunsInPostOrderAndDefersOpsPostedDuringTheDrain) {
  PostRecord(1);
  queue_.Post([this] {
    ran_.push_back(2);
    PostRecord(4);  // posted while draining: next frame
  });
  PostRecord(3);

  // The batch is 1, the posting op and 3; value 4 waits, which leaves one pending op for the
  // second Drain.
  EXPECT_EQ(queue_.Drain(), 3u);
  EXPECT_EQ(ran_, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(queue_.PendingCount(), 1u);

  EXPECT_EQ(queue_.Drain(), 1u);
  EXPECT_EQ(ran_, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(queue_.Drain(), 0u);
}

TEST_F(MainThreadQueueTest, NestedDrainDoesNotRunTheNextBatchEarly) {
  log::Capture capture;
  queue_.Post([this] {
    PostRecord(2);
    // The inner Drain returns 0 and logs one line. Value 2 is posted before 1 is recorded, so
    // running it early would give {2, 1}.
    EXPECT_EQ(queue_.Drain(), 0u);
    ran_.push_back(1);
  });
  queue_.Drain();
  EXPECT_EQ(ran_, (std::vector<int>{1}));
  EXPECT_EQ(capture.Lines().size(), 1u);
  queue_.Drain();
  EXPECT_EQ(ran_, (std::vector<int>{1, 2}));
}

TEST_F(MainThreadQueueTest, CloseDiscardsPendingOpsAndReleasesTheirCaptures) {
  auto token = std::make_shared<int>(0);
  EXPECT_TRUE(queue_.Post([this, token] { ran_.push_back(1); }));
  // One reference is the local token, the other the copy held by the queued op.
  EXPECT_EQ(token.use_count(), 2);

  queue_.Close();
  EXPECT_TRUE(queue_.IsClosed());
  EXPECT_EQ(token.use_count(), 1) << "a discarded op kept its captures";
  EXPECT_FALSE(queue_.Post([this, token] { ran_.push_back(2); }));
  EXPECT_EQ(token.use_count(), 1) << "a refused op kept its captures";
  EXPECT_EQ(queue_.Drain(), 0u);
  EXPECT_TRUE(ran_.empty());
}

TEST_F(MainThreadQueueTest, CloseDuringADrainDiscardsTheRestOfTheBatch) {
  PostRecord(1);
  queue_.Post([this] { queue_.Close(); });
  PostRecord(2);
  // Two counts the recorder and the closing op, not the discarded third.
  EXPECT_EQ(queue_.Drain(), 2u);
  EXPECT_EQ(ran_, (std::vector<int>{1}));
}

// A discarded op whose destructor posts again must not deadlock on the queue's lock.
TEST_F(MainThreadQueueTest, DiscardedOpMayPostFromItsDestructor) {
  struct PostsOnDestruction {
    MainThreadQueue* queue;
    bool* refused;
    ~PostsOnDestruction() {
      *refused = !queue->Post([] {});
    }
  };
  bool refused = false;
  // The temporary copied from here is destroyed on this line too. The queue is still open, so its
  // post is accepted and refused stays false.
  auto guard = std::make_shared<PostsOnDestruction>(PostsOnDestruction{&queue_, &refused});
  queue_.Post([guard] {});
  // Leaves the queued op as the last owner, so the destructor runs within Close.
  guard.reset();
  queue_.Close();
  EXPECT_TRUE(refused);
}

TEST_F(MainThreadQueueTest, CloseRacingWithPostersNeverRunsARefusedOrLateOp) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 2000;
  std::atomic<int> accepted{0};
  std::atomic<int> refused_but_ran{0};
  int ran = 0;
  bool closed = false;
  int ran_after_close = 0;

  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t) {
    posters.emplace_back([&] {
      for (int i = 0; i < kPerThread; ++i) {
        // A flag for each op, shared with its poster, so a refused post can be checked for having
        // run anyway.
        auto ran_flag = std::make_shared<bool>(false);
        bool ok = queue_.Post([&, ran_flag] {
          *ran_flag = true;
          ++ran;
          if (closed) ++ran_after_close;
        });
        if (ok) {
          accepted.fetch_add(1);
        } else if (*ran_flag) {
          refused_but_ran.fetch_add(1);
        }
      }
    });
  }
  for (int frame = 0; frame < 50; ++frame) queue_.Drain();
  queue_.Close();
  // Set after Close returns, so an op run by the final Drain would be counted as late.
  closed = true;
  queue_.Drain();
  for (auto& poster : posters) poster.join();

  EXPECT_EQ(refused_but_ran.load(), 0);
  EXPECT_EQ(ran_after_close, 0);
  // Not equality, since Close may discard ops that were already accepted.
  EXPECT_LE(ran, accepted.load());
}

TEST_F(MainThreadQueueTest, ThrowingOpIsLoggedAndTheRestStillRun) {
  log::Capture capture;
  PostRecord(1);
  queue_.Post([] { throw std::runtime_error("boom"); });
  PostRecord(2);
  // The op that threw is included in the count.
  EXPECT_EQ(queue_.Drain(), 3u);
  EXPECT_EQ(ran_, (std::vector<int>{1, 2}));
  EXPECT_TRUE(capture.Contains("MainThreadQueue: an operation threw: boom"));
}

TEST_F(MainThreadQueueTest, EmptyOperationIsRefused) {
  log::Capture capture;
  EXPECT_FALSE(queue_.Post(nullptr));
  EXPECT_EQ(queue_.PendingCount(), 0u);
  EXPECT_EQ(capture.Lines().size(), 1u);
}

}  // namespace
}  // namespace platform
