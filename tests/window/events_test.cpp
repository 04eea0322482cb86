// The window's events: one tap per press whether it comes from a mouse or a finger (which SDL
// also reports as a synthetic mouse press), pausing on focus loss and in the background, and a
// closed window ending the run cleanly.

#include <SDL.h>
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "app/run.h"
#include "app/test_dir.h"
#include "app/window_run.h"
#include "platform/engine.h"
#include "platform/resources.h"
#include "platform/runtime.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "platform/window/window.h"

namespace platform::window {
namespace {

// Feeds hand-made SDL events into SDL's queue and checks what the window makes of them. In the
// fixture tests an event travels from Push through the window's Pump into the UI input, and
// running the input stage hands any tap to the observer, which logs it; pause changes arrive by
// callback instead. The two run tests go a level higher: they let the whole app run in a window
// until it is closed or fails, then compare the returned result and the last event in the trace
// file.
class TapLog : public UiObserver {
 public:
  void OnTap(glm::vec2 point, const std::string&, SceneObject*) override { taps.push_back(point); }
  std::vector<glm::vec2> taps;
};

class WindowEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    window_ = Window::Open({{360, 640}, "test"}, error);
    // Skipping here also skips the test body, so the tests use window_ without checking it;
    // TearDown still runs, and resetting an empty pointer does nothing.
    if (!window_) GTEST_SKIP() << "no video driver: " << error;
    input_.SetObserver(&log_);
    window_->Pump(input_);  // what the window said on opening
    input_.RunStage();
    log_.taps.clear();
  }
  void TearDown() override { window_.reset(); }
  // Pumps the queued events and runs the input stage; answers the taps it made.
  std::vector<glm::vec2> Taps() {
    log_.taps.clear();
    window_->Pump(input_);
    input_.RunStage();
    return log_.taps;
  }
  // SDL copies the event into its queue, so passing the address of this by-value parameter is
  // enough.
  static void Push(SDL_Event event) { SDL_PushEvent(&event); }
  // x and y are in window units counted from the top left, so within 360 by 640 here, whatever the
  // drawable's pixel size.
  static SDL_Event MousePress(Uint32 which, int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.which = which;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = SDL_PRESSED;
    e.button.x = x;
    e.button.y = y;
    return e;
  }
  static SDL_Event Window(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
  }

  // Members are built in the order declared, and the scene takes the engine and the input takes
  // the scene, so this order must stay.
  Engine engine_;
  Scene scene_{engine_};
  UiInput input_{scene_};
  TapLog log_;
  // The type is written in full because the fixture's own Window function hides the short name in
  // this class.
  std::unique_ptr<platform::window::Window> window_;
};

TEST_F(WindowEvents, EachPressIsOneTapInPixelsFromTheBottomLeft) {
  glm::ivec2 d = window_->DrawableSize();
  Push(MousePress(0, 90, 160));
  auto taps = Taps();
  ASSERT_EQ(taps.size(), 1u) << "a mouse press";
  // Scales window units to pixels and flips y: with a 720 by 1280 drawable, a press at (90, 160)
  // taps at (180, 960).
  EXPECT_FLOAT_EQ(taps[0].x, 90.0f * d.x / 360.0f);
  EXPECT_FLOAT_EQ(taps[0].y, d.y - 160.0f * d.y / 640.0f);

  SDL_Event finger{};
  finger.type = SDL_FINGERDOWN;
  // SDL gives finger positions as fractions of the window with y from the top, so 0.25 down is
  // 0.75 up. In window units this is (180, 160), the very point of the mouse copy pushed next.
  finger.tfinger.x = 0.5f;
  finger.tfinger.y = 0.25f;
  Push(finger);
  Push(MousePress(SDL_TOUCH_MOUSEID, 180, 160));  // SDL's mouse copy of the same touch
  taps = Taps();
  ASSERT_EQ(taps.size(), 1u) << "a touch";
  EXPECT_FLOAT_EQ(taps[0].x, 0.5f * d.x);
  EXPECT_FLOAT_EQ(taps[0].y, 0.75f * d.y);

  SDL_Event right = MousePress(0, 10, 10);
  right.button.button = SDL_BUTTON_RIGHT;
  Push(right);
  EXPECT_TRUE(Taps().empty()) << "only the primary button taps";
}

TEST_F(WindowEvents, FocusLossAndTheBackgroundPauseUntilBothAreOver) {
  std::vector<bool> told;
  window_->OnPause([&](bool paused) { told.push_back(paused); });
  Push(Window(SDL_WINDOWEVENT_FOCUS_LOST));
  // Called only to pump the queue; the taps are ignored.
  Taps();
  EXPECT_TRUE(window_->Paused());
  SDL_Event background{};
  background.type = SDL_APP_DIDENTERBACKGROUND;
  Push(background);
  Push(Window(SDL_WINDOWEVENT_FOCUS_GAINED));
  Taps();
  EXPECT_TRUE(window_->Paused()) << "still in the background";
  SDL_Event foreground{};
  foreground.type = SDL_APP_DIDENTERFOREGROUND;
  Push(foreground);
  Taps();
  EXPECT_FALSE(window_->Paused());
  // Four events give two calls: entering the background while already paused, and regaining focus
  // while still there, change nothing overall. The inner parentheses keep the macro from splitting
  // its arguments at the comma.
  EXPECT_EQ(told, (std::vector<bool>{true, false}));
}

