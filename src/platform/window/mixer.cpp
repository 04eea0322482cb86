/*
 * Turns playing sounds into stereo float samples and hands them to an SDL audio device. MixedAudio
 * maps sources to voices keyed by the source's address, loads their clips through a cache and
 * passes per-frame changes on with Sync. Mixer keeps the voices under one mutex, because the
 * device's callback runs Mix on its own thread while the game starts, alters and stops them. Mix
 * advances each active voice, adds it to the buffer and erases it once it ends, which is what
 * turns Playing false.
 */
#include "platform/window/mixer.h"

#ifndef __EMSCRIPTEN__
#include <SDL.h>
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cmath>

#include "platform/log.h"

namespace platform::window {

void Mixer::Start(VoiceId id, std::shared_ptr<const PcmClip> clip, float volume, float pitch,
                  bool loop) {
  Voice voice;
  if (clip && clip->Streamed()) {
    std::string error;
    voice.stream = VorbisStream::Open(clip, error);
    if (!voice.stream) {
      log::Warning("a streamed sound cannot be decoded (" + error + "); it plays silent");
      // With no clip the voice has length 0, so the next Mix that isn't held erases it.
      clip = nullptr;
    }
  }
  // Taken only after the decoder is open, so that opening a stream doesn't hold up Mix on the
  // device's thread.
  std::lock_guard lock(mutex_);
  voice.clip = std::move(clip);
  voice.volume = volume;
  voice.pitch = pitch;
  voice.loop = loop;
  // Replaces any voice under this id; the fresh Voice starts at position 0 and unpaused.
  voices_[id] = std::move(voice);
}

void Mixer::Set(VoiceId id, float volume, float pitch, bool loop) {
  std::lock_guard lock(mutex_);
  if (auto it = voices_.find(id); it != voices_.end()) {
    it->second.volume = volume;
    it->second.pitch = pitch;
    it->second.loop = loop;
  }
}

void Mixer::SetPaused(VoiceId id, bool paused) {
  std::lock_guard lock(mutex_);
  if (auto it = voices_.find(id); it != voices_.end()) it->second.paused = paused;
}

void Mixer::Stop(VoiceId id) {
  std::lock_guard lock(mutex_);
  voices_.erase(id);
}

bool Mixer::Playing(VoiceId id) const {
  std::lock_guard lock(mutex_);
  return voices_.count(id) != 0;
}

void Mixer::SetAllPaused(bool paused) {
  std::lock_guard lock(mutex_);
  all_paused_ = paused;
}

void Mixer::SetOutputRate(int rate) {
  std::lock_guard lock(mutex_);
  // Mix divides by the rate, so zero or a negative value leaves the old one in place.
  if (rate > 0) rate_ = rate;
}

void Mixer::Mix(float* out, int frames) {
  // Silence is written before the held check, so a held mixer still fills the device's buffer.
  std::fill(out, out + static_cast<size_t>(frames) * 2, 0.0f);
  std::lock_guard lock(mutex_);
  if (all_paused_) return;
  for (auto it = voices_.begin(); it != voices_.end();) {
    Voice& v = it->second;
    const size_t length = v.clip ? v.clip->Frames() : 0;
    // An empty clip is erased even when paused; a pitch of zero or less keeps the voice where it
    // is, still counted as playing.
    if (length == 0 || v.pitch <= 0.0f) {
      it = length == 0 ? voices_.erase(it) : std::next(it);
      continue;
    }
    if (v.paused) {
      ++it;
      continue;
    }
    // Clip frames per output frame: a 24000 Hz clip at pitch 1 into 48000 Hz steps by 0.5, so
    // every second output frame is interpolated.
    const double step = static_cast<double>(v.pitch) * v.clip->rate / rate_;
    const float* s = v.clip->samples.data();
    VorbisStream* stream = v.stream.get();
    bool ended = false;
    for (int f = 0; f < frames; ++f) {
      if (v.position >= static_cast<double>(length)) {
        if (!v.loop) {
          ended = true;
          break;
        }
        // Removes whole passes and keeps the fraction: length 100 and position 250.5 give 50.5, so
        // the loop doesn't drift.
        v.position -= static_cast<double>(length) * std::floor(v.position / length);
      }
      // Linear interpolation between neighbouring frames (wrapping when looping).
      size_t i0 = static_cast<size_t>(v.position);
      // At position 99.25 of 100 frames, i0 is 99 and i1 is 0 when looping, otherwise 99 again,
      // which holds the last sample.
      size_t i1 = i0 + 1 < length ? i0 + 1 : (v.loop ? 0 : i0);
      float t = static_cast<float>(v.position - static_cast<double>(i0));
      float a[2], b[2];
      if (stream) {
        // Copied out: the next frame may move the stream's window.
        const float* first = stream->Frame(i0);
        a[0] = first[0];
        a[1] = first[1];
        const float* second = i1 == 0 && i0 != 0 ? stream->FirstFrame() : stream->Frame(i1);
        b[0] = second[0];
        b[1] = second[1];
      } else {
        a[0] = s[2 * i0];
        a[1] = s[2 * i0 + 1];
        b[0] = s[2 * i1];
        b[1] = s[2 * i1 + 1];
      }
      out[2 * f] += v.volume * (a[0] + (b[0] - a[0]) * t);
      out[2 * f + 1] += v.volume * (a[1] + (b[1] - a[1]) * t);
      v.position += step;
    }
    // Catches a voice that reached its end on the buffer's last frame, so it is gone now and not
    // one Mix later.
    if (!ended && !v.loop && v.position >= static_cast<double>(length)) ended = true;
    it = ended ? voices_.erase(it) : std::next(it);
  }
  // Clamped after all voices are summed: 0.8 and 0.7 add to 1.5 and come out as 1.
  for (int i = 0; i < frames * 2; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

std::shared_ptr<const PcmClip> MixedAudio::Load(const AudioClip& clip) {
  if (auto it = clips_.find(&clip); it != clips_.end()) return it->second;
  std::string error;
  std::shared_ptr<const PcmClip> pcm = LoadVorbis(clip.file, error);
  if (!pcm) {
    log::Warning(clip.file.string() + ": cannot read the sound (" + error + "); it plays silent");
    pcm = std::make_shared<PcmClip>();
  }
  // A failed load is cached too, so the file is neither retried nor warned about again.
  clips_.emplace(&clip, pcm);
  return pcm;
}

void MixedAudio::Play(AudioSource& source) {
  if (!source.clip) return;
  sources_[&source] = &source;
  mixer_.Start(&source, Load(*source.clip), source.volume, source.pitch, source.loop);
}

void MixedAudio::Pause(AudioSource& source) {
  // Keeps the voice and its position; Play doesn't resume it but starts again from the beginning.
  mixer_.SetPaused(&source, true);
}

void MixedAudio::Stop(AudioSource& source) {
  mixer_.Stop(&source);
  sources_.erase(&source);
}

void MixedAudio::Forget(AudioSource& source) {
  Stop(source);
}

bool MixedAudio::IsPlaying(const AudioSource& source) const {
  return mixer_.Playing(&source);
}

void MixedAudio::Sync() {
  // Reads through the stored pointers, so a source must be forgotten before it is destroyed.
  // Voices that ended by themselves remain listed here, and Set ignores their ids.
  for (auto& [id, source] : sources_) mixer_.Set(id, source->volume, source->pitch, source->loop);
}

#ifndef __EMSCRIPTEN__  // the browser feeds the mixer to Web Audio instead (web_audio.h)
namespace {

// ALSA prints its own lines on stderr when there is no sound card; the missing device is
// reported once, as an info line, so its messages are dropped. SDL loads the same library.
void QuietAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

void QuietAlsa() {
  // Opened once and kept open, since the handler stays installed in the library.
  static void* alsa = dlopen("libasound.so.2", RTLD_LAZY);
  if (!alsa) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
    set(&QuietAlsaMessage);
}

}  // namespace

std::unique_ptr<SdlAudio> SdlAudio::Create(std::string& error) {
  QuietAlsa();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = 48000;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &SdlAudio::Callback;
  std::unique_ptr<SdlAudio> audio;
  // The callback's user data must be the object, which needs the device id: open, then attach.
  SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) {
    error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  // The first open only learns the device's rate, which the mixer needs at construction.
  SDL_CloseAudioDevice(device);
  audio.reset(new SdlAudio(0, have.freq > 0 ? have.freq : 48000));
  want.freq = have.freq;
  want.userdata = audio.get();
  audio->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (audio->device_ == 0) {
    error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  // SDL opens devices paused, so the callback starts only here, with the object complete.
  SDL_PauseAudioDevice(audio->device_, 0);
  return audio;
}

SdlAudio::~SdlAudio() {
  // Closed before the base class destroys the mixer that the callback uses.
  if (device_) SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::Callback(void* self, unsigned char* stream, int bytes) {
  // A stereo float frame is 8 bytes, so 8192 bytes make 1024 frames.
  static_cast<SdlAudio*>(self)->mixer_.Mix(reinterpret_cast<float*>(stream),
                                           bytes / static_cast<int>(2 * sizeof(float)));
}

#endif

}  // namespace platform::window
