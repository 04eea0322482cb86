#pragma once
// Base of the managers that are plain objects: one instance per class, made on first use and
// kept until the runtime shuts down.

#include "platform/runtime.h"

namespace Quillfen {

template <class T>
class Single {
 public:
  static T& Instance() {
    if (!instance) {
      T* made = new T();
      // Stored only once the constructor has returned: a manager whose constructor reads
      // another singleton never sees itself half made.
      instance = made;
      platform::Runtime::Get().AtShutdown([] {
        delete instance;
        instance = nullptr;
      });
    }
    return *instance;
  }
  static bool Exists() { return instance != nullptr; }

 protected:
  Single() = default;
  Single(const Single&) = delete;
  Single& operator=(const Single&) = delete;

 private:
  static inline T* instance = nullptr;
};

}  // namespace Quillfen
