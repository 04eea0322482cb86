#include "platform/window/web_audio.h"

#include <emscripten.h>

extern "C" {
// 1, and the page makes its audio context soon and reports its rate; 0 without Web Audio.
int runway_audio_open(void* backend);
void runway_audio_close();
}

namespace platform::window {

std::unique_ptr<WebAudio> WebAudio::Create() {
  std::unique_ptr<WebAudio> audio(new WebAudio(48000));
  if (!runway_audio_open(audio.get())) return nullptr;
  return audio;
}

WebAudio::~WebAudio() {
  runway_audio_close();
}

// The result holds frames * 2 floats owned by this object, and the next call overwrites them or
// may move them.
const float* WebAudio::Mix(int frames) {
  buffer_.resize(static_cast<size_t>(frames) * 2);
  mixer_.Mix(buffer_.data(), frames);
  return buffer_.data();
}

}  // namespace platform::window

// The page's audio callbacks: its context's rate once it is made, then frames as it asks.
extern "C" EMSCRIPTEN_KEEPALIVE void runway_audio_rate(void* backend, int rate) {
  static_cast<platform::window::WebAudio*>(backend)->SetOutputRate(rate);
}

// The page's audio callback.
extern "C" EMSCRIPTEN_KEEPALIVE const float* runway_audio_mix(void* backend, int frames) {
  return static_cast<platform::window::WebAudio*>(backend)->Mix(frames);
}
