#include "game_services/RemoteConfigManager.h"

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/GameContext.h"
#include "core/GameManager.h"
#include "game_services/AdProbabilityTable.h"
#include "platform/engine.h"
#include "platform/json_input.h"
#include "platform/log.h"
#include "platform/outside_services/remote_config.h"

namespace {

constexpr const char* kAdvertisementKey = "advertisement";

// Game seconds with millisecond precision.
std::string TimeText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", seconds);
  return text;
}

// A value quoted in the log: whole up to a few hundred bytes (the built-in table is about 200),
// else its start and its length.
std::string LogExcerpt(const std::string& text) {
  constexpr size_t kMaxQuotedBytes = 400;
  if (text.size() <= kMaxQuotedBytes) return text;
  return platform::Excerpt(text, kMaxQuotedBytes) + " (" + std::to_string(text.size()) +
         " bytes in all)";
}

platform::MainThreadQueue& MainQueue() {
  return GameContext::Current().GetEngine().MainQueue();
}

}  // namespace

void RemoteConfigManager::InitRemote() {
  // Only a value the game can read is kept for the next launch: a stored bad one would be read
  // first, and set aside, at every launch.
  platform::RemoteConfig().SetValueCheck(
      kAdvertisementKey,
      [&resources = GameContext::Current().GetResources()](const std::string& value) {
        AdProbabilityRows read;
        return AdProbabilityRows::ReadValue(value, resources, &read);
      });
  const std::map<std::string, std::string> defaults{{kAdvertisementKey, kDefaultAdProbabilities}};
  platform::log::Info("执行前");
  // Not awaited: the service has the defaults in force when the call returns.
  (void)platform::RemoteConfig().SetDefaultsAsync(defaults);
  platform::log::Info("执行");
  if (std::string problem; !ReadTable(&problem)) {
    // A stored value the game cannot read would be read first at every launch and end the set-up
    // before any fetch, so a corrected value would never arrive: drop it, read the default, fetch.
    platform::RemoteConfig().RejectActivated(kAdvertisementKey, problem);
    (void)ReadTable();
  }
  (void)FetchDataAsync();
}

bool RemoteConfigManager::ReadTable(std::string* problem) {
  const std::string value = platform::RemoteConfig().GetValue(kAdvertisementKey);
  const std::string text = "{\"remoteConfigDatas\":" + value + "}";
  // The value is outside input of any size: the log gets its start.
  platform::log::Info("收到数据 advertisement: " + LogExcerpt(text));
  AdProbabilityRows read;
  if (std::optional<std::string> what =
          AdProbabilityRows::ReadValue(value, GameContext::Current().GetResources(), &read)) {
    platform::log::Error(
        "remote config: the value of \"advertisement\" is not a table of rows; the table in force "
        "stays (" +
        *what + ")");
    if (problem) *problem = *what;
    return false;
  }
  auto table = std::make_shared<const AdProbabilityRows>(std::move(read));
  if (::AdProbabilityTable* data = GameManager::Instance().AdProbabilities)
    data->Publish(std::move(table));
  return true;
}

platform::Async<void> RemoteConfigManager::FetchDataAsync() {
  platform::log::Info("Fetching data...");
  // A cache expiry of zero: the answer always comes from the service.
  return platform::RemoteConfig().FetchAsync(0).ContinueWith(
      [](const platform::Async<void>& fetch) {
        RemoteConfigManager::Instance().FetchComplete(fetch);
      },
      MainQueue());
}

void RemoteConfigManager::FetchComplete(const platform::Async<void>& fetch) {
  switch (fetch.State()) {
    case platform::AsyncState::Cancelled:
      platform::log::Info("Fetch canceled.");
      break;
    case platform::AsyncState::Faulted:
      platform::log::Info("Fetch encountered an error.");
      break;
    case platform::AsyncState::Completed:
      platform::log::Info("Fetch completed successfully!");
      break;
    case platform::AsyncState::Pending:
      break;
  }
  const platform::RemoteConfigInfo info = platform::RemoteConfig().Info();
  switch (info.last_fetch_status) {
    case platform::LastFetchStatus::Success:
      (void)platform::RemoteConfig().FetchAndActivateAsync().ContinueWith(
          [fetch_time = info.fetch_time](const platform::Async<bool>&) {
            platform::log::Info("Remote data loaded and ready (last fetch time " +
                                TimeText(fetch_time) + ").");
            RemoteConfigManager::Instance().ReadTable();
          },
          MainQueue());
      break;
    case platform::LastFetchStatus::Failure:
      switch (info.last_fetch_failure_reason) {
        case platform::FetchFailureReason::Throttled:
          platform::log::Info("Fetch throttled until " + TimeText(info.throttled_end_time));
          break;
        case platform::FetchFailureReason::Error:
          platform::log::Info("Fetch failed for unknown reason");
          break;
        case platform::FetchFailureReason::Invalid:
          break;
      }
      break;
    case platform::LastFetchStatus::Pending:
      platform::log::Info("Latest Fetch call still pending.");
      break;
  }
}
