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

FramePacer::FramePacer(double hz) : period_(1.0 / (hz > 0.0 ? hz : 60.0)) {}

double FramePacer::Delay(double now, double swap_seconds) {
  // A swap that waits for the display takes most of a frame; judge from a few frames' mean, so
  // one slow swap does not switch the limiter off.
  constexpr int kWindow = 30;
  swaps_ = std::min(swaps_ + 1, kWindow);
  swap_avg_ += (swap_seconds - swap_avg_) / swaps_;
  vsync_ = swaps_ == kWindow && swap_avg_ > 0.5 * period_;
  if (vsync_) {
    next_ = -1.0;
    return 0.0;
  }
  if (next_ < 0.0) next_ = now;
  next_ += period_;  // when the coming frame is due
  // A frame that ran late starts the coming one at once and the beat from there, instead of
  // rushing the following ones to catch up.
  if (now >= next_) {
    next_ = now;
    return 0.0;
  }
  return next_ - now;
}

}  // namespace platform::window
