/*
 * Simulates a remote key-value service with a stored copy of its activated values. Fetch calls
 * only queue an answer; Advance runs the due ones, which update the fetch record, may put values
 * in force and save them, and then settle the caller's promise. Reads look in the active values
 * first, then in the defaults. The file is loaded once, at construction, and later saves and
 * rejections compare against stored_, the picture of what it holds. mutex_ guards the maps, the
 * record and the queue, and is released before answers, value checks and file writes run.
 */
#include "platform/outside_services/remote_config.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

#include "platform/damaged_copies.h"
#include "platform/json_input.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "platform/trace.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The event is dropped when there is no run or the run keeps no trace, so callers need no test of
// their own.
void TraceRemote(json fields) {
  if (!Runtime::Exists()) return;
  if (Trace* trace = Runtime::Get().GetTrace()) trace->Event("remote", std::move(fields));
}

class NullRemoteConfig final : public RemoteConfigService {
 public:
  Async<void> SetDefaultsAsync(const RemoteValues&) override {
    Promise<void> done;
    done.Complete();
    return done.GetAsync();
  }
  std::string GetValue(const std::string&) override { return {}; }
  // The temporary promise is destroyed unsettled when the call returns, which cancels the result
  // instead of leaving the caller waiting.
  Async<void> FetchAsync(double) override { return Promise<void>().GetAsync(); }
  Async<bool> FetchAndActivateAsync() override { return Promise<bool>().GetAsync(); }
  RemoteConfigInfo Info() override { return {}; }
  void RejectActivated(const std::string&, const std::string&) override {}
  void SetValueCheck(const std::string&, ValueCheck) override {}
};

}  // namespace

const char* LastFetchStatusName(LastFetchStatus status) {
  switch (status) {
    case LastFetchStatus::Success:
      return "success";
    case LastFetchStatus::Failure:
      return "failure";
    case LastFetchStatus::Pending:
      return "pending";
  }
  return "?";
}

const char* FetchFailureReasonName(FetchFailureReason reason) {
  switch (reason) {
    case FetchFailureReason::Invalid:
      return "invalid";
    case FetchFailureReason::Throttled:
      return "throttled";
    case FetchFailureReason::Error:
      return "error";
  }
  return "?";
}

RemoteConfigService& RemoteConfig() {
  RemoteConfigService* service = Runtime::Exists() ? Runtime::Get().RemoteConfig() : nullptr;
  if (service) return *service;
  static NullRemoteConfig null;  // keeps nothing, so every run may share it
  return null;
}

void SetRemoteConfig(RemoteConfigService* service) {
  // Without a run nothing is installed, so there is nothing to take back.
  if (service || Runtime::Exists()) Runtime::Get().SetRemoteConfig(service);
}

// Reading stops at the first entry that is not text, with the earlier ones already in *out:
// {"a":"1","b":2} reports "b" but leaves "a" behind. A caller must therefore discard the map when
// a problem is returned, as Load does with its local one. An empty object is valid.
std::optional<std::string> SimulatedRemoteConfig::ParseStored(std::string_view text,
                                                              RemoteValues* out) {
  json doc;
  if (std::optional<std::string> problem = ParseJson(text, &doc)) return problem;
  if (!doc.is_object())
    return std::string("the top level is ") + doc.type_name() + ", expected an object";
  for (const auto& [key, value] : doc.items()) {
    if (!value.is_string())
      return "key \"" + key + "\": " + value.type_name() + " is not a text value";
    (*out)[key] = value.get<std::string>();
  }
  return std::nullopt;
}

// file_path_ is built from the member data_dir_, since the parameter has been moved from by then;
// this relies on data_dir_ being declared first. ops and lock are kept as plain pointers and must
// outlive this object.
SimulatedRemoteConfig::SimulatedRemoteConfig(const ServicesConfig::RemoteConfig& config,
                                             fs::path data_dir, std::function<double()> clock,
                                             FileOps& ops, DataFolderLock* lock)
    : config_(config),
      data_dir_(std::move(data_dir)),
      file_path_(data_dir_.empty() ? fs::path() : data_dir_ / kFileName),
      clock_(std::move(clock)),
      ops_(&ops),
      lock_(lock) {
  Load();
}

SimulatedRemoteConfig::~SimulatedRemoteConfig() {
  DropPending();
}

// A worker calls in only while Advance waits for it on the main thread, so the clock stands still
// and may be read from there.
double SimulatedRemoteConfig::Now() const {
  if (clock_) return clock_();
  return Runtime::Exists() ? Runtime::Get().GetEngine().Time() : 0.0;
}

