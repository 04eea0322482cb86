// Ogg Vorbis sounds: what the headless loader reads from the headers matches what the decoder
// makes, streamed music plays the decoded frames and loops without a click, and damaged files
// fail cleanly.

#include "platform/window/vorbis.h"

#include <gtest/gtest.h>

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/resources.h"
#include "platform/window/mixer.h"

namespace platform::window {
namespace {

namespace fs = std::filesystem;

const fs::path kAudio = fs::path(RUNWAY_SOURCE_CONTENT_DIR) / "Audio";

// The file decoded by stb_vorbis's own whole-file call, as mono samples in -1..1.
std::vector<float> Reference(const fs::path& file, int* rate = nullptr) {
  int channels = 0, sample_rate = 0;
  short* output = nullptr;
  const int frames =
      stb_vorbis_decode_filename(file.string().c_str(), &channels, &sample_rate, &output);
  EXPECT_GT(frames, 0) << file;
  std::vector<float> mono;
  for (int i = 0; i < frames; ++i) mono.push_back(output[i * channels] / 32768.0f);
  std::free(output);
  if (rate) *rate = sample_rate;
  return mono;
}

std::vector<unsigned char> Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<fs::path> ShippedSounds(bool music) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(kAudio))
    if (entry.path().extension() == ".ogg" &&
        (entry.path().stem().string().rfind("BG", 0) == 0) == music)
      files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

TEST(Vorbis, ShippedSoundsDecodeToTheLengthTheirHeadersGive) {
  std::vector<fs::path> files = ShippedSounds(false);
  const std::vector<fs::path> music = ShippedSounds(true);
  files.insert(files.end(), music.begin(), music.end());
  ASSERT_EQ(files.size(), 13u);
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    OggVorbisHeader header;
    ASSERT_EQ(ReadOggVorbisHeader(file, header), "");
    int rate = 0;
    const std::vector<float> reference = Reference(file, &rate);
    EXPECT_EQ(header.frames, reference.size());
    EXPECT_EQ(header.sample_rate, rate);
    std::string error;
    std::shared_ptr<PcmClip> clip = LoadVorbis(file, error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->Frames(), reference.size());
    EXPECT_EQ(clip->Streamed(), reference.size() > kStreamedClipSeconds * rate);
    // A short sound is decoded whole, on both sides alike.
    for (size_t f = 0; !clip->Streamed() && f < reference.size(); f += 97) {
      EXPECT_NEAR(clip->samples[2 * f], reference[f], 1.5f / 32768);
      EXPECT_EQ(clip->samples[2 * f], clip->samples[2 * f + 1]);
    }
  }
}

TEST(Vorbis, MusicLastsHalfAMinuteToAMinuteAndLoopsWithoutAClick) {
  const std::vector<fs::path> music = ShippedSounds(true);
  ASSERT_EQ(music.size(), 4u);
  for (const fs::path& file : music) {
    SCOPED_TRACE(file.filename().string());
    int rate = 0;
    const std::vector<float> x = Reference(file, &rate);
    const double seconds = static_cast<double>(x.size()) / rate;
    EXPECT_GE(seconds, 30.0);
    EXPECT_LE(seconds, 60.0);
    // Across the seam (last sample, then the first) the waveform and its slope change no more
    // than they do in all but a thousandth of the track.
    std::vector<float> steps, bends;
    for (size_t i = 1; i + 1 < x.size(); ++i) {
      steps.push_back(std::abs(x[i + 1] - x[i]));
      bends.push_back(std::abs(x[i + 1] - 2 * x[i] + x[i - 1]));
    }
    auto limit = [](std::vector<float> v) {
      std::nth_element(v.begin(), v.begin() + v.size() * 999 / 1000, v.end());
      return v[v.size() * 999 / 1000];
    };
    const size_t last = x.size() - 1;
    EXPECT_LE(std::abs(x[0] - x[last]), limit(steps));
    EXPECT_LE(std::abs(x[0] - 2 * x[last] + x[last - 1]), limit(bends));
    EXPECT_LE(std::abs(x[1] - 2 * x[0] + x[last]), limit(bends));
  }
}

