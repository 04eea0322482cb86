#include "core/GameContext.h"

#include <cstdlib>
#include <utility>

#include "platform/log.h"

// Owned here, made by Attach and deleted when its runtime shuts down. A plain pointer, not a static
// owner destroyed at exit: a run that never shuts down (a fuzz target keeps one for the whole
// process) keeps its managers reachable to the end instead of dropping them at exit.
GameContext* GameContext::current_ = nullptr;

GameContext::GameContext(platform::Runtime& runtime)
    : runtime_(runtime), main_thread_(std::this_thread::get_id()) {}

void GameContext::Attach(platform::Runtime& runtime) {
  // The program links the game again when it starts it; a test may link first.
  if (current_ && &current_->runtime_ == &runtime) return;
  // A context left by a runtime that never shut down: none of its managers reaches this run.
  if (current_) {
    current_->FreeManagers();
    delete current_;
  }
  current_ = new GameContext(runtime);
  // Registered before any other work of the game, so it runs after theirs: they may still reach
  // the managers.
  runtime.AtShutdown([at = &runtime] {
    if (!current_ || &current_->runtime_ != at) return;
    current_->FreeManagers();
    delete std::exchange(current_, nullptr);
  });
}

GameContext& GameContext::Current() {
  // In every build: going on would write through a null context.
  if (!current_) [[unlikely]]
    Fail("no runtime attached to the game; GameContext::Attach comes first");
  return *current_;
}

std::size_t GameContext::NewSlot() {
  static std::atomic<std::size_t> next = 0;
  const std::size_t slot = next.fetch_add(1);
  if (slot >= kSlots) Fail("more manager classes than GameContext::kSlots");
  return slot;
}

void GameContext::Fail(const std::string& what) {
  platform::log::Error("game context: " + what);
  std::abort();
}

void* GameContext::MakeManager(std::size_t slot, void* (*make)(), void (*free)(void*),
                               const char* what, bool by_root) {
  if (void* made = FindManager(slot)) return made;
  // Made on the main thread only, so a worker never races it and reads a made one without a lock.
  if (std::this_thread::get_id() != main_thread_)
    Fail(std::string("the manager ") + what + " was asked for on a worker before it was made");
  if (managers_closed_ && !by_root)
    Fail(std::string("the manager ") + what + " is not made by the composition root");
  if (making_[slot])
    Fail(std::string("the manager ") + what + " asks for itself while it is being made");
  making_[slot] = true;
  void* made = nullptr;
  try {
    made = make();
  } catch (...) {
    making_[slot] = false;
    throw;
  }
  making_[slot] = false;
  // Stored only once the constructor has returned: a manager whose constructor reads another one
  // never sees itself half made.
  made_.push_back(Made{slot, free});
  managers_[slot].store(made, std::memory_order_release);
  return made;
}

void GameContext::FreeManagers() {
  // What a destructor still asks for is a programming error from here on.
  managers_closed_ = true;
  while (!made_.empty()) {
    const Made last = made_.back();
    made_.pop_back();
    last.free(managers_[last.slot].load(std::memory_order_acquire));
    managers_[last.slot].store(nullptr, std::memory_order_release);
  }
}