// The answer is never run here, so even with a delay of zero the caller gets its Async back before
// the result is settled by Advance.
void SimulatedRemoteConfig::At(double due, std::function<void()> answer) {
  std::lock_guard lock(mutex_);
  pending_.Add(due, std::move(answer));
}

Async<void> SimulatedRemoteConfig::SetDefaultsAsync(const RemoteValues& defaults) {
  json keys = json::array();
  for (const auto& [key, value] : defaults) keys.push_back(key);
  TraceRemote(json{{"call", "SetDefaultsAsync"}, {"keys", keys}});
  {
    std::lock_guard lock(mutex_);
    // The whole set is replaced: a default absent from the new map is gone.
    defaults_ = defaults;
  }
  Promise<void> done;
  done.Complete();
  return done.GetAsync();
}

std::string SimulatedRemoteConfig::GetValue(const std::string& key) {
  std::string value;
  const char* source = "none";
  {
    std::lock_guard lock(mutex_);
    // Presence decides, not content: an activated empty text hides a default of "x". The traced
    // source tells that case from a key with no value at all, which also returns empty text.
    if (auto it = active_.find(key); it != active_.end()) {
      value = it->second;
      source = "active";
    } else if (auto def = defaults_.find(key); def != defaults_.end()) {
      value = def->second;
      source = "default";
    }
  }
  TraceRemote(json{{"call", "GetValue"}, {"key", key}, {"source", source}});
  return value;
}

// Applies the configured outcome of one fetch to the record (and, when asked and successful,
// puts the fetched values in force). Called with the lock not held.
SimulatedRemoteConfig::Outcome SimulatedRemoteConfig::Answer(bool activate, double now) {
  Outcome outcome;
  std::optional<RemoteValues> to_save;
  {
    std::lock_guard lock(mutex_);
    // For the outcomes where the service itself reports a failure. The active values and the time
    // of the last success stay as they were.
    auto fail = [&](FetchFailureReason reason, const char* error) {
      info_.last_fetch_status = LastFetchStatus::Failure;
      info_.last_fetch_failure_reason = reason;
      outcome.state = AsyncState::Faulted;
      outcome.error = error;
    };
    switch (config_.fetch) {
      case FetchOutcome::Success: {
        RemoteValues remote;
        // With no value configured the map stays empty, so activating it removes the active value
        // and the default answers again.
        if (config_.advertisement) remote[kKey] = *config_.advertisement;
        info_.last_fetch_status = LastFetchStatus::Success;
        info_.fetch_time = now;
        if (activate) {
          // The comparison must come before the move. It covers whole maps, so a key that vanished
          // counts as a change: going from one active value to none gives true, and repeating that
          // fetch gives false.
          outcome.changed = remote != active_;
          active_ = std::move(remote);
          fetched_.reset();
          to_save = active_;
        } else {
          fetched_ = std::move(remote);
        }
        break;
      }
      case FetchOutcome::FailureError:
        fail(FetchFailureReason::Error, "the fetch failed");
        break;
      case FetchOutcome::FailureThrottled:
        fail(FetchFailureReason::Throttled, "fetches are throttled");
        // Counted from the answer, not the call: a call at 10 with a fetchDelay of 2 is answered
        // at 12 and records 3612.
        info_.throttled_end_time = now + kThrottleSeconds;
        break;
      case FetchOutcome::FailureInvalid:
        fail(FetchFailureReason::Invalid, "the fetch request was invalid");
        break;
      case FetchOutcome::Pending:
        // The call returns while the service's own fetch goes on.
        info_.last_fetch_status = LastFetchStatus::Pending;
        break;
      case FetchOutcome::Cancelled:
        // Here and for Faulted the call itself goes wrong, so the record is not touched and the
        // status reported below is still the one from before.
        outcome.state = AsyncState::Cancelled;
        break;
      case FetchOutcome::Faulted:
        outcome.state = AsyncState::Faulted;
        outcome.error = "the fetch call faulted";
        break;
    }
    outcome.status = info_.last_fetch_status;
  }
  // Save takes mutex_ itself and the mutex is not recursive, so it must run after the block above
  // has released it.
  if (to_save) Save(*to_save);
  return outcome;
}

