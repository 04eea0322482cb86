#pragma once
// The remote-configuration service as the game sees it: defaults, a value by key as text, fetch,
// fetch-and-activate and the record of the last fetch. The live runtime's service is reached
// through RemoteConfig(); until one is installed a null service answers (no values, fetches
// cancelled). Also the simulated service, driven by the --services config, which keeps the
// activated values in the data folder so that the next launch starts from them.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/async.h"
#include "platform/data_lock.h"
#include "platform/due_queue.h"
#include "platform/file_ops.h"
#include "platform/outside_services/services_config.h"

namespace platform {

enum class LastFetchStatus { Success, Failure, Pending };
enum class FetchFailureReason { Invalid, Throttled, Error };
const char* LastFetchStatusName(LastFetchStatus status);        // "success", "failure", "pending"
const char* FetchFailureReasonName(FetchFailureReason reason);  // "invalid", "throttled", "error"

// What the service knows of its last fetch. Times are game seconds.
struct RemoteConfigInfo {
  LastFetchStatus last_fetch_status = LastFetchStatus::Pending;  // before any fetch: pending
  FetchFailureReason last_fetch_failure_reason = FetchFailureReason::Error;  // when Failure
  double throttled_end_time = 0.0;  // when throttled: no fetch before this time
  double fetch_time = 0.0;          // the last successful fetch
};

using RemoteValues = std::map<std::string, std::string>;

class RemoteConfigService {
 public:
  virtual ~RemoteConfigService() = default;
  // The defaults are in force when the call returns; the result only reports it.
  virtual Async<void> SetDefaultsAsync(const RemoteValues& defaults) = 0;
  // Any thread. The activated value of key, else its default, else empty.
  virtual std::string GetValue(const std::string& key) = 0;
  // Fetches the values (not yet in force); cache_expiry in seconds.
  virtual Async<void> FetchAsync(double cache_expiry) = 0;
  // Fetches and puts the values in force; true when that changed a value.
  virtual Async<bool> FetchAndActivateAsync() = 0;
  virtual RemoteConfigInfo Info() = 0;
  // The game cannot use the activated value of key (problem says why): the service drops it, so
  // the default answers until a fetch activates a new one, and a stored copy is set aside.
  virtual void RejectActivated(const std::string& key, const std::string& problem) = 0;

  // What is wrong with a value, or nothing when the game can use it.
  using ValueCheck = std::function<std::optional<std::string>(const std::string& value)>;
  // Any thread. A value of key that fails the check is still activated (the game reads it and
  // keeps the table in force) but never kept for the next launch, which would otherwise read it
  // first and set it aside again every time. The check runs on the main thread.
  virtual void SetValueCheck(const std::string& key, ValueCheck check) = 0;
};

// The live runtime's service (outside a run, the null one). Any thread.
RemoteConfigService& RemoteConfig();
// Installs a service in the live runtime (null: back to the null service). The caller keeps
// ownership.
void SetRemoteConfig(RemoteConfigService* service);

// The service's remote side holds one key, "advertisement", with the configured value (or none).
// A fetch is answered fetchDelay game seconds after the call (delivered by Advance) with the
// configured outcome; it keeps no cache, so every fetch reaches the remote side. Activated values
// are written atomically to remote_config.json in the data folder and read back at construction,
// all but the values that fail their check; a damaged file is set aside with a warning (the
// latest kKeptDamagedCopies stay), one that cannot be read is left alone (and not written this
// run). Thread-safe; calls and answers are traced as
// "remote" events.
class SimulatedRemoteConfig final : public RemoteConfigService {
 public:
  // clock: the game time in seconds; empty: the engine's Time() of the live runtime. An empty
  // data_dir keeps the activated values in memory only.
  // With a lock, the file is written only while this process holds the data folder.
  SimulatedRemoteConfig(const ServicesConfig::RemoteConfig& config, std::filesystem::path data_dir,
                        std::function<double()> clock = {}, FileOps& ops = RealFileOps(),
                        DataFolderLock* lock = nullptr);
  ~SimulatedRemoteConfig() override;

  Async<void> SetDefaultsAsync(const RemoteValues& defaults) override;
  std::string GetValue(const std::string& key) override;
  Async<void> FetchAsync(double cache_expiry) override;
  Async<bool> FetchAndActivateAsync() override;
  RemoteConfigInfo Info() override;
  void RejectActivated(const std::string& key, const std::string& problem) override;
  void SetValueCheck(const std::string& key, ValueCheck check) override;

  // Main thread, once per frame after the frame: answers what has fallen due, in due order; a
  // continuation handed to the runtime's workers is waited for before the next answer.
  void Advance();
  // Shutdown: unanswered fetches are cancelled.
  void DropPending();

  RemoteValues ActiveValues() const;
  // Reads the text of a stored remote_config.json into *out (key -> value text); returns what is
  // wrong with it, or nothing.
  static std::optional<std::string> ParseStored(std::string_view text, RemoteValues* out);
  const std::filesystem::path& FilePath() const { return file_path_; }

  static constexpr const char* kKey = "advertisement";
  static constexpr const char* kFileName = "remote_config.json";
  // How long a throttled fetch keeps further fetches away, in game seconds.
  static constexpr double kThrottleSeconds = 3600.0;
  // Damaged copies of the file kept beside it (the latest ones).
  static constexpr int kKeptDamagedCopies = 3;

 private:
  // What a fetch's answer did: the state of its result and, for a fetch-and-activate, whether a
  // value changed.
  struct Outcome {
    AsyncState state = AsyncState::Completed;
    std::string error;
    bool changed = false;
    LastFetchStatus status = LastFetchStatus::Pending;  // the record's, after the answer
  };

  double Now() const;
  void At(double due, std::function<void()> answer);
  Outcome Answer(bool activate, double now);
  void Load();
  bool KeepAside(const std::string& problem);  // true when the file was set aside
  void Save(const RemoteValues& values);

  ServicesConfig::RemoteConfig config_;
  std::filesystem::path data_dir_;
  std::filesystem::path file_path_;
  std::function<double()> clock_;
  FileOps* ops_;
  DataFolderLock* lock_;
  // Set when the stored file is there but cannot be read: it is left alone and never replaced.
  bool save_blocked_ = false;

  mutable std::mutex mutex_;
  RemoteValues defaults_;
  RemoteValues active_;
  RemoteValues stored_;  // what the file holds, as read at launch or last written
  std::map<std::string, ValueCheck> checks_;
  std::optional<RemoteValues> fetched_;
  RemoteConfigInfo info_;
  DueQueue<std::function<void()>> pending_;
};

}  // namespace platform
