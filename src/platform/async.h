#pragma once
// Results that arrive later, from another thread: a Promise is the producer's end, an Async the
// consumer's. Continuations run on an explicitly given WorkerPool or MainThreadQueue, never on
// the thread that happens to finish the result.

#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/main_thread_queue.h"
#include "platform/worker_pool.h"

namespace platform {

enum class AsyncState { Pending, Completed, Faulted, Cancelled };

const char* AsyncStateName(AsyncState state);  // "pending", "completed", ...

// Where a continuation runs.
enum class Where { Worker, Main };

// The continuation targets a service is given. Both must outlive every continuation still
// waiting to be handed over to them.
struct Targets {
  WorkerPool& worker;
  MainThreadQueue& main;
};

template <class T>
class Async;
template <class T>
class Promise;

namespace detail {

void LogRefusedFinish(const char* attempt, AsyncState current);
void LogMovedFromFinish(const char* attempt);

// The state an Async and its Promise share. Every field is guarded by mutex_; value_ and error_
// are written once, before state_ leaves Pending, and never change after that, so a reader that
// has seen the final state under the lock may read them without it.
template <class T>
class SharedState : public std::enable_shared_from_this<SharedState<T>> {
 public:
  using Continuation = std::function<void(const std::shared_ptr<SharedState>&)>;
  using Value = std::conditional_t<std::is_void_v<T>, std::monostate, std::optional<T>>;

  AsyncState State() const {
    std::lock_guard lock(mutex_);
    return state_;
  }

  AsyncState Wait() const {
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [this] { return state_ != AsyncState::Pending; });
    return state_;
  }

  std::string Error() const {
    std::lock_guard lock(mutex_);
    return error_;
  }

  const Value& Stored() const { return value_; }

  // Moves to `to` if still Pending; returns the state found (Pending means it worked). fill
  // writes the value or the error under the lock. Continuations run after the lock is released.
  template <class Fill>
  AsyncState Finish(AsyncState to, Fill&& fill) {
    std::vector<Continuation> ready;
    {
      std::lock_guard lock(mutex_);
      if (state_ != AsyncState::Pending) return state_;
      fill(value_, error_);
      state_ = to;
      ready.swap(continuations_);
    }
    finished_.notify_all();
    auto self = this->shared_from_this();
    for (Continuation& continuation : ready) continuation(self);
    return AsyncState::Pending;
  }

  // Runs continuation at once (on this thread) if already finished, else when it finishes.
  void OnFinished(Continuation continuation) {
    {
      std::lock_guard lock(mutex_);
      if (state_ == AsyncState::Pending) {
        continuations_.push_back(std::move(continuation));
        return;
      }
    }
    continuation(this->shared_from_this());
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable finished_;
  AsyncState state_ = AsyncState::Pending;
  Value value_{};
  std::string error_;
  std::vector<Continuation> continuations_;
};

}  // namespace detail

// The consumer's view of a result. Cheap to copy; copies share one state. Always valid: it is
// obtained from a Promise (or handed to a continuation).
template <class T>
class Async {
 public:
  using ValueType = T;

  AsyncState State() const { return state_->State(); }
  bool IsDone() const { return State() != AsyncState::Pending; }

  // Blocks until finished, for tests and shutdown. Returns the final state.
  AsyncState Wait() const { return state_->Wait(); }

  // The value; only when Completed. Anything else is a programming error and throws
  // std::logic_error naming the state (and the error text when Faulted). The reference lives as
  // long as any Async or Promise of this result.
  template <class U = T>
  requires(!std::is_void_v<U>) const U& Result() const {
    AsyncState state = State();
    if (state != AsyncState::Completed) {
      std::string what =
          std::string("Async::Result: no result, the state is ") + AsyncStateName(state);
      if (state == AsyncState::Faulted) what += " (" + Error() + ")";
      throw std::logic_error(what);
    }
    return *state_->Stored();
  }

  // The error text when Faulted; empty otherwise.
  std::string Error() const { return state_->Error(); }

