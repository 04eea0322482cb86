#pragma once
// Sound in the browser: the window's mixer, fed to Web Audio by the page, which asks for frames
// on its audio callback (web/runway_lib.js). Clips are read from their WAV files here, as there is
// no SDL in the page. The page's audio starts on the first tap, as browsers require.

#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/audio.h"
#include "platform/window/mixer.h"

namespace platform::window {

// A PCM WAV file (8 or 16 bit integer or 32 bit float, mono or stereo) as stereo float frames;
// null with the reason when it is not one.
std::shared_ptr<PcmClip> ReadWav(const std::filesystem::path& file, std::string& error);

class WebAudio : public AudioBackend {
 public:
  // Null when the page has no Web Audio.
  static std::unique_ptr<WebAudio> Create();
  ~WebAudio() override;
  void Play(AudioSource& source) override;
  void Pause(AudioSource& source) override;
  void Stop(AudioSource& source) override;
  void Forget(AudioSource& source) override;
  bool IsPlaying(const AudioSource& source) const override;
  // Takes each playing source's volume, pitch and loop flag; once per frame.
  void Sync();
  void SetAllPaused(bool paused) { mixer_.SetAllPaused(paused); }
  // The page's audio callback: `frames` stereo frames into the returned buffer.
  const float* Mix(int frames);

 private:
  explicit WebAudio(int rate) : mixer_(rate) {}
  std::shared_ptr<const PcmClip> Load(const AudioClip& clip);

  Mixer mixer_;
  std::vector<float> buffer_;
  std::unordered_map<const AudioClip*, std::shared_ptr<const PcmClip>> clips_;
  std::unordered_map<const AudioSource*, AudioSource*> sources_;
};

}  // namespace platform::window
