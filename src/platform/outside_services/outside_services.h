#pragma once
// The simulated outside services of one run, made from the parsed --services config and
// installed for the game while the bundle lives. The program makes it after the Runtime (it
// reads the data folder from it); while it lives it is the engine's services stage, so its
// answers are handed over at the same point of every frame, on the main thread.

#include <cstdint>
#include <memory>

#include "platform/engine.h"
#include "platform/outside_services/analytics.h"
#include "platform/outside_services/remote_config.h"
#include "platform/outside_services/services_config.h"
#include "platform/outside_services/simulated_mediation.h"

namespace platform {

class OutsideServices : public FrameStage {
 public:
  // seed: the run's seed; each service draws from its own generator derived from it.
  OutsideServices(const ServicesConfig& config, uint64_t seed);
  ~OutsideServices() override;  // uninstalls the services
  OutsideServices(const OutsideServices&) = delete;
  OutsideServices& operator=(const OutsideServices&) = delete;

  // Delivers every answer that has fallen due, service by service.
  void Advance();
  void RunStage() override { Advance(); }

  const ServicesConfig& Config() const { return config_; }
  SimulatedMediation& GetMediation() { return mediation_; }
  SimulatedAnalytics& GetAnalytics() { return analytics_; }
  SimulatedRemoteConfig& GetRemoteConfig() { return remote_config_; }

 private:
  void DropPending();

  ServicesConfig config_;
  SimulatedMediation mediation_;
  SimulatedAnalytics analytics_;
  SimulatedRemoteConfig remote_config_;
  // Lets the runtime's shutdown drop unanswered work if the bundle outlives the game.
  std::shared_ptr<OutsideServices*> alive_;
};

}  // namespace platform
