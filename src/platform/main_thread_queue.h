#pragma once
// Hands operations from any thread to the main thread: the frame loop drains the queue once per
// frame, so everything that touches game state runs on one thread.

#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace platform {

class MainThreadQueue {
 public:
  using Operation = std::function<void()>;

  MainThreadQueue() = default;
  ~MainThreadQueue();
  MainThreadQueue(const MainThreadQueue&) = delete;
  MainThreadQueue& operator=(const MainThreadQueue&) = delete;

  // Any thread. Returns false (and drops op) once the queue is closed or op is empty.
  bool Post(Operation op);

  // Main thread, once per frame. Runs the operations queued before the call, in post order;
  // operations they post run at the next drain. An operation that throws is logged and the rest
  // still run. A nested call from inside an operation does nothing. Returns how many ran.
  size_t Drain();

  // Shutdown: later posts are refused, pending operations are discarded without running
  // (including the rest of a drain in progress). Their captures are released outside the lock,
  // so a discarded operation may safely post again (and be refused).
  void Close();
  bool IsClosed() const;

  size_t PendingCount() const;

 private:
  mutable std::mutex mutex_;
  std::vector<Operation> pending_;
  bool closed_ = false;
  bool draining_ = false;
};

}  // namespace platform
