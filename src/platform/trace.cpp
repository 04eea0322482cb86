/*
 * Turns callbacks from the scene, UI, audio, animation, log and engine into lines of JSON text in
 * one file. Nearly all go through Event, which takes mutex_ and has Write stamp and append the
 * line; slider changes are held back until EndFrame. BeginFrame must run before a frame's events,
 * since Write stamps them with the clock it stored. When the file did not open, no observer is
 * registered and the public calls write nothing.
 */
#include "platform/trace.h"

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

#include "platform/engine.h"
#include "platform/log.h"

namespace platform {

using Json = nlohmann::json;

namespace {
// Shortest text that reads back as the same float, so traces stay small and exact.
Json Number(float value) {
  return Json(static_cast<double>(value));
}
}  // namespace

Trace::Trace(const std::string& file, Engine& engine, Scene& scene)
    : file_(file), engine_(engine), scene_(scene), out_(std::fopen(file.c_str(), "w")) {
  if (!out_) {
    // errno is copied first, because building the message allocates and could change it.
    const int cause = errno;
    open_error_ = "cannot create the trace file " + file_ + ": " +
                  (cause ? std::string(std::strerror(cause)) : std::string("open failed"));
    return;
  }
  scene_.AddObserver(this);
  SetUiObserver(this);
  SetAudioObserver(this);
  SetAnimationObserver(this);
  log_sink_ = log::AddSink([this](log::Level level, std::string_view text) {
    Event("log", Json{{"level", log::LevelName(level)}, {"msg", std::string(text)}});
  });
  engine_.on_time_scale = [this](float scale) {
    Event("timescale", Json{{"value", Number(scale)}});
  };
}

// Every hook holds a pointer to this object, so they are undone before the file closes. The engine
// and scene are held by reference and must outlive the trace.
Trace::~Trace() {
  if (!out_) return;
  log::RemoveSink(log_sink_);
  scene_.RemoveObserver(this);
  // An observer set later by someone else stays in place.
  if (GetUiObserver() == this) SetUiObserver(nullptr);
  if (GetAudioObserver() == this) SetAudioObserver(nullptr);
  if (GetAnimationObserver() == this) SetAnimationObserver(nullptr);
  engine_.on_time_scale = nullptr;
  std::fclose(out_);
}

// Call with mutex_ held. The values are moved out of `fields`, leaving it spent.
void Trace::Write(std::string_view kind, Json& fields) {
  // Ordered: every line starts t, rt, f, ev, then the event's own fields.
  nlohmann::ordered_json line = nlohmann::ordered_json::object();
  line["t"] = time_.load();
  line["rt"] = real_time_.load();
  line["f"] = frame_.load();
  line["ev"] = std::string(kind);
  // A json object iterates in key order, so a tap line reads t, rt, f, ev, hit, path, x, y. A
  // field named like one of the first four would overwrite it.
  for (auto& [key, value] : fields.items()) line[key] = std::move(value);
  // Invalid UTF-8 is replaced; the default handler would throw in the middle of an event.
  std::string text = line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  text += '\n';
  if (std::fwrite(text.data(), 1, text.size(), out_) != text.size()) NoteError();
}

void Trace::NoteError() {
  // Only the first error is kept. It is stored rather than logged, since a log call could come
  // back through the sink and lock mutex_ again.
  if (!write_error_.empty()) return;
  const int cause = errno;
  write_error_ = "cannot write the trace file " + file_ + ": " +
                 (cause ? std::string(std::strerror(cause)) : std::string("write failed"));
  failed_ = true;
}

void Trace::Flush() {
  if (!out_) return;
  std::lock_guard lock(mutex_);
  if (std::fflush(out_) != 0) NoteError();
}

std::string Trace::WriteError() const {
  std::lock_guard lock(mutex_);
  return write_error_;
}

// The clock is copied into atomics so that a thread logging mid-frame never reads the engine
// itself.
void Trace::BeginFrame() {
  time_ = engine_.Time();
  real_time_ = engine_.RunTime();
  frame_ = engine_.FrameCount();
}

void Trace::Event(std::string_view kind) {
  Event(kind, Json::object());
}

void Trace::Event(std::string_view kind, Json fields) {
  if (!out_) return;
  std::lock_guard lock(mutex_);
  Write(kind, fields);
}

// Flushed once a frame, so that a reader following the file live sees each frame whole; an
// empty buffer costs no write.
void Trace::EndFrame() {
  if (!out_) return;
  std::lock_guard lock(mutex_);
  for (auto& [path, value] : sliders_) {
    Json fields{{"path", path}, {"value", Number(value)}};
    // Write, not Event: mutex_ is already held and is not recursive.
    Write("slider", fields);
  }
  sliders_.clear();
  if (std::fflush(out_) != 0) NoteError();
}

void Trace::OnActiveSet(SceneObject& object, bool value) {
  Event("active", Json{{"path", object.Path()}, {"value", value}});
}
void Trace::OnText(SceneObject& object, const std::string& value) {
  Event("text", Json{{"path", object.Path()}, {"value", value}});
}
void Trace::OnSprite(SceneObject& object, const Sprite* sprite) {
  Event("sprite", Json{{"path", object.Path()}, {"value", sprite ? Json(sprite->name) : Json()}});
}
void Trace::OnToggle(SceneObject& object, bool value) {
  Event("toggle", Json{{"path", object.Path()}, {"value", value}});
}
void Trace::OnSlider(SceneObject& object, float value) {
  std::lock_guard lock(mutex_);
  // Later values overwrite earlier ones: 0.25 then 0.5 in one frame gives a single line with 0.5.
  sliders_[object.Path()] = value;
}
void Trace::OnTap(glm::vec2 point, const std::string& asked, SceneObject* hit) {
  Event("tap", Json{{"path", asked},
                    {"x", Number(point.x)},
                    {"y", Number(point.y)},
                    {"hit", hit ? Json(hit->Path()) : Json()}});
}
void Trace::OnPlay(const AudioSource& source) {
  Event("sound", Json{{"name", source.clip ? source.clip->name : std::string()},
                      {"volume", Number(source.volume)},
                      {"pitch", Number(source.pitch)}});
}
void Trace::OnStop(const AudioSource& source) {
  Event("sound-stop", Json{{"name", source.clip ? source.clip->name : std::string()}});
}
void Trace::OnPause(const AudioSource& source) {
  Event("sound-pause", Json{{"name", source.clip ? source.clip->name : std::string()}});
}
void Trace::OnParam(SceneObject& object, std::string_view param, float value) {
  const auto* animator = object.GetComponent<Animator>();
  Json v = Number(value);
  if (animator && animator->Controller()) {
    int index = animator->Controller()->ParamIndex(param);
    // A known parameter that is not a float is written as a boolean, so 1.0 becomes true; a
    // negative index, meaning no such parameter, leaves the number.
    if (index >= 0 && animator->Controller()->params[index].kind != ParamKind::Float)
      v = value != 0.0f;
  }
  Event("anim", Json{{"path", object.Path()}, {"param", std::string(param)}, {"value", v}});
}

}  // namespace platform
