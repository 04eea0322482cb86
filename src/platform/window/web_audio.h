#pragma once
// Sound in the browser: the window's mixer, fed to Web Audio by the page, which asks for frames
// on its audio callback (web/runway_lib.js). The page's audio starts on the first tap, as
// browsers require.

#include <memory>
#include <vector>

#include "platform/audio.h"
#include "platform/window/mixer.h"

namespace platform::window {

class WebAudio : public MixedAudio {
 public:
  // Null when the page has no Web Audio.
  static std::unique_ptr<WebAudio> Create();
  ~WebAudio() override;
  // The page's audio callback: `frames` stereo frames into the returned buffer.
  const float* Mix(int frames);
  // The page's audio context is made after the game starts; this is its rate.
  void SetOutputRate(int rate) { mixer_.SetOutputRate(rate); }

 private:
  explicit WebAudio(int rate) : MixedAudio(rate) {}

  std::vector<float> buffer_;
};

}  // namespace platform::window
