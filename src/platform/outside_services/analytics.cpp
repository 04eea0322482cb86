/*
 * Simulates a service that reports whether its dependencies are usable, with the status taken from
 * the config at construction. A plain check is answered on the spot, while a check with repair
 * parks a promise in pending_ with a due time, and Advance completes it once the clock has reached
 * that time. pending_ is touched only under mutex_, and promises are completed or dropped after
 * the lock is released. Callers reach the service of the current Runtime through Analytics(), or a
 * null one whose checks throw.
 */
#include "platform/outside_services/analytics.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <utility>

#include "platform/log.h"
#include "platform/runtime.h"
#include "platform/trace.h"

namespace platform {
namespace {

using nlohmann::json;

// Both lookups below read this table, so a status without a row prints as "?" and cannot be chosen
// in the config.
constexpr std::pair<const char*, DependencyStatus> kStatuses[] = {
    {"available", DependencyStatus::Available},
    {"unavailable-disabled", DependencyStatus::UnavailableDisabled},
    {"unavailable-invalid", DependencyStatus::UnavailableInvalid},
    {"unavailable-missing", DependencyStatus::UnavailableMissing},
    {"unavailable-permission", DependencyStatus::UnavailablePermission},
    {"unavailable-update-required", DependencyStatus::UnavailableUpdateRequired},
    {"unavailable-updating", DependencyStatus::UnavailableUpdating},
    {"unavailable-other", DependencyStatus::UnavailableOther},
};

void TraceRemote(json fields) {
  if (!Runtime::Exists()) return;
  if (Trace* trace = Runtime::Get().GetTrace()) trace->Event("remote", std::move(fields));
}

class NullAnalytics final : public AnalyticsService {
 public:
  Async<DependencyStatus> CheckAndFixDependenciesAsync() override {
    throw std::runtime_error("no analytics service is installed");
  }
  Async<DependencyStatus> CheckDependenciesAsync() override {
    throw std::runtime_error("no analytics service is installed");
  }
};

}  // namespace

const char* DependencyStatusName(DependencyStatus status) {
  for (const auto& [name, value] : kStatuses)
    if (value == status) return name;
  return "?";
}

// The whole name must match, case included. On false, out is left untouched, so the caller
// supplies its own default.
bool ParseDependencyStatus(std::string_view name, DependencyStatus& out) {
  for (const auto& [known, value] : kStatuses) {
    if (name == known) {
      out = value;
      return true;
    }
  }
  return false;
}

AnalyticsService& Analytics() {
  AnalyticsService* service = Runtime::Exists() ? Runtime::Get().Analytics() : nullptr;
  if (service) return *service;
  static NullAnalytics null;  // keeps nothing, so every run may share it
  return null;
}

void SetAnalytics(AnalyticsService* service) {
  // Without a run nothing is installed, so there is nothing to take back.
  if (service || Runtime::Exists()) Runtime::Get().SetAnalytics(service);
}

SimulatedAnalytics::SimulatedAnalytics(const ServicesConfig::Analytics& config,
                                       std::function<double()> clock)
    : clock_(std::move(clock)) {
  if (!ParseDependencyStatus(config.dependencies, status_)) {
    status_ = DependencyStatus::UnavailableOther;
    log::Warning("analytics.dependencies: unknown status \"" + config.dependencies +
                 "\"; taken as unavailable-other");
  }
}

SimulatedAnalytics::~SimulatedAnalytics() {
  DropPending();
}

// A worker calls in only while Advance waits for it on the main thread, so the clock stands still
// and may be read from there.
double SimulatedAnalytics::Now() const {
  // An injected clock wins over the engine's time; with neither a clock nor a run, the time reads
  // as 0.
  if (clock_) return clock_();
  return Runtime::Exists() ? Runtime::Get().GetEngine().Time() : 0.0;
}

Async<DependencyStatus> SimulatedAnalytics::CheckAndFixDependenciesAsync() {
  TraceRemote(json{{"call", "CheckAndFixDependenciesAsync"}});
  auto promise = std::make_shared<Promise<DependencyStatus>>();
  // Taken before the promise is moved into pending_, which leaves the local pointer null.
  Async<DependencyStatus> result = promise->GetAsync();
  const double due = Now() + kRepairSeconds;
  std::lock_guard lock(mutex_);
  pending_.Add(due, std::move(promise));
  return result;
}

Async<DependencyStatus> SimulatedAnalytics::CheckDependenciesAsync() {
  TraceRemote(json{{"call", "CheckDependenciesAsync"}});
  // A look without repair is answered at once, so a caller blocking on it never waits on Advance.
  Promise<DependencyStatus> promise;
  TraceRemote(json{{"notify", "DependenciesChecked"}, {"status", DependencyStatusName(status_)}});
  promise.Complete(status_);
  return promise.GetAsync();
}

void SimulatedAnalytics::Advance() {
  // Read once, so every answer in this call is judged against the same moment.
  const double now = Now();
  for (;;) {
    std::optional<std::shared_ptr<Promise<DependencyStatus>>> promise;
    {
      std::lock_guard lock(mutex_);
      // One promise is taken per turn and the lock released before completing it, so code that
      // reacts by asking for another repair can take mutex_ itself.
      promise = pending_.TakeDue(now);
    }
    if (!promise) break;
    TraceRemote(json{{"notify", "DependenciesFixed"}, {"status", DependencyStatusName(status_)}});
    (*promise)->Complete(status_);
    // Lets work that this answer started on the workers finish before the next answer goes out.
    if (Runtime::Exists()) Runtime::Get().Workers().WaitIdle();
  }
}

void SimulatedAnalytics::DropPending() {
  std::vector<std::shared_ptr<Promise<DependencyStatus>>> dropped;
  {
    std::lock_guard lock(mutex_);
    dropped = pending_.TakeAll();
  }
  // The promises cancel as they go, outside the lock.
}

}  // namespace platform
