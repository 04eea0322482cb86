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
