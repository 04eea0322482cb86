#pragma once
// What the game's systems reach of the engine for one run: its engine, scene, resources, saved
// settings, workers and configuration, and the run's managers. The composition root (src/app/)
// attaches the run's runtime before the game starts and a test attaches its own; no game file
// looks the runtime up itself. The game's Instance() accessors sit on top of it.

#include <array>
#include <atomic>
#include <cstddef>
#include <functional>
#include <glm/vec2.hpp>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime.h"
#include "platform/scene.h"

class GameContext {
 public:
  // The game works on `runtime` from now until that runtime shuts down (or the next Attach of
  // another runtime). Attaching the attached runtime again keeps its context and managers. The
  // attaching thread is the run's main thread.
  static void Attach(platform::Runtime& runtime);
  static bool Exists() { return current_ != nullptr; }
  // It is a programming error to ask before Attach.
  static GameContext& Current();

  platform::Engine& GetEngine() { return runtime_.GetEngine(); }
  platform::Scene& GetScene() { return runtime_.GetScene(); }
  platform::Resources& GetResources() { return runtime_.GetResources(); }
  platform::Settings& GetSettings() { return runtime_.GetSettings(); }
  platform::WorkerPool& Workers() { return runtime_.Workers(); }
  glm::vec2 Screen() const { return runtime_.Screen(); }
  bool DebugBuild() const { return runtime_.DebugBuild(); }
  std::string Config(const std::string& key) const { return runtime_.Config(key); }
  // Work to run when the run shuts down, before the scene is cleared; any thread.
  void AtShutdown(std::function<void()> hook) { runtime_.AtShutdown(std::move(hook)); }

  // The run's plain managers (ContextManager). The composition root makes each, on the main
  // thread, with Make<T>() (a made one is returned as it is), then calls ManagersMade(); the
  // context frees them, last made first, when the run shuts down.
  template <class T>
  T& Make() {
    return T::MakeIn(*this);
  }
  void ManagersMade() { managers_closed_ = true; }

  // Behind ContextManager<T> and SceneManagerComponent<T>: one slot per manager class, the same in
  // every run.
  static constexpr std::size_t kSlots = 16;
  template <class T>
  static std::size_t SlotOf() {
    static const std::size_t slot = NewSlot();
    return slot;
  }
  // Any thread; null when not made.
  void* FindManager(std::size_t slot) const {
    return managers_[slot].load(std::memory_order_acquire);
  }
  // Main thread only. Makes the manager of `slot` with `make` unless it is made. Once the root
  // has made the run's managers, and from another thread at any time, an unmade one is a
  // programming error: logged, then the program aborts (`what` names the class).
  void* MakeManager(std::size_t slot, void* (*make)(), void (*free)(void*), const char* what,
                    bool by_root);
  // The scene-component manager of `slot` (SceneManagerComponent): main thread only.
  struct SceneManager {
    platform::ObjectRef object;
    platform::Component* component = nullptr;
  };
  SceneManager& SceneManagerAt(std::size_t slot) { return scene_managers_[slot]; }

 private:
  explicit GameContext(platform::Runtime& runtime);
  static std::size_t NewSlot();
  [[noreturn]] static void Fail(const std::string& what);
  void FreeManagers();

  platform::Runtime& runtime_;
  std::thread::id main_thread_;
  struct Made {
    std::size_t slot;
    void (*free)(void*);
  };
  std::array<std::atomic<void*>, kSlots> managers_{};
  std::array<bool, kSlots> making_{};
  std::vector<Made> made_;  // in the order of making
  bool managers_closed_ = false;
  std::array<SceneManager, kSlots> scene_managers_{};
  static GameContext* current_;
};
