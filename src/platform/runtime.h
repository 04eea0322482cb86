#pragma once
// Everything the engine layer provides, built in one place in a known order and reached through
// Runtime::Get(). The program makes one Runtime; a test makes its own, so no state leaks from
// one test into the next. Shutdown runs in reverse: services, the game's managers (through
// AtShutdown), the scene, the store.

#include <atomic>
#include <filesystem>
#include <functional>
#include <glm/vec2.hpp>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/animation.h"
#include "platform/data_lock.h"
#include "platform/engine.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "platform/scene.h"
#include "platform/settings.h"
#include "platform/ui.h"
#include "platform/worker_pool.h"

namespace platform {

class AnalyticsService;
class AudioBackend;
class AudioObserver;
class MediationService;
class RemoteConfigService;
class Trace;  // platform/trace.h

struct RuntimeOptions {
  std::filesystem::path content_dir;
  std::filesystem::path data_dir;
  uint64_t seed = 0;
  glm::vec2 screen{720.0f, 1280.0f};  // pixels
  bool debug_build = false;
  std::string trace_file;  // empty: no trace
  // Whether service work runs on a worker thread; without (the browser) it runs on the main
  // thread in the same order.
  bool worker_threads = true;
  // Whether each frame waits for its saved values to be written (on the store's own thread), so
  // that its outcome is known in that frame: headless runs, whose traces and transcripts must
  // repeat. A window's frames go on and hear the outcome a frame or two later. Without worker
  // threads the frame writes them itself.
  bool wait_for_saves = true;
  // Configuration handed to the game (build settings such as the ad service's SDK key).
  std::map<std::string, std::string> config;
};

class Runtime {
 public:
  explicit Runtime(RuntimeOptions options);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // The one live runtime; it is a programming error to ask when there is none.
  static Runtime& Get();
  static bool Exists();

  Engine& GetEngine() { return engine_; }
  Scene& GetScene() { return scene_; }
  Resources& GetResources() { return resources_; }
  Settings& GetSettings() { return settings_; }
  // Whether this process may write the data folder (saved values, remote values).
  DataFolderLock& DataLock() { return data_lock_; }
  UiInput& Input() { return input_; }
  AnimationSystem& Animation() { return animation_; }
  WorkerPool& Workers() { return *workers_; }
  Trace* GetTrace() { return trace_.get(); }
  // Why the trace file asked for could not be created (the run then has no trace); empty when
  // it was, or when none was asked for. The program ends such a run at once.
  const std::string& TraceOpenError() const { return trace_open_error_; }
  // The run's generators, seeded from its seed (see GameRandom and CosmeticRandom).
  Random& GameRandom() { return game_random_; }
  Random& CosmeticRandom() { return cosmetic_random_; }
  // Where sources send their sound, and who hears of it (the trace, a test).
  AudioBackend* Audio() { return audio_.get(); }
  AudioObserver* GetAudioObserver() const { return audio_observer_; }
  void SetAudioObserver(AudioObserver* observer) { audio_observer_ = observer; }
  const RuntimeOptions& Options() const { return options_; }
  glm::vec2 Screen() const { return options_.screen; }
  // The window's drawable size changed; canvases made from now on fit the new size.
  void SetScreen(glm::vec2 pixels) { options_.screen = pixels; }
  bool DebugBuild() const { return options_.debug_build; }
  // A configuration value, or empty.
  std::string Config(const std::string& key) const;

  // Runs one frame (the trace stamps it and writes its slider values at the end).
  void Step(double unscaled_seconds = Engine::kHeadlessFrame);
  // Registers work to run at shutdown, before the scene is cleared; runs in reverse order. Any
  // thread.
  void AtShutdown(std::function<void()> hook);
  void SetAudioBackend(std::unique_ptr<AudioBackend> backend);

  // The outside services installed for this run (null: back to the run's null service). The
  // caller keeps ownership. Analytics and remote configuration are read from workers as well.
  MediationService& Mediation() { return mediation_ ? *mediation_ : *null_mediation_; }
  void SetMediation(MediationService* service) { mediation_ = service; }
  AnalyticsService* Analytics() const { return analytics_.load(); }
  void SetAnalytics(AnalyticsService* service) { analytics_.store(service); }
  RemoteConfigService* RemoteConfig() const { return remote_config_.load(); }
  void SetRemoteConfig(RemoteConfigService* service) { remote_config_.store(service); }

 private:
  RuntimeOptions options_;
  Engine engine_;
  Scene scene_;
  Resources resources_;
  DataFolderLock data_lock_;
  Settings settings_;
  UiInput input_;
  AnimationSystem animation_;
  Random game_random_;
  Random cosmetic_random_;
  std::unique_ptr<AudioBackend> audio_;
  AudioObserver* audio_observer_ = nullptr;
  // The null service keeps the handlers attached to it, so each run has its own.
  std::unique_ptr<MediationService> null_mediation_;
  MediationService* mediation_ = nullptr;
  std::atomic<AnalyticsService*> analytics_{nullptr};
  std::atomic<RemoteConfigService*> remote_config_{nullptr};
  std::unique_ptr<Trace> trace_;
  std::string trace_open_error_;
  std::unique_ptr<WorkerPool> workers_;
  std::mutex shutdown_mutex_;
  std::vector<std::function<void()>> shutdown_;
};

}  // namespace platform
