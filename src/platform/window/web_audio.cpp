#include "platform/window/web_audio.h"

#include <emscripten.h>

extern "C" {
int runway_audio_open(void* backend);  // the output rate, or 0 without Web Audio
void runway_audio_close();
}

namespace platform::window {

std::unique_ptr<WebAudio> WebAudio::Create() {
  std::unique_ptr<WebAudio> audio(new WebAudio(48000));
  const int rate = runway_audio_open(audio.get());
  if (rate <= 0) return nullptr;
  if (rate != 48000) {
    audio.reset(new WebAudio(rate));
    runway_audio_open(audio.get());
  }
  return audio;
}

WebAudio::~WebAudio() {
  runway_audio_close();
}

const float* WebAudio::Mix(int frames) {
  buffer_.resize(static_cast<size_t>(frames) * 2);
  mixer_.Mix(buffer_.data(), frames);
  return buffer_.data();
}

}  // namespace platform::window

// The page's audio callback.
extern "C" EMSCRIPTEN_KEEPALIVE const float* runway_audio_mix(void* backend, int frames) {
  return static_cast<platform::window::WebAudio*>(backend)->Mix(frames);
}
