#pragma once
// What the game's systems reach of the engine for one run: its engine, scene, resources, saved
// settings, workers and configuration. The composition root (src/app/) attaches the run's runtime
// before the game starts and a test attaches its own; no game file looks the runtime up itself.
// The game's Instance() accessors sit on top of it.

#include <functional>
#include <glm/vec2.hpp>
#include <string>

#include "platform/runtime.h"

class GameContext {
 public:
  // The game works on `runtime` from now until that runtime shuts down (or the next Attach).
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

 private:
  explicit GameContext(platform::Runtime& runtime) : runtime_(runtime) {}
  platform::Runtime& runtime_;
  static GameContext* current_;
};
