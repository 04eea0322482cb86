#pragma once
// Base of the managers that are plain objects: one instance per class, made on first use and
// kept until the run shuts down. The composition root makes those that a worker reaches on the
// main thread first; making one is guarded all the same, and a made one is read without a lock.

#include <atomic>
#include <mutex>

#include "core/GameContext.h"

namespace Quillfen {

template <class T>
class Single {
 public:
  static T& Instance() {
    if (T* made = instance.load(std::memory_order_acquire)) return *made;
    return Make();
  }
  static bool Exists() { return instance.load(std::memory_order_acquire) != nullptr; }

 protected:
  Single() = default;
  Single(const Single&) = delete;
  Single& operator=(const Single&) = delete;

 private:
  static T& Make() {
    std::lock_guard lock(make_mutex);
    if (T* made = instance.load(std::memory_order_relaxed)) return *made;
    T* made = new T();
    // Stored only once the constructor has returned: a manager whose constructor reads
    // another singleton never sees itself half made.
    instance.store(made, std::memory_order_release);
    GameContext::Current().AtShutdown([] {
      delete instance.load(std::memory_order_acquire);
      instance.store(nullptr, std::memory_order_release);
    });
    return *made;
  }

  static inline std::atomic<T*> instance = nullptr;
  static inline std::mutex make_mutex;
};

}  // namespace Quillfen
