#include "app/window_run.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/log.h"
#include "platform/outside_services/outside_services.h"
#include "platform/runtime.h"
#include "platform/ui.h"

#ifdef RUNWAY_HAS_WINDOW

#include "platform/window/clock.h"
#include "platform/window/mixer.h"
#include "platform/window/renderer.h"
#include "platform/window/window.h"
#endif

namespace runway::app {

namespace {

// Goes depth first and stops at the first canvas on a branch, so a canvas nested inside another is
// not fitted to the window. Siblings are still searched.
void FitUnder(platform::SceneObject& object, glm::vec2 pixels) {
  if (auto* canvas = object.GetComponent<platform::Canvas>()) {
    canvas->Fit(pixels);
    return;
  }
  for (size_t i = 0; i < object.ChildCount(); ++i) FitUnder(*object.Child(i), pixels);
}

}  // namespace

void FitCanvases(platform::Scene& scene, glm::vec2 pixels) {
  for (size_t i = 0; i < scene.RootCount(); ++i) FitUnder(*scene.Root(i), pixels);
}

#ifndef RUNWAY_HAS_WINDOW

bool WindowBuilt() {
  return false;
}

bool DisplayDriver(std::string&, std::string& error) {
  error = "this build has no window front end";
  return false;
}

RunEnd RunWindowed(const Options&, uint64_t, const StartFunction&, std::vector<Driver*>,
                   bool& no_display, const WindowRunHooks&, const platform::ServicesConfig&,
                   const Host&) {
  // Gives the same flag, reason and exit code as a window that fails to open, so a caller handles
  // both cases alike.
  no_display = true;
  return RunEnd{"no-display", kExitUsage, "this build has no window front end"};
}

#else

bool WindowBuilt() {
  return true;
}

bool DisplayDriver(std::string& driver, std::string& error) {
  return platform::window::ProbeVideo(driver, error);
}

namespace {

namespace pw = platform::window;

// What frames cost, for the closing line.
struct FrameStats {
  uint64_t frames = 0;
  double step = 0.0, draw = 0.0, swap = 0.0;
  long draw_calls = 0;
  int max_draw_calls = 0;
  long triangles = 0;
  int max_triangles = 0;
};

// One run in an open window: the runtime drawn by the GL renderer, taps and focus from the
// window, sound through the mixer, the requested screenshots, then the line of frame costs.
class WindowRun {
 public:
  WindowRun(const Options& options, const WindowRunHooks& hooks, const Host& host,
            std::unique_ptr<pw::Window> window)
      : options_(options),
        hooks_(hooks),
        host_(host),
        window_(std::move(window)),
        shots_(options.screenshots) {
    std::stable_sort(shots_.begin(), shots_.end(),
                     [](const Screenshot& a, const Screenshot& b) { return a.time < b.time; });
  }

  RunEnd Run(uint64_t seed, const StartFunction& start, std::vector<Driver*> drivers,
             const platform::ServicesConfig& services) {
    RunSession run(options_, seed, host_, services);
    drawable_ = window_->DrawableSize();
    if (run.Start(start, glm::vec2(drawable_),
                  [this](platform::Runtime& runtime, platform::OutsideServices& outside) {
                    Prepare(runtime, outside);
                  })) {
      platform::Runtime& runtime = run.Runtime();
      FitCanvases(runtime.GetScene(), glm::vec2(drawable_));
      // Without a time limit or screenshots, a played run ends once its player or script is
      // done; a person's run goes on until the window is closed.
      const bool played = options_.autoplay || !options_.script_file.empty();
      FrameLoop& loop = run.Loop(std::move(drivers),
                                 FrameLoop::Rules{options_.max_seconds, played && shots_.empty()});
      run.Guard([&] {
        const double start_time = window_->Now();
        while (!run.Ended()) {
          if (std::optional<RunEnd> end = Frame(runtime, loop)) run.End(std::move(*end));
        }
        ReportFrames(window_->Now() - start_time);
      });
    }
    RunEnd end =
        run.Finish([](platform::Runtime& runtime) { runtime.GetEngine().SetDrawStage(nullptr); });
    renderer_.reset();
    return end;
  }

 private:
  // Between the runtime and the game: the sound device, the renderer as the draw stage, and the
  // window's focus holding the game.
  void Prepare(platform::Runtime& runtime, platform::OutsideServices& services) {
    std::string audio_error;
    if (auto sdl_audio = pw::SdlAudio::Create(audio_error)) {
      audio_ = sdl_audio.get();
      runtime.SetAudioBackend(std::move(sdl_audio));
    } else {
      platform::log::Info("no audio device (" + audio_error + "); the game plays silent");
    }
    renderer_ = std::make_unique<pw::GlRenderer>(runtime.GetScene(), drawable_, host_.font_files);
    // A person is at the window: a shown ad stays until its close button is tapped.
    services.GetMediation().SetClosesItself(false);
    platform::Engine& engine = runtime.GetEngine();
    engine.SetDrawStage(renderer_.get());
    window_->OnPause([this, &engine](bool paused) {
      if (paused) {
        clock_.Pause();
        engine.Hold(platform::Engine::kHoldFocus);
      } else {
        clock_.Resume(window_->Now());
        engine.Release(platform::Engine::kHoldFocus);
      }
    });
  }

