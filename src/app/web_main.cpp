// The game in a browser page: the same runtime, content, services and frame as the other hosts,
// stepped from the page's animation frames. Taps come from touches (and mouse presses on a
// desktop browser), drawing goes through WebGL 2, each frame's saved values go to the page's
// store (IndexedDB) and are reported saved once it has them, and a hidden page holds the game.
// The page starts the program with the command-line options its URL asks for (web/index.html).

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/StartGame.h"
#include "app/game_drivers.h"
#include "app/host.h"
#include "app/run.h"
#include "app/script.h"
#include "app/window_run.h"
#include "platform/log.h"
#include "platform/outside_services/outside_services.h"
#include "platform/resources.h"
#include "platform/runtime.h"
#include "platform/ui.h"
#include "platform/window/clock.h"
#include "platform/window/renderer.h"
#include "platform/window/web_audio.h"

// The page's side (web/runway_lib.js).
extern "C" {
// Keeps the data folder's files in the page's store; the page answers through
// runway_saves_settled, with every snapshot up to `serial`.
void runway_page_commit(double serial);
// The same without a new snapshot (what else the folder holds: the remote values).
void runway_page_persist();
void runway_page_ended(const char* reason, int code, const char* message);
void runway_page_first_frame(double ms);
}

namespace runway::app {
namespace {

const char* kCanvas = "#canvas";

Host WebHost() {
  Host host;
  host.name = "web";
  host.environment.getenv = [](const char*) -> std::optional<std::string> { return std::nullopt; };
  host.environment.source_content_dir = "/content";
  host.worker_threads = false;
  // The desktop's fonts in its order, subset to the content's characters (tools/subset_fonts.py).
  host.font_files = {"/fonts/DejaVuSans.ttf", "/fonts/DejaVuSans-Bold.ttf",
                     "/fonts/KacstOne.ttf",   "/fonts/Lohit-Devanagari.ttf",
                     "/fonts/Garuda.ttf",     "/fonts/wqy-microhei.ttf"};
  host.process_age = [] { return emscripten_get_now() / 1000.0; };  // since navigation
  return host;
}

// A frame's snapshot of the settings is written into the page's in-memory data folder as natively;
// the page then makes the folder durable in its store and says when, or why not.
class PageCommitter final : public platform::SaveCommitter {
 public:
  PageCommitter(const std::filesystem::path& data_dir, platform::DataFolderLock& lock)
      : files_(data_dir, platform::RealFileOps(), &lock, false) {
    written_.reserve(4);
    settled_.reserve(8);
  }
  void Submit(uint64_t serial, std::string text) override {
    files_.Submit(serial, std::move(text));
    files_.Collect(false, &written_);
    for (Outcome& outcome : written_) {
      if (outcome.error.empty()) {
        runway_page_commit(static_cast<double>(outcome.serial));
      } else {
        settled_.push_back(std::move(outcome));  // not even in memory: nothing to keep
      }
    }
    written_.clear();
  }
  void Collect(bool, std::vector<Outcome>* outcomes) override {
    // The page answers between frames; a frame cannot wait for it.
    for (Outcome& outcome : settled_) outcomes->push_back(std::move(outcome));
    settled_.clear();
  }
  void Settled(uint64_t serial, std::string error) {
    settled_.push_back(Outcome{serial, std::move(error)});
  }

 private:
  platform::FileCommitter files_;
  std::vector<Outcome> written_;
  std::vector<Outcome> settled_;
};

// One run in the page; lives until the run ends, then hands its end to the page.
class WebRun {
 public:
  // Answers the exit code when the run cannot start; 0 once frames are scheduled.
  int Start(const std::vector<std::string_view>& args);

