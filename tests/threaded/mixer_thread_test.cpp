// The mixer under its two threads: the device's thread mixes while the main thread starts,
// restarts, changes and stops voices, a streamed track among them (its decoder is made on the
// main thread and handed to the mixing one).

#include <gtest/gtest.h>

#if RUNWAY_HAS_WINDOW
#include <atomic>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/window/mixer.h"
#include "platform/window/vorbis.h"

namespace platform::window {
namespace {

TEST(MixerThreads, VoicesChangeWhileTheDeviceMixes) {
  const std::filesystem::path audio = std::filesystem::path(RUNWAY_SOURCE_CONTENT_DIR) / "Audio";
  std::string error;
  std::shared_ptr<const PcmClip> music = LoadVorbis(audio / "BG3.ogg", error);
  std::shared_ptr<const PcmClip> effect = LoadVorbis(audio / "TouchBut.ogg", error);
  ASSERT_TRUE(music && music->Streamed() && effect && !effect->Streamed()) << error;

  Mixer mixer(48000);
  std::atomic<bool> done{false};
  std::atomic<int> bad{0};
  std::thread device([&] {
    std::vector<float> out(2 * 512);
    while (!done) {
      mixer.Mix(out.data(), 512);
      for (float s : out)
        if (!std::isfinite(s) || std::abs(s) > 1.0f) ++bad;
    }
  });
  const int kMusic = 0, kEffect = 0;
  for (int i = 0; i < 300; ++i) {
    mixer.Start(&kMusic, music, 0.5f, 1.0f, true);
    mixer.Start(&kEffect, effect, 0.7f, 1.0f + (i % 5) * 0.1f, false);
    mixer.Set(&kMusic, 0.4f, 0.9f, true);
    if (i % 3 == 0) mixer.SetPaused(&kMusic, i % 2 == 0);
    if (i % 7 == 0) mixer.Stop(&kMusic);
    std::this_thread::yield();
  }
  done = true;
  device.join();
  EXPECT_EQ(bad, 0);
}

}  // namespace
}  // namespace platform::window
#endif
