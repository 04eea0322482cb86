#pragma once
// Start-up of the analytics service: checks the services' dependencies on the device and, when
// they are all there, sets up remote configuration on a worker thread.

class RemoteConfigManager;
namespace platform {
class WorkerPool;
}

class AnalyticsStartup {
 public:
  AnalyticsStartup() = delete;
  // Main thread, first of the game manager's start-up; returns at once. The check runs on
  // `workers`, and sets up `remote` when it passes.
  static void Start(RemoteConfigManager& remote, platform::WorkerPool& workers);
};