 private:
  static void FrameThunk(void* self) { static_cast<WebRun*>(self)->Frame(); }
  static EM_BOOL OnTouch(int, const EmscriptenTouchEvent* event, void* self);
  static EM_BOOL OnMouse(int, const EmscriptenMouseEvent* event, void* self);
  static EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* event, void* self);
  void Frame();
  void Tap(double css_x, double css_y);
  void FitToPage();
  // Closes the run's session and answers how the run ended.
  RunEnd EndSession();
  void Finish(const RunEnd& end);
  friend void SavesSettled(double serial, const char* error);
  friend void ReloadSaves();

  // Between the runtime and the game: sound, the renderer as the draw stage, and the page's store
  // of saved values.
  void Prepare(platform::Runtime& runtime, platform::OutsideServices& services);

  Host host_ = WebHost();
  Options options_;
  RunPlan plan_;
  std::unique_ptr<RunSession> session_;
  platform::Runtime* runtime_ = nullptr;  // the session's, while the run is on
  FrameLoop* loop_ = nullptr;
  std::unique_ptr<platform::window::GlRenderer> renderer_;
  platform::window::WebAudio* audio_ = nullptr;  // owned by the runtime
  PageCommitter* page_store_ = nullptr;          // owned by the runtime's settings
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_ = 0;
  platform::window::FrameClock clock_;
  glm::ivec2 drawable_{0, 0};
  int fast_ = 0;  // fixed 1/60 s frames per animation frame; 0: the real-time clock
  bool first_frame_ = true;
  bool ended_ = false;

 public:
  // What frames cost so far: the game's own work and the drawing, in milliseconds.
  struct Stats {
    uint64_t frames = 0;
    double game_ms = 0.0, draw_ms = 0.0;
  } stats;
};

WebRun* g_run = nullptr;  // the page's one run, for the test hooks below

int WebRun::Start(const std::vector<std::string_view>& args) {
  platform::log::SetTerminal(true);
  // The page's own option, for tests: run N fixed 60 Hz frames per animation frame, drawing the
  // last, so a seeded match plays as a headless one does and in a fraction of the time.
  std::vector<std::string_view> rest;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--fast" && i + 1 < args.size()) {
      fast_ = std::clamp(std::atoi(std::string(args[++i]).c_str()), 1, 1000);
      continue;
    }
    rest.push_back(args[i]);
  }
  ParseResult parsed = ParseOptions(rest, host_.environment);
  if (parsed.action != ParseResult::Action::kRun) {
    Finish(RunEnd{"usage", kExitUsage, "runway: " + parsed.error});
    return kExitUsage;
  }
  options_ = parsed.options;
  const uint64_t seed =
      options_.seed.value_or(static_cast<uint64_t>(emscripten_get_now() * 1000.0) ^
                             static_cast<uint64_t>(emscripten_random() * 4294967296.0));
  if (std::optional<PlanError> error = PlanRun(options_, seed, plan_)) {
    Finish(RunEnd{"usage", kExitUsage, error->message});
    return kExitUsage;
  }
  std::printf("seed %llu\n", static_cast<unsigned long long>(seed));

  EmscriptenWebGLContextAttributes attributes;
  emscripten_webgl_init_context_attributes(&attributes);
  attributes.majorVersion = 2;
  attributes.minorVersion = 0;
  attributes.alpha = false;
  attributes.antialias = false;
  attributes.depth = true;
  context_ = emscripten_webgl_create_context(kCanvas, &attributes);
  if (context_ <= 0) {
    Finish(RunEnd{"no-display", kExitUsage, "runway: this browser has no WebGL 2"});
    return kExitUsage;
  }
  emscripten_webgl_make_context_current(context_);
  FitToPage();
  session_ = std::make_unique<RunSession>(options_, seed, host_, plan_.services);
  const bool started =
      session_->Start(StartGame, glm::vec2(drawable_),
                      [this](platform::Runtime& runtime, platform::OutsideServices& services) {
                        Prepare(runtime, services);
                      });
  if (started) {
    runtime_ = &session_->Runtime();
    FitCanvases(runtime_->GetScene(), glm::vec2(drawable_));
    // A person's run goes on for as long as the page is open.
    loop_ = &session_->Loop(plan_.Drivers(),
                            FrameLoop::Rules{options_.max_seconds, plan_.script || plan_.autoplay});
  } else {
    const RunEnd end = session_->Finish();
    Finish(end);
    return end.exit_code;
  }
  emscripten_set_touchstart_callback(kCanvas, this, false, OnTouch);
  emscripten_set_mousedown_callback(kCanvas, this, false, OnMouse);
  emscripten_set_visibilitychange_callback(this, false, OnVisibility);
  emscripten_set_main_loop_arg(FrameThunk, this, 0, false);
  return kExitOk;
}

