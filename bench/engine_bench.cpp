// A frame of a busy scene, and the resume of one routine; allocations are reported per frame.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <new>

#include "alloc_counter.h"
#include "platform/routine.h"
#include "platform/runtime.h"
#include "platform/tween.h"

namespace {

namespace fs = std::filesystem;
using namespace platform;

class BenchRuntime {
 public:
  BenchRuntime() {
    root_ = fs::temp_directory_path() / "runway_engine_bench";
    fs::create_directories(root_ / "content");
    fs::create_directories(root_ / "data");
    RuntimeOptions options;
    options.content_dir = root_ / "content";
    options.data_dir = root_ / "data";
    runtime_ = std::make_unique<Runtime>(std::move(options));
  }
  ~BenchRuntime() {
    runtime_.reset();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  Runtime& Get() { return *runtime_; }

 private:
  fs::path root_;
  std::unique_ptr<Runtime> runtime_;
};

// Turns its object a little every frame.
class Spinner : public Component {
 public:
  void Awake() override { WantUpdates(kUpdate); }
  void Update() override {
    angle_ += GetEngine().DeltaTime();
    Object().SetLocalPosition({angle_, 0.0f, 0.0f});
  }

 private:
  float angle_ = 0.0f;
};

// Moves its object back and forth, making the next tween when one ends.
class Shuttle : public Component {
 public:
  void Start() { Go(); }
  void Go() {
    forward_ = !forward_;
    GetEngine()
        .GetTweens()
        .Move(Object(), {forward_ ? 5.0f : 0.0f, 0, 0}, 0.25f)
        .OnComplete([this] { Go(); });
  }

 private:
  bool forward_ = false;
};

class Looper : public Component {
 public:
  Routine EveryFrame() {
    for (;;) {
      ++ticks;
      co_await NextFrame{};
    }
  }
  Routine Timed() {
    for (;;) {
      ++ticks;
      co_await WaitSeconds{0.1f};
    }
  }
  int ticks = 0;
};

void BM_Frame(benchmark::State& state) {
  BenchRuntime bench;
  Runtime& rt = bench.Get();
  Scene& scene = rt.GetScene();
  Engine& engine = rt.GetEngine();
  // 1,000 nodes in groups of ten under 100 roots.
  std::vector<SceneObject*> nodes;
  for (int r = 0; r < 100; ++r) {
    std::string name = "Root";
    name += std::to_string(r);
    SceneObject& root = scene.Create(std::move(name));
    nodes.push_back(&root);
    for (int c = 0; c < 9; ++c) nodes.push_back(&scene.Create("Node", &root));
  }
  for (int i = 0; i < 200; ++i) nodes[i * 5]->AddComponent<Spinner>();
  for (int i = 0; i < 50; ++i) nodes[i * 20 + 1]->AddComponent<Shuttle>().Start();
  for (int i = 0; i < 20; ++i) {
    auto& looper = nodes[i * 50 + 2]->AddComponent<Looper>();
    (void)engine.GetRoutines().Start(&looper, i % 2 ? looper.Timed() : looper.EveryFrame());
  }
  for (int i = 0; i < 120; ++i) rt.Step();  // warm up: every pool and list at its size
  const std::size_t before = bench::Allocations();
  for (auto _ : state) rt.Step();
  state.counters["allocs_per_frame"] = benchmark::Counter(
      static_cast<double>(bench::Allocations() - before) / static_cast<double>(state.iterations()));
  state.counters["tweens"] = static_cast<double>(engine.GetTweens().Count());
  state.counters["routines"] = static_cast<double>(engine.GetRoutines().Count());
}
BENCHMARK(BM_Frame);

Routine Resumed(int* ticks) {
  for (;;) {
    ++*ticks;
    co_await NextFrame{};
  }
}

// Resuming routines: a frame of an otherwise empty engine in which 1,000 routines each take one
// step; resume_time is the frame's time divided among them (the frame's fixed cost included).
void BM_RoutineResume(benchmark::State& state) {
  constexpr int kRoutines = 1000;
  BenchRuntime bench;
  Engine& engine = bench.Get().GetEngine();
  auto& owner = bench.Get().GetScene().Create("Owner").AddComponent<Looper>();
  int ticks = 0;
  for (int i = 0; i < kRoutines; ++i) (void)engine.GetRoutines().Start(&owner, Resumed(&ticks));
  engine.Step();
  const std::size_t before = bench::Allocations();
  for (auto _ : state) engine.Step();
  benchmark::DoNotOptimize(ticks);
  state.counters["resume_time"] = benchmark::Counter(
      kRoutines, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_resume"] =
      benchmark::Counter(static_cast<double>(bench::Allocations() - before) /
                         static_cast<double>(state.iterations() * kRoutines));
}
BENCHMARK(BM_RoutineResume);

}  // namespace
