#pragma once
// Step routines: C++20 coroutines started on a component and resumed by the engine once per frame
// in the routine phase. A routine reads like the sequence it performs:
//
//   platform::Routine Panel::Burst() {
//     co_await platform::NextFrame{};
//     co_await platform::WaitSeconds{0.3f};      // scaled time
//     co_await platform::WaitRealSeconds{0.2f};  // unscaled time
//     co_await GetEngine().GetRoutines().Start(this, Fly());  // wait for another routine's end
//     auto& tweens = GetEngine().GetTweens();
//     co_await tweens.Move(Object(), target, 0.6f);  // a sequence of tweens: each starts when the
//     co_await tweens.Interval(1.0f);                // one before completes, so the whole lasts
//     Object().SetActive(false);                     // what its steps last one after another
//   }
//
// The first step runs at once, inside Start. A routine ends when its body returns, when it is
// stopped, or when its owner's object is freed. Coroutine frames come from a pool of our own, so
// starting a routine in steady play takes nothing from the system allocator. Main thread only.
//
// Awaiting a tween goes on in the tween phase of the frame in which it completes, right where its
// completion callback runs (after it), and answers true. A tween that is killed, or whose target
// or owner is freed, answers false at the next routine phase instead; one already over answers
// false at once. Within a tween sequence pause with Tweens::Interval rather than WaitSeconds: a
// wait goes on in the routine phase, before tweens move, and a tween made there takes that
// frame's time too, so it would end a frame before the sum.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/coroutine.h"
#include "platform/tween_handle.h"

namespace platform {

class Component;
class Engine;

namespace detail {
// Size-class free lists for coroutine frames; blocks are kept for reuse, never returned.
void* RoutineAllocate(std::size_t size);
void RoutineFree(void* block, std::size_t size);
std::size_t RoutinePoolSystemAllocations();
}  // namespace detail

enum class WaitKind : uint8_t { None, NextFrame, Seconds, RealSeconds, Routine, Tween };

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
    Tween tween;                 // the awaited tween
    bool tween_reached = false;  // it ran to its end (false: killed or dropped)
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

struct TweenAwaiter {
  Tween tween;
  Routine::promise_type* promise = nullptr;
  bool await_ready() const noexcept { return !tween.Active(); }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h) noexcept {
    promise = &h.promise();
    promise->wait = WaitKind::Tween;
    promise->tween = tween;
    promise->tween_reached = false;
    tween.SetAwaited();
  }
  // True when the tween reached its end.
  bool await_resume() const noexcept { return promise && promise->tween_reached; }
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

// Resume when the tween ends (see above); answers whether it reached its end.
inline detail::TweenAwaiter operator co_await(Tween tween) noexcept {
  return detail::TweenAwaiter{tween};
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
  // The same for a sequence: a routine that mostly awaits tweens, running alongside the step
  // routines. Routines due in the same frame take their turns in slot order, and a slot is
  // reused last freed first; sequences keep slots of their own, so a sequence running alongside
  // leaves the turns of the step routines as they would be without it.
  RoutineHandle StartSequence(Component* owner, Routine routine);
  bool Running(RoutineHandle handle) const;
  void Stop(RoutineHandle handle);
  void StopAll(const Component* owner);
  size_t Count() const { return running_; }

  // Resumes every routine whose wait is over; called by the engine once per frame.
  void Step();
  // Resumes the routines awaiting `tween`, which has just completed; called by the tweens.
  void OnTweenCompleted(const Tween& tween);

 private:
  struct Slot {
    std::coroutine_handle<Routine::promise_type> handle;
    Component* owner = nullptr;
    uint32_t generation = 0;
    double wake = 0.0;
    uint64_t started_frame = 0;
    bool live = false;
    bool stop = false;      // stopped from inside its own step; ended when the step returns
    bool sequence = false;  // its slot goes back to sequence_free_
  };
  RoutineHandle Launch(Component* owner, Routine routine, bool sequence);
  void Advance(uint32_t index);
  void Arm(Slot& slot);
  void Finish(uint32_t index);

  Engine& engine_;
  std::vector<Slot> slots_;
  std::vector<uint32_t> free_;
  std::vector<uint32_t> sequence_free_;
  size_t running_ = 0;
  std::vector<uint32_t> resuming_;  // routines whose step is on the call stack, innermost last
};

}  // namespace platform
