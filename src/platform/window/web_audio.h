#pragma once
// Sound in the browser: the window's mixer, fed to Web Audio by the page, which asks for frames
// on its audio callback (web/runway_lib.js). Clips are read from their WAV files here, as there is
// no SDL in the page. The page's audio starts on the first tap, as browsers require.

#include <filesystem>
#include <memory>
#include <string>

#include "platform/audio.h"
#include "platform/window/mixer.h"

namespace platform::window {

// A PCM WAV file (8 or 16 bit integer or 32 bit float, mono or stereo) as stereo float frames;
// null with the reason when it is not one.
std::shared_ptr<PcmClip> ReadWav(const std::filesystem::path& file, std::string& error);

class WebAudio : public MixedAudio {
 public:
  // Null when the page has no Web Audio.
  static std::unique_ptr<WebAudio> Create();
  ~WebAudio() override;
  // The page's audio callback: `frames` stereo frames into the returned buffer.
  const float* Mix(int frames);

 private:
  explicit WebAudio(int rate) : MixedAudio(rate) {}
  std::shared_ptr<const PcmClip> Decode(const AudioClip& clip, std::string& error) override {
    return ReadWav(clip.file, error);
  }

  std::vector<float> buffer_;
};

}  // namespace platform::window
