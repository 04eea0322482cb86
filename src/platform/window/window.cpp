/*
 * Wraps SDL's video, OpenGL ES context and event queue as the game's window. Window::Open starts
 * SDL, checks the driver, and creates the window and then its context. Pump drains the queue,
 * turning presses into taps in drawable pixels and gathering close and resize into its result.
 * Focus, minimising and the phone lifecycle keep separate flags in Impl, which Pump joins into one
 * pause state at its end.
 */
#include "platform/window/window.h"

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <string_view>
#include <thread>

#include "platform/log.h"
#include "platform/ui.h"

namespace platform::window {

// Scales points to pixels and flips y. In a 450x800 window with a 900x1600 drawable, (100, 200)
// becomes (200, 1600 - 400) = (200, 1200).
glm::vec2 WindowPointToPixels(glm::vec2 point, glm::ivec2 window_points, glm::ivec2 drawable) {
  glm::vec2 scale(1.0f);
  // A window without area would divide by zero, so the scale stays 1.
  if (window_points.x > 0 && window_points.y > 0)
    scale = glm::vec2(drawable) / glm::vec2(window_points);
  return {point.x * scale.x, static_cast<float>(drawable.y) - point.y * scale.y};
}

struct Window::Impl {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  // Kept apart from the other pause causes, so that regaining focus does not resume a window that
  // is still minimised or in the background.
  bool focus_lost = false;
  bool minimized = false;
  // Atomic because SDL may call the event filter on another thread than the one that runs Pump.
  std::atomic<bool> background{false};
  bool paused = false;
};

namespace {

// Phones deliver the lifecycle events here, in time to act on them before the app is frozen.
int LifecycleFilter(void* data, SDL_Event* event) {
  // `data` is the address of Impl::background, not of the Impl; the cast must match what
  // Window::Open registers.
  auto* impl = static_cast<std::atomic<bool>*>(data);
  switch (event->type) {
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_DIDENTERBACKGROUND:
      impl->store(true);
      break;
    case SDL_APP_WILLENTERFOREGROUND:
    case SDL_APP_DIDENTERFOREGROUND:
      impl->store(false);
      break;
    default:
      break;
  }
  // 1 keeps the event in SDL's queue; 0 would drop it before Pump could see it.
  return 1;
}

// After SDL_Init: false, with the reason, when SDL took its offscreen driver for want of a
// display and nobody asked for it (a window nobody sees would run for ever).
bool DisplayOrAskedOffscreen(bool offscreen_ok, std::string& error) {
  const char* current = SDL_GetCurrentVideoDriver();
  if (!current || std::string_view(current) != "offscreen" || offscreen_ok) return true;
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  // A search rather than a comparison, because the variable may hold a list: "x11,offscreen" also
  // counts as asking.
  if (asked && std::string_view(asked).find("offscreen") != std::string_view::npos) return true;
  error =
      "only SDL's invisible offscreen driver initialises; ask for it with "
      "SDL_VIDEODRIVER=offscreen";
  return false;
}

}  // namespace

// SDL_Quit shuts down the whole library, so this belongs before a Window is opened, not while one
// is in use.
bool ProbeVideo(std::string& driver, std::string& error) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    error = SDL_GetError();
    return false;
  }
  if (!DisplayOrAskedOffscreen(false, error)) {
    SDL_Quit();
    return false;
  }
  // The name is copied into `driver` before SDL_Quit, as the string belongs to SDL.
  const char* name = SDL_GetCurrentVideoDriver();
  driver = name ? name : "";
  SDL_Quit();
  return true;
}

Window::Window() : impl_(std::make_unique<Impl>()) {}

