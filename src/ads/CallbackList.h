#pragma once
// A multicast callback: adding appends a handler, raising calls every handler in order with the
// same arguments, raising an empty list does nothing.

#include <functional>
#include <vector>

template <class... Args>
class CallbackList {
 public:
  using Handler = std::function<void(Args...)>;

  void Add(Handler handler) {
    if (handler) handlers_.push_back(std::move(handler));
  }
  // Appends every handler of `other`, as they stand now.
  void AddAll(const CallbackList& other) {
    handlers_.insert(handlers_.end(), other.handlers_.begin(), other.handlers_.end());
  }
  // The handlers attached when the raise began run, even if one of them adds more.
  void Raise(Args... args) const {
    const std::vector<Handler> snapshot = handlers_;
    for (const Handler& handler : snapshot) handler(args...);
  }
  size_t Count() const { return handlers_.size(); }

 private:
  std::vector<Handler> handlers_;
};
