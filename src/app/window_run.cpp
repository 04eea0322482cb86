#include "app/window_run.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "platform/log.h"
#include "platform/outside_services/outside_services.h"
#include "platform/runtime.h"
#include "platform/ui.h"

#ifdef RUNWAY_HAS_WINDOW
#include <nlohmann/json.hpp>

#include "platform/trace.h"
#include "platform/window/clock.h"
#include "platform/window/mixer.h"
#include "platform/window/renderer.h"
#include "platform/window/window.h"
#endif

namespace runway::app {

namespace {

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

RunEnd RunWindowed(const Options& options, uint64_t seed, const StartFunction& start,
                   std::vector<Driver*> drivers, bool& no_display, const WindowRunHooks& hooks,
                   const platform::ServicesConfig& services_config, const Host& host) {
  namespace pw = platform::window;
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
  std::vector<Screenshot> shots = options.screenshots;
  std::stable_sort(shots.begin(), shots.end(),
                   [](const Screenshot& a, const Screenshot& b) { return a.time < b.time; });
  size_t next_shot = 0;

  std::unique_ptr<platform::Runtime> runtime;
  // Made after the runtime and gone before it: the game reaches the services while it lives.
  std::unique_ptr<platform::OutsideServices> services;
  TraceCheck trace_check;
  std::unique_ptr<pw::GlRenderer> renderer;
  pw::SdlAudio* audio = nullptr;
  pw::FrameClock clock;
  RunEnd end;
  try {
    glm::ivec2 drawable = window->DrawableSize();
    platform::RuntimeOptions runtime_options = MakeRuntimeOptions(options, seed, host);
    runtime_options.screen = glm::vec2(drawable);
    runtime = std::make_unique<platform::Runtime>(runtime_options);
    services = std::make_unique<platform::OutsideServices>(services_config, seed);
    drivers.push_back(&trace_check);
    std::string audio_error;
    if (auto sdl_audio = pw::SdlAudio::Create(audio_error)) {
      audio = sdl_audio.get();
      runtime->SetAudioBackend(std::move(sdl_audio));
    } else {
      platform::log::Info("no audio device (" + audio_error + "); the game plays silent");
    }
    renderer = std::make_unique<pw::GlRenderer>(runtime->GetScene(), drawable, host.font_files);
    // A person is at the window: a shown ad stays until its close button is tapped.
    services->GetMediation().SetClosesItself(false);

    platform::Engine& engine = runtime->GetEngine();
    engine.SetDrawStage(renderer.get());
    window->OnPause([&](bool paused) {
      if (paused) {
        clock.Pause();
        engine.Hold(platform::Engine::kHoldFocus);
      } else {
        clock.Resume(window->Now());
        engine.Release(platform::Engine::kHoldFocus);
      }
    });
    start(*runtime);
    FitCanvases(runtime->GetScene(), glm::vec2(drawable));

    // Without a time limit or screenshots, a played run ends once its player or script is done;
    // a person's run goes on until the window is closed.
    FrameLoop loop(
        *runtime, drivers,
        FrameLoop::Rules{options.max_seconds,
                         (options.autoplay || !options.script_file.empty()) && shots.empty()});
    bool first_frame = true;
    // What a frame costs, for the closing stats line.
    struct Stats {
      uint64_t frames = 0;
      double step = 0.0, draw = 0.0, swap = 0.0;
      long draw_calls = 0;
      int max_draw_calls = 0;
      long triangles = 0;
      int max_triangles = 0;
    } stats;
    // Headless-like test runs on the fixed clock go as fast as they can; a played window keeps
    // to the display's rate instead of burning every core on frames nobody sees.
    pw::FramePacer pacer(window->RefreshRate());
    const bool paced = !hooks.fixed_step;
    const double run_start = window->Now();
    for (;;) {
      if (auto ended = loop.Check()) {
        end = *ended;
        break;
      }
      if (!shots.empty() && next_shot == shots.size()) {
        end = RunEnd{"screenshots", kExitOk, {}};
        break;
      }
      pw::Window::Events events = window->Pump(runtime->Input());
      if (events.closed) {
        end = RunEnd{"window-closed", kExitOk, {}};
        break;
      }
      if (events.resized) {
        drawable = window->DrawableSize();
        renderer->SetDrawableSize(drawable);
        runtime->SetScreen(glm::vec2(drawable));
        FitCanvases(runtime->GetScene(), glm::vec2(drawable));
      }
      if (engine.HeldFor(platform::Engine::kHoldFocus)) {
        window->Wait(100);
        continue;
      }
      double dt = hooks.fixed_step ? platform::Engine::kHeadlessFrame : clock.Tick(window->Now());
      if (audio) audio->Sync();
      bool shot_due =
          next_shot < shots.size() && engine.RunTime() + dt + 1e-9 >= shots[next_shot].time;
      renderer->SetEnabled(!hooks.draw_frame || shot_due || hooks.draw_frame(*runtime));
      const double before_step = window->Now();
      const double draw_before = renderer->DrawSeconds();
      loop.Step(dt);
      const double after_step = window->Now();
      stats.step += after_step - before_step - (renderer->DrawSeconds() - draw_before);
      stats.draw += renderer->DrawSeconds() - draw_before;
      while (next_shot < shots.size() && engine.RunTime() + 1e-9 >= shots[next_shot].time) {
        glm::ivec2 size = renderer->DrawableSize();
        if (!pw::WritePng(shots[next_shot].file, size.x, size.y, renderer->ReadPixels()))
          platform::log::Error("cannot write the screenshot " + shots[next_shot].file);
        ++next_shot;
      }
      if (hooks.after_frame) hooks.after_frame(*runtime, *renderer, *window);
      const double before_swap = window->Now();
      window->Swap();
      const double after_swap = window->Now();
      stats.swap += after_swap - before_swap;
      if (paced) pw::Window::Sleep(pacer.Delay(after_swap, after_swap - before_swap));
      ++stats.frames;
      stats.draw_calls += renderer->DrawCalls();
      stats.max_draw_calls = std::max(stats.max_draw_calls, renderer->DrawCalls());
      stats.triangles += renderer->Triangles();
      stats.max_triangles = std::max(stats.max_triangles, renderer->Triangles());
      if (first_frame) {
        first_frame = false;
        double age = host.process_age ? host.process_age() : -1.0;
        if (age >= 0.0)
          platform::log::Info("first frame drawn " + std::to_string(static_cast<int>(age * 1000)) +
                              " ms after the process started (" + window->DriverName() + ")");
      }
    }
    if (stats.frames > 0) {
      const double seconds = window->Now() - run_start;
      const double n = static_cast<double>(stats.frames);
      char line[320];
      std::snprintf(line, sizeof line,
                    "%llu frames in %.1f s (%.1f fps) at %dx%d: game %.3f ms, drawing %.3f ms, "
                    "swap %.3f ms a frame; %.0f draw calls a frame, at most %d; %.0f triangles a "
                    "frame, at most %d",
                    static_cast<unsigned long long>(stats.frames), seconds, n / seconds,
                    renderer->DrawableSize().x, renderer->DrawableSize().y, 1000.0 * stats.step / n,
                    1000.0 * stats.draw / n, 1000.0 * stats.swap / n,
                    static_cast<double>(stats.draw_calls) / n, stats.max_draw_calls,
                    static_cast<double>(stats.triangles) / n, stats.max_triangles);
      // Straight to the terminal: the transcript's warnings-only terminal would hide it.
      std::fprintf(stderr, "%s\n", line);
    }
  } catch (const platform::ContentError& e) {
    end = RunEnd{"content-error", kExitContent, std::string("content error: ") + e.what()};
  } catch (const std::exception& e) {
    end = RunEnd{"error", kExitError, std::string("error: ") + e.what()};
  }
  if (runtime) {
    runtime->GetEngine().SetDrawStage(nullptr);
    try {
      if (platform::Trace* trace = runtime->GetTrace()) {
        nlohmann::json fields{{"reason", end.reason}};
        if (!end.message.empty()) fields["message"] = end.message;
        trace->Event("end", std::move(fields));
      }
      TraceCheck::Finish(*runtime, end);
      services.reset();
      runtime.reset();
    } catch (const std::exception& e) {
      if (end.exit_code == kExitOk)
        end = RunEnd{"error", kExitError, std::string("error: ") + e.what()};
    }
  }
  renderer.reset();
  return end;
}

#endif

}  // namespace runway::app
