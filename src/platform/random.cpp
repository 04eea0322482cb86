/*
 * Hands out the live runtime's two generators and reseeds them together from one run seed when
 * asked.
 */
#include "platform/random.h"

#include "platform/runtime.h"

namespace platform {

Random& GameRandom() {
  return Runtime::Get().GameRandom();
}

Random& CosmeticRandom() {
  return Runtime::Get().CosmeticRandom();
}

void SeedRunRandom(uint64_t run_seed) {
  GameRandom().Seed(run_seed);
  CosmeticRandom().Seed(CosmeticSeed(run_seed));
}

}  // namespace platform
