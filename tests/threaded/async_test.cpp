/*
 * Checks the worker pool and the Promise and Async pair that carries a result from one thread to
 * another. A promise is finished once, by completing, faulting or cancelling, and its
 * continuations are then handed to a pool or to the main thread's queue. The tests follow both
 * ends of that path: who runs a job, in what order and how often, and what a waiter sees when a
 * promise, pool or queue goes away early. Work on a threaded pool is awaited with WaitIdle or by
 * destroying the pool, and main-thread work runs at Drain, so the checks come after those calls.
 */
#include "platform/async.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/log.h"
#include "platform/main_thread_queue.h"
#include "platform/worker_pool.h"

namespace platform {
namespace {

// Quiet terminal; tests that look at the log attach their own Capture.
class QuietTest : public ::testing::Test {
 protected:
  // The terminal setting is global, so it is switched off for each test and the destructor
  // switches it back on for whatever runs next.
  QuietTest() { log::SetTerminal(false); }
  ~QuietTest() override { log::SetTerminal(true); }
};

// ---------------------------------------------------------------------------------------------
// WorkerPool

using WorkerPoolTest = QuietTest;

TEST_F(WorkerPoolTest, SingleThreadRunsJobsInPostOrderOffTheCallingThread) {
  WorkerPool pool;
  std::vector<int> order;  // only the one worker writes, the test reads after WaitIdle
  std::atomic<bool> on_caller{false};
  const auto caller = std::this_thread::get_id();
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(pool.Post([&, i] {
      if (std::this_thread::get_id() == caller) on_caller = true;
      order.push_back(i);
    }));
  }
  pool.WaitIdle();
  // The size is asserted before the loop indexes into the vector.
  ASSERT_EQ(order.size(), 200u);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(order[i], i);
  EXPECT_FALSE(on_caller.load());
  EXPECT_FALSE(pool.OnWorkerThread());
}

TEST_F(WorkerPoolTest, WaitIdleCoversJobsPostedByJobs) {
  for (int threads : {1, 3}) {
    for (int round = 0; round < 50; ++round) {
      WorkerPool pool(threads);
      std::atomic<int> done{0};
      // Each job posts the next one as its last act, so the queue is empty while a job runs.
      std::function<void(int)> step = [&](int left) {
        done.fetch_add(1);
        if (left > 0) pool.Post([&, left] { step(left - 1); });
      };
      // step(20) counts itself and posts 19 down to 0, so 21 runs are expected.
      pool.Post([&] { step(20); });
      pool.WaitIdle();
      ASSERT_EQ(done.load(), 21) << threads << " threads, round " << round;
    }
  }
}

TEST_F(WorkerPoolTest, ManyThreadsRunEveryJobExactlyOnce) {
  WorkerPool pool(4);
  EXPECT_EQ(pool.ThreadCount(), 4);
  std::vector<std::atomic<int>> runs(1000);
  std::vector<std::thread> posters;
  for (int t = 0; t < 4; ++t) {
    posters.emplace_back([&, t] {
      // Each poster takes every fourth index from its own start, for example 1, 5, 9 for the
      // second one, so together they post each of the 1000 jobs once.
      for (int i = t; i < 1000; i += 4) pool.Post([&, i] { runs[i].fetch_add(1); });
    });
  }
  // All posters must be done before WaitIdle, or jobs posted after it returns would be missed.
  for (auto& poster : posters) poster.join();
  pool.WaitIdle();
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(runs[i].load(), 1) << "job " << i;
}

TEST_F(WorkerPoolTest, DestroyingWhileAJobRunsFinishesItAndDiscardsTheQueuedOnes) {
  auto pool = std::make_unique<WorkerPool>();
  std::atomic<bool> started{false};
  std::atomic<bool> finished{false};
  std::atomic<bool> late_post_accepted{true};
  std::atomic<int> queued_ran{0};
  // Its use count shows whether the copies captured by the queued jobs have been released.
  auto token = std::make_shared<int>(0);

  // The job needs a plain pointer because the unique_ptr is being reset on the test's thread while
  // the job still runs.
  WorkerPool* raw = pool.get();
  pool->Post([&, raw] {
    started = true;
    while (!raw->StopRequested()) std::this_thread::yield();
    // Runs after the stop was requested, so the pool must refuse the new job.
    late_post_accepted = raw->Post([] {});
    finished = true;
  });
  // The single worker is held by the job above, so these ten are still queued when the pool is
  // destroyed.
  for (int i = 0; i < 10; ++i) pool->Post([&, token] { queued_ran.fetch_add(1); });
  while (!started) std::this_thread::yield();

  pool.reset();  // returns only after the running job has finished
  EXPECT_TRUE(finished.load());
  EXPECT_FALSE(late_post_accepted.load());
  EXPECT_EQ(queued_ran.load(), 0);
  EXPECT_EQ(token.use_count(), 1) << "discarded jobs kept their captures";
}

// The browser's pool: nothing runs until WaitIdle, which runs every job (and the jobs those post)
// on the caller in post order, as the pool's thread; jobs never run are released unrun.
TEST_F(WorkerPoolTest, WithoutThreadsJobsRunInPostOrderOnTheCallerOfWaitIdle) {
  std::vector<int> order;
  auto pool = std::make_unique<WorkerPool>(WorkerPool::NoThreads{});
  EXPECT_EQ(pool->ThreadCount(), 0);
  bool inside = false;
  pool->Post([&] {
    order.push_back(1);
    inside = pool->OnWorkerThread();
    // A job posted from within a job goes behind those already queued, so 3 comes after 2 although
    // it is posted during the first job.
    pool->Post([&] { order.push_back(3); });
  });
  // The exception must not leave WaitIdle or stop the jobs behind it.
  pool->Post([&] { throw std::runtime_error("service down"); });
  pool->Post([&] { order.push_back(2); });
  EXPECT_TRUE(order.empty()) << "nothing runs before WaitIdle";
  pool->WaitIdle();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(inside);
  EXPECT_FALSE(pool->OnWorkerThread());

  auto token = std::make_shared<int>(0);
  bool ran = false;
  pool->Post([token, &ran] { ran = true; });
  pool.reset();
  EXPECT_FALSE(ran);
  EXPECT_EQ(token.use_count(), 1) << "the unrun job kept its captures";
}

TEST_F(WorkerPoolTest, MisuseIsLoggedAndSurvived) {
  log::Capture capture;
  WorkerPool pool(0);
  EXPECT_EQ(pool.ThreadCount(), 1);
  // An empty function is refused when it is posted, instead of failing later on a worker.
  EXPECT_FALSE(pool.Post(nullptr));
  pool.Post([&] { pool.WaitIdle(); });  // would deadlock if not refused
  pool.Post([] { throw std::runtime_error("service down"); });
  // Set by the last job, so it proves that the only worker survived both the refused wait and the
  // exception.
  std::atomic<bool> after{false};
  pool.Post([&] { after = true; });
  pool.WaitIdle();
  EXPECT_TRUE(after.load());
  EXPECT_TRUE(capture.Contains("WorkerPool: thread count 0 is below 1; using 1"));
  EXPECT_TRUE(capture.Contains(
      "WorkerPool: WaitIdle called from one of its own jobs; it would never return"));
  EXPECT_TRUE(capture.Contains("WorkerPool: a job threw: service down"));
}

// ---------------------------------------------------------------------------------------------
// Promise and Async

using AsyncTest = QuietTest;

struct FinishCase {
  const char* name;
  // Returns what the promise returned: true if this call finished it, false if it was refused.
  std::function<bool(Promise<int>&)> finish;
  AsyncState state;
  std::string error;
};

// The tests below rely on these values: Result must give 7 and Error must give "no network".
const FinishCase kFinishCases[] = {
    {"complete", [](Promise<int>& p) { return p.Complete(7); }, AsyncState::Completed, ""},
    {"fault", [](Promise<int>& p) { return p.Fault("no network"); }, AsyncState::Faulted,
     "no network"},
    {"cancel", [](Promise<int>& p) { return p.Cancel(); }, AsyncState::Cancelled, ""},
};

TEST_F(AsyncTest, FinishSetsStateOnceAndRefusesLaterFinishes) {
  // All nine pairs are tried, including the same finish twice, and in each the first one decides
  // the state.
  for (const FinishCase& first : kFinishCases) {
    for (const FinishCase& second : kFinishCases) {
      SCOPED_TRACE(std::string(first.name) + " then " + second.name);
      log::Capture capture;
      Promise<int> promise;
      Async<int> async = promise.GetAsync();
      EXPECT_EQ(async.State(), AsyncState::Pending);
      EXPECT_FALSE(async.IsDone());

      EXPECT_TRUE(first.finish(promise));
      EXPECT_FALSE(second.finish(promise));
      EXPECT_EQ(async.State(), first.state);
      EXPECT_EQ(async.Error(), first.error);
      if (first.state == AsyncState::Completed) {
        EXPECT_EQ(async.Result(), 7);
      } else {
        // A result exists just for a completed promise; asking a faulted or cancelled one throws a
        // logic_error.
        EXPECT_THROW(async.Result(), std::logic_error);
      }
      // The one line comes from the refused second finish, and it must name the state already
      // reached.
      ASSERT_EQ(capture.Lines().size(), 1u);
      EXPECT_EQ(capture.Lines()[0].level, log::Level::Warning);
      EXPECT_NE(capture.Lines()[0].text.find(AsyncStateName(first.state)), std::string::npos)
          << capture.Lines()[0].text;
    }
  }
}

TEST_F(AsyncTest, DroppedPromiseCancelsSoWaitersDoNotHang) {
  // Held in an optional so that the test can end the promise's life while the waiter may still be
  // blocked.
  std::optional<Promise<std::string>> promise(std::in_place);
  Async<std::string> async = promise->GetAsync();
  AsyncState seen = AsyncState::Pending;
  std::thread waiter([&] { seen = async.Wait(); });
  promise.reset();
  // The join comes before the check because seen is a plain variable written by the waiter.
  waiter.join();
  EXPECT_EQ(seen, AsyncState::Cancelled);

  // Overwriting a pending promise by move drops its result the same way.
  Promise<std::string> first;
  Async<std::string> first_async = first.GetAsync();
  first = Promise<std::string>();
  EXPECT_EQ(first_async.State(), AsyncState::Cancelled);
}

TEST_F(AsyncTest, MovedFromPromiseRefusesAndHandsOutCancelledResults) {
  log::Capture capture;
  Promise<int> source;
  Async<int> kept = source.GetAsync();
  // The shared result moves along with the promise, so the Async taken from the source is later
  // completed through the target.
  Promise<int> target(std::move(source));
  EXPECT_FALSE(source.Complete(1));  // NOLINT(bugprone-use-after-move): the point of the test
  EXPECT_EQ(source.GetAsync().State(), AsyncState::Cancelled);
  EXPECT_TRUE(capture.Contains("Promise: Complete refused, the promise was moved from"));
  EXPECT_TRUE(target.Complete(2));
  EXPECT_EQ(kept.Result(), 2);
}

TEST_F(AsyncTest, WaitReturnsWhenAnotherThreadCompletes) {
  Promise<std::vector<int>> promise;
  Async<std::vector<int>> async = promise.GetAsync();
  std::thread producer([&] { promise.Complete({1, 2, 3}); });
  EXPECT_EQ(async.Wait(), AsyncState::Completed);
  EXPECT_EQ(async.Result(), (std::vector<int>{1, 2, 3}));
  producer.join();
}

// The frame loop polls a result each frame while a worker finishes it.
TEST_F(AsyncTest, PollingWhileAWorkerFinishesSeesTheWholeResult) {
  for (const FinishCase& finish : kFinishCases) {
    SCOPED_TRACE(finish.name);
    WorkerPool pool;
    Promise<int> promise;
    Async<int> async = promise.GetAsync();
    pool.Post([&] { finish.finish(promise); });
    while (!async.IsDone()) std::this_thread::yield();
    EXPECT_EQ(async.State(), finish.state);
    EXPECT_EQ(async.Error(), finish.error);
    if (finish.state == AsyncState::Completed) {
      EXPECT_EQ(async.Result(), 7);
    }
    // The job may still be inside finish when the poll sees the result. The promise is destroyed
    // before the pool, so the job has to be done with it first.
    pool.WaitIdle();
  }
}

TEST_F(AsyncTest, WorkerContinuationRunsOnAWorkerThreadAndYieldsItsValue) {
  WorkerPool pool;
  Promise<int> promise;
  std::thread::id ran_on;
  auto moved_in = std::make_unique<int>(10);  // continuations may be move-only
  Async<std::string> next = promise.GetAsync().ContinueWith(
      [&, bonus = std::move(moved_in)](const Async<int>& done) {
        ran_on = std::this_thread::get_id();
        return std::to_string(done.Result() + *bonus);
      },
      pool);
  EXPECT_EQ(next.State(), AsyncState::Pending);
  // Completes on the test's thread, yet the continuation has to run on the worker: 32 plus the
  // bonus of 10 gives "42".
  promise.Complete(32);
  EXPECT_EQ(next.Wait(), AsyncState::Completed);
  EXPECT_EQ(next.Result(), "42");
  pool.WaitIdle();
  EXPECT_NE(ran_on, std::this_thread::get_id());
}

TEST_F(AsyncTest, MainContinuationRunsOnlyAtDrainOnTheDrainingThread) {
  WorkerPool pool;
  MainThreadQueue queue;
  Promise<void> promise;
  std::atomic<int> runs{0};
  std::thread::id ran_on;
  Async<void> next = promise.GetAsync().ContinueWith(
      [&](const Async<void>& done) {
        EXPECT_EQ(done.State(), AsyncState::Completed);
        ran_on = std::this_thread::get_id();
        runs.fetch_add(1);
      },
      Where::Main, Targets{pool, queue});

  pool.Post([&] { promise.Complete(); });  // the service answers from its worker
  pool.WaitIdle();
  EXPECT_EQ(runs.load(), 0) << "ran before the frame loop drained";
  // The chained result depends on the continuation having run, not just on the first promise being
  // completed.
  EXPECT_EQ(next.State(), AsyncState::Pending);

  // Drain returns how many jobs it ran, so the second call below gives 0.
  EXPECT_EQ(queue.Drain(), 1u);
  EXPECT_EQ(runs.load(), 1);
  EXPECT_EQ(ran_on, std::this_thread::get_id());
  EXPECT_EQ(next.State(), AsyncState::Completed);
  EXPECT_EQ(queue.Drain(), 0u);
  EXPECT_EQ(runs.load(), 1);
}

// What each link of a worker -> main chain saw.
struct Seen {
  // Starts as Pending, so a link that did not run is told apart from each of the three expected
  // outcomes.
  AsyncState state = AsyncState::Pending;
  std::string error;
};

TEST_F(AsyncTest, ChainedContinuationsSeeFaultsAndCancellations) {
  for (const FinishCase& finish : kFinishCases) {
    SCOPED_TRACE(finish.name);
    WorkerPool pool;
    MainThreadQueue queue;
    Targets targets{pool, queue};
    Promise<int> promise;
    Seen first;
    Seen second;

    // The worker link passes the outcome on: a fault or cancellation becomes a throw, which
    // the main link must see as Faulted with the text.
    Async<void> last = promise.GetAsync()
                           .ContinueWith(
                               [&](const Async<int>& done) {
                                 first = {done.State(), done.Error()};
                                 if (done.State() != AsyncState::Completed) {
                                   throw std::runtime_error(std::string("upstream ") +
                                                            AsyncStateName(done.State()));
                                 }
                                 return done.Result() * 2;
                               },
                               Where::Worker, targets)
                           .ContinueWith(
                               [&](const Async<int>& done) {
                                 second = {done.State(), done.Error()};
                                 if (done.State() == AsyncState::Completed) {
                                   EXPECT_EQ(done.Result(), 14);
                                 }
                               },
                               Where::Main, targets);

    finish.finish(promise);
    // The order matters: the worker link must have finished and queued the main link before the
    // queue is drained.
    pool.WaitIdle();
    queue.Drain();
    // The last result reflects its own continuation, which returned normally, so it is completed
    // even when the link before it faulted.
    EXPECT_EQ(last.State(), AsyncState::Completed);
    EXPECT_EQ(first.state, finish.state);
    EXPECT_EQ(first.error, finish.error);
    if (finish.state == AsyncState::Completed) {
      EXPECT_EQ(second.state, AsyncState::Completed);
    } else {
      EXPECT_EQ(second.state, AsyncState::Faulted);
      EXPECT_EQ(second.error, std::string("upstream ") + AsyncStateName(finish.state));
    }
  }
}

TEST_F(AsyncTest, ContinuationAttachedAfterTheFinishStillRunsOnceOnItsTarget) {
  WorkerPool pool;
  MainThreadQueue queue;
  Promise<int> promise;
  promise.Complete(5);
  std::atomic<int> worker_runs{0};
  // A plain int is enough because this continuation runs on the test's own thread, inside Drain.
  int main_runs = 0;
  std::atomic<bool> worker_on_worker{false};
  Async<int> async = promise.GetAsync();

  async.ContinueWith(
      [&](const Async<int>& done) {
        worker_on_worker = pool.OnWorkerThread();
        worker_runs.fetch_add(done.Result());
      },
      pool);
  async.ContinueWith([&](const Async<int>& done) { main_runs += done.Result(); }, queue);
  EXPECT_EQ(main_runs, 0) << "ran on the attaching thread instead of at the drain";

  pool.WaitIdle();
  queue.Drain();
  // The second drain shows that the continuation is not kept: a repeat would make the sum 10
  // instead of 5.
  queue.Drain();
  EXPECT_EQ(worker_runs.load(), 5);
  EXPECT_TRUE(worker_on_worker.load());
  EXPECT_EQ(main_runs, 5);
}

TEST_F(AsyncTest, ContinuationsAttachedWhileAnotherThreadCompletesEachRunOnce) {
  constexpr int kAttachers = 4;
  constexpr int kPerAttacher = 200;
  for (int round = 0; round < 20; ++round) {
    WorkerPool pool(2);
    Promise<int> promise;
    Async<int> async = promise.GetAsync();
    std::atomic<int> runs{0};
    std::vector<std::thread> attachers;
    for (int t = 0; t < kAttachers; ++t) {
      attachers.emplace_back([&] {
        for (int i = 0; i < kPerAttacher; ++i) {
          // Depending on timing this attaches before, during or after the finish, and each way
          // must lead to exactly one run.
          async.ContinueWith([&](const Async<int>& done) { runs.fetch_add(done.Result()); }, pool);
        }
      });
    }
    std::thread producer([&] { promise.Complete(1); });
    // Both joins come before WaitIdle, so that by then every continuation has been attached and
    // the promise completed.
    for (auto& attacher : attachers) attacher.join();
    producer.join();
    pool.WaitIdle();
    // Each run adds 1, so 4 times 200 gives 800: a lost continuation leaves the sum below that, a
    // doubled one above it.
    ASSERT_EQ(runs.load(), kAttachers * kPerAttacher) << "round " << round;
  }
}

TEST_F(AsyncTest, RefusedHandOverCancelsTheContinuationsResult) {
  MainThreadQueue queue;
  Promise<int> promise;
  bool ran = false;
  // The comma expression records the run and still returns an int, which makes the continuation's
  // result an Async<int>.
  Async<int> next =
      promise.GetAsync().ContinueWith([&](const Async<int>&) { return ran = true, 1; }, queue);
  Async<int> pending_at_close =
      promise.GetAsync().ContinueWith([&](const Async<int>&) { return ran = true, 2; }, queue);

  promise.Complete(1);  // both hand-overs queued
  queue.Close();        // discarded before the drain
  EXPECT_EQ(pending_at_close.State(), AsyncState::Cancelled);
  EXPECT_EQ(next.State(), AsyncState::Cancelled);

  Async<int> late = promise.GetAsync().ContinueWith([](const Async<int>&) { return 3; }, queue);
  EXPECT_EQ(late.State(), AsyncState::Cancelled);  // refused outright
  // Draining the closed queue must not run the discarded or the refused continuation.
  queue.Drain();
  EXPECT_FALSE(ran);
}

TEST_F(AsyncTest, PoolShutdownWithAContinuationInFlightLeavesNoWaiterHanging) {
  auto pool = std::make_unique<WorkerPool>();
  Promise<int> promise;
  std::atomic<bool> started{false};
  WorkerPool* raw = pool.get();
  // Attached first, so it takes the single worker and holds it until the pool asks its jobs to
  // stop.
  Async<int> running = promise.GetAsync().ContinueWith(
      [&, raw](const Async<int>& done) {
        started = true;
        while (!raw->StopRequested()) std::this_thread::yield();
        return done.Result();
      },
      *pool);
  // Waits behind the running continuation and is discarded with the queue, which cancels its
  // result.
  Async<int> queued =
      promise.GetAsync().ContinueWith([](const Async<int>& done) { return done.Result(); }, *pool);
  // Hangs on the queued one, so the cancellation has to travel one link further, or a waiter here
  // would block for good.
  Async<int> chained =
      queued.ContinueWith([](const Async<int>& done) { return done.Result(); }, *pool);
  promise.Complete(9);
  while (!started) std::this_thread::yield();

  pool.reset();
  // The pool's destructor lets the running job finish, so this result arrives as a normal value
  // and not as a cancellation.
  EXPECT_EQ(running.Wait(), AsyncState::Completed);
  EXPECT_EQ(running.Result(), 9);
  EXPECT_EQ(queued.Wait(), AsyncState::Cancelled);
  EXPECT_EQ(chained.Wait(), AsyncState::Cancelled);
}

}  // namespace
}  // namespace platform
