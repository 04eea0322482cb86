#include "platform/worker_pool.h"

#include <exception>
#include <string>

#include "platform/log.h"

namespace platform {

namespace {

// A job's failure is logged; the pool goes on with the next one.
void RunJob(const WorkerPool::Job& job) {
  try {
    job();
  } catch (const std::exception& e) {
    log::Error(std::string("WorkerPool: a job threw: ") + e.what());
  } catch (...) {
    log::Error("WorkerPool: a job threw a non-standard exception");
  }
}

// The pool whose thread this is; nullptr on threads that are not pool workers.
thread_local const WorkerPool* current_pool = nullptr;

}  // namespace

WorkerPool::WorkerPool(int thread_count) {
  if (thread_count < 1) {
    log::Warning("WorkerPool: thread count " + std::to_string(thread_count) +
                 " is below 1; using 1");
    thread_count = 1;
  }
  threads_.reserve(static_cast<size_t>(thread_count));
  for (int i = 0; i < thread_count; ++i) threads_.emplace_back([this] { Run(); });
}

WorkerPool::WorkerPool(NoThreads) : no_threads_(true) {}

WorkerPool::~WorkerPool() {
  if (OnWorkerThread()) {
    log::Error("WorkerPool: destroyed from one of its own jobs; this cannot join and will abort");
  }
  std::deque<Job> discarded;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    discarded.swap(jobs_);
  }
  work_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  discarded.clear();
}

bool WorkerPool::Post(Job job) {
  if (!job) {
    log::Warning("WorkerPool: an empty job was posted; ignored");
    return false;
  }
  {
    std::lock_guard lock(mutex_);
    if (!stopping_) {
      jobs_.push_back(std::move(job));
      work_.notify_one();
      return true;
    }
  }
  // Refused: job is released here, after the lock, because its captures may post again.
  return false;
}

void WorkerPool::WaitIdle() {
  if (OnWorkerThread()) {
    log::Error("WorkerPool: WaitIdle called from one of its own jobs; it would never return");
    return;
  }
  if (no_threads_) {
    RunQueuedHere();
    return;
  }
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return jobs_.empty() && active_ == 0; });
}

void WorkerPool::RunQueuedHere() {
  // Counts as the pool's thread while a job runs, so the job sees what it would on a worker.
  const WorkerPool* outer = current_pool;
  current_pool = this;
  for (;;) {
    Job job;
    {
      std::lock_guard lock(mutex_);
      if (stopping_ || jobs_.empty()) break;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    RunJob(job);
  }
  current_pool = outer;
}

bool WorkerPool::StopRequested() const {
  std::lock_guard lock(mutex_);
  return stopping_;
}

bool WorkerPool::OnWorkerThread() const {
  return current_pool == this;
}

void WorkerPool::Run() {
  current_pool = this;
  std::unique_lock lock(mutex_);
  while (true) {
    work_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    if (stopping_) break;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    ++active_;
    lock.unlock();
    RunJob(job);
    // Released before the job counts as finished: its captures may post follow-up jobs, and
    // WaitIdle must cover those too.
    job = nullptr;
    lock.lock();
    --active_;
    if (active_ == 0 && jobs_.empty()) idle_.notify_all();
  }
  // Wake any WaitIdle: the queue was emptied by the destructor.
  if (active_ == 0) idle_.notify_all();
}

}  // namespace platform