void WebRun::Prepare(platform::Runtime& runtime, platform::OutsideServices& services) {
  if (auto audio = platform::window::WebAudio::Create()) {
    audio_ = audio.get();
    runtime.SetAudioBackend(std::move(audio));
  } else {
    platform::log::Info("no Web Audio in this browser; the game plays silent");
  }
  renderer_ = std::make_unique<platform::window::GlRenderer>(runtime.GetScene(), drawable_,
                                                             host_.font_files);
  // A person is at the page: a shown ad stays until its close button is tapped.
  services.GetMediation().SetClosesItself(false);
  runtime.GetEngine().SetDrawStage(renderer_.get());
  // The page keeps saved values only once its store has them.
  auto page_store = std::make_unique<PageCommitter>(options_.data_dir, runtime.DataLock());
  page_store_ = page_store.get();
  runtime.GetSettings().SetCommitter(std::move(page_store));
}

void WebRun::FitToPage() {
  double css_w = 0, css_h = 0;
  emscripten_get_element_css_size(kCanvas, &css_w, &css_h);
  const double ratio = emscripten_get_device_pixel_ratio();
  glm::ivec2 pixels(std::max(1, static_cast<int>(css_w * ratio + 0.5)),
                    std::max(1, static_cast<int>(css_h * ratio + 0.5)));
  if (pixels == drawable_) return;
  drawable_ = pixels;
  emscripten_set_canvas_element_size(kCanvas, pixels.x, pixels.y);
  if (!runtime_) return;
  renderer_->SetDrawableSize(drawable_);
  runtime_->SetScreen(glm::vec2(drawable_));
  FitCanvases(runtime_->GetScene(), glm::vec2(drawable_));
}

void WebRun::Frame() {
  if (ended_ || clock_.Paused()) return;
  session_->Guard([this] {
    FitToPage();
    const double dt = clock_.Tick(emscripten_get_now() / 1000.0);
    if (audio_) audio_->Sync();
    const int steps = fast_ > 0 ? fast_ : 1;
    for (int i = 0; i < steps; ++i) {
      if (std::optional<RunEnd> end = loop_->Check()) {
        session_->End(std::move(*end));
        return;
      }
      renderer_->SetEnabled(i + 1 == steps);
      const double before = emscripten_get_now();
      const double draw_before = renderer_->DrawSeconds();
      loop_->Step(fast_ > 0 ? platform::Engine::kHeadlessFrame : dt);
      const double draw_ms = 1000.0 * (renderer_->DrawSeconds() - draw_before);
      stats.game_ms += emscripten_get_now() - before - draw_ms;
      stats.draw_ms += draw_ms;
      ++stats.frames;
    }
  });
  if (session_->Ended()) {
    Finish(EndSession());
    return;
  }
  if (first_frame_) {
    first_frame_ = false;
    runway_page_first_frame(emscripten_get_now());
  }
}

RunEnd WebRun::EndSession() {
  const RunEnd end = session_->Finish([this](platform::Runtime& runtime) {
    runtime.GetEngine().SetDrawStage(nullptr);
    audio_ = nullptr;
    page_store_ = nullptr;  // the page answers after the run is gone
  });
  runtime_ = nullptr;
  loop_ = nullptr;
  return end;
}

