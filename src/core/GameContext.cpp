#include "core/GameContext.h"

#include <cassert>
#include <memory>

GameContext* GameContext::current_ = nullptr;

void GameContext::Attach(platform::Runtime& runtime) {
  static std::unique_ptr<GameContext> attached;
  attached.reset(new GameContext(runtime));
  current_ = attached.get();
  // Registered before any singleton, so it runs after their shutdown: they may still reach it.
  runtime.AtShutdown([at = &runtime] {
    if (current_ && &current_->runtime_ == at) current_ = nullptr;
  });
}

GameContext& GameContext::Current() {
  assert(current_ && "no runtime attached to the game; GameContext::Attach comes first");
  return *current_;
}