TEST(WindowRun, ClosingTheWindowEndsTheRunCleanly) {
  runway::app::testing::TestDir dir;
  runway::app::Options options;
  options.content_dir = dir.Path() / "content";
  options.data_dir = dir.Path() / "data";
  options.trace_file = (dir.Path() / "trace.jsonl").string();
  options.width = 90;
  options.height = 160;
  runway::app::WindowRunHooks hooks;
  int frames = 0;
  hooks.after_frame = [&](Runtime&, GlRenderer&, platform::window::Window&) {
    // The quit is queued after the third frame, so the count checked below stays at 3 only if no
    // further frame completes.
    if (++frames == 3) {
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
    }
  };
  bool no_display = false;
  runway::app::RunEnd end = runway::app::RunWindowed(
      options, 1, [](Runtime&) {}, {}, no_display, hooks);
  if (no_display) GTEST_SKIP() << "no video driver: " << end.message;
  EXPECT_EQ(end.exit_code, runway::app::kExitOk) << end.message;
  EXPECT_EQ(end.reason, "window-closed");
  EXPECT_EQ(frames, 3);
  std::ifstream trace(options.trace_file);
  std::string line, last;
  while (std::getline(trace, line))
    if (!line.empty()) last = line;
  // Stops here on an empty trace, since parsing empty text would throw.
  ASSERT_FALSE(last.empty());
  nlohmann::json event = nlohmann::json::parse(last);
  EXPECT_EQ(event.value("ev", ""), "end");
  EXPECT_EQ(event.value("reason", ""), "window-closed");
}

// Every host ends a run through the same code: a failure at the start or in a later frame ends a
// window run with the exit code, reason, message and trace end a headless run gives it.
TEST(WindowRun, FailuresEndTheRunAsTheyEndAHeadlessRun) {
  using runway::app::RunEnd;
  // Wraps a failure so that the start function itself succeeds and the throw comes from a delayed
  // call, in a later frame. The failure is captured by value because the returned function
  // outlives this call.
  auto later = [](auto failure) {
    return [failure](Runtime& runtime) {
      auto& owner = runtime.GetScene().Create("O").AddComponent<Component>();
      runtime.GetEngine().Invoke(&owner, "fail", 0.5f, failure);
    };
  };
  const struct {
    const char* name;
    runway::app::StartFunction start;
  } cases[] = {
      {"content error", [](Runtime&) { throw ContentError("Data/X", "broken"); }},
      {"exception", [](Runtime&) { throw std::runtime_error("boom"); }},
      {"anything else thrown", [](Runtime&) { throw 42; }},
      {"content error in a frame", later([] { throw ContentError("Prefabs/P", "no root"); })},
      {"anything else in a frame", later([] { throw 42; })},
  };
  auto last_event = [](const std::string& file) {
    std::ifstream trace(file);
    std::string line, last;
    while (std::getline(trace, line))
      if (!line.empty()) last = line;
    return last.empty() ? nlohmann::json() : nlohmann::json::parse(last);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    runway::app::testing::TestDir dir;
    runway::app::Options options;
    options.content_dir = dir.Path() / "content";
    options.data_dir = dir.Path() / "data";
    options.width = 90;
    options.height = 160;
    options.trace_file = (dir.Path() / "headless.jsonl").string();
    const RunEnd headless = runway::app::RunHeadless(options, 1, c.start, {});
    // The window run gets its own trace in the same directory; options.trace_file names that one
    // from here on, so last_event below reads the window's trace.
    options.trace_file = (dir.Path() / "window.jsonl").string();
    runway::app::WindowRunHooks hooks;
    hooks.fixed_step = true;
    bool no_display = false;
    const RunEnd window = runway::app::RunWindowed(options, 1, c.start, {}, no_display, hooks);
    // Leaves the whole test, not just this case.
    if (no_display) GTEST_SKIP() << "no video driver: " << window.message;
    // Without this, two runs that both ended well would agree and pass.
    EXPECT_NE(headless.exit_code, runway::app::kExitOk);
    EXPECT_EQ(window.exit_code, headless.exit_code);
    EXPECT_EQ(window.reason, headless.reason);
    EXPECT_EQ(window.message, headless.message);
    const nlohmann::json end = last_event(options.trace_file);
    EXPECT_EQ(end.value("ev", ""), "end");
    EXPECT_EQ(end.value("reason", ""), headless.reason);
    EXPECT_EQ(end.value("message", ""), headless.message);
  }
}

}  // namespace
}  // namespace platform::window