  // Runs fn(const Async<T>&) on the target once this has finished, whatever the outcome: fn looks
  // at the state itself. Attached after the finish, fn still runs, once, on its target. Returns
  // the Async of fn's result (Async<void> when fn returns void); that result is Faulted with the
  // exception's text when fn throws, and Cancelled when the target refuses the hand-over (closed
  // queue, pool shutting down) so that nothing waits forever. fn may be move-only; its captures
  // may be released on the finishing thread or on the target, so keep them thread-agnostic.
  template <class F>
  auto ContinueWith(F&& fn, WorkerPool& pool) const {
    return ContinueOn(std::forward<F>(fn), pool);
  }
  template <class F>
  auto ContinueWith(F&& fn, MainThreadQueue& queue) const {
    return ContinueOn(std::forward<F>(fn), queue);
  }
  template <class F>
  auto ContinueWith(F&& fn, Where where, const Targets& targets) const {
    if (where == Where::Worker) return ContinueOn(std::forward<F>(fn), targets.worker);
    return ContinueOn(std::forward<F>(fn), targets.main);
  }

 private:
  template <class>
  friend class Async;
  template <class>
  friend class Promise;

  explicit Async(std::shared_ptr<detail::SharedState<T>> state) : state_(std::move(state)) {}

  template <class F, class Target>
  auto ContinueOn(F&& fn, Target& target) const {
    using Fn = std::decay_t<F>;
    using U = std::invoke_result_t<Fn&, const Async<T>&>;
    // Shared so the hand-over closures stay copyable for std::function even when fn is not.
    auto shared_fn = std::make_shared<Fn>(std::forward<F>(fn));
    auto promise = std::make_shared<Promise<U>>();
    Async<U> next = promise->GetAsync();
    state_->OnFinished(
        [shared_fn, promise, &target](const std::shared_ptr<detail::SharedState<T>>& finished) {
          Async<T> done(finished);
          bool accepted = target.Post([shared_fn, promise, done] {
            try {
              if constexpr (std::is_void_v<U>) {
                (*shared_fn)(done);
                promise->Complete();
              } else {
                promise->Complete((*shared_fn)(done));
              }
            } catch (const std::exception& e) {
              promise->Fault(e.what());
            } catch (...) {
              promise->Fault("a continuation threw a non-standard exception");
            }
          });
          if (!accepted) promise->Cancel();
        });
    return next;
  }

  std::shared_ptr<detail::SharedState<T>> state_;
};

// The producer's end. Move-only. Finishing is first-come: a second Complete, Fault or Cancel is
// refused (returns false) and logged as a warning. A Promise destroyed while still Pending
// cancels its Async, so a waiter or continuation never hangs on a producer that went away.
template <class T>
class Promise {
 public:
  Promise() : state_(std::make_shared<detail::SharedState<T>>()) {}
  ~Promise() { CancelIfPending(); }
  Promise(Promise&& other) noexcept = default;
  Promise& operator=(Promise&& other) noexcept {
    if (this != &other) {
      CancelIfPending();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  Promise(const Promise&) = delete;
  Promise& operator=(const Promise&) = delete;

  // Any number of times; every Async shares the one state. A moved-from Promise refuses
  // everything, and its Async is Cancelled.
  Async<T> GetAsync() const {
    if (state_) return Async<T>(state_);
    auto orphan = std::make_shared<detail::SharedState<T>>();
    orphan->Finish(AsyncState::Cancelled, [](auto&, std::string&) {});
    return Async<T>(orphan);
  }

  template <class U = T>
  requires(!std::is_void_v<U>) bool Complete(std::type_identity_t<U> value) {
    return Finish("Complete", AsyncState::Completed,
                  [&](auto& stored, std::string&) { stored.emplace(std::move(value)); });
  }
  template <class U = T>
  requires std::is_void_v<U>
  bool Complete() {
    return Finish("Complete", AsyncState::Completed, [](auto&, std::string&) {});
  }
  bool Fault(std::string error) {
    return Finish("Fault", AsyncState::Faulted,
                  [&](auto&, std::string& stored) { stored = std::move(error); });
  }
  bool Cancel() {
    return Finish("Cancel", AsyncState::Cancelled, [](auto&, std::string&) {});
  }

 private:
  template <class Fill>
  bool Finish(const char* attempt, AsyncState to, Fill&& fill) {
    if (!state_) {
      detail::LogMovedFromFinish(attempt);
      return false;
    }
    AsyncState found = state_->Finish(to, std::forward<Fill>(fill));
    if (found == AsyncState::Pending) return true;
    detail::LogRefusedFinish(attempt, found);
    return false;
  }

  void CancelIfPending() {
    if (state_) state_->Finish(AsyncState::Cancelled, [](auto&, std::string&) {});
  }

  std::shared_ptr<detail::SharedState<T>> state_;
};

}  // namespace platform