std::unique_ptr<Window> Window::Open(const WindowConfig& config, std::string& error) {
  // Touches come as finger events only; mouse clicks do not become synthetic touches.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "1");
  SDL_SetHint(SDL_HINT_VIDEO_EXTERNAL_CONTEXT, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  if (!DisplayOrAskedOffscreen(config.offscreen_ok, error)) {
    SDL_Quit();
    return nullptr;
  }
  // The attributes must be set before SDL_CreateWindow, since the window's pixel format is chosen
  // from them.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  std::unique_ptr<Window> w(new Window());
  w->impl_->window = SDL_CreateWindow(
      config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, config.size.x,
      config.size.y, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!w->impl_->window) {
    // The reason is read before SDL_Quit, because later SDL calls may replace the error text.
    error = std::string("cannot open a window: ") + SDL_GetError();
    SDL_Quit();
    return nullptr;
  }
  w->impl_->context = SDL_GL_CreateContext(w->impl_->window);
  if (!w->impl_->context) {
    error = std::string("no OpenGL ES 3 context: ") + SDL_GetError();
    SDL_DestroyWindow(w->impl_->window);
    SDL_Quit();
    return nullptr;
  }
  // Asks Swap to wait for the display's refresh. The result is not checked, so a driver that
  // refuses leaves swaps unsynchronised.
  SDL_GL_SetSwapInterval(1);
  // Impl lives on the heap, so this address stays good when the unique_ptr to the Window is moved.
  SDL_SetEventFilter(LifecycleFilter, &w->impl_->background);
  return w;
}

Window::~Window() {
  // The filter goes first because it writes into impl_, which dies with this object. The context
  // is then deleted before its window, and SDL is shut down last.
  SDL_SetEventFilter(nullptr, nullptr);
  if (impl_->context) SDL_GL_DeleteContext(impl_->context);
  if (impl_->window) SDL_DestroyWindow(impl_->window);
  SDL_Quit();
}

// In pixels, where WindowSize answers in points; the two differ on high-density displays.
glm::ivec2 Window::DrawableSize() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(impl_->window, &w, &h);
  return {w, h};
}

glm::ivec2 Window::WindowSize() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(impl_->window, &w, &h);
  return {w, h};
}

std::string Window::DriverName() const {
  const char* name = SDL_GetCurrentVideoDriver();
  return name ? name : "";
}

double Window::Now() const {
  return static_cast<double>(SDL_GetPerformanceCounter()) /
         static_cast<double>(SDL_GetPerformanceFrequency());
}

bool Window::Paused() const {
  return impl_->paused;
}

// Calls the handler on a change only, after the flag is stored, so Paused() already gives the new
// state inside it.
void Window::SetPaused(bool paused) {
  if (impl_->paused == paused) return;
  impl_->paused = paused;
  if (on_pause_) on_pause_(paused);
}

Window::Events Window::Pump(UiInput& input) {
  Events events;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        events.closed = true;
        break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            events.closed = true;
            break;
          // One resize can raise both events; the flag merges them into a single report per Pump.
          case SDL_WINDOWEVENT_SIZE_CHANGED:
          case SDL_WINDOWEVENT_RESIZED:
            events.resized = true;
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            impl_->focus_lost = true;
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            impl_->focus_lost = false;
            break;
          case SDL_WINDOWEVENT_MINIMIZED:
          case SDL_WINDOWEVENT_HIDDEN:
            impl_->minimized = true;
            break;
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_SHOWN:
            impl_->minimized = false;
            break;
          default:
            break;
        }
        break;
      // Mouse positions come in window points, so they go through WindowPointToPixels.
      case SDL_MOUSEBUTTONDOWN:
        // Touches also arrive as synthetic mouse presses; the finger path counts those.
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
          input.QueueTap(
              WindowPointToPixels(glm::vec2(e.button.x, e.button.y), WindowSize(), DrawableSize()));
        break;
      // Finger positions are fractions of the window with y downwards: (0.5, 0.25) on a 900x1600
      // drawable gives (450, 1200).
      case SDL_FINGERDOWN: {
        glm::ivec2 d = DrawableSize();
        input.QueueTap({e.tfinger.x * static_cast<float>(d.x),
                        (1.0f - e.tfinger.y) * static_cast<float>(d.y)});
        break;
      }
      default:
        break;
    }
  }
  // Settled once the queue is empty, so focus lost and regained within one Pump does not reach the
  // handler.
  SetPaused(impl_->focus_lost || impl_->minimized || impl_->background.load());
  return events;
}

void Window::Wait(int ms) {
  // With a null event pointer SDL leaves the event in the queue for the next Pump.
  SDL_WaitEventTimeout(nullptr, ms);
}

void Window::Sleep(double seconds) {
  // A frame that overran its time gives zero or less, which returns at once.
  if (seconds > 0.0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

double Window::RefreshRate() const {
  SDL_DisplayMode mode;
  const int display = SDL_GetWindowDisplayIndex(impl_->window);
  // An unknown display or mode answers 0, the same value SDL uses for an unspecified rate.
  if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0.0;
  return mode.refresh_rate;
}

void Window::Swap() {
  SDL_GL_SwapWindow(impl_->window);
}

}  // namespace platform::window
