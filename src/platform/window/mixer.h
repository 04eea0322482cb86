#pragma once
// Sound out: a small software mixer (every voice with its volume, pitch by resampling, loop,
// pause and stop) and the SDL2 audio back end that feeds it to the device.

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/audio.h"
#include "platform/window/vorbis.h"

namespace platform::window {

// Mixes voices into stereo float output. Thread-safe: the device's thread calls Mix while the
// main thread starts and changes voices. A streamed clip's decoder is made by Start, on the
// caller's thread, and then used only by Mix.
class Mixer {
 public:
  using VoiceId = const void*;
  explicit Mixer(int output_rate) : rate_(output_rate) {}

  // (Re)starts a voice from the clip's beginning.
  void Start(VoiceId id, std::shared_ptr<const PcmClip> clip, float volume, float pitch, bool loop);
  void Set(VoiceId id, float volume, float pitch, bool loop);
  void SetPaused(VoiceId id, bool paused);
  void Stop(VoiceId id);
  // Whether the voice exists and has not reached its end (a paused voice still plays).
  bool Playing(VoiceId id) const;
  // Holds every voice where it is (the game went to the background).
  void SetAllPaused(bool paused);
  // Writes `frames` stereo frames (overwriting `out`).
  void Mix(float* out, int frames);
  // The rate Mix writes at, when the device that takes it is known only later.
  void SetOutputRate(int rate);

 private:
  struct Voice {
    std::shared_ptr<const PcmClip> clip;
    std::unique_ptr<VorbisStream> stream;  // a streamed clip's decoder
    double position = 0.0;                 // in clip frames
    float volume = 1.0f;
    float pitch = 1.0f;
    bool loop = false;
    bool paused = false;
  };
  int rate_;
  mutable std::mutex mutex_;
  std::unordered_map<VoiceId, Voice> voices_;
  bool all_paused_ = false;
};

// An audio back end that plays through the mixer: what the SDL device and the page's Web Audio
// share. A held game holds every voice where it is.
class MixedAudio : public AudioBackend {
 public:
  void Play(AudioSource& source) override;
  void Pause(AudioSource& source) override;
  void Stop(AudioSource& source) override;
  void Forget(AudioSource& source) override;
  bool IsPlaying(const AudioSource& source) const override;
  void SetHeld(bool held) override { mixer_.SetAllPaused(held); }
  // Takes each playing source's volume, pitch and loop flag; once per frame.
  void Sync();

 protected:
  explicit MixedAudio(int rate) : mixer_(rate) {}
  Mixer mixer_;

 private:
  std::shared_ptr<const PcmClip> Load(const AudioClip& clip);
  std::unordered_map<const AudioClip*, std::shared_ptr<const PcmClip>> clips_;
  std::unordered_map<const AudioSource*, AudioSource*> sources_;
};

// The SDL2 audio back end. Create() answers null when there is no audio device (then the silent
// back end stays in place).
class SdlAudio : public MixedAudio {
 public:
  static std::unique_ptr<SdlAudio> Create(std::string& error);
  ~SdlAudio() override;

 private:
  SdlAudio(unsigned device, int rate) : MixedAudio(rate), device_(device) {}
  static void Callback(void* self, unsigned char* stream, int bytes);

  unsigned device_;
};

}  // namespace platform::window
