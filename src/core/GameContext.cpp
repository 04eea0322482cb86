#include "core/GameContext.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

#include "platform/log.h"
#include "platform/runtime.h"
#include "platform/scene.h"

struct GameContext::State {
  std::thread::id main_thread = std::this_thread::get_id();
  struct Made {
    std::size_t slot;
    void (*free)(void*);
  };
  std::array<std::atomic<void*>, kSlots> managers{};
  std::array<bool, kSlots> making{};
  std::vector<Made> made;  // in the order of making
  bool managers_closed = false;
  struct SceneManager {
    platform::ObjectRef object;
    platform::Component* component = nullptr;
  };
  std::array<SceneManager, kSlots> scene_managers{};
};

// Owned here, made by Attach and deleted when its runtime shuts down. A plain pointer, not a static
// owner destroyed at exit: a run that never shuts down (a fuzz target keeps one for the whole
// process) keeps its managers reachable to the end instead of dropping them at exit.
GameContext* GameContext::current_ = nullptr;

GameContext::GameContext(platform::Runtime& runtime)
    : runtime_(runtime), state_(std::make_unique<State>()) {}

GameContext::~GameContext() = default;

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

platform::Engine& GameContext::GetEngine() {
  return runtime_.GetEngine();
}
platform::Scene& GameContext::GetScene() {
  return runtime_.GetScene();
}
platform::Resources& GameContext::GetResources() {
  return runtime_.GetResources();
}
platform::Settings& GameContext::GetSettings() {
  return runtime_.GetSettings();
}
platform::WorkerPool& GameContext::Workers() {
  return runtime_.Workers();
}
glm::vec2 GameContext::Screen() const {
  return runtime_.Screen();
}
bool GameContext::DebugBuild() const {
  return runtime_.DebugBuild();
}
std::string GameContext::Config(const std::string& key) const {
  return runtime_.Config(key);
}

void GameContext::ManagersMade() {
  state_->managers_closed = true;
}

void* GameContext::FindManager(std::size_t slot) const {
  return state_->managers[slot].load(std::memory_order_acquire);
}

platform::Component* GameContext::SceneManagerAt(std::size_t slot) const {
  const State::SceneManager& held = state_->scene_managers[slot];
  return held.object.Get() ? held.component : nullptr;
}

void GameContext::KeepSceneManager(std::size_t slot, platform::Component& component) {
  state_->scene_managers[slot] = State::SceneManager{component.Object().Ref(), &component};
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
  State& state = *state_;
  // Made on the main thread only, so a worker never races it and reads a made one without a lock.
  if (std::this_thread::get_id() != state.main_thread)
    Fail(std::string("the manager ") + what + " was asked for on a worker before it was made");
  if (state.managers_closed && !by_root)
    Fail(std::string("the manager ") + what + " is not made by the composition root");
  if (state.making[slot])
    Fail(std::string("the manager ") + what + " asks for itself while it is being made");
  state.making[slot] = true;
  void* made = nullptr;
  try {
    made = make();
  } catch (...) {
    state.making[slot] = false;
    throw;
  }
  state.making[slot] = false;
  // Stored only once the constructor has returned: a manager whose constructor reads another one
  // never sees itself half made.
  state.made.push_back(State::Made{slot, free});
  state.managers[slot].store(made, std::memory_order_release);
  return made;
}

void GameContext::FreeManagers() {
  // What a destructor still asks for is a programming error from here on.
  State& state = *state_;
  state.managers_closed = true;
  while (!state.made.empty()) {
    const State::Made last = state.made.back();
    state.made.pop_back();
    last.free(state.managers[last.slot].load(std::memory_order_acquire));
    state.managers[last.slot].store(nullptr, std::memory_order_release);
  }
}
