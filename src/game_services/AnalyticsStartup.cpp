/*
 * Queues a dependency check of the analytics service and hands its outcome to a pool worker, which
 * asks a second time and waits for the answer. Unless the first check was cancelled, the second
 * status decides whether InitRemote runs. `remote` is captured by reference, so it must outlive
 * the queued work.
 */
#include "game_services/AnalyticsStartup.h"

#include <exception>
#include <string>

#include "game_services/RemoteConfigManager.h"
#include "platform/log.h"
#include "platform/outside_services/analytics.h"

namespace {

// On a worker of the runtime's pool.
void AfterFirstCheck(RemoteConfigManager& remote,
                     const platform::Async<platform::DependencyStatus>& first) {
  // Only a service that went away (shutdown) cancels its check; nothing may start then.
  if (first.State() == platform::AsyncState::Cancelled) return;
  platform::Async<platform::DependencyStatus> second =
      platform::Analytics().CheckDependenciesAsync();
  // Blocks this pool worker, not the thread that called Start, until the second check settles.
  const platform::AsyncState state = second.Wait();
  if (state != platform::AsyncState::Completed) {
    platform::log::Error(
        std::string("Analytics: could not resolve all dependencies of the services: no status (") +
        platform::AsyncStateName(state) + ")");
    return;
  }
  const platform::DependencyStatus status = second.Result();
  if (status != platform::DependencyStatus::Available) {
    platform::log::Error(
        std::string("Analytics: could not resolve all dependencies of the services: ") +
        platform::DependencyStatusName(status));
    return;
  }
  remote.InitRemote();
}

}  // namespace

void AnalyticsStartup::Start(RemoteConfigManager& remote, platform::WorkerPool& workers) {
  platform::log::Info("Analytics: initialisation starts");
  try {
    platform::Analytics().CheckAndFixDependenciesAsync().ContinueWith(
        [&remote](const platform::Async<platform::DependencyStatus>& first) {
          AfterFirstCheck(remote, first);
        },
        workers);
  } catch (const std::exception&) {
    return;
  }
  // Reached once the continuation is registered, so this line may be logged before either check
  // has finished.
  platform::log::Info("Analytics: initialisation code has ended");
}
