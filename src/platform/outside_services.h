#pragma once
// The simulated outside services of one run, made from the parsed --services config and
// installed for the game while the bundle lives. The program makes it after the Runtime and calls
// Advance once per frame, after the frame, on the main thread.

#include <cstdint>

#include "platform/services_config.h"
#include "platform/simulated_mediation.h"

namespace platform {

class OutsideServices {
 public:
  // seed: the run's seed; each service draws from its own generator derived from it.
  OutsideServices(const ServicesConfig& config, uint64_t seed);
  ~OutsideServices();  // uninstalls the services
  OutsideServices(const OutsideServices&) = delete;
  OutsideServices& operator=(const OutsideServices&) = delete;

  // Delivers every answer that has fallen due, service by service.
  void Advance();

  const ServicesConfig& Config() const { return config_; }
  SimulatedMediation& GetMediation() { return mediation_; }

 private:
  ServicesConfig config_;
  SimulatedMediation mediation_;
};

}  // namespace platform
