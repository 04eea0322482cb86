/*
 * Turns WAV files into stereo float clips and passes mixed sound to the page. Create opens the
 * page's audio with the object's own address, and the page hands that pointer back to
 * runway_audio_mix, which forwards to Mix. The object therefore has to stay where it is until its
 * destructor closes the page's audio.
 */
#include "platform/window/web_audio.h"

#include <emscripten.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/log.h"
#include "platform/resources.h"

extern "C" {
int runway_audio_open(void* backend);  // the output rate, or 0 without Web Audio
void runway_audio_close();
}

namespace platform::window {

namespace {

uint32_t Le32(const unsigned char* p) {
  // The top byte is widened to unsigned before its shift, as shifting it as an int could reach the
  // sign bit.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Le16(const unsigned char* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

}  // namespace

std::shared_ptr<PcmClip> ReadWav(const std::filesystem::path& file, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "cannot open it";
    return nullptr;
  }
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    error = "not a RIFF WAVE file";
    return nullptr;
  }
  int format = 0, channels = 0, rate = 0, bits = 0;
  const unsigned char* data = nullptr;
  size_t data_size = 0;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const uint32_t size = Le32(&bytes[at + 4]);
    const size_t body = at + 8;
    // The loop condition keeps body within the file, so the subtraction cannot wrap; comparing
    // this way also avoids overflow from adding a huge size.
    if (size > bytes.size() - body) {
      error = "a chunk runs past the end of the file";
      return nullptr;
    }
    if (std::memcmp(&bytes[at], "fmt ", 4) == 0 && size >= 16) {
      format = Le16(&bytes[body]);
      channels = Le16(&bytes[body + 2]);
      rate = static_cast<int>(Le32(&bytes[body + 4]));
      bits = Le16(&bytes[body + 14]);
    } else if (std::memcmp(&bytes[at], "data", 4) == 0) {
      data = &bytes[body];
      data_size = size;
    }
    // RIFF pads odd chunks to an even length: a 5 byte body moves on by 6.
    at = body + size + (size & 1);
  }
  const bool pcm = format == 1 && (bits == 8 || bits == 16);
  const bool floats = format == 3 && bits == 32;
  if (!data || (!pcm && !floats) || channels < 1 || channels > 2 || rate <= 0) {
    error = "not 8 or 16 bit PCM or 32 bit float, mono or stereo";
    return nullptr;
  }
  const size_t sample_bytes = static_cast<size_t>(bits / 8);
  // A trailing partial frame is dropped: 10 data bytes of 16 bit stereo make 10 / 4 = 2 frames.
  const size_t frames = data_size / (sample_bytes * static_cast<size_t>(channels));
  auto clip = std::make_shared<PcmClip>();
  clip->rate = rate;
  clip->samples.resize(frames * 2);
  auto sample = [&](size_t index) -> float {
    const unsigned char* p = data + index * sample_bytes;
    // 8 bit WAV samples are unsigned with silence at 128, so 0 becomes -1.0 and 255 about 0.992.
    if (bits == 8) return (static_cast<int>(p[0]) - 128) / 128.0f;
    if (bits == 16) return static_cast<int16_t>(Le16(p)) / 32768.0f;
    float value;
    std::memcpy(&value, p, sizeof value);
    return value;
  };
  for (size_t f = 0; f < frames; ++f) {
    const size_t first = f * static_cast<size_t>(channels);
    clip->samples[2 * f] = sample(first);
    // Mono is copied to both sides, so a clip always holds two floats a frame.
    clip->samples[2 * f + 1] = sample(channels == 2 ? first + 1 : first);
  }
  return clip;
}

std::unique_ptr<WebAudio> WebAudio::Create() {
  std::unique_ptr<WebAudio> audio(new WebAudio(48000));
  const int rate = runway_audio_open(audio.get());
  if (rate <= 0) return nullptr;
  if (rate != 48000) {
    // The mixer's rate is fixed at construction, so another rate needs a new object. The old one
    // is destroyed within reset, which closes the page's audio before it is opened again with the
    // new address.
    audio.reset(new WebAudio(rate));
    runway_audio_open(audio.get());
  }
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

// The page's audio callback.
extern "C" EMSCRIPTEN_KEEPALIVE const float* runway_audio_mix(void* backend, int frames) {
  return static_cast<platform::window::WebAudio*>(backend)->Mix(frames);
}
