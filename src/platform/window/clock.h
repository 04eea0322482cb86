#pragma once
// The window's frame clock: real time between frames, clamped so that a stall (a debugger, a
// slow driver) does not throw the game forward, and with paused time left out.

namespace platform::window {

class FrameClock {
 public:
  static constexpr double kMaxFrame = 0.1;  // seconds; longer frames count as this long

  // The seconds the frame ending at `now` lasted; the first call answers 0.
  double Tick(double now);
  // From Pause() until Resume(), ticks are not taken; the frame after Resume() starts at `now`.
  void Pause() { paused_ = true; }
  void Resume(double now);
  bool Paused() const { return paused_; }

 private:
  double last_ = -1.0;
  bool paused_ = false;
};

// Paces a window's frames to the display: when presenting does not wait for the display (a
// software driver ignores the swap interval), frames are held to a steady beat at the display's
// rate and the thread sleeps between them; when it does wait, the pacer adds nothing.
class FramePacer {
 public:
  // hz: the display's refresh rate; 0 or less when unknown, taken as 60.
  explicit FramePacer(double hz);

  // Called after a frame was presented at `now`, its swap having taken `swap_seconds`: how long
  // to sleep before the next frame starts.
  double Delay(double now, double swap_seconds);
  bool Limiting() const { return !vsync_; }

 private:
  double period_;
  double next_ = -1.0;     // when the next frame is due; negative: no beat yet
  double swap_avg_ = 0.0;  // a running mean of the swap's length
  int swaps_ = 0;
  bool vsync_ = false;
};

}  // namespace platform::window
