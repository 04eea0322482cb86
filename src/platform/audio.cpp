#include "platform/audio.h"

#include "platform/engine.h"

namespace platform {

namespace {
AudioObserver* g_observer = nullptr;
AudioBackend* g_backend = nullptr;
}  // namespace

AudioObserver* GetAudioObserver() {
  return g_observer;
}
void SetAudioObserver(AudioObserver* observer) {
  g_observer = observer;
}
AudioBackend* GetAudioBackend() {
  return g_backend;
}
void SetAudioBackend(AudioBackend* backend) {
  g_backend = backend;
}

void AudioSource::OnDestroy() {
  if (g_backend) g_backend->Forget(*this);
}

void AudioSource::Play() {
  paused_ = false;
  if (g_backend) g_backend->Play(*this);
  if (g_observer) g_observer->OnPlay(*this);
}

void AudioSource::Pause() {
  if (!IsPlaying()) return;
  paused_ = true;
  if (g_backend) g_backend->Pause(*this);
  if (g_observer) g_observer->OnPause(*this);
}

void AudioSource::Stop() {
  paused_ = false;
  if (g_backend) g_backend->Stop(*this);
  if (g_observer) g_observer->OnStop(*this);
}

bool AudioSource::IsPlaying() const {
  return !paused_ && g_backend && g_backend->IsPlaying(*this);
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
  double length = source.clip->length / (source.pitch > 0.0f ? source.pitch : 1.0f);
  return engine_.RealTime() - source.started < length;
}

}  // namespace platform
