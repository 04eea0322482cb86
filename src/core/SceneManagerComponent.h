#pragma once
// Base of the managers that are scene components: one live component per class, on its own
// scene object named "Singleton" + the class name, re-made when that object has been freed. The
// game context of the run keeps the reference. A component placed by hand is never taken for
// the singleton. T names itself with `static constexpr const char* kClassName`.

#include <string>

#include "core/GameContext.h"
#include "platform/scene.h"

template <class T>
class SceneManagerComponent : public platform::Component {
 public:
  static T& Instance() {
    GameContext& game = GameContext::Current();
    const std::size_t slot = GameContext::SlotOf<T>();
    if (platform::Component* held = game.SceneManagerAt(slot)) return *static_cast<T*>(held);
    // The game never changes scenes, so surviving a scene change needs nothing more.
    platform::SceneObject& made = game.GetScene().Create(std::string("Singleton") + T::kClassName);
    T& component = made.AddComponent<T>();
    game.KeepSceneManager(slot, component);
    return component;
  }
};
