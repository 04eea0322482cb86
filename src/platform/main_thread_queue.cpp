#include "platform/main_thread_queue.h"

#include <exception>
#include <string>

#include "platform/log.h"

namespace platform {

MainThreadQueue::~MainThreadQueue() {
  Close();
}

bool MainThreadQueue::Post(Operation op) {
  if (!op) {
    log::Warning("MainThreadQueue: an empty operation was posted; ignored");
    return false;
  }
  {
    std::lock_guard lock(mutex_);
    if (!closed_) {
      pending_.push_back(std::move(op));
      return true;
    }
  }
  // Refused: op is released here, after the lock, because its captures may post again.
  return false;
}

size_t MainThreadQueue::Drain() {
  std::vector<Operation> batch;
  {
    std::lock_guard lock(mutex_);
    if (closed_) return 0;
    if (draining_) {
      log::Warning("MainThreadQueue: Drain called from inside a drained operation; ignored");
      return 0;
    }
    draining_ = true;
    batch.swap(pending_);
  }
  size_t ran = 0;
  for (Operation& op : batch) {
    {
      std::lock_guard lock(mutex_);
      if (closed_) break;
    }
    try {
      op();
    } catch (const std::exception& e) {
      log::Error(std::string("MainThreadQueue: an operation threw: ") + e.what());
    } catch (...) {
      log::Error("MainThreadQueue: an operation threw a non-standard exception");
    }
    op = nullptr;  // release its captures now, in order, not at the end of the batch
    ++ran;
  }
  batch.clear();  // whatever Close cut off
  std::lock_guard lock(mutex_);
  draining_ = false;
  return ran;
}

void MainThreadQueue::Close() {
  std::vector<Operation> discarded;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    discarded.swap(pending_);
  }
  // discarded is destroyed here, outside the lock.
}

bool MainThreadQueue::IsClosed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

size_t MainThreadQueue::PendingCount() const {
  std::lock_guard lock(mutex_);
  return pending_.size();
}

}  // namespace platform
