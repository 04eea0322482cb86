#pragma once
// The program in its window: the same frames as a headless run, on the real-time clock, drawn by
// the GL renderer, with taps from the mouse or touch screen and sound through the mixer.

#include <functional>
#include <string>
#include <vector>

#include "app/driver.h"
#include "app/host.h"
#include "app/options.h"
#include "app/run.h"

namespace platform {
class Scene;
}
namespace platform::window {
class Window;
class GlRenderer;
}  // namespace platform::window

namespace runway::app {

// Whether this build has the window front end at all.
bool WindowBuilt();

// What tests change in a window run: a fixed 60 Hz clock, which frames are drawn, and a look at
// each frame after it was drawn.
struct WindowRunHooks {
  bool fixed_step = false;
  std::function<bool(platform::Runtime&)> draw_frame;  // empty: every frame
  std::function<void(platform::Runtime&, platform::window::GlRenderer&, platform::window::Window&)>
      after_frame;
};

// The video driver SDL would open a window with, or false with the reason.
bool DisplayDriver(std::string& driver, std::string& error);

// Fits every screen canvas (a Canvas with no canvas above it) to the drawable size.
void FitCanvases(platform::Scene& scene, glm::vec2 pixels);

// A whole window run. When SDL has no usable video driver it returns exit code kExitUsage with
// `no_display` set and the reason in the message. Ends with "window-closed" when the window is
// closed, "screenshots" once the last requested screenshot is written, or as a headless run.
RunEnd RunWindowed(const Options& options, uint64_t seed, const StartFunction& start,
                   std::vector<Driver*> drivers, bool& no_display, const WindowRunHooks& hooks = {},
                   const platform::ServicesConfig& services = platform::ServicesConfig{},
                   const Host& host = NativeHost(nullptr));

}  // namespace runway::app
