/*
 * Runs step routines in numbered slots and supplies the memory for their coroutine frames from
 * size-class free lists. Starting a routine moves its frame into a slot and runs it to its first
 * suspension; after that, the per-frame step or a completed tween resumes it. Every resume goes
 * through Advance, which either ends the routine or arms its next wait. Ending a routine raises
 * its slot's generation, so older handles to that slot stop matching.
 */
#include "platform/routine.h"

#include <algorithm>
#include <array>
#include <exception>
#include <new>

#include "platform/engine.h"
#include "platform/log.h"

namespace platform {
namespace detail {
namespace {

constexpr std::array<std::size_t, 7> kClasses = {128, 256, 512, 1024, 2048, 4096, 8192};

// The link sits in the idle block's own first bytes, so a free list needs no memory of its own.
struct FreeBlock {
  FreeBlock* next;
};

struct Pool {
  std::array<FreeBlock*, kClasses.size()> heads{};
  std::size_t system_allocations = 0;
  ~Pool() {
    for (FreeBlock*& head : heads)
      while (head) {
        FreeBlock* next = head->next;
        ::operator delete(head);
        head = next;
      }
  }
};

// Process-wide: a frame may be freed after its run has ended, and a recycled block carries nothing
// from one run to the next.
Pool& GetPool() {
  static Pool pool;
  return pool;
}

// Picks the smallest class that fits: 300 bytes gives index 2, a 512-byte block. Above 8192 it
// gives -1, and the frame bypasses the pool.
int ClassOf(std::size_t size) {
  for (std::size_t i = 0; i < kClasses.size(); ++i)
    if (size <= kClasses[i]) return static_cast<int>(i);
  return -1;
}

}  // namespace

void* RoutineAllocate(std::size_t size) {
  Pool& pool = GetPool();
  int c = ClassOf(size);
  if (c < 0) {
    ++pool.system_allocations;
    return ::operator new(size);
  }
  if (FreeBlock* block = pool.heads[c]) {
    pool.heads[c] = block->next;
    return block;
  }
  ++pool.system_allocations;
  return ::operator new(kClasses[c]);
}

// The size must be the one given to RoutineAllocate, since the class is worked out again from it.
void RoutineFree(void* block, std::size_t size) {
  int c = ClassOf(size);
  if (c < 0) {
    ::operator delete(block);
    return;
  }
  Pool& pool = GetPool();
  auto* free_block = static_cast<FreeBlock*>(block);
  free_block->next = pool.heads[c];
  pool.heads[c] = free_block;
}

std::size_t RoutinePoolSystemAllocations() {
  return GetPool().system_allocations;
}

}  // namespace detail

// Swallowing the exception lets the coroutine reach its final suspend point, where Advance finds
// it done and ends it; the other routines go on.
void Routine::promise_type::unhandled_exception() {
  try {
    throw;
  } catch (const std::exception& e) {
    log::Error(std::string("A step routine failed and was ended: ") + e.what());
  } catch (...) {
    log::Error("A step routine failed and was ended");
  }
  wait = WaitKind::None;
}

Routines::Routines(Engine& engine) : engine_(engine) {
  slots_.reserve(64);
  free_.reserve(64);
  sequence_free_.reserve(32);
  resuming_.reserve(16);
}

Routines::~Routines() {
  for (auto& slot : slots_)
    if (slot.live) slot.handle.destroy();
}

RoutineHandle Routines::Start(Component* owner, Routine routine) {
  return Launch(owner, std::move(routine), false);
}

RoutineHandle Routines::StartSequence(Component* owner, Routine routine) {
  return Launch(owner, std::move(routine), true);
}

RoutineHandle Routines::Launch(Component* owner, Routine routine, bool sequence) {
  std::vector<uint32_t>& spare = sequence ? sequence_free_ : free_;
  uint32_t index;
  if (!spare.empty()) {
    index = spare.back();
    spare.pop_back();
  } else {
    index = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  Slot& slot = slots_[index];
  slot.handle = routine.Release();
  slot.owner = owner;
  slot.live = true;
  slot.sequence = sequence;
  ++running_;
  // Taken before the first step, which may already end the routine and raise the generation; the
  // caller then holds a handle that is correctly not running.
  RoutineHandle handle{index, slot.generation};
  Advance(index);
  return handle;
}

bool Routines::Running(RoutineHandle handle) const {
  return handle.Valid() && handle.index < slots_.size() && slots_[handle.index].live &&
         slots_[handle.index].generation == handle.generation;
}

void Routines::Stop(RoutineHandle handle) {
  if (Running(handle)) Finish(handle.index);
}

void Routines::StopAll(const Component* owner) {
  for (uint32_t i = 0; i < slots_.size(); ++i)
    if (slots_[i].live && slots_[i].owner == owner) Finish(i);
}

void Routines::Advance(uint32_t index) {
  auto handle = slots_[index].handle;
  handle.promise().wait = WaitKind::None;
  resuming_.push_back(index);
  handle.resume();
  resuming_.pop_back();
  // The routine may have started others: slots_ may have grown, so look the slot up again.
  Slot& slot = slots_[index];
  if (slot.stop || handle.done() || handle.promise().wait == WaitKind::None) {
    Finish(index);
    return;
  }
  Arm(slot);
}

void Routines::Arm(Slot& slot) {
  auto& promise = slot.handle.promise();
  slot.started_frame = engine_.FrameCount();
  switch (promise.wait) {
    case WaitKind::Seconds:
      slot.wake = engine_.Time() + promise.amount;
      break;
    case WaitKind::RealSeconds:
      slot.wake = engine_.RealTime() + promise.amount;
      break;
    default:
      slot.wake = 0.0;
      break;
  }
}

// A routine whose step is on the call stack can't be destroyed yet, so it is only marked; Advance
// calls here again once the step returns.
void Routines::Finish(uint32_t index) {
  Slot& slot = slots_[index];
  if (std::find(resuming_.begin(), resuming_.end(), index) != resuming_.end()) {
    slot.stop = true;
    return;
  }
  auto handle = slot.handle;
  slot.stop = false;
  slot.live = false;
  slot.handle = {};
  slot.owner = nullptr;
  ++slot.generation;
  (slot.sequence ? sequence_free_ : free_).push_back(index);
  --running_;
  // Last, because destructors of the frame's locals may call back into this class and must find
  // the slot already released.
  handle.destroy();
}

void Routines::Step() {
  // Exact multiples of the frame time should not miss their frame through rounding.
  constexpr double kEpsilon = 1e-6;
  const uint64_t frame = engine_.FrameCount();
  // Slots added during the pass are left out; a reused one is skipped through its started_frame.
  const size_t count = slots_.size();
  for (uint32_t i = 0; i < count; ++i) {
    Slot& slot = slots_[i];
    if (!slot.live || slot.started_frame >= frame) continue;
    const auto& promise = slot.handle.promise();
    bool ready = false;
    switch (promise.wait) {
      case WaitKind::NextFrame:
        ready = true;
        break;
      case WaitKind::Seconds:
        // 0.3f widens to about 0.300000012, slightly late for a clock at 0.3; the epsilon covers
        // that.
        ready = engine_.Time() + kEpsilon >= slot.wake;
        break;
      case WaitKind::RealSeconds:
        ready = engine_.RealTime() + kEpsilon >= slot.wake;
        break;
      case WaitKind::Routine:
        // If slot 2 ends in this pass, a waiter in slot 5 resumes in the same pass, but one in
        // slot 1 waits for the next frame.
        ready = !Running(promise.awaited);
        break;
      case WaitKind::Tween:
        // A completed tween resumes its routine itself: one gone here was killed or dropped.
        ready = !promise.tween.Active();
        break;
      case WaitKind::None:
        ready = true;
        break;
    }
    if (ready) Advance(i);
  }
}

void Routines::OnTweenCompleted(const Tween& tween) {
  // Index by index: a resumed routine may start others and grow slots_.
  for (uint32_t i = 0; i < slots_.size(); ++i) {
    Slot& slot = slots_[i];
    if (!slot.live || slot.stop) continue;
    auto& promise = slot.handle.promise();
    if (promise.wait != WaitKind::Tween || !(promise.tween == tween)) continue;
    if (std::find(resuming_.begin(), resuming_.end(), i) != resuming_.end()) continue;
    // Set before resuming, because the co_await expression reads it as its answer.
    promise.tween_reached = true;
    Advance(i);
  }
}

}  // namespace platform
