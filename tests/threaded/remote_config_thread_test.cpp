// Remote configuration across threads: the set-up and first read of the remote table run on a
// worker while the main thread keeps reading the table in force, every service call lands on the
// thread it belongs to, and the program may shut down while a fetch is still under way.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "app/GameComponents.h"
#include "core/GameManager.h"
#include "game_services/AdProbabilityTable.h"
#include "game_services/AnalyticsStartup.h"
#include "game_services/RemoteConfigManager.h"
#include "platform/log.h"
#include "platform/outside_services/outside_services.h"
#include "platform/outside_services/remote_config.h"
#include "platform/runtime.h"

namespace {

namespace fs = std::filesystem;
using Row = std::tuple<std::string, float>;

// This target has no content-folder definition; the worktree's content lies beside tests/.
fs::path ContentDir() {
  return fs::path(__FILE__).parent_path().parent_path().parent_path() / "content";
}

constexpr const char* kFiveRows =
    R"([{"Category":"banner","gailv_android":0.1,"gailv_ios":0.1},)"
    R"({"Category":"interstitial","gailv_android":0.2,"gailv_ios":0.2},)"
    R"({"Category":"reward","gailv_android":0.3,"gailv_ios":0.3},)"
    R"({"Category":"splash","gailv_android":0.4,"gailv_ios":0.4},)"
    R"({"Category":"native","gailv_android":0.5,"gailv_ios":0.5}])";
const std::vector<Row> kFiveRowsTable{
    {"banner", 0.1f}, {"interstitial", 0.2f}, {"reward", 0.3f}, {"splash", 0.4f}, {"native", 0.5f}};

std::vector<Row> Rows(const AdProbabilityRows& table) {
  std::vector<Row> rows;
  for (const AdProbability& row : table.Rows)
    rows.emplace_back(row.Placement, row.AndroidProbability);
  return rows;
}

std::shared_ptr<const AdProbabilityRows> Current() {
  return GameManager::Instance().AdProbabilities->Current();
}

// Passes every call on to the simulated service and notes whether it came from a worker.
class ThreadRecorder final : public platform::RemoteConfigService {
 public:
  explicit ThreadRecorder(platform::RemoteConfigService& inner) : inner_(inner) {}
  platform::Async<void> SetDefaultsAsync(const platform::RemoteValues& defaults) override {
    Note("SetDefaultsAsync");
    return inner_.SetDefaultsAsync(defaults);
  }
  std::string GetValue(const std::string& key) override {
    Note("GetValue");
    return inner_.GetValue(key);
  }
  platform::Async<void> FetchAsync(double cache_expiry) override {
    Note("FetchAsync");
    return inner_.FetchAsync(cache_expiry);
  }
  platform::Async<bool> FetchAndActivateAsync() override {
    Note("FetchAndActivateAsync");
    return inner_.FetchAndActivateAsync();
  }
  platform::RemoteConfigInfo Info() override {
    Note("Info");
    return inner_.Info();
  }
  void RejectActivated(const std::string& key, const std::string& problem) override {
    Note("RejectActivated");
    inner_.RejectActivated(key, problem);
  }
  void SetValueCheck(const std::string& key, ValueCheck check) override {
    Note("SetValueCheck");
    inner_.SetValueCheck(key, [this, check = std::move(check)](const std::string& value) {
      Note("the value check");
      return check(value);
    });
  }
  std::vector<std::string> Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  void Note(const char* call) {
    const bool worker = platform::Runtime::Get().Workers().OnWorkerThread();
    std::lock_guard lock(mutex_);
    calls_.push_back(std::string(call) + (worker ? " on a worker" : " on the main thread"));
  }
  platform::RemoteConfigService& inner_;
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
};

class RemoteConfigThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::log::SetTerminal(false);
    std::string pattern = (fs::path(::testing::TempDir()) / "remote_config_thread_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    data_dir_ = pattern;
    platform::RuntimeOptions options;
    options.content_dir = ContentDir();
    options.data_dir = data_dir_;
    runtime_ = std::make_unique<platform::Runtime>(options);
    runway::LinkGame(*runtime_);
    stored_ = Current();
  }
  void TearDown() override {
    services_.reset();
    runtime_.reset();
    std::error_code ec;
    fs::remove_all(data_dir_, ec);
  }