Async<void> SimulatedRemoteConfig::FetchAsync(double cache_expiry) {
  TraceRemote(json{{"call", "FetchAsync"}, {"cacheExpiry", cache_expiry}});
  // Shared because std::function needs a copyable callable. The queued answer holds the last
  // reference, so dropping it from the queue cancels the result.
  auto promise = std::make_shared<Promise<void>>();
  Async<void> result = promise->GetAsync();
  At(Now() + config_.fetchDelay, [this, promise] {
    const Outcome outcome = Answer(false, Now());
    // Traced before the promise is settled, so this event precedes whatever the caller's
    // continuation traces.
    TraceRemote(json{{"notify", "FetchDone"},
                     {"state", AsyncStateName(outcome.state)},
                     {"status", LastFetchStatusName(outcome.status)}});
    if (outcome.state == AsyncState::Completed)
      promise->Complete();
    else if (outcome.state == AsyncState::Faulted)
      promise->Fault(outcome.error);
    else
      promise->Cancel();
  });
  return result;
}

Async<bool> SimulatedRemoteConfig::FetchAndActivateAsync() {
  TraceRemote(json{{"call", "FetchAndActivateAsync"}});
  auto promise = std::make_shared<Promise<bool>>();
  Async<bool> result = promise->GetAsync();
  At(Now() + config_.fetchDelay, [this, promise] {
    // Answer has already put the values in force and tried to save them, so a continuation of the
    // result reads the new values. The Pending outcome also completes, with changed false.
    const Outcome outcome = Answer(true, Now());
    TraceRemote(json{{"notify", "FetchAndActivateDone"},
                     {"state", AsyncStateName(outcome.state)},
                     {"changed", outcome.changed}});
    if (outcome.state == AsyncState::Completed)
      promise->Complete(outcome.changed);
    else if (outcome.state == AsyncState::Faulted)
      promise->Fault(outcome.error);
    else
      promise->Cancel();
  });
  return result;
}

RemoteConfigInfo SimulatedRemoteConfig::Info() {
  RemoteConfigInfo info;
  {
    std::lock_guard lock(mutex_);
    info = info_;
  }
  TraceRemote(json{{"call", "Info"}, {"status", LastFetchStatusName(info.last_fetch_status)}});
  return info;
}

RemoteValues SimulatedRemoteConfig::ActiveValues() const {
  std::lock_guard lock(mutex_);
  return active_;
}

void SimulatedRemoteConfig::Advance() {
  // Read once for the whole pass: a fetch queued by a continuation joins this pass only if it is
  // already due at this time.
  const double now = Now();
  for (;;) {
    std::optional<std::function<void()>> answer;
    {
      // Held only to take one answer. The answer locks mutex_ again, and a continuation may call
      // GetValue or start another fetch.
      std::lock_guard lock(mutex_);
      answer = pending_.TakeDue(now);
    }
    if (!answer) break;
    (*answer)();
    if (Runtime::Exists()) Runtime::Get().Workers().WaitIdle();
  }
}

void SimulatedRemoteConfig::DropPending() {
  std::vector<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    dropped = pending_.TakeAll();
  }
  // The promises cancel as the answers are released, outside the lock.
}

void SimulatedRemoteConfig::Load() {
  if (file_path_.empty()) return;
  auto cannot_read = [&](const std::string& cause) {
    // The contents may still be good, so Save and RejectActivated leave the file alone for the
    // rest of the run.
    save_blocked_ = true;
    log::Warning("remote config: cannot read " + file_path_.string() + " (" + cause +
                 "); left it where it is, starting from the defaults and not saving values");
  };
  bool exists = false;
  if (FileStatus status = ops_->Exists(file_path_, &exists); !status)
    return cannot_read(status.error);
  if (!exists) return;
  std::string text;
  if (FileStatus status = ops_->ReadFile(file_path_, &text); !status) {
    // Only a status marked unusable condemns the file itself; other read errors say nothing about
    // its contents, so it is not moved.
    if (!status.unusable) return cannot_read(status.error);
    KeepAside(status.error);
    return;
  }
  RemoteValues values;
  if (std::optional<std::string> problem = ParseStored(text, &values)) {
    KeepAside(*problem);
    return;
  }
  std::lock_guard lock(mutex_);
  active_ = values;
  stored_ = std::move(values);
}

