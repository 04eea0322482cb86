#pragma once
// Work that falls due at a time: taken out earliest first, and in the order it was added when
// two fall due together. Not locked: a queue shared with workers is guarded by its owner.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace platform {

template <class T>
class DueQueue {
 public:
  void Add(double due, T item) { entries_.push_back({due, next_order_++, std::move(item)}); }

  // The earliest item due at `now` or before, removed from the queue; none when nothing is due.
  std::optional<T> TakeDue(double now) {
    auto first =
        std::min_element(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) {
          return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
    if (first == entries_.end() || first->due > now) return std::nullopt;
    std::optional<T> item(std::move(first->item));
    entries_.erase(first);
    return item;
  }

  // Empties the queue and hands back what was in it, so the caller chooses where it is released
  // (outside its lock, say).
  std::vector<T> TakeAll() {
    std::vector<T> items;
    items.reserve(entries_.size());
    for (Entry& entry : entries_) items.push_back(std::move(entry.item));
    entries_.clear();
    return items;
  }

  bool Empty() const { return entries_.empty(); }
  size_t Size() const { return entries_.size(); }

 private:
  struct Entry {
    double due;
    uint64_t order;
    T item;
  };
  std::vector<Entry> entries_;
  uint64_t next_order_ = 0;
};

}  // namespace platform
