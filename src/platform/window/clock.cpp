#include "platform/window/clock.h"

#include <algorithm>

namespace platform::window {

double FrameClock::Tick(double now) {
  if (last_ < 0.0) {
    last_ = now;
    return 0.0;
  }
  double dt = std::clamp(now - last_, 0.0, kMaxFrame);
  last_ = now;
  return dt;
}

void FrameClock::Resume(double now) {
  paused_ = false;
  last_ = now;
}

}  // namespace platform::window
