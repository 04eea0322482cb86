#pragma once
// Base of the managers that are plain objects: one instance per class and run, kept by the game
// context. The composition root makes them on the main thread before the game starts; one it did
// not make is made on first use, on the main thread only (tests link the game without starting
// it and ask only for what they use). A made one is read without a lock.

#include <typeinfo>

#include "core/GameContext.h"

template <class T>
class ContextManager {
 public:
  static T& Instance() { return Get(GameContext::Current(), false); }
  static bool Exists() {
    return GameContext::Exists() &&
           GameContext::Current().FindManager(GameContext::SlotOf<T>()) != nullptr;
  }
  // The composition root's way in, through GameContext::Make<T>().
  static T& MakeIn(GameContext& game) { return Get(game, true); }

 protected:
  ContextManager() = default;
  ContextManager(const ContextManager&) = delete;
  ContextManager& operator=(const ContextManager&) = delete;

 private:
  static T& Get(GameContext& game, bool by_root) {
    const std::size_t slot = GameContext::SlotOf<T>();
    if (void* made = game.FindManager(slot)) return *static_cast<T*>(made);
    return *static_cast<T*>(game.MakeManager(slot, &New, &Free, typeid(T).name(), by_root));
  }
  static void* New() { return new T(); }
  static void Free(void* made) { delete static_cast<T*>(made); }
};