TEST(Vorbis, AStreamedVoicePlaysTheDecodedFramesOnAcrossItsLoop) {
  const fs::path file = kAudio / "BG1.ogg";
  int rate = 0;
  const std::vector<float> reference = Reference(file, &rate);
  std::string error;
  std::shared_ptr<PcmClip> clip = LoadVorbis(file, error);
  ASSERT_TRUE(clip && clip->Streamed()) << error;
  const size_t length = reference.size();
  // At the clip's own rate, then slower, so that frames are blended, the last into the first.
  for (float pitch : {1.0f, 0.75f}) {
    SCOPED_TRACE(testing::Message() << "pitch " << pitch);
    Mixer mixer(rate);
    const int kVoice = 0;
    mixer.Start(&kVoice, clip, 1.0f, pitch, true);
    const size_t frames = static_cast<size_t>((length + 3000) / pitch);
    std::vector<float> out(frames * 2);
    for (size_t at = 0; at < frames; at += 1024)
      mixer.Mix(&out[2 * at], static_cast<int>(std::min<size_t>(1024, frames - at)));
    int wrong = 0;
    for (size_t f = 0; f < frames; ++f) {
      const double position = std::fmod(f * static_cast<double>(pitch), length);
      const size_t i0 = static_cast<size_t>(position);
      const float t = static_cast<float>(position - i0);
      const float expected = reference[i0] + (reference[(i0 + 1) % length] - reference[i0]) * t;
      if (std::abs(out[2 * f] - expected) > 2.0f / 32768 || out[2 * f] != out[2 * f + 1]) ++wrong;
    }
    EXPECT_EQ(wrong, 0) << "of " << frames << " frames";
    EXPECT_TRUE(mixer.Playing(&kVoice));
  }
}

TEST(Vorbis, DamagedFilesFailOrPlayWithinTheirLength) {
  const std::vector<unsigned char> music = Bytes(kAudio / "BG2.ogg");
  const std::vector<unsigned char> effect = Bytes(kAudio / "Win.ogg");
  // Every seventh byte of `count` from `from` on flipped; the headers and the last page stay
  // whole.
  auto damaged = [](std::vector<unsigned char> bytes, size_t from, size_t count) {
    for (size_t i = from; i < from + count; i += 7) bytes[i] ^= 0x5a;
    return bytes;
  };
  enum Opens { kNo, kYes, kEither };
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    Opens opens;
  };
  for (Case& c : std::vector<Case>{
           {"empty", {}, kNo},
           {"not Ogg", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, kNo},
           {"headers only", std::vector<unsigned char>(effect.begin(), effect.begin() + 60), kNo},
           // Its sound is all on its last page, so the length goes with it.
           {"damaged sound data", damaged(effect, 4000, 1500), kEither},
           {"damaged music data", damaged(music, music.size() / 3, 4096), kYes},
       }) {
    SCOPED_TRACE(c.name);
    std::string error;
    std::shared_ptr<PcmClip> clip = VorbisClip(c.bytes, error);
    EXPECT_EQ(clip == nullptr, !error.empty());
    if (c.opens != kEither) {
      EXPECT_EQ(clip != nullptr, c.opens == kYes) << error;
    }
    if (!clip) continue;
    // Whatever the damage decodes to, playing it stays inside the clip and ends.
    Mixer mixer(clip->rate);
    const int kVoice = 0;
    mixer.Start(&kVoice, clip, 1.0f, 1.0f, false);
    std::vector<float> out(2 * 4096);
    for (size_t played = 0; played <= clip->Frames() + 4096; played += 4096)
      mixer.Mix(out.data(), 4096);
    EXPECT_FALSE(mixer.Playing(&kVoice));
  }
}

}  // namespace
}  // namespace platform::window
