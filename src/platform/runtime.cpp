#include "platform/runtime.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "platform/audio.h"
#include "platform/log.h"
#include "platform/outside_services/mediation.h"
#include "platform/trace.h"

namespace platform {

namespace {
// The live runtime: the one way free functions reach the run. Set before any worker job is posted
// and cleared only after the workers are joined, so a worker may read it.
Runtime* g_runtime = nullptr;
}  // namespace

Runtime& Runtime::Get() {
  if (!g_runtime) [[unlikely]] {
    // In every build: going on would write through a null runtime.
    std::fputs("programming error: no platform::Runtime exists; make one before using the engine\n",
               stderr);
    std::abort();
  }
  return *g_runtime;
}

bool Runtime::Exists() {
  return g_runtime != nullptr;
}

Runtime::Runtime(RuntimeOptions options)
    : options_(std::move(options)),
      scene_(engine_),
      resources_(options_.content_dir),
      data_lock_(options_.data_dir),
      settings_(options_.data_dir, RealFileOps(), &data_lock_,
                !options_.worker_threads  ? Settings::Writing::kInline
                : options_.wait_for_saves ? Settings::Writing::kThreadWaited
                                          : Settings::Writing::kThread),
      input_(scene_),
      animation_(engine_),
      game_random_(options_.seed),
      cosmetic_random_(CosmeticSeed(options_.seed)),
      null_mediation_(MakeNullMediation()),
      workers_(options_.worker_threads ? std::make_unique<WorkerPool>(1)
                                       : std::make_unique<WorkerPool>(WorkerPool::NoThreads{})) {
  assert(!g_runtime && "only one platform::Runtime may exist at a time");
  g_runtime = this;
  engine_.SetScene(&scene_);
  engine_.SetInputStage(&input_);
  engine_.SetAnimationStage(&animation_);
  engine_.SetSaveStage(&settings_);
  RegisterEngineComponents(resources_.Components());
  SetAudioBackend(std::make_unique<SilentAudio>(engine_));
  engine_.on_hold = [this](Engine::HoldReason reason, bool on, bool held) {
    if (trace_)
      trace_->Event(on ? "hold" : "hold-end",
                    nlohmann::json{{"reason", Engine::HoldName(reason)}, {"held", held}});
    if (audio_) audio_->SetHeld(held);
  };
  if (!options_.trace_file.empty()) {
    trace_ = std::make_unique<Trace>(options_.trace_file, engine_, scene_);
    if (trace_->Ok()) {
      Trace* trace = trace_.get();
      engine_.SetFrameStart([trace] { trace->BeginFrame(); });
      settings_.on_write = [trace](std::string_view key, int value) {
        trace->Event("setting", nlohmann::json{{"key", std::string(key)}, {"value", value}});
      };
    } else {
      trace_open_error_ = trace_->OpenError();
      trace_.reset();
    }
  }
}

Runtime::~Runtime() {
  engine_.MainQueue().Close();
  workers_->WaitIdle();
  // Every change is written, and reported to the game while it is still there to hear it.
  settings_.Flush();
  // Hooks run without the lock, so one may register another; those run too.
  for (;;) {
    std::function<void()> hook;
    {
      std::lock_guard lock(shutdown_mutex_);
      if (shutdown_.empty()) break;
      hook = std::move(shutdown_.back());
      shutdown_.pop_back();
    }
    hook();
  }
  scene_.Clear();
  engine_.on_hold = nullptr;
  // Joined while the services they may reach are still installed, and before the trace they may
  // report to closes.
  workers_.reset();
  trace_.reset();
  g_runtime = nullptr;
}

std::string Runtime::Config(const std::string& key) const {
  auto it = options_.config.find(key);
  return it == options_.config.end() ? std::string() : it->second;
}

void Runtime::Step(double unscaled_seconds) {
  engine_.Step(unscaled_seconds);
  if (trace_) trace_->EndFrame();
}

void Runtime::AtShutdown(std::function<void()> hook) {
  std::lock_guard lock(shutdown_mutex_);
  shutdown_.push_back(std::move(hook));
}

void Runtime::SetAudioBackend(std::unique_ptr<AudioBackend> backend) {
  audio_ = std::move(backend);
  if (audio_ && engine_.Held()) audio_->SetHeld(true);
}

}  // namespace platform
