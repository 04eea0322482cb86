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

}  // namespace platform::window
