#include "platform/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "runtime_fixture.h"

namespace platform {
namespace {

TEST(RandomEngine, Pcg32MatchesPublishedReferenceVector) {
  // First outputs of the reference pcg32 demo, seeded with initstate 42, initseq 54.
  Pcg32 engine(42, 54);
  const std::array<uint32_t, 6> expected = {0xa15c02b7u, 0x7b47f409u, 0xba1d3330u,
                                            0x83d2f293u, 0xbfa4784bu, 0xcbed606eu};
  for (uint32_t value : expected) EXPECT_EQ(engine.Next(), value);
}

TEST(RandomEngine, SplitMix64MatchesReferenceFromZero) {
  uint64_t state = 0;
  EXPECT_EQ(SplitMix64(state), 0xe220a8397b1dcdafULL);
  EXPECT_EQ(SplitMix64(state), 0x6e789e6aa1b965f4ULL);
  EXPECT_EQ(SplitMix64(state), 0x06c45d188009454fULL);
}

TEST(RandomSeed, PinnedSequencesCatchAnyChangeOfEngineOrSeeding) {
  // A change here changes every seeded game; it must be deliberate.
  Random zero(0);
  EXPECT_EQ(zero.NextU32(), 2422489633u);
  EXPECT_EQ(zero.NextU32(), 1176037471u);
  EXPECT_EQ(zero.NextU32(), 2405161421u);
  Random seeded(20240611);
  EXPECT_EQ(seeded.NextU32(), 3282533226u);
  EXPECT_EQ(seeded.NextU32(), 330406896u);
  EXPECT_EQ(seeded.Range(0, 1000), 392);
  EXPECT_EQ(seeded.Value(), 0x1.9520e2p-4f);
}

TEST(RandomSeed, SameSeedSameSequenceAndReseedRestarts) {
  Random a(77);
  Random b(77);
  std::vector<uint32_t> first;
  for (int i = 0; i < 100; ++i) {
    first.push_back(a.NextU32());
    ASSERT_EQ(first.back(), b.NextU32()) << "draw " << i;
  }
  a.Seed(77);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(a.NextU32(), first[i]) << "draw " << i;
}

TEST(RandomSeed, NeighbouringSeedsGiveUnrelatedSequences) {
  for (uint64_t seed = 0; seed < 8; ++seed) {
    Random a(seed);
    Random b(seed + 1);
    int equal = 0;
    for (int i = 0; i < 64; ++i) equal += a.NextU32() == b.NextU32();
    EXPECT_EQ(equal, 0) << "seeds " << seed << " and " << seed + 1;
  }
}

// The run's generators belong to the live runtime.
using RunRandomTest = testing::RuntimeTest;

TEST_F(RunRandomTest, GameRandomIsOneSharedGeneratorSeededLikeAnyOther) {
  EXPECT_EQ(&GameRandom(), &GameRandom());
  GameRandom().Seed(99);
  Random reference(99);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(GameRandom().NextU32(), reference.NextU32());
}

TEST_F(RunRandomTest, ARunSeedSeedsBothGeneratorsAndEachDrawsWithoutMovingTheOther) {
  EXPECT_NE(&CosmeticRandom(), &GameRandom());
  SeedRunRandom(99);
  Random game(99);
  Random effects(CosmeticSeed(99));
  EXPECT_EQ(GameRandom(), game);
  EXPECT_EQ(CosmeticRandom(), effects);
  // A change here changes the effects of every seeded run; it must be deliberate.
  EXPECT_EQ(Random(CosmeticSeed(0)).NextU32(), 969960522u);  // PCG32 on SplitMix64 words 3, 4

  // Interleaved draws of different lengths: each generator gives exactly its own sequence.
  std::vector<uint32_t> seen;
  for (int i = 0; i < 50; ++i) {
    for (int k = 0; k < i % 4; ++k) {
      const uint32_t value = CosmeticRandom().NextU32();
      ASSERT_EQ(value, effects.NextU32());
      seen.push_back(value);
    }
    const uint32_t value = GameRandom().NextU32();
    ASSERT_EQ(value, game.NextU32());
    seen.push_back(value);
  }
  // The two share no numbers, as unrelated seeds do not.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
}

// Draws `draws` values of Range(min, max) and counts each result.
std::map<int, int> Histogram(Random& random, int min, int max, int draws) {
  std::map<int, int> counts;
  for (int i = 0; i < draws; ++i) ++counts[random.Range(min, max)];
  return counts;
}

struct IntRangeCase {
  int min;
  int max;
  int lowest;   // smallest value that must appear
  int highest;  // largest value that must appear
};

class RandomIntRange : public ::testing::TestWithParam<IntRangeCase> {};

TEST_P(RandomIntRange, HitsEveryValueBetweenTheEndsAndNothingElse) {
  const IntRangeCase c = GetParam();
  Random random(5);
  const std::map<int, int> counts = Histogram(random, c.min, c.max, 20000);
  EXPECT_EQ(counts.begin()->first, c.lowest);
  EXPECT_EQ(counts.rbegin()->first, c.highest);
  EXPECT_EQ(counts.size(), static_cast<size_t>(c.highest - c.lowest + 1));
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, RandomIntRange,
    ::testing::Values(IntRangeCase{3, 7, 3, 6},      // max excluded
                      IntRangeCase{0, 1, 0, 0},      // single value
                      IntRangeCase{-5, 5, -5, 4},    // across zero
                      IntRangeCase{12, 8, 8, 12},    // reversed: both ends included
                      IntRangeCase{1, -2, -2, 1},    // reversed across zero
                      IntRangeCase{-3, -4, -4, -3},  // reversed, adjacent
                      IntRangeCase{INT_MAX - 1, INT_MAX, INT_MAX - 1, INT_MAX - 1},
                      IntRangeCase{INT_MIN, INT_MIN + 3, INT_MIN, INT_MIN + 2},
                      IntRangeCase{INT_MAX, INT_MAX - 2, INT_MAX - 2, INT_MAX}));

TEST(RandomIntRange, EqualBoundsReturnThatValueWithoutDrawing) {
  Random random(3);
  Random untouched(3);
  for (int v : {0, 42, -7, INT_MIN, INT_MAX}) EXPECT_EQ(random.Range(v, v), v);
  EXPECT_EQ(random.NextU32(), untouched.NextU32());
}

TEST(RandomIntRange, FullIntRangeDoesNotOverflow) {
  Random random(11);
  int negative = 0;
  int positive = 0;
  for (int i = 0; i < 10000; ++i) {
    const int v = random.Range(INT_MIN, INT_MAX);
    ASSERT_NE(v, INT_MAX);  // excluded end
    negative += v < 0;
    positive += v > 0;
  }
  EXPECT_GT(negative, 4500);
  EXPECT_GT(positive, 4500);

  // Reversed, the span is all 2^32 values; both halves must be reached again.
  int high_half = 0;
  for (int i = 0; i < 10000; ++i) high_half += random.Range(INT_MAX, INT_MIN) >= 0;
  EXPECT_GT(high_half, 4500);
  EXPECT_LT(high_half, 5500);
}

TEST(RandomIntRange, LargeSpanIsNotBiasedTowardLowValues) {
  // Span 3 * 2^30: taking NextU32() % span would hit the lowest third of the range half the time
  // instead of a third of the time. Rejection must keep it at a third.
  Random random(21);
  const int draws = 30000;
  int low_third = 0;
  for (int i = 0; i < draws; ++i) low_third += random.Range(INT_MIN, 1 << 30) < -(1 << 30);
  EXPECT_NEAR(low_third, draws / 3, draws / 50);
}

TEST(RandomIntRange, RangeZeroToHundredPassesChiSquare) {
  Random random(1234);
  const int draws = 100000;
  const std::map<int, int> counts = Histogram(random, 0, 100, draws);
  ASSERT_EQ(counts.size(), 100u);
  const double expected = draws / 100.0;
  double chi2 = 0;
  for (const auto& [value, count] : counts)
    chi2 += (count - expected) * (count - expected) / expected;
  // 99 degrees of freedom: the 99.9th percentile is about 148.
  EXPECT_LT(chi2, 148.0);
}

TEST(RandomRealRange, StaysWithinBothEndsInEitherOrder) {
  struct Case {
    float a, b;
  };
  const Case cases[] = {{0.0f, 1.0f}, {-2.5f, 7.25f},  {5.0f, -5.0f},
                        {0.1f, 0.3f}, {1e-30f, 1e30f}, {-3.4e38f, 3.4e38f}};
  Random random(8);
  for (const Case& c : cases) {
    const float lo = std::fmin(c.a, c.b);
    const float hi = std::fmax(c.a, c.b);
    double sum = 0;
    for (int i = 0; i < 5000; ++i) {
      const float v = random.Range(c.a, c.b);
      ASSERT_TRUE(std::isfinite(v));
      ASSERT_GE(v, lo) << c.a << ".." << c.b;
      ASSERT_LE(v, hi) << c.a << ".." << c.b;
      sum += v;
    }
    const double mid = (double{lo} + hi) / 2;
    EXPECT_NEAR(sum / 5000, mid, (double{hi} - lo) * 0.02) << c.a << ".." << c.b;
  }
}

TEST(RandomRealRange, EqualBoundsReturnThatValue) {
  Random random(2);
  for (float v : {0.0f, 2.5f, -1e20f}) EXPECT_EQ(random.Range(v, v), v);
}

TEST(RandomRealRange, ValueReachesBothZeroAndOne) {
  // Each end has probability 2^-24 per draw; the cap is eight times that expectation.
  Random random(6);
  bool zero = false;
  bool one = false;
  for (int i = 0; i < (1 << 27) && !(zero && one); ++i) {
    const float v = random.Value();
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
    zero = zero || v == 0.0f;
    one = one || v == 1.0f;
  }
  EXPECT_TRUE(zero);
  EXPECT_TRUE(one);
}

TEST(RandomUnitCircle, PointsFillTheDiscUniformly) {
  Random random(31);
  const int draws = 40000;
  std::array<int, 4> quadrants{};
  int inner = 0;  // within radius 0.5: a quarter of the disc's area
  for (int i = 0; i < draws; ++i) {
    const glm::vec2 p = random.InsideUnitCircle();
    ASSERT_LE(p.x * p.x + p.y * p.y, 1.0f);
    ++quadrants[(p.x >= 0 ? 1 : 0) + (p.y >= 0 ? 2 : 0)];
    inner += p.x * p.x + p.y * p.y <= 0.25f;
  }
  for (int count : quadrants) EXPECT_NEAR(count, draws / 4, draws / 50);
  EXPECT_NEAR(inner, draws / 4, draws / 50);
}

}  // namespace
}  // namespace platform
