#pragma once
// The stream of a game run's match events (core/MatchEvents.h): who listens, and in what order
// they hear. Raisers only need Events().Raise; listeners subscribe here.

#include <cstdint>
#include <functional>
#include <memory>

#include "core/ContextManager.h"
#include "core/MatchEvents.h"

// The stream: one per game run, kept by the game context (gone when the runtime shuts down);
// listeners subscribe with MatchEvents::Instance().Subscribe.
// Subscribing allocates; raising does not. A handler may raise further events (delivered at
// once, nested) and may end subscriptions, its own included. A subscription made while an event
// is being delivered is deferred: it hears the events raised after that delivery is over.
class MatchEvents : public ContextManager<MatchEvents> {
  struct Listeners;

 public:
  using Handler = std::function<void(const MatchEvent&)>;

  // Ends its subscription when destroyed; outliving the stream is harmless.
  class Subscription {
   public:
    Subscription() = default;
    Subscription(Subscription&& other) noexcept;
    Subscription& operator=(Subscription&& other) noexcept;
    ~Subscription();
    void Reset();

   private:
    friend class MatchEvents;
    Subscription(std::weak_ptr<Listeners> listeners, uint64_t id);
    std::weak_ptr<Listeners> listeners_;
    uint64_t id_ = 0;
  };

  MatchEvents();
  [[nodiscard]] Subscription Subscribe(Handler handler);
  void Raise(const MatchEvent& event);

 private:
  std::shared_ptr<Listeners> listeners_;
};
