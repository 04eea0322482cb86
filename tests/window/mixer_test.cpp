// The mixer: volume, pitch by resampling, looping, pausing and stopping of voices.

#include "platform/window/mixer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace platform::window {
namespace {

// A clip whose left channel counts frames (0, 1, 2, ...) and whose right channel is constant, so
// that the output shows where each voice is.
std::shared_ptr<PcmClip> Ramp(int frames, int rate = 100) {
  auto clip = std::make_shared<PcmClip>();
  clip->rate = rate;
  for (int i = 0; i < frames; ++i) {
    clip->samples.push_back(static_cast<float>(i) / 1000.0f);
    clip->samples.push_back(0.5f);
  }
  return clip;
}

std::vector<float> Mix(Mixer& mixer, int frames) {
  std::vector<float> out(static_cast<size_t>(frames) * 2, 99.0f);
  mixer.Mix(out.data(), frames);
  return out;
}

const int kA = 0, kB = 0;  // voice ids are addresses
const void* const kVoiceA = &kA;
const void* const kVoiceB = &kB;

TEST(Mixer, VolumeScalesAndVoicesAdd) {
  Mixer mixer(100);
  mixer.Start(kVoiceA, Ramp(10), 0.5f, 1.0f, false);
  std::vector<float> out = Mix(mixer, 4);
  EXPECT_FLOAT_EQ(out[1], 0.25f);
  EXPECT_FLOAT_EQ(out[6], 0.0015f);  // frame 3 at half volume
  mixer.Start(kVoiceB, Ramp(10), 1.0f, 1.0f, false);
  out = Mix(mixer, 1);
  EXPECT_FLOAT_EQ(out[1], 0.75f);  // both voices, output not yet clipped
  mixer.Set(kVoiceA, 2.0f, 1.0f, false);
  out = Mix(mixer, 1);
  EXPECT_FLOAT_EQ(out[1], 1.0f) << "the sum is clamped to full scale";
}

TEST(Mixer, PitchResamplesAndCountsTheClipRate) {
  struct Case {
    float pitch;
    int clip_rate;
    float frame_step;  // clip frames per output frame
  };
  for (Case c : {Case{1.0f, 100, 1.0f}, Case{2.0f, 100, 2.0f}, Case{0.5f, 100, 0.5f},
                 Case{1.0f, 50, 0.5f}, Case{1.5f, 200, 3.0f}}) {
    SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << " rate " << c.clip_rate);
    Mixer mixer(100);
    mixer.Start(kVoiceA, Ramp(100, c.clip_rate), 1.0f, c.pitch, false);
    std::vector<float> out = Mix(mixer, 5);
    for (int f = 0; f < 5; ++f) EXPECT_NEAR(out[2 * f], c.frame_step * f / 1000.0f, 1e-6f);
  }
}

TEST(Mixer, AnOutputRateLearntLaterResamplesForIt) {
  // The page's audio context comes after the mixer, at 50 frames a second instead of 100.
  Mixer mixer(100);
  mixer.SetOutputRate(50);
  mixer.Start(kVoiceA, Ramp(100, 100), 1.0f, 1.0f, false);
  std::vector<float> out = Mix(mixer, 3);
  EXPECT_NEAR(out[2], 0.002f, 1e-6f);
  EXPECT_NEAR(out[4], 0.004f, 1e-6f);
}

TEST(Mixer, AOneShotEndsAndALoopWraps) {
  Mixer mixer(100);
  mixer.Start(kVoiceA, Ramp(3), 1.0f, 1.0f, false);
  mixer.Start(kVoiceB, Ramp(3), 1.0f, 1.0f, true);
  std::vector<float> out = Mix(mixer, 7);
  // Frames 0..2 hold both voices; then only the loop, back at its start.
  EXPECT_FLOAT_EQ(out[2 * 2 + 1], 1.0f);
  EXPECT_FLOAT_EQ(out[2 * 3 + 1], 0.5f);
  EXPECT_FLOAT_EQ(out[2 * 3], 0.0f);
  EXPECT_FLOAT_EQ(out[2 * 4], 0.001f);
  EXPECT_FALSE(mixer.Playing(kVoiceA));
  EXPECT_TRUE(mixer.Playing(kVoiceB));
}

TEST(Mixer, PauseHoldsThePlaceAndStopSilences) {
  Mixer mixer(100);
  mixer.Start(kVoiceA, Ramp(10), 1.0f, 1.0f, false);
  Mix(mixer, 2);
  mixer.SetPaused(kVoiceA, true);
  std::vector<float> out = Mix(mixer, 3);
  EXPECT_FLOAT_EQ(out[1], 0.0f);
  EXPECT_TRUE(mixer.Playing(kVoiceA)) << "a paused voice still plays";
  mixer.SetPaused(kVoiceA, false);
  out = Mix(mixer, 1);
  EXPECT_FLOAT_EQ(out[0], 0.002f) << "resumes where it was paused";

  mixer.SetAllPaused(true);
  out = Mix(mixer, 1);
  EXPECT_FLOAT_EQ(out[1], 0.0f);
  mixer.SetAllPaused(false);
  out = Mix(mixer, 1);
  EXPECT_FLOAT_EQ(out[0], 0.003f) << "the background pause moved nothing on";

  mixer.Stop(kVoiceA);
  EXPECT_FALSE(mixer.Playing(kVoiceA));
  out = Mix(mixer, 2);
  for (float s : out) EXPECT_EQ(s, 0.0f);
}

TEST(Mixer, RestartingAVoicePlaysFromTheBeginning) {
  Mixer mixer(100);
  mixer.Start(kVoiceA, Ramp(10), 1.0f, 1.0f, false);
  Mix(mixer, 5);
  mixer.Start(kVoiceA, Ramp(10), 1.0f, 1.0f, false);
  std::vector<float> out = Mix(mixer, 1);
  EXPECT_FLOAT_EQ(out[0], 0.0f);
}

}  // namespace
}  // namespace platform::window
