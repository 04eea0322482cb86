#include "platform/random.h"

namespace platform {

Random& GameRandom() {
  static Random random;
  return random;
}

Random& CosmeticRandom() {
  static Random random(CosmeticSeed(0));
  return random;
}

void SeedRunRandom(uint64_t run_seed) {
  GameRandom().Seed(run_seed);
  CosmeticRandom().Seed(CosmeticSeed(run_seed));
}

}  // namespace platform
