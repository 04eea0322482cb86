#pragma once
// Audio: one listener and audio sources that play clips. Sound output is a back end: the silent
// one (headless, or no audio device) keeps time so that a source knows whether it still plays.

#include <string>

#include "platform/resources.h"
#include "platform/scene.h"

namespace platform {

class AudioSource;

// Where sources send their sound. Calls come on the main thread.
class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual void Play(AudioSource& source) = 0;
  virtual void Pause(AudioSource& source) = 0;
  virtual void Stop(AudioSource& source) = 0;
  virtual void Forget(AudioSource& source) = 0;  // the source is going away
  // Whether the source still sounds, given the engine's real time.
  virtual bool IsPlaying(const AudioSource& source) const = 0;
  // The engine is held (or no longer): every sound stops where it is, to go on after. The silent
  // back end needs nothing, as the real time it counts by stands still in a hold.
  virtual void SetHeld(bool /*held*/) {}
};

// Plays nothing; a source sounds for its clip's length divided by its pitch, or forever when it
// loops, counted in real time.
class SilentAudio : public AudioBackend {
 public:
  explicit SilentAudio(const class Engine& engine) : engine_(engine) {}
  void Play(AudioSource& source) override;
  void Pause(AudioSource& source) override;
  void Stop(AudioSource& source) override;
  void Forget(AudioSource&) override {}
  bool IsPlaying(const AudioSource& source) const override;

 private:
  const class Engine& engine_;
};

class AudioObserver {
 public:
  virtual ~AudioObserver() = default;
  virtual void OnPlay(const AudioSource& source) = 0;
  virtual void OnStop(const AudioSource& source) = 0;
  virtual void OnPause(const AudioSource& source) = 0;
};
// The live runtime's observer and back end (Runtime::SetAudioBackend installs one), or null.
AudioObserver* GetAudioObserver();
void SetAudioObserver(AudioObserver* observer);
AudioBackend* GetAudioBackend();

class AudioListener : public Component {};

class AudioSource : public Component {
 public:
  void OnDestroy() override;
  const AudioClip* clip = nullptr;
  bool loop = false;
  float volume = 1.0f;
  float pitch = 1.0f;
  bool play_on_awake = false;
  std::string output;  // mixer group; empty: the default output

  // Plays the clip from its beginning (restarts a playing source).
  void Play();
  void Pause();
  void Stop();
  bool IsPlaying() const;
  bool Paused() const { return paused_; }
  // Kept for the back end: when the current play started and how far it had got when paused.
  double started = -1.0;  // never played
  double paused_at = 0.0;

 private:
  bool paused_ = false;
};

}  // namespace platform
