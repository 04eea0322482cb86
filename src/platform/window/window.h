#pragma once
// The game's window on SDL2 with an OpenGL ES 3.0 context: events become taps on the UI (one per
// press, mouse or finger), a closed window ends the run, focus loss and going to the background
// pause. Nothing of SDL shows in this header, so the program builds against it unchanged.

#include <functional>
#include <glm/vec2.hpp>
#include <memory>
#include <string>

namespace platform {
class UiInput;
}

namespace platform::window {

struct WindowConfig {
  glm::ivec2 size{450, 800};  // window points
  std::string title = "Runway";
  // SDL falls back to its invisible offscreen driver when there is no display; the window takes
  // it only when asked for here or by SDL_VIDEODRIVER=offscreen.
  bool offscreen_ok = false;
};

// A point in window coordinates (points, origin top-left) as drawable pixels, origin bottom-left.
glm::vec2 WindowPointToPixels(glm::vec2 point, glm::ivec2 window_points, glm::ivec2 drawable);

// Asks SDL whether a video driver initialises; answers its name ("x11", "wayland", "offscreen")
// or false with SDL's reason. The offscreen driver counts only when SDL_VIDEODRIVER names it.
bool ProbeVideo(std::string& driver, std::string& error);

class Window {
 public:
  // Opens the window when SDL has a video driver that initialises (the offscreen one when asked
  // for) and an OpenGL ES 3 context can be made; otherwise null, with the reason in `error`.
  static std::unique_ptr<Window> Open(const WindowConfig& config, std::string& error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  struct Events {
    bool closed = false;
    bool resized = false;
  };
  // Handles the pending events; taps go to `input`.
  Events Pump(UiInput& input);
  // Sleeps until an event comes or `ms` pass (while paused).
  void Wait(int ms);
  // Sleeps for `seconds` (between paced frames).
  static void Sleep(double seconds);
  // The refresh rate of the display the window is on, in Hz; 0 when the driver does not say.
  double RefreshRate() const;
  void Swap();

  glm::ivec2 DrawableSize() const;
  glm::ivec2 WindowSize() const;
  std::string DriverName() const;
  bool Paused() const;
  // Called with true when the game should pause (focus lost, background), false on return.
  void OnPause(std::function<void(bool)> handler) { on_pause_ = std::move(handler); }
  // Seconds since SDL started, from its high-resolution counter.
  double Now() const;

 private:
  struct Impl;
  Window();
  void SetPaused(bool paused);
  std::unique_ptr<Impl> impl_;
  std::function<void(bool)> on_pause_;
};

}  // namespace platform::window
