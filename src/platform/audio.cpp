/*
 * Sources pass play, pause and stop first to the live runtime's back end and then to its observer;
 * either may be absent. The silent back end keeps the start time in the source itself and works
 * out from the engine's real time whether the clip would still be running.
 */
#include "platform/audio.h"

#include "platform/engine.h"
#include "platform/runtime.h"

namespace platform {

AudioObserver* GetAudioObserver() {
  return Runtime::Exists() ? Runtime::Get().GetAudioObserver() : nullptr;
}
void SetAudioObserver(AudioObserver* observer) {
  // Without a run nothing is installed, so there is nothing to take back.
  if (observer || Runtime::Exists()) Runtime::Get().SetAudioObserver(observer);
}
AudioBackend* GetAudioBackend() {
  return Runtime::Exists() ? Runtime::Get().Audio() : nullptr;
}

void AudioSource::OnDestroy() {
  if (AudioBackend* backend = GetAudioBackend()) backend->Forget(*this);
}

void AudioSource::Play() {
  paused_ = false;
  if (AudioBackend* backend = GetAudioBackend()) backend->Play(*this);
  if (AudioObserver* observer = GetAudioObserver()) observer->OnPlay(*this);
}

void AudioSource::Pause() {
  // A source that has ended or is already paused is left alone, and the observer hears nothing.
  if (!IsPlaying()) return;
  paused_ = true;
  if (AudioBackend* backend = GetAudioBackend()) backend->Pause(*this);
  if (AudioObserver* observer = GetAudioObserver()) observer->OnPause(*this);
}

void AudioSource::Stop() {
  paused_ = false;
  if (AudioBackend* backend = GetAudioBackend()) backend->Stop(*this);
  if (AudioObserver* observer = GetAudioObserver()) observer->OnStop(*this);
}

bool AudioSource::IsPlaying() const {
  // The silent back end leaves the start time untouched on a pause, so this flag has to answer
  // first.
  if (paused_) return false;
  const AudioBackend* backend = GetAudioBackend();
  return backend && backend->IsPlaying(*this);
}

void SilentAudio::Play(AudioSource& source) {
  source.started = engine_.RealTime();
}

void SilentAudio::Pause(AudioSource& source) {
  source.paused_at = engine_.RealTime();
}

void SilentAudio::Stop(AudioSource& source) {
  source.started = -1.0;
}

bool SilentAudio::IsPlaying(const AudioSource& source) const {
  if (source.started < 0.0 || !source.clip) return false;
  if (source.loop) return true;
  // A 3-second clip at pitch 1.5 lasts 2 seconds; a zero or negative pitch counts as 1.
  double length = source.clip->length / (source.pitch > 0.0f ? source.pitch : 1.0f);
  return engine_.RealTime() - source.started < length;
}

}  // namespace platform
