#include <iterator>
#include <utility>
#include <vector>

#include "core/MatchEventStream.h"

struct MatchEvents::Listeners {
  struct Entry {
    uint64_t id;  // 0: ended while a delivery was under way, removed once it is over
    Handler handler;
  };
  std::vector<Entry> entries;
  std::vector<Entry> deferred;  // subscribed while a delivery was under way
  uint64_t next_id = 1;
  int depth = 0;  // deliveries under way: a handler may raise another event
  bool ended = false;

  void Remove(uint64_t id) {
    std::erase_if(deferred, [id](const Entry& e) { return e.id == id; });
    for (auto it = entries.begin(); it != entries.end(); ++it) {
      if (it->id != id) continue;
      // The list is being walked, and the handler may be the one running: only mark it.
      if (depth > 0) {
        it->id = 0;
        ended = true;
      } else {
        entries.erase(it);
      }
      return;
    }
  }

  void Settle() {
    if (ended) std::erase_if(entries, [](const Entry& e) { return e.id == 0; });
    ended = false;
    entries.insert(entries.end(), std::make_move_iterator(deferred.begin()),
                   std::make_move_iterator(deferred.end()));
    deferred.clear();
  }
};

MatchEvents::Subscription::Subscription(std::weak_ptr<Listeners> listeners, uint64_t id)
    : listeners_(std::move(listeners)), id_(id) {}

MatchEvents::Subscription::Subscription(Subscription&& other) noexcept
    : listeners_(std::move(other.listeners_)), id_(std::exchange(other.id_, 0)) {}

MatchEvents::Subscription& MatchEvents::Subscription::operator=(Subscription&& other) noexcept {
  if (this != &other) {
    Reset();
    listeners_ = std::move(other.listeners_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

MatchEvents::Subscription::~Subscription() {
  Reset();
}

void MatchEvents::Subscription::Reset() {
  if (auto listeners = listeners_.lock(); listeners && id_ != 0) listeners->Remove(id_);
  listeners_.reset();
  id_ = 0;
}

MatchEvents::MatchEvents() : listeners_(std::make_shared<Listeners>()) {}

MatchEvents::Subscription MatchEvents::Subscribe(Handler handler) {
  Listeners& l = *listeners_;
  const uint64_t id = l.next_id++;
  (l.depth > 0 ? l.deferred : l.entries).push_back({id, std::move(handler)});
  return Subscription(listeners_, id);
}

void MatchEvents::Raise(const MatchEvent& event) {
  Listeners& l = *listeners_;
  ++l.depth;
  struct Done {
    Listeners& l;
    ~Done() {
      if (--l.depth == 0) l.Settle();
    }
  } done{l};
  // Entries are neither added nor removed while walked (see Remove and Subscribe), so the count
  // and the references stay good through every handler.
  const size_t count = l.entries.size();
  for (size_t i = 0; i < count; ++i)
    if (l.entries[i].id != 0) l.entries[i].handler(event);
}

void MatchEventRaiser::Raise(const MatchEvent& event) const {
  MatchEvents::Instance().Raise(event);
}
