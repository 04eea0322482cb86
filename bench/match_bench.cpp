// Whole matches headless, from the play tap back to the start screen, driven by the built-in
// player; with the allocations of a match and of its walking frames.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "alloc_counter.h"
#include "app/Autoplayer.h"
#include "app/StartGame.h"
#include "match/MatchController.h"
#include "platform/log.h"
#include "platform/runtime.h"

namespace {

namespace fs = std::filesystem;

// A game with its driver attached: the runtime runs the frames and the player acts after each one.
// The frame callback holds `this`, so a Game must stay at one address for as long as it lives.
struct Game {
  Game() {
    data = fs::temp_directory_path() / "runway_match_bench";
    // A run that ended early may have left its folder behind; removing it lets each Game start
    // from an empty one.
    fs::remove_all(data);
    platform::RuntimeOptions options;
    options.content_dir = RUNWAY_SOURCE_CONTENT_DIR;
    options.data_dir = data;
    options.seed = 7;
    platform::log::SetTerminal(false);
    runtime = std::make_unique<platform::Runtime>(options);
    runway::StartGame(*runtime);
    runway::AutoplayPolicy policy;
    if (const char* pick = std::getenv("BENCH_PICK")) {
      std::string error;
      runway::AutoplayPolicy::Parse(pick, policy, error);
    }
    player = std::make_unique<runway::Autoplayer>(*runtime, policy, 7);
    runtime->GetEngine().SetAfterFrame([this] { player->AfterFrame(); });
  }
  ~Game() {
    // The callback goes first because it uses the player, the player goes before the runtime it
    // was built on, and the folder goes last.
    runtime->GetEngine().SetAfterFrame({});
    player.reset();
    runtime.reset();
    fs::remove_all(data);
  }
  // Plays until one more match has come back to the start screen.
  void PlayMatch(std::size_t* frames, std::size_t* walking_frames,
                 std::size_t* walking_allocations) {
    // Counted from the matches already done, so calls can follow one another: after 3 matches the
    // target is 4.
    const int target = player->MatchesDone() + 1;
    auto& match = MatchController::Instance();
    while (player->MatchesDone() < target) {
      bool walking = match.Walking();
      int checkpoint = match.NextCheckpoint();
      std::size_t before = bench::Allocations();
      runtime->Step();
      ++*frames;
      // Counts a frame only if the walk neither began nor ended nor reached a new checkpoint in
      // it. A step that moves the next checkpoint from 2 to 3 adds to `frames` but not to the
      // walking figures.
      if (walking && match.Walking() && checkpoint == match.NextCheckpoint()) {
        ++*walking_frames;
        *walking_allocations += bench::Allocations() - before;
      }
    }
  }
  fs::path data;
  std::unique_ptr<platform::Runtime> runtime;
  std::unique_ptr<runway::Autoplayer> player;
};

void BM_WholeMatch(benchmark::State& state) {
  Game game;
  std::size_t frames = 0;
  std::size_t walking_frames = 0;
  std::size_t walking_allocations = 0;
  game.PlayMatch(&frames, &walking_frames, &walking_allocations);  // the first warms every pool
  // The totals start again so that the warm-up match, which added to them, stays out of the
  // averages.
  frames = walking_frames = walking_allocations = 0;
  const std::size_t before = bench::Allocations();
  const double game_before = game.runtime->GetEngine().Time();
  for (auto _ : state) game.PlayMatch(&frames, &walking_frames, &walking_allocations);
  const double game_seconds = game.runtime->GetEngine().Time() - game_before;
  const double n = static_cast<double>(state.iterations());
  state.counters["allocs_per_match"] = static_cast<double>(bench::Allocations() - before) / n;
  state.counters["frames_per_match"] = static_cast<double>(frames) / n;
  state.counters["walking_frames"] = static_cast<double>(walking_frames) / n;
  state.counters["walking_allocs"] = static_cast<double>(walking_allocations) / n;
  state.counters["game_s_per_match"] = game_seconds / n;
  // Game seconds per wall second: how much faster than real time a match runs.
  state.counters["speedup"] = benchmark::Counter(game_seconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WholeMatch)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