  // The services of a run whose remote side holds `advertisement`.
  void MakeServices(const std::string& advertisement) {
    platform::ServicesConfig config;
    config.remoteConfig.advertisement = advertisement;
    services_ = std::make_unique<platform::OutsideServices>(config, 3);
  }
  // Frames (the services answer inside each) until `seconds` of game time.
  void RunUntil(double seconds) {
    while (runtime_->GetEngine().Time() < seconds) runtime_->Step();
  }

  platform::log::Capture log_;
  fs::path data_dir_;
  std::unique_ptr<platform::Runtime> runtime_;
  std::unique_ptr<platform::OutsideServices> services_;
  std::shared_ptr<const AdProbabilityRows> stored_;
};

TEST_F(RemoteConfigThreadTest, FirstReadOnAWorkerPublishesAWholeTableWhileTheMainThreadReads) {
  // An earlier launch activated five rows: the worker's first read publishes them.
  std::ofstream(data_dir_ / "remote_config.json")
      << nlohmann::json{{"advertisement", kFiveRows}}.dump();
  MakeServices("[]");
  AnalyticsStartup::Start(RemoteConfigManager::Instance(), runtime_->Workers());
  // Frames without answers, until the check is due.
  while (runtime_->GetEngine().Time() < 2 * platform::SimulatedAnalytics::kRepairSeconds)
    runtime_->Step();

  // The services' hand-over runs on a helper thread, so this thread is free to read meanwhile
  // (and to register shutdown hooks while the worker registers the new singleton's).
  std::atomic<bool> handed_over{false};
  std::thread driver([&] {
    services_->GetAnalytics().Advance();
    handed_over = true;
  });
  int torn = 0;
  int hooks = 0;
  while (!handed_over.load()) {
    const auto table = Current();
    if (table != stored_ && Rows(*table) != kFiveRowsTable) ++torn;
    if (hooks < 1000) {
      runtime_->AtShutdown([] {});
      ++hooks;
    }
  }
  driver.join();
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(Rows(*Current()), kFiveRowsTable);
  EXPECT_TRUE(log_.Contains("Fetching data..."));
}

TEST_F(RemoteConfigThreadTest, EachCallRunsOnTheThreadItBelongsTo) {
  MakeServices(kFiveRows);
  ThreadRecorder recorder(services_->GetRemoteConfig());
  platform::SetRemoteConfig(&recorder);
  AnalyticsStartup::Start(RemoteConfigManager::Instance(), runtime_->Workers());
  RunUntil(3.0);
  platform::SetRemoteConfig(&services_->GetRemoteConfig());
  EXPECT_THAT(
      recorder.Calls(),
      ::testing::ElementsAre("SetValueCheck on a worker", "SetDefaultsAsync on a worker",
                             "GetValue on a worker", "FetchAsync on a worker",
                             "Info on the main thread", "FetchAndActivateAsync on the main thread",
                             "the value check on the main thread", "GetValue on the main thread"));
  EXPECT_EQ(Rows(*Current()), kFiveRowsTable);
}

// The program exits while the fetch started by the worker waits for its answer: whichever of the
// services and the runtime goes first, the answer never reaches the game.
class ShutdownTest : public RemoteConfigThreadTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ShutdownTest, WhileAFetchIsUnderWay) {
  const bool runtime_first = GetParam();
  MakeServices(kFiveRows);
  AnalyticsStartup::Start(RemoteConfigManager::Instance(), runtime_->Workers());
  RunUntil(0.2);
  ASSERT_TRUE(log_.Contains("Fetching data..."));
  ASSERT_FALSE(log_.Contains("Fetch completed successfully!"));
  if (runtime_first) {
    runtime_.reset();
    services_.reset();
  } else {
    services_.reset();
    runtime_.reset();
  }
  for (const auto& line : log_.Lines())
    EXPECT_EQ(line.text.rfind("Fetch ", 0), std::string::npos) << line.text;
  EXPECT_FALSE(fs::exists(data_dir_ / "remote_config.json"));
}

INSTANTIATE_TEST_SUITE_P(Order, ShutdownTest, ::testing::Values(false, true), [](const auto& info) {
  return std::string(info.param ? "RuntimeFirst" : "ServicesFirst");
});

}  // namespace
