#include "platform/outside_services.h"

namespace platform {
namespace {
// Keeps the services' draws apart from the game's generator and from each other.
constexpr uint64_t kMediationSalt = 0x6d656469'6174696fULL;
}  // namespace

OutsideServices::OutsideServices(const ServicesConfig& config, uint64_t seed)
    : config_(config), mediation_(config.mediation, seed ^ kMediationSalt) {
  SetMediation(&mediation_);
}

OutsideServices::~OutsideServices() {
  if (&Mediation() == &mediation_) SetMediation(nullptr);
}

void OutsideServices::Advance() {
  mediation_.Advance();
}

}  // namespace platform
