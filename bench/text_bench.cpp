// The window's text layout: a frame's labels laid out again (the usual case), and texts shaped
// for the first time (a counter's new value, a leaderboard name coming into view).

#ifdef RUNWAY_HAS_WINDOW

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "app/host.h"
#include "platform/window/text.h"

namespace {

using platform::window::FontAtlas;
using platform::window::GlyphQuad;

std::unique_ptr<FontAtlas> Font() {
  std::string error;
  return FontAtlas::Load(runway::app::NativeFontFiles(), error);
}

// About what the result screen shows: the header, buttons, numbers and names in several scripts.
const std::vector<std::string> kLabels = {
    "RESULT", "Level 12", "1337",  "Continue", "x3 Bonus",  "AD",     "You won!  +140 points",
    "3127",   "3128",     "3129",  "3130",     "3131",      "1681",   "1658",
    "1645",   "1643",     "Me",    "Kwame",    "SilkySam",  "Giulia", "Zainab",
    "فاطمة",  "प्रिया",    "สมชาย", "李娜",     "Екатерина", "RIVAL",  "YOU",
    "46",     "61",       "VS",    "X5",       "X7"};

void BM_TextFrame(benchmark::State& state) {
  auto font = Font();
  if (!font) {
    state.SkipWithError("no font");
    return;
  }
  std::vector<GlyphQuad> quads;
  quads.reserve(512);
  auto frame = [&] {
    quads.clear();
    for (const std::string& label : kLabels)
      font->Layout(label, 32.0f, 1, 0.0f, 0.0f, 300.0f, 60.0f, quads);
  };
  frame();  // glyphs rasterised, texts shaped
  const size_t before = bench::Allocations();
  for (auto _ : state) {
    frame();
    benchmark::DoNotOptimize(quads.data());
  }
  state.counters["labels"] = static_cast<double>(kLabels.size());
  state.counters["allocs_per_frame"] = benchmark::Counter(
      static_cast<double>(bench::Allocations() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TextFrame);

void BM_TextShapeNew(benchmark::State& state) {
  auto font = Font();
  if (!font) {
    state.SkipWithError("no font");
    return;
  }
  const std::string base = state.range(0) ? "\u0641\u0627\u0637\u0645\u0629 " : "Score ";
  std::vector<GlyphQuad> quads;
  int n = 0;
  for (auto _ : state) {
    quads.clear();
    font->Layout(base + std::to_string(n++ % 100000), 32.0f, 1, 0.0f, 0.0f, 300.0f, 60.0f, quads);
    benchmark::DoNotOptimize(quads.data());
  }
}
BENCHMARK(BM_TextShapeNew)->Arg(0)->Arg(1);

}  // namespace

#endif
