#pragma once
// Seedable random numbers that replay identically on every platform and standard library: the
// engine (PCG32) and every distribution are our own, so a seed always gives the same game.

#include <cstdint>
#include <glm/vec2.hpp>

namespace platform {

// SplitMix64's increment of its state per step.
inline constexpr uint64_t kSplitMix64Gamma = 0x9e3779b97f4a7c15ULL;

// SplitMix64 step: spreads a user seed (often 0, 1, 2, ...) over the whole 64-bit space.
inline uint64_t SplitMix64(uint64_t& state) {
  uint64_t z = (state += kSplitMix64Gamma);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// PCG32 (XSH-RR, 64-bit state) seeded exactly like the reference pcg32_srandom_r, so its output
// can be checked against the published vectors.
class Pcg32 {
 public:
  Pcg32(uint64_t init_state, uint64_t init_seq) { Seed(init_state, init_seq); }

  void Seed(uint64_t init_state, uint64_t init_seq) {
    state_ = 0;
    inc_ = (init_seq << 1u) | 1u;
    Next();
    state_ += init_state;
    Next();
  }

  uint32_t Next() {
    const uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + inc_;
    const auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rot = static_cast<uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
  }

  friend bool operator==(const Pcg32&, const Pcg32&) = default;

 private:
  uint64_t state_ = 0;
  uint64_t inc_ = 1;
};

class Random {
 public:
  explicit Random(uint64_t seed = 0) : engine_(0, 0) { Seed(seed); }

  // Both the PCG state and its stream come from the seed, so nearby seeds share nothing.
  void Seed(uint64_t seed) {
    uint64_t mix = seed;
    const uint64_t state = SplitMix64(mix);
    const uint64_t stream = SplitMix64(mix);
    engine_.Seed(state, stream);
  }

  uint32_t NextU32() { return engine_.Next(); }

  // Integer range: min included, max excluded. Reversed bounds (min > max): uniform over
  // [max, min], both ends included. Equal bounds: returns min.
  int Range(int min, int max) {
    if (min == max) return min;
    int64_t low = min;
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);  // 1 .. 2^32 - 1
    if (min > max) {
      low = max;
      span = static_cast<uint64_t>(static_cast<int64_t>(min) - max) + 1;  // 2 .. 2^32
    }
    return static_cast<int>(low + static_cast<int64_t>(Below(span)));
  }

  // Real range: both ends included; reversed bounds: uniform over [max, min].
  float Range(float min, float max) {
    const float lo = min < max ? min : max;
    const float hi = min < max ? max : min;
    // Double keeps hi - lo finite for the widest float ranges; the result is clamped because
    // rounding may step one ulp past an end.
    const double r = static_cast<double>(lo) + (static_cast<double>(hi) - lo) * UnitDouble();
    const auto f = static_cast<float>(r);
    if (f < lo) return lo;
    if (f > hi) return hi;
    return f;
  }

  // Uniform in [0, 1], both ends included.
  float Value() { return static_cast<float>(UnitDouble()); }

  // Equal generators give the same numbers from here on: a copy taken before some work tells
  // whether that work drew from it.
  friend bool operator==(const Random&, const Random&) = default;

  // Uniform point inside the unit disc (length <= 1). Rejection from the square rather than
  // polar coordinates: sin/cos are not correctly rounded and differ between C libraries.
  glm::vec2 InsideUnitCircle() {
    for (;;) {
      const float x = Range(-1.0f, 1.0f);
      const float y = Range(-1.0f, 1.0f);
      if (x * x + y * y <= 1.0f) return {x, y};
    }
  }

 private:
  // Uniform in [0, span) for 1 <= span <= 2^32, without modulo bias: draws below the largest
  // multiple of span that fits in 2^32 are accepted, the few above it redrawn.
  uint32_t Below(uint64_t span) {
    if (span > 0xffffffffULL) return NextU32();
    const auto s = static_cast<uint32_t>(span);
    const uint32_t threshold = (0u - s) % s;  // 2^32 mod s
    for (;;) {
      const uint32_t r = NextU32();
      if (r >= threshold) return r % s;
    }
  }

  // 24 random bits (a float's precision) mapped onto 0 .. 1 with both ends reachable.
  double UnitDouble() { return static_cast<double>(NextU32() >> 8) / 16777215.0; }

  Pcg32 engine_;
};

// The live runtime's generator of everything that decides how a game goes; the runtime seeds it
// from its seed. Used from the game thread only (a replay depends on the order of draws, so sharing
// it across threads would break determinism anyway).
Random& GameRandom();

// The live runtime's generator of what is only seen or heard (shake jitter, particle-like bursts,
// sound variation). Its draws never move GameRandom, so an effect may draw more or fewer numbers
// without changing a seeded game. Game thread only, like GameRandom.
Random& CosmeticRandom();

// The seed CosmeticRandom gets for a run seed. Random::Seed takes the first two SplitMix64 words of
// its seed; this one starts two steps later, so it takes the run seed's next two words and shares
// neither its state nor its stream with the game's generator.
inline uint64_t CosmeticSeed(uint64_t run_seed) {
  return run_seed + 2 * kSplitMix64Gamma;
}

// Seeds both generators of the live runtime from one run seed, so a seed replays the effects as
// well.
void SeedRunRandom(uint64_t run_seed);

}  // namespace platform
