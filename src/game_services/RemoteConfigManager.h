#pragma once
// Sets up remote configuration of the ad probabilities: registers the built-in table as the
// default, reads the table in force, fetches the remote one and, once activated, reads it again.
// Every read publishes a new table whole to the game manager's AdProbabilities.

#include <string>

#include "core/ContextManager.h"
#include "platform/async.h"

class RemoteConfigManager : public ContextManager<RemoteConfigManager> {
 public:
  // The built-in value of the remote key "advertisement".
  static constexpr const char* kDefaultAdProbabilities =
      R"([{"Category":"banner","gailv_android":1,"gailv_ios":1},)"
      R"({"Category":"interstitial","gailv_android":0.7,"gailv_ios":0.7},)"
      R"({"Category":"reward","gailv_android":1,"gailv_ios":1}])";

  // Once per run, on the worker that finished the analytics check.
  void InitRemote();
  // Reads the table in force from the service and publishes it; false when the value cannot be
  // read as a table (the table in force stays, and *problem says why).
  bool ReadTable(std::string* problem = nullptr);
  // Starts a fetch whose completion runs FetchComplete on the main thread.
  platform::Async<void> FetchDataAsync();
  // Main thread.
  void FetchComplete(const platform::Async<void>& fetch);

 private:
  friend class ContextManager<RemoteConfigManager>;
  RemoteConfigManager() = default;
};
