#pragma once
// Step routines: C++20 coroutines started on a component and resumed by the engine once per frame
// in the routine phase. A routine reads like the sequence it performs:
//
//   platform::Routine Panel::Burst() {
//     co_await platform::NextFrame{};
//     co_await platform::WaitSeconds{0.3f};      // scaled time
//     co_await platform::WaitRealSeconds{0.2f};  // unscaled time
//     co_await GetEngine().Routines().Start(this, Fly());  // wait for another routine's end
//   }
//
// The first step runs at once, inside Start. A routine ends when its body returns, when it is
// stopped, or when its owner's object is freed. Coroutine frames come from a pool of our own, so
// starting a routine in steady play takes nothing from the system allocator. Main thread only.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/coroutine.h"

namespace platform {

class Component;
class Engine;

namespace detail {
// Size-class free lists for coroutine frames; blocks are kept for reuse, never returned.
void* RoutineAllocate(std::size_t size);
void RoutineFree(void* block, std::size_t size);
std::size_t RoutinePoolSystemAllocations();
}  // namespace detail

enum class WaitKind : uint8_t { None, NextFrame, Seconds, RealSeconds, Routine };

struct RoutineHandle {
  uint32_t index = UINT32_MAX;
  uint32_t generation = 0;
  bool Valid() const { return index != UINT32_MAX; }
};

class [[nodiscard]] Routine {
 public:
  struct promise_type {
    static void* operator new(std::size_t size) { return detail::RoutineAllocate(size); }
    static void operator delete(void* block, std::size_t size) { detail::RoutineFree(block, size); }

    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();

    WaitKind wait = WaitKind::None;
    double amount = 0.0;  // seconds for the timed waits
    RoutineHandle awaited;
  };

  Routine(Routine&& other) noexcept : handle_(other.handle_) { other.handle_ = {}; }
  Routine& operator=(Routine&&) = delete;
  Routine(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }

 private:
  friend class Routines;
  explicit Routine(std::coroutine_handle<promise_type> handle) : handle_(handle) {}
  std::coroutine_handle<promise_type> Release() {
    auto h = handle_;
    handle_ = {};
    return h;
  }
  std::coroutine_handle<promise_type> handle_;
};

namespace detail {
template <WaitKind K>
struct WaitAwaiter {
  double amount = 0.0;
  RoutineHandle awaited{};
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h) const noexcept {
    h.promise().wait = K;
    h.promise().amount = amount;
    h.promise().awaited = awaited;
  }
  void await_resume() const noexcept {}
};
}  // namespace detail

// Resume at the next frame.
struct NextFrame {
  auto operator co_await() const noexcept { return detail::WaitAwaiter<WaitKind::NextFrame>{}; }
};
// Resume at the first frame at which this many seconds of scaled time have passed.
struct WaitSeconds {
  float seconds;
  auto operator co_await() const noexcept {
    return detail::WaitAwaiter<WaitKind::Seconds>{seconds, {}};
  }
};
// The same in real (unscaled) time.
struct WaitRealSeconds {
  float seconds;
  auto operator co_await() const noexcept {
    return detail::WaitAwaiter<WaitKind::RealSeconds>{seconds, {}};
  }
};

inline auto operator co_await(RoutineHandle other) noexcept {
  return detail::WaitAwaiter<WaitKind::Routine>{0.0, other};
}

// The engine's set of running routines.
class Routines {
 public:
  explicit Routines(Engine& engine);
  Routines(const Routines&) = delete;
  Routines& operator=(const Routines&) = delete;
  ~Routines();

  // Starts `routine` on `owner` and runs its first step at once.
  RoutineHandle Start(Component* owner, Routine routine);
  bool Running(RoutineHandle handle) const;
  void Stop(RoutineHandle handle);
  void StopAll(const Component* owner);
  size_t Count() const { return running_; }

  // Resumes every routine whose wait is over; called by the engine once per frame.
  void Step();

 private:
  struct Slot {
    std::coroutine_handle<Routine::promise_type> handle;
    Component* owner = nullptr;
    uint32_t generation = 0;
    double wake = 0.0;
    uint64_t started_frame = 0;
    bool live = false;
    bool stop = false;  // stopped from inside its own step; ended when the step returns
  };
  void Advance(uint32_t index);
  void Arm(Slot& slot);
  void Finish(uint32_t index);

  Engine& engine_;
  std::vector<Slot> slots_;
  std::vector<uint32_t> free_;
  size_t running_ = 0;
  std::vector<uint32_t> resuming_;  // routines whose step is on the call stack, innermost last
};

}  // namespace platform
