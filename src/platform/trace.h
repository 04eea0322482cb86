#pragma once
// The trace: every observable event of a run as one JSON object per line, in order:
//   {"t": scaled seconds, "rt": seconds of the run, held time included, "f": frame, "ev": KIND,
//    ...}
// Kinds: log, sound, sound-stop, sound-pause, active, text, sprite, toggle, slider (at most once
// per frame per slider), tap, setting, anim, timescale, hold, hold-end, end, and those that
// services add (ad, remote). Without a trace nothing is observed, so a run without one pays nothing
// per frame.

#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace platform {

class Engine;

class Trace : public SceneObserver,
              public UiObserver,
              public AudioObserver,
              public AnimationObserver {
 public:
  // Writes to `file`; Ok() tells whether it could be opened, OpenError() why not.
  Trace(const std::string& file, Engine& engine, Scene& scene);
  ~Trace() override;
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;
  bool Ok() const { return out_ != nullptr; }
  const std::string& OpenError() const { return open_error_; }
  // Any thread. Pushes what is buffered to the file.
  void Flush();
  // Any thread. The first write error (disk full, ...), naming the file; empty while none.
  std::string WriteError() const;
  bool Failed() const { return failed_.load(std::memory_order_relaxed); }

  // Any thread. `fields` is an object whose keys follow t, rt, f and ev.
  void Event(std::string_view kind);
  void Event(std::string_view kind, nlohmann::json fields);
  // Takes the clock for the events of this frame (any thread may log during it).
  void BeginFrame();
  // Called by the runtime after each frame: writes the frame's last slider values.
  void EndFrame();

  void OnActiveSet(SceneObject& object, bool value) override;
  void OnText(SceneObject& object, const std::string& value) override;
  void OnSprite(SceneObject& object, const Sprite* sprite) override;
  void OnToggle(SceneObject& object, bool value) override;
  void OnSlider(SceneObject& object, float value) override;
  void OnTap(glm::vec2 point, const std::string& asked, SceneObject* hit) override;
  void OnPlay(const AudioSource& source) override;
  void OnStop(const AudioSource& source) override;
  void OnPause(const AudioSource& source) override;
  void OnParam(SceneObject& object, std::string_view param, float value) override;

 private:
  void Write(std::string_view kind, nlohmann::json& fields);
  void NoteError();  // with mutex_ held
  std::string file_;
  Engine& engine_;
  Scene& scene_;
  std::FILE* out_ = nullptr;
  mutable std::mutex mutex_;
  std::string write_error_;
  std::string open_error_;
  std::atomic<bool> failed_{false};
  std::atomic<double> time_{0.0};
  std::atomic<double> real_time_{0.0};
  std::atomic<uint64_t> frame_{0};
  int log_sink_ = 0;
  std::map<std::string, float> sliders_;  // this frame's last value per slider path
};

}  // namespace platform
