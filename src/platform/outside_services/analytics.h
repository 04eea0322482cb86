#pragma once
// The analytics service as the game sees it: a check that what the analytics and
// remote-configuration services need is present on the device. The live runtime's service is
// reached through Analytics(); until one is installed a null service answers, whose check cannot
// start (it throws). Also the simulated service, whose status comes from the --services config.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/async.h"
#include "platform/due_queue.h"
#include "platform/outside_services/services_config.h"

namespace platform {

// Only Available counts as success.
enum class DependencyStatus {
  Available,                  // "available"
  UnavailableDisabled,        // "unavailable-disabled"
  UnavailableInvalid,         // "unavailable-invalid"
  UnavailableMissing,         // "unavailable-missing"
  UnavailablePermission,      // "unavailable-permission"
  UnavailableUpdateRequired,  // "unavailable-update-required"
  UnavailableUpdating,        // "unavailable-updating"
  UnavailableOther,           // "unavailable-other"
};
const char* DependencyStatusName(DependencyStatus status);
// False (out unchanged) when the name is none of the above.
bool ParseDependencyStatus(std::string_view name, DependencyStatus& out);

class AnalyticsService {
 public:
  virtual ~AnalyticsService() = default;
  // The check that also repairs what it can. Throws std::runtime_error when it cannot start.
  virtual Async<DependencyStatus> CheckAndFixDependenciesAsync() = 0;
  // The check alone. Any thread; a caller may block on its result.
  virtual Async<DependencyStatus> CheckDependenciesAsync() = 0;
};

// The live runtime's service (outside a run, the null one). Any thread.
AnalyticsService& Analytics();
// Installs a service in the live runtime (null: back to the null service). The caller keeps
// ownership.
void SetAnalytics(AnalyticsService* service);

// Answers the repairing check at a fixed game time after the call (delivered by Advance) and the
// plain check at once, both with the configured status. Calls and answers are traced as "remote"
// events.
class SimulatedAnalytics final : public AnalyticsService {
 public:
  // clock: the game time in seconds; empty: the engine's Time() of the live runtime. An unknown
  // status name is logged and taken as "unavailable-other".
  explicit SimulatedAnalytics(const ServicesConfig::Analytics& config,
                              std::function<double()> clock = {});
  ~SimulatedAnalytics() override;

  Async<DependencyStatus> CheckAndFixDependenciesAsync() override;
  Async<DependencyStatus> CheckDependenciesAsync() override;

  // Main thread, once per frame after the frame: answers what has fallen due; a continuation
  // handed to the runtime's workers is waited for before the next answer.
  void Advance();
  // Shutdown: unanswered checks are cancelled.
  void DropPending();

  DependencyStatus Status() const { return status_; }

  // How long the repairing check takes, in game seconds.
  static constexpr double kRepairSeconds = 0.1;

 private:
  double Now() const;

  DependencyStatus status_ = DependencyStatus::Available;
  std::function<double()> clock_;
  mutable std::mutex mutex_;
  DueQueue<std::shared_ptr<Promise<DependencyStatus>>> pending_;
};

}  // namespace platform