void WebRun::Tap(double css_x, double css_y) {
  if (!runtime_ || clock_.Paused()) return;
  double css_w = 0, css_h = 0;
  emscripten_get_element_css_size(kCanvas, &css_w, &css_h);
  if (css_w <= 0 || css_h <= 0) return;
  // Page points, origin top-left, to drawable pixels, origin bottom-left.
  runtime_->Input().QueueTap({static_cast<float>(css_x / css_w * drawable_.x),
                              static_cast<float>((1.0 - css_y / css_h) * drawable_.y)});
}

EM_BOOL WebRun::OnTouch(int, const EmscriptenTouchEvent* event, void* self) {
  auto* run = static_cast<WebRun*>(self);
  for (int i = 0; i < event->numTouches; ++i) {
    const EmscriptenTouchPoint& touch = event->touches[i];
    if (touch.isChanged) run->Tap(touch.targetX, touch.targetY);
  }
  return EM_TRUE;  // handled: the browser makes no mouse copy, no zoom and no scroll of it
}

EM_BOOL WebRun::OnMouse(int, const EmscriptenMouseEvent* event, void* self) {
  if (event->button == 0) static_cast<WebRun*>(self)->Tap(event->targetX, event->targetY);
  return EM_TRUE;
}

EM_BOOL WebRun::OnVisibility(int, const EmscriptenVisibilityChangeEvent* event, void* self) {
  auto* run = static_cast<WebRun*>(self);
  platform::Engine* engine = run->runtime_ ? &run->runtime_->GetEngine() : nullptr;
  if (event->hidden) {
    run->clock_.Pause();
    if (engine) engine->Hold(platform::Engine::kHoldFocus);
    // A page in the background may be closed without another word: what the folder holds besides
    // the frames' snapshots (the remote values) goes to the store now.
    runway_page_persist();
  } else if (run->clock_.Paused()) {
    run->clock_.Resume(emscripten_get_now() / 1000.0);
    if (engine) engine->Release(platform::Engine::kHoldFocus);
  }
  return EM_FALSE;
}

// Hands the run's end to the page, once.
void WebRun::Finish(const RunEnd& end) {
  if (ended_) return;
  ended_ = true;
  emscripten_cancel_main_loop();
  renderer_.reset();
  runway_page_persist();
  if (!end.message.empty()) std::fprintf(stderr, "%s\n", end.message.c_str());
  runway_page_ended(end.reason.c_str(), end.exit_code, end.message.c_str());
}

void SavesSettled(double serial, const char* error) {
  if (g_run && g_run->page_store_)
    g_run->page_store_->Settled(static_cast<uint64_t>(serial), error);
}

void ReloadSaves() {
  if (g_run && g_run->runtime_) g_run->runtime_->GetSettings().Reload();
}

}  // namespace
}  // namespace runway::app

int main(int argc, char** argv) {
  // Lives for the page's lifetime: the animation frames call into it after main returns.
  static runway::app::WebRun run;
  runway::app::g_run = &run;
  std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return run.Start(args);
}

// The page's store has kept every snapshot up to `serial` (error empty), or not (why).
extern "C" EMSCRIPTEN_KEEPALIVE void runway_saves_settled(double serial, const char* error) {
  runway::app::SavesSettled(serial, error);
}

// The page took over saving from a tab that saved newer values, and put them in the data folder:
// the game goes on from them.
extern "C" EMSCRIPTEN_KEEPALIVE void runway_saves_reload() {
  runway::app::ReloadSaves();
}

// For a test: the game clock, to see a hidden page hold it.
extern "C" EMSCRIPTEN_KEEPALIVE double runway_game_time() {
  return platform::Runtime::Exists() ? platform::Runtime::Get().GetEngine().Time() : -1.0;
}

