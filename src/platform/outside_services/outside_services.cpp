/*
 * Ties the simulated services to a run: construction installs them and makes the bundle the
 * engine's services stage, and destruction undoes both. The stored remote values are read while
 * the members are built, before the game can reach a service. A shared cell, alive_, links the
 * bundle to the runtime's shutdown hook, so either may go first.
 */
#include "platform/outside_services/outside_services.h"

#include "platform/runtime.h"

namespace platform {
namespace {
// Keeps the services' draws apart from the game's generator and from each other.
constexpr uint64_t kMediationSalt = 0x6d656469'6174696fULL;

std::filesystem::path DataDir() {
  // An empty path makes the remote configuration keep its values in memory only.
  return Runtime::Exists() ? Runtime::Get().Options().data_dir : std::filesystem::path();
}
}  // namespace

OutsideServices::OutsideServices(const ServicesConfig& config, uint64_t seed)
    : config_(config),
      mediation_(config.mediation, seed ^ kMediationSalt),
      analytics_(config.analytics),
      remote_config_(config.remoteConfig, DataDir(), {}, RealFileOps(),
                     Runtime::Exists() ? &Runtime::Get().DataLock() : nullptr),
      alive_(std::make_shared<OutsideServices*>(this)) {
  SetMediation(&mediation_);
  SetAnalytics(&analytics_);
  SetRemoteConfig(&remote_config_);
  if (Runtime::Exists()) {
    Runtime::Get().GetEngine().SetServicesStage(this);
    // Unanswered work must not reach the runtime's queues once they are going away.
    Runtime::Get().AtShutdown([alive = alive_] {
      if (*alive) (*alive)->DropPending();
    });
  }
}

OutsideServices::~OutsideServices() {
  *alive_ = nullptr;
  if (Runtime::Exists()) {
    Runtime::Get().GetEngine().SetServicesStage(nullptr);
    // A service is taken back only while it is still the installed one, so a replacement stays in
    // place.
    if (&Mediation() == &mediation_) SetMediation(nullptr);
    if (&Analytics() == &analytics_) SetAnalytics(nullptr);
    if (&RemoteConfig() == &remote_config_) SetRemoteConfig(nullptr);
  }
  DropPending();
}

void OutsideServices::Advance() {
  mediation_.Advance();
  analytics_.Advance();
  remote_config_.Advance();
}

void OutsideServices::DropPending() {
  analytics_.DropPending();
  remote_config_.DropPending();
}

}  // namespace platform
