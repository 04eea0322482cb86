// The window's frame clock and the mapping of window points to the canvas's screen pixels.

#include <gtest/gtest.h>

#include "platform/window/clock.h"
#include "platform/window/window.h"

namespace platform::window {
namespace {

TEST(FrameClock, RealTimeClampedAndPausedTimeLeftOut) {
  FrameClock clock;
  EXPECT_EQ(clock.Tick(100.0), 0.0) << "the first frame has no length";
  EXPECT_NEAR(clock.Tick(100.016), 0.016, 1e-9);
  EXPECT_DOUBLE_EQ(clock.Tick(105.0), FrameClock::kMaxFrame) << "a stall is clamped";
  EXPECT_EQ(clock.Tick(104.0), 0.0) << "time never runs back";

  clock.Pause();
  EXPECT_TRUE(clock.Paused());
  clock.Resume(200.0);  // 96 s in the background
  EXPECT_FALSE(clock.Paused());
  EXPECT_NEAR(clock.Tick(200.02), 0.02, 1e-9) << "the frame after a pause carries no paused time";
}

// Simulated frames: each takes `work` seconds to make and `swap` to present, then sleeps what the
// pacer asks. Answers the frames per second over `seconds`.
double PacedRate(FramePacer& pacer, double work, double swap, double seconds) {
  double now = 0.0;
  int frames = 0;
  while (now < seconds) {
    now += work + swap;
    now += pacer.Delay(now, swap);
    ++frames;
  }
  return frames / now;
}

TEST(FramePacer, HoldsFastFramesToTheDisplayRateAndLeavesVsyncAndSlowFramesAlone) {
  struct Case {
    const char* what;
    double hz, work, swap, rate;
  } cases[] = {
      {"a driver that ignores vsync is held to 60", 60.0, 0.002, 0.0005, 60.0},
      {"an unknown rate is taken as 60", 0.0, 0.002, 0.0005, 60.0},
      {"a 120 Hz display", 120.0, 0.002, 0.0005, 120.0},
      {"a swap that waits for vsync gets no extra sleep", 60.0, 0.002, 1.0 / 60 - 0.002, 60.0},
      {"frames slower than the display are not slowed further", 60.0, 0.025, 0.0005, 1.0 / 0.0255},
  };
  for (const Case& c : cases) {
    FramePacer pacer(c.hz);
    EXPECT_NEAR(PacedRate(pacer, c.work, c.swap, 30.0), c.rate, 0.5) << c.what;
  }
  FramePacer vsynced(60.0);
  PacedRate(vsynced, 0.002, 1.0 / 60 - 0.002, 2.0);
  EXPECT_FALSE(vsynced.Limiting());
  EXPECT_EQ(vsynced.Delay(100.0, 1.0 / 60), 0.0);

  FramePacer stalled(60.0);
  PacedRate(stalled, 0.002, 0.0005, 1.0);
  // A stall: the coming frame starts at once, and the beat goes on from there without a rush.
  EXPECT_EQ(stalled.Delay(50.0, 0.0005), 0.0);
  EXPECT_NEAR(stalled.Delay(50.004, 0.0005), 1.0 / 60 - 0.004, 1e-9);
}

TEST(WindowPoints, BecomePixelsFromTheBottomLeft) {
  struct Case {
    glm::vec2 point;
    glm::ivec2 window, drawable;
    glm::vec2 pixels;
  };
  const Case cases[] = {
      {{0, 0}, {450, 800}, {450, 800}, {0, 800}},          // top-left corner
      {{450, 800}, {450, 800}, {450, 800}, {450, 0}},      // bottom-right corner
      {{100, 200}, {450, 800}, {900, 1600}, {200, 1200}},  // high-DPI: two pixels a point
      {{10, 10}, {360, 640}, {720, 1280}, {20, 1260}},
  };
  for (const Case& c : cases) {
    glm::vec2 p = WindowPointToPixels(c.point, c.window, c.drawable);
    EXPECT_FLOAT_EQ(p.x, c.pixels.x);
    EXPECT_FLOAT_EQ(p.y, c.pixels.y);
  }
}

}  // namespace
}  // namespace platform::window