// For a test: why the game is held now, the reasons' names joined by commas ("" when it runs).
extern "C" EMSCRIPTEN_KEEPALIVE const char* runway_holds() {
  static std::string answer;
  answer.clear();
  if (!platform::Runtime::Exists()) return answer.c_str();
  const platform::Engine& engine = platform::Runtime::Get().GetEngine();
  for (auto reason : {platform::Engine::kHoldFocus, platform::Engine::kHoldFullScreenAd}) {
    if (!engine.HeldFor(reason)) continue;
    if (!answer.empty()) answer += ',';
    answer += platform::Engine::HoldName(reason);
  }
  return answer.c_str();
}

// For a measurement: "frames game_ms draw_ms" so far.
extern "C" EMSCRIPTEN_KEEPALIVE const char* runway_frame_stats() {
  static std::string answer;
  const auto& stats = runway::app::g_run->stats;
  answer = std::to_string(stats.frames) + " " + std::to_string(stats.game_ms) + " " +
           std::to_string(stats.draw_ms);
  return answer.c_str();
}

// The active UI object at `path` in the running game, or none.
static platform::SceneObject* ActiveRect(const char* path) {
  if (!platform::Runtime::Exists()) return nullptr;
  platform::SceneObject* object =
      runway::app::FindByPath(platform::Runtime::Get().GetScene(), path);
  return object && object->ActiveInHierarchy() && object->IsRect() ? object : nullptr;
}

// For a test that taps like a finger: where on the page (CSS pixels, origin top-left) the centre
// of the UI object at `path` is, as "x y" when it is active and a tap there reaches it, else "".
extern "C" EMSCRIPTEN_KEEPALIVE const char* runway_locate(const char* path) {
  static std::string answer;
  answer.clear();
  platform::SceneObject* object = ActiveRect(path);
  if (!object) return answer.c_str();
  platform::Runtime& runtime = platform::Runtime::Get();
  const glm::vec2 point = platform::UiInput::ScreenCentre(*object);
  const platform::Selectable* control = runtime.Input().HitTest(point);
  if (!control || !(&control->Object() == object || object->IsDescendantOf(control->Object())))
    return answer.c_str();
  double css_w = 0, css_h = 0;
  emscripten_get_element_css_size("#canvas", &css_w, &css_h);
  const glm::vec2 screen = runtime.Screen();
  answer = std::to_string(point.x / screen.x * css_w) + " " +
           std::to_string((1.0 - point.y / screen.y) * css_h);
  return answer.c_str();
}

// For a test that looks at what is drawn: "x y w h text" of the UI object at `path`, its
// rectangle on the page (CSS pixels, origin top-left) and the text it shows (none when it is not
// a label), when it is active; else "".
extern "C" EMSCRIPTEN_KEEPALIVE const char* runway_rect(const char* path) {
  static std::string answer;
  answer.clear();
  platform::SceneObject* object = ActiveRect(path);
  if (!object) return answer.c_str();
  platform::Runtime& runtime = platform::Runtime::Get();
  const auto* text = object->GetComponent<platform::Text>();
  glm::vec3 c[4];
  object->WorldCorners(c);
  double css_w = 0, css_h = 0;
  emscripten_get_element_css_size("#canvas", &css_w, &css_h);
  const glm::vec2 screen = runtime.Screen();
  const float x0 = std::min({c[0].x, c[1].x, c[2].x, c[3].x});
  const float x1 = std::max({c[0].x, c[1].x, c[2].x, c[3].x});
  const float y0 = std::min({c[0].y, c[1].y, c[2].y, c[3].y});
  const float y1 = std::max({c[0].y, c[1].y, c[2].y, c[3].y});
  answer = std::to_string(x0 / screen.x * css_w) + " " +
           std::to_string((1.0 - y1 / screen.y) * css_h) + " " +
           std::to_string((x1 - x0) / screen.x * css_w) + " " +
           std::to_string((y1 - y0) / screen.y * css_h) + " " + (text ? text->Value() : "");
  return answer.c_str();
}
