#include "platform/random.h"

namespace platform {

Random& GameRandom() {
  static Random random;
  return random;
}

}  // namespace platform
