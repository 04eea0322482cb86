// The frames around a match's saves: the longest frame within a second of the frames that write
// saved values (the level after the judging, the result screen's credit), data folder on the disk
// the build is on. Each iteration plays one whole match; its time is that longest frame.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/Autoplayer.h"
#include "app/StartGame.h"
#include "platform/log.h"
#include "platform/runtime.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kAroundFrames = 60;  // a second of frames on either side of a save

struct SavingGame {
  SavingGame() {
    // Beside the build, not under a RAM disk: the point is what the real disk costs.
    data = fs::path(RUNWAY_BENCH_DATA_ROOT) / "runway_save_bench";
    fs::remove_all(data);
    platform::RuntimeOptions options;
    options.content_dir = RUNWAY_SOURCE_CONTENT_DIR;
    options.data_dir = data;
    options.seed = 7;
    // As in the window: the frames a person sees never wait for the disk.
    options.wait_for_saves = false;
    platform::log::SetTerminal(false);
    runtime = std::make_unique<platform::Runtime>(options);
    runtime->GetSettings().on_write = [this](std::string_view, int) { saved_this_frame = true; };
    runway::StartGame(*runtime);
    player = std::make_unique<runway::Autoplayer>(*runtime, runway::AutoplayPolicy{}, 7);
    runtime->GetEngine().SetAfterFrame([this] { player->AfterFrame(); });
  }
  ~SavingGame() {
    runtime->GetEngine().SetAfterFrame({});
    player.reset();
    runtime.reset();
    fs::remove_all(data);
  }

  // Plays one match; answers the longest frame near a frame that saved, in seconds, and the
  // longest of the others in *elsewhere.
  double PlayMatch(double* elsewhere = nullptr) {
    const int target = player->MatchesDone() + 1;
    frames.clear();
    saving.clear();
    while (player->MatchesDone() < target) {
      saved_this_frame = false;
      const Clock::time_point start = Clock::now();
      runtime->Step();
      frames.push_back(std::chrono::duration<double>(Clock::now() - start).count());
      if (saved_this_frame) saving.push_back(frames.size() - 1);
    }
    std::vector<bool> near(frames.size(), false);
    for (std::size_t at : saving) {
      const std::size_t from = at > kAroundFrames ? at - kAroundFrames : 0;
      const std::size_t to = std::min(frames.size(), at + kAroundFrames + 1);
      for (std::size_t i = from; i < to; ++i) near[i] = true;
    }
    double longest = 0.0, other = 0.0;
    for (std::size_t i = 0; i < frames.size(); ++i)
      (near[i] ? longest : other) = std::max(near[i] ? longest : other, frames[i]);
    if (elsewhere) *elsewhere = other;
    return longest;
  }

  fs::path data;
  std::unique_ptr<platform::Runtime> runtime;
  std::unique_ptr<runway::Autoplayer> player;
  bool saved_this_frame = false;
  std::vector<double> frames;
  std::vector<std::size_t> saving;
};

void BM_LongestFrameAroundASave(benchmark::State& state) {
  SavingGame game;
  game.PlayMatch();  // the first match warms every pool and makes the folder
  double worst = 0.0, elsewhere_worst = 0.0;
  for (auto _ : state) {
    double elsewhere = 0.0;
    const double longest = game.PlayMatch(&elsewhere);
    worst = std::max(worst, longest);
    elsewhere_worst = std::max(elsewhere_worst, elsewhere);
    state.SetIterationTime(longest);
  }
  state.counters["worst_ms"] = worst * 1000.0;
  // The same frames far from any save: what a frame costs without one.
  state.counters["elsewhere_worst_ms"] = elsewhere_worst * 1000.0;
}
BENCHMARK(BM_LongestFrameAroundASave)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8);

}  // namespace
