#pragma once
// What the game's systems reach of the engine for one run: its engine, scene, resources, saved
// settings, workers and configuration, and the run's managers. The composition root (src/app/)
// attaches the run's runtime before the game starts and a test attaches its own; no game file
// looks the runtime up itself. The game's Instance() accessors sit on top of it. The engine's
// parts are only declared here: a file that uses one includes its header.

#include <cstddef>
#include <glm/vec2.hpp>
#include <memory>
#include <string>

namespace platform {
class Component;
class Engine;
class Resources;
class Runtime;
class Scene;
class Settings;
class WorkerPool;
}  // namespace platform

class GameContext {
 public:
  // The game works on `runtime` from now until that runtime shuts down (or the next Attach of
  // another runtime). Attaching the attached runtime again keeps its context and managers. The
  // attaching thread is the run's main thread.
  static void Attach(platform::Runtime& runtime);
  static bool Exists() { return current_ != nullptr; }
  // It is a programming error to ask before Attach.
  static GameContext& Current();

  platform::Engine& GetEngine();
  platform::Scene& GetScene();
  platform::Resources& GetResources();
  platform::Settings& GetSettings();
  platform::WorkerPool& Workers();
  glm::vec2 Screen() const;
  bool DebugBuild() const;
  std::string Config(const std::string& key) const;

  // The run's plain managers (ContextManager). The composition root makes each, on the main
  // thread, with Make<T>() (a made one is returned as it is), then calls ManagersMade(); the
  // context frees them, last made first, when the run shuts down.
  template <class T>
  T& Make() {
    return T::MakeIn(*this);
  }
  void ManagersMade();

  // Behind ContextManager<T> and SceneManagerComponent<T>: one slot per manager class, the same in
  // every run.
  static constexpr std::size_t kSlots = 16;
  template <class T>
  static std::size_t SlotOf() {
    static const std::size_t slot = NewSlot();
    return slot;
  }
  // Any thread; null when not made.
  void* FindManager(std::size_t slot) const;
  // Main thread only. Makes the manager of `slot` with `make` unless it is made. Once the root
  // has made the run's managers, and from another thread at any time, an unmade one is a
  // programming error: logged, then the program aborts (`what` names the class).
  void* MakeManager(std::size_t slot, void* (*make)(), void (*free)(void*), const char* what,
                    bool by_root);
  // The scene-component manager of `slot` (SceneManagerComponent), or null when none was kept or
  // its object has been freed; main thread only.
  platform::Component* SceneManagerAt(std::size_t slot) const;
  void KeepSceneManager(std::size_t slot, platform::Component& component);

 private:
  struct State;
  explicit GameContext(platform::Runtime& runtime);
  ~GameContext();
  static std::size_t NewSlot();
  [[noreturn]] static void Fail(const std::string& what);
  void FreeManagers();

  platform::Runtime& runtime_;
  std::unique_ptr<State> state_;
  static GameContext* current_;
};
