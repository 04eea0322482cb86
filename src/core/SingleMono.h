#pragma once
// Base of the managers that are scene components: one live component per class, on its own
// scene object named "Singleton" + the class name, re-made when that object has been freed.
// A component placed by hand is never taken for the singleton. T names itself with
// `static constexpr const char* kClassName`.

#include <string>

#include "core/GameContext.h"
#include "platform/scene.h"

namespace ZelEngine {

template <class T>
class SingleMono : public platform::Component {
 public:
  static T& Instance() {
    if (!instance || !object.Get()) {
      auto& scene = GameContext::Current().GetScene();
      // The game never changes scenes, so surviving a scene change needs nothing more.
      platform::SceneObject& made = scene.Create(std::string("Singleton") + T::kClassName);
      object = made.Ref();
      instance = &made.AddComponent<T>();
    }
    return *instance;
  }

 private:
  static inline T* instance = nullptr;
  static inline platform::ObjectRef object;
};

}  // namespace ZelEngine
