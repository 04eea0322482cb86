#pragma once
// A few threads that run posted jobs off the main thread, for the simulated outside services.
// WaitIdle lets the headless runner hand work over and wait for it, so runs stay deterministic.
// Where there are no threads (the browser), the pool runs its jobs on the thread that calls
// WaitIdle, in post order, so the game sees the same order as with one worker thread.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

class WorkerPool {
 public:
  using Job = std::function<void()>;

  // thread_count below 1 is logged and taken as 1. Jobs start in post order; with one thread
  // they also finish in post order.
  explicit WorkerPool(int thread_count = 1);
  // A pool without threads: jobs queue until WaitIdle runs them on the caller's thread.
  struct NoThreads {};
  explicit WorkerPool(NoThreads);

  // Stops accepting jobs, lets the jobs already running finish, discards the jobs that have not
  // started (without running them, so shutdown does not wait on queued service work) and joins.
  // The discarded jobs are released after the join; whatever they post is refused.
  // Must not be called from one of the pool's own jobs.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Any thread, including the pool's jobs. Returns false (and drops job) once the pool is
  // shutting down or job is empty. A job that throws is logged; the pool carries on.
  bool Post(Job job);

  // Blocks until every job posted so far, and every job those jobs posted, has finished. Called
  // from one of the pool's own jobs it would never return, so that is logged and returns at once.
  void WaitIdle();

  // True once destruction has begun: a long job may check it and give up early.
  bool StopRequested() const;

  // Whether the caller runs on one of this pool's threads.
  bool OnWorkerThread() const;

  int ThreadCount() const { return static_cast<int>(threads_.size()); }

 private:
  void Run();
  void RunQueuedHere();

  mutable std::mutex mutex_;
  std::condition_variable work_;  // a job was queued, or stop
  std::condition_variable idle_;  // nothing queued and nothing running
  std::deque<Job> jobs_;
  int active_ = 0;
  bool stopping_ = false;
  bool no_threads_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace platform