  // One pass of the window's loop: how the run ends now, else nothing once a frame is drawn (or
  // skipped while the window has no focus).
  std::optional<RunEnd> Frame(platform::Runtime& runtime, FrameLoop& loop) {
    if (std::optional<RunEnd> end = loop.Check()) return end;
    if (!shots_.empty() && next_shot_ == shots_.size()) return RunEnd{"screenshots", kExitOk, {}};
    pw::Window::Events events = window_->Pump(runtime.Input());
    if (events.closed) return RunEnd{"window-closed", kExitOk, {}};
    if (events.resized) Resize(runtime);
    platform::Engine& engine = runtime.GetEngine();
    if (engine.HeldFor(platform::Engine::kHoldFocus)) {
      window_->Wait(100);
      return std::nullopt;
    }
    // Test runs on the fixed clock go as fast as they can; a played window keeps to the
    // display's rate instead of burning every core on frames nobody sees.
    const double dt =
        hooks_.fixed_step ? platform::Engine::kHeadlessFrame : clock_.Tick(window_->Now());
    if (audio_) audio_->Sync();
    const bool shot_due =
        next_shot_ < shots_.size() && engine.RunTime() + dt + 1e-9 >= shots_[next_shot_].time;
    renderer_->SetEnabled(!hooks_.draw_frame || shot_due || hooks_.draw_frame(runtime));
    const double before_step = window_->Now();
    const double draw_before = renderer_->DrawSeconds();
    loop.Step(dt);
    const double drawing = renderer_->DrawSeconds() - draw_before;
    stats_.step += window_->Now() - before_step - drawing;
    stats_.draw += drawing;
    WriteDueScreenshots(engine);
    if (hooks_.after_frame) hooks_.after_frame(runtime, *renderer_, *window_);
    const double before_swap = window_->Now();
    window_->Swap();
    const double after_swap = window_->Now();
    stats_.swap += after_swap - before_swap;
    if (!hooks_.fixed_step) pw::Window::Sleep(pacer_.Delay(after_swap, after_swap - before_swap));
    CountFrame();
    return std::nullopt;
  }

  void Resize(platform::Runtime& runtime) {
    drawable_ = window_->DrawableSize();
    renderer_->SetDrawableSize(drawable_);
    runtime.SetScreen(glm::vec2(drawable_));
    FitCanvases(runtime.GetScene(), glm::vec2(drawable_));
  }

  void WriteDueScreenshots(const platform::Engine& engine) {
    while (next_shot_ < shots_.size() && engine.RunTime() + 1e-9 >= shots_[next_shot_].time) {
      const glm::ivec2 size = renderer_->DrawableSize();
      if (!pw::WritePng(shots_[next_shot_].file, size.x, size.y, renderer_->ReadPixels()))
        platform::log::Error("cannot write the screenshot " + shots_[next_shot_].file);
      ++next_shot_;
    }
  }

  void CountFrame() {
    ++stats_.frames;
    stats_.draw_calls += renderer_->DrawCalls();
    stats_.max_draw_calls = std::max(stats_.max_draw_calls, renderer_->DrawCalls());
    stats_.triangles += renderer_->Triangles();
    stats_.max_triangles = std::max(stats_.max_triangles, renderer_->Triangles());
    if (stats_.frames == 1) {
      const double age = host_.process_age ? host_.process_age() : -1.0;
      if (age >= 0.0)
        platform::log::Info("first frame drawn " + std::to_string(static_cast<int>(age * 1000)) +
                            " ms after the process started (" + window_->DriverName() + ")");
    }
  }

  // The closing line of what frames cost.
  void ReportFrames(double seconds) const {
    if (stats_.frames == 0) return;
    const double n = static_cast<double>(stats_.frames);
    char line[320];
    std::snprintf(line, sizeof line,
                  "%llu frames in %.1f s (%.1f fps) at %dx%d: game %.3f ms, drawing %.3f ms, "
                  "swap %.3f ms a frame; %.0f draw calls a frame, at most %d; %.0f triangles a "
                  "frame, at most %d",
                  static_cast<unsigned long long>(stats_.frames), seconds, n / seconds,
                  renderer_->DrawableSize().x, renderer_->DrawableSize().y,
                  1000.0 * stats_.step / n, 1000.0 * stats_.draw / n, 1000.0 * stats_.swap / n,
                  static_cast<double>(stats_.draw_calls) / n, stats_.max_draw_calls,
                  static_cast<double>(stats_.triangles) / n, stats_.max_triangles);
    // Straight to the terminal: the transcript's warnings-only terminal would hide it.
    std::fprintf(stderr, "%s\n", line);
  }

  const Options& options_;
  const WindowRunHooks& hooks_;
  const Host& host_;
  std::unique_ptr<pw::Window> window_;
  std::vector<Screenshot> shots_;
  size_t next_shot_ = 0;
  glm::ivec2 drawable_{0, 0};
  std::unique_ptr<pw::GlRenderer> renderer_;
  pw::SdlAudio* audio_ = nullptr;  // owned by the runtime
  pw::FrameClock clock_;
  pw::FramePacer pacer_{window_->RefreshRate()};
  FrameStats stats_;
};

}  // namespace

RunEnd RunWindowed(const Options& options, uint64_t seed, const StartFunction& start,
                   std::vector<Driver*> drivers, bool& no_display, const WindowRunHooks& hooks,
                   const platform::ServicesConfig& services, const Host& host) {
  no_display = false;
  std::string error;
  // Screenshots are the one use of a window nobody sees.
  std::unique_ptr<pw::Window> window = pw::Window::Open(
      pw::WindowConfig{{options.width, options.height}, "Runway", !options.screenshots.empty()},
      error);
  if (!window) {
    no_display = true;
    return RunEnd{"no-display", kExitUsage, error};
  }
  return WindowRun(options, hooks, host, std::move(window))
      .Run(seed, start, std::move(drivers), services);
}

#endif

}  // namespace runway::app