void SimulatedRemoteConfig::RejectActivated(const std::string& key, const std::string& problem) {
  TraceRemote(json{{"call", "RejectActivated"}, {"key", key}});
  bool stored = false;
  {
    std::lock_guard lock(mutex_);
    auto it = active_.find(key);
    if (it == active_.end()) return;
    // Only a file that holds the rejected value is set aside: one a check kept it out of is fine.
    auto kept = stored_.find(key);
    // If the file holds "old" and the active value "new" failed its check in Save, the two differ
    // and the file stays. This must be worked out before the erase, which invalidates the
    // iterator.
    stored = kept != stored_.end() && kept->second == it->second;
    active_.erase(it);
  }
  if (!stored || file_path_.empty() || save_blocked_) return;
  bool exists = false;
  if (!ops_->Exists(file_path_, &exists) || !exists) return;
  if (KeepAside("the value of \"" + key + "\" cannot be used: " + problem)) {
    std::lock_guard lock(mutex_);
    // The whole file has moved, not just this key. Were stored_ kept, a later Save could write the
    // rejected value back as the one to fall back on.
    stored_.clear();
  }
}

void SimulatedRemoteConfig::SetValueCheck(const std::string& key, ValueCheck check) {
  std::lock_guard lock(mutex_);
  // Replaces any earlier check for the key and takes effect at the next Save; values already
  // active or stored are not tested again. An empty function counts as no check.
  checks_[key] = std::move(check);
}

// Moves a file we cannot use out of the way, never over an earlier kept one; of the earlier
// ones only the latest few stay. Only the folder's writer moves files in it.
bool SimulatedRemoteConfig::KeepAside(const std::string& problem) {
  if (lock_ && !lock_->Acquire()) {
    log::Warning("remote config: " + file_path_.string() + " is damaged (" + problem +
                 "); another instance holds the folder, so it stays; starting from the defaults");
    return false;
  }
  fs::path kept;
  if (FileStatus status =
          KeepLatestCopiesAside(*ops_, file_path_, data_dir_, kKeptDamagedCopies, &kept);
      !status) {
    log::Warning("remote config: " + file_path_.string() + " is damaged (" + problem +
                 ") and could not be set aside (" + status.error + "); starting from the defaults");
    return false;
  }
  log::Warning("remote config: " + file_path_.string() + " is damaged (" + problem +
               "); kept it as " + kept.string() + " and starting from the defaults");
  return true;
}

// Temporary file, flush, rename over the old one, flush the folder: the disk holds the complete
// old values or the complete new ones.
void SimulatedRemoteConfig::Save(const RemoteValues& values) {
  if (file_path_.empty() || save_blocked_) return;
  // Copied so that the checks run without the lock; one that called GetValue would otherwise
  // deadlock.
  std::map<std::string, ValueCheck> checks;
  RemoteValues stored;
  {
    std::lock_guard lock(mutex_);
    checks = checks_;
    stored = stored_;
  }
  // The file is rewritten from this map alone, so a stored key missing from values disappears.
  // With "1" stored and an activated "bad" that fails its check, the file keeps "1" while the game
  // reads "bad" in this run.
  RemoteValues to_store;
  for (const auto& [key, value] : values) {
    auto check = checks.find(key);
    if (check != checks.end() && check->second) {
      if (std::optional<std::string> problem = check->second(value)) {
        log::Warning("remote config: the activated value of \"" + key +
                     "\" is not kept for the next launch (" + *problem + ")");
        // What the file held for the key stays: the game could read it.
        if (auto old = stored.find(key); old != stored.end()) to_store.insert(*old);
        continue;
      }
    }
    to_store[key] = value;
  }
  // Starting from an object matters when nothing is to be stored: a default json would be written
  // as null, which ParseStored rejects, while this writes {}.
  json doc = json::object();
  for (const auto& [key, value] : to_store) doc[key] = value;
  const std::string text = doc.dump(2) + "\n";
  auto fail = [&](const std::string& cause) {
    log::Error("remote config: could not save " + file_path_.string() + " (" + cause +
               "); the activated values are kept for this run only");
  };
  if (FileStatus status = CreateFolderDurably(*ops_, data_dir_); !status) return fail(status.error);
  if (lock_ && !lock_->Acquire()) return;  // another instance saves this folder; it told so once
  // Tells two failures apart. If the old file is still in place, stored_ must keep describing it;
  // if the new one is in place and only a later step failed, stored_ moves on and a warning is
  // enough.
  bool replaced = false;
  FileStatus status = ReplaceFileAtomically(*ops_, file_path_, data_dir_, text, &replaced);
  if (!replaced) return fail(status.error);
  {
    std::lock_guard lock(mutex_);
    stored_ = std::move(to_store);
  }
  if (!status) {
    log::Warning("remote config: saved " + file_path_.string() +
                 " but could not flush its folder (" + status.error + ")");
  }
}

}  // namespace platform
