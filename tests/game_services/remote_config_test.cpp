// Remote configuration of the ad probabilities: the analytics start-up, the reads, fetches and
// activation of the remote table through the simulated services, and the simulated
// remote-configuration service's own record, precedence and stored values.

#include "platform/outside_services/remote_config.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/GameComponents.h"
#include "core/GameManager.h"
#include "game_services/AdProbabilityTable.h"
#include "game_services/AnalyticsStartup.h"
#include "game_services/RemoteConfigManager.h"
#include "platform/log.h"
#include "platform/outside_services/analytics.h"
#include "platform/runtime.h"

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Row = std::tuple<std::string, float, float>;

constexpr const char* kStart = "Analytics: initialisation starts";
constexpr const char* kEnd = "Analytics: initialisation code has ended";
constexpr const char* kReceived = "收到数据 advertisement: ";

std::string Received(const std::string& value) {
  return std::string(kReceived) + "{\"remoteConfigDatas\":" + value + "}";
}

std::vector<Row> Rows(const AdProbabilityRows& table) {
  std::vector<Row> rows;
  for (const AdProbability& row : table.Rows)
    rows.emplace_back(row.Placement, row.AndroidProbability, row.IosProbability);
  return rows;
}

const std::vector<Row> kDefaultRows{
    {"banner", 1.0f, 1.0f}, {"interstitial", 0.7f, 0.7f}, {"reward", 1.0f, 1.0f}};

fs::path MakeTempDir(const char* name) {
  std::string pattern = (fs::path(::testing::TempDir()) / (std::string(name) + "_XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) return {};
  return pattern;
}

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The game's managers over the worktree's content, with the simulated analytics and
// remote-configuration services on a clock the test moves; each Launch is one run of the program
// over the same data folder.
class RemoteConfigFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::log::SetTerminal(false);
    data_dir_ = MakeTempDir("remote_config_test");
    ASSERT_FALSE(data_dir_.empty());
  }
  void TearDown() override {
    Shutdown();
    std::error_code ec;
    fs::remove_all(data_dir_, ec);
  }

  // Starts a run: the game manager exists and the analytics start-up has been called.
  void Launch(const platform::ServicesConfig& config, std::string trace_file = {}) {
    Shutdown();
    log_.Clear();
    now_ = 0.0;
    platform::RuntimeOptions options;
    options.content_dir = RUNWAY_SOURCE_CONTENT_DIR;
    options.data_dir = data_dir_;
    options.trace_file = std::move(trace_file);
    runtime_ = std::make_unique<platform::Runtime>(options);
    runway::LinkGame(*runtime_);
    stored_ = Current();
    auto clock = [this] { return now_; };
    analytics_ = std::make_unique<platform::SimulatedAnalytics>(config.analytics, clock);
    remote_ =
        std::make_unique<platform::SimulatedRemoteConfig>(config.remoteConfig, data_dir_, clock);
    platform::SetAnalytics(analytics_.get());
    platform::SetRemoteConfig(remote_.get());
    AnalyticsStartup::Start(RemoteConfigManager::Instance(), runtime_->Workers());
  }
  static platform::ServicesConfig Config(std::optional<std::string> advertisement,
                                         platform::FetchOutcome fetch) {
    platform::ServicesConfig config;
    config.remoteConfig.advertisement = std::move(advertisement);
    config.remoteConfig.fetch = fetch;
    return config;
  }

  // The program's order at exit: services first, then the runtime.
  void Shutdown() {
    if (!runtime_) return;
    platform::SetAnalytics(nullptr);
    platform::SetRemoteConfig(nullptr);
    analytics_.reset();
    remote_.reset();
    runtime_.reset();
  }

  // Frames after the frame: the services' answers, then the main thread's queue.
  void RunUntil(double seconds) {
    for (int tick = 1; tick / 20.0 <= seconds; ++tick) {
      now_ = tick / 20.0;
      analytics_->Advance();
      remote_->Advance();
      runtime_->GetEngine().MainQueue().Drain();
    }
  }

  static std::shared_ptr<const AdProbabilityRows> Current() {
    return GameManager::Instance().AdProbabilities->Current();
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> texts;
    for (const auto& line : log_.Lines()) texts.push_back(line.text);
    return texts;
  }
  // How many lines start with `start`.
  size_t CountStartingWith(const std::string& start) const {
    size_t n = 0;
    for (const auto& line : log_.Lines()) n += line.text.starts_with(start) ? 1 : 0;
    return n;
  }
  // The lines after the first one that equals `after`.
  std::vector<std::string> LinesAfter(const std::string& after) const {
    std::vector<std::string> texts = Lines();
    auto it = std::find(texts.begin(), texts.end(), after);
    if (it == texts.end()) return {"<no line " + after + ">"};
    return std::vector<std::string>(it + 1, texts.end());
  }

  platform::log::Capture log_;
  fs::path data_dir_;
  double now_ = 0.0;
  std::unique_ptr<platform::Runtime> runtime_;
  std::unique_ptr<platform::SimulatedAnalytics> analytics_;
  std::unique_ptr<platform::SimulatedRemoteConfig> remote_;
  std::shared_ptr<const AdProbabilityRows> stored_;
};

TEST_F(RemoteConfigFlowTest, FirstLaunchWithoutRemoteValueRunsOnTheDefaultTable) {
  Launch(Config(std::nullopt, platform::FetchOutcome::Success));
  // The start-up returns before the check has been answered.
  EXPECT_THAT(Lines(), ElementsAre(kStart, kEnd));
  RunUntil(3.0);
  const std::string received = Received(RemoteConfigManager::kDefaultAdProbabilities);
  EXPECT_THAT(Lines(),
              ElementsAre(kStart, kEnd, "执行前", "执行", received, "Fetching data...",
                          "Fetch completed successfully!",
                          "Remote data loaded and ready (last fetch time 0.600 s).", received));
  const auto table = Current();
  EXPECT_NE(table, stored_) << "the service's value was not published";
  EXPECT_THAT(Rows(*table), ElementsAreArray(kDefaultRows));
  EXPECT_FALSE(remote_->ActiveValues().count("advertisement"));
}

TEST_F(RemoteConfigFlowTest, SuccessfulFetchReadsTheDefaultThenTheActivatedTable) {
  const std::string remote =
      R"([{"Category":"interstitial","gailv_android":0.25,"gailv_ios":0.5}])";
  Launch(Config(remote, platform::FetchOutcome::Success));
  RunUntil(0.5);
  // The first read, on the worker, is the default; the fetched value is not in force yet.
  EXPECT_THAT(Rows(*Current()), ElementsAreArray(kDefaultRows));
  RunUntil(3.0);
  EXPECT_EQ(log_.Count(Received(RemoteConfigManager::kDefaultAdProbabilities)), 1u);
  EXPECT_EQ(log_.Count(Received(remote)), 1u);
  EXPECT_THAT(Rows(*Current()), ElementsAre(Row{"interstitial", 0.25f, 0.5f}));
}

// Remote values that are read as tables; the placements' rows by category.
struct RemoteValueCase {
  const char* name;
  const char* value;
  std::vector<Row> rows;
};

class RemoteValueTest : public RemoteConfigFlowTest,
                        public ::testing::WithParamInterface<RemoteValueCase> {};

TEST_P(RemoteValueTest, ActivatedValueBecomesTheTable) {
  Launch(Config(GetParam().value, platform::FetchOutcome::Success));
  RunUntil(3.0);
  EXPECT_EQ(log_.Count(Received(GetParam().value)), 1u);
  EXPECT_THAT(Rows(*Current()), ElementsAreArray(GetParam().rows));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RemoteValueTest,
    ::testing::Values(
        // No row: every placement is then always played.
        RemoteValueCase{"EmptyArray", "[]", {}},
        // A row no placement has is kept and never matches; the placements' rows are as before.
        RemoteValueCase{
            "ExtraRow",
            R"([{"Category":"banner","gailv_android":1,"gailv_ios":1},)"
            R"({"Category":"interstitial","gailv_android":0.7,"gailv_ios":0.7},)"
            R"({"Category":"reward","gailv_android":1,"gailv_ios":1},)"
            R"({"Category":"splash","gailv_android":0.1,"gailv_ios":0.2}])",
            {kDefaultRows[0], kDefaultRows[1], kDefaultRows[2], {"splash", 0.1f, 0.2f}}},
        // This build plays by the Android column; a table without the iOS one is complete.
        RemoteValueCase{"WithoutTheIosColumn",
                        R"([{"Category":"reward","gailv_android":0.5}])",
                        {{"reward", 0.5f, 0.0f}}},
        // Keys are matched by name, not by position; unknown keys are ignored.
        RemoteValueCase{
            "KeysInAnyOrder",
            R"([{"gailv_ios":0.4,"extra":true,"gailv_android":0.3,"Category":"reward"}])",
            {{"reward", 0.3f, 0.4f}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Values the reader cannot take as a table, in force from an earlier launch: the launch runs on
// the built-in table, sets the stored value aside and fetches as usual, so a corrected value on
// the service arrives (and is in force at the next launch too).
class UnreadableValueTest : public RemoteConfigFlowTest,
                            public ::testing::WithParamInterface<std::string> {};

TEST_P(UnreadableValueTest, UsesTheBuiltInTableSetsTheValueAsideAndFetches) {
  const fs::path file = data_dir_ / "remote_config.json";
  const std::string stored = nlohmann::json{{"advertisement", GetParam()}}.dump();
  WriteFile(file, stored);
  const std::string corrected = R"([{"Category":"interstitial","gailv_android":0.2}])";
  Launch(Config(corrected, platform::FetchOutcome::Success));
  RunUntil(3.0);
  // A long value is quoted by its start only.
  EXPECT_EQ(CountStartingWith(Received(GetParam()).substr(0, 300)), 1u);
  EXPECT_EQ(log_.Count(Received(RemoteConfigManager::kDefaultAdProbabilities)), 1u);
  EXPECT_TRUE(log_.Contains("Fetching data..."));
  EXPECT_THAT(Rows(*Current()), ElementsAre(Row{"interstitial", 0.2f, 0.0f}));
  EXPECT_EQ(ReadFile(data_dir_ / "remote_config.json.damaged"), stored);

  Launch(Config(std::nullopt, platform::FetchOutcome::FailureError));
  RunUntil(3.0);
  EXPECT_THAT(Rows(*Current()), ElementsAre(Row{"interstitial", 0.2f, 0.0f}));
}

INSTANTIATE_TEST_SUITE_P(Cases, UnreadableValueTest,
                         ::testing::Values("not json", "", R"({"Category":"banner"})",
                                           R"([{"Category":1,"gailv_android":1,"gailv_ios":1}])",
                                           R"([{"Category":"banner","gailv_android":1e999}])",
                                           std::string(5000, '[') + std::string(5000, ']'),
                                           R"([1, 2])", "[] trailing"));

TEST_F(RemoteConfigFlowTest, UnreadableActivatedValueKeepsTheTableReadAtSetUp) {
  Launch(Config("[{oops", platform::FetchOutcome::Success));
  RunUntil(3.0);
  EXPECT_EQ(log_.Count(Received("[{oops")), 1u);
  const auto table = Current();
  EXPECT_NE(table, stored_);
  EXPECT_THAT(Rows(*table), ElementsAreArray(kDefaultRows));
}

// A remote value the game cannot read is activated and refused at every launch, but never kept:
// each launch starts from the last good value and sets nothing aside. Kept, it was read first at
// the next launch and set aside there, one more damaged copy every launch.
TEST_F(RemoteConfigFlowTest, AValueTheGameCannotReadIsNeverStored) {
  const std::string good = R"([{"Category":"reward","gailv_android":0.5}])";
  Launch(Config(good, platform::FetchOutcome::Success));
  RunUntil(3.0);
  const fs::path file = data_dir_ / "remote_config.json";
  const std::string stored = ReadFile(file);
  for (int launch = 1; launch <= 3; ++launch) {
    SCOPED_TRACE(launch);
    Launch(Config(R"({"not": "a table"})", platform::FetchOutcome::Success));
    RunUntil(3.0);
    EXPECT_EQ(log_.Count(Received(good)), 1u) << "the launch did not start from the good value";
    EXPECT_EQ(CountStartingWith("remote config: the value of \"advertisement\" is not a table"),
              1u);
    EXPECT_THAT(Rows(*Current()), ElementsAre(Row{"reward", 0.5f, 0.0f}));
    EXPECT_EQ(ReadFile(file), stored);
  }
  for (const auto& entry : fs::directory_iterator(data_dir_))
    EXPECT_EQ(entry.path().filename().string().find(".damaged"), std::string::npos) << entry.path();
}

// A value of any size is read whole but quoted in the log by its start: a 15 MiB value once put
// 15 MiB into the log (and the trace) at every launch.
TEST_F(RemoteConfigFlowTest, AValueOfAnySizeIsQuotedByItsStart) {
  std::string rows = "[";
  for (int i = 0; i < 20000; ++i)
    rows += std::string(i ? "," : "") + R"({"Category":"row)" + std::to_string(i) +
            R"(","gailv_android":0.5})";
  rows += "]";
  Launch(Config(rows, platform::FetchOutcome::Success));
  RunUntil(3.0);
  EXPECT_EQ(Current()->Rows.size(), 20000u);
  size_t longest = 0;
  for (const auto& line : log_.Lines()) longest = std::max(longest, line.text.size());
  EXPECT_LT(longest, 1000u);
  EXPECT_EQ(CountStartingWith(Received(rows).substr(0, 300)), 1u);
  EXPECT_TRUE(log_.Contains(Received(RemoteConfigManager::kDefaultAdProbabilities)))
      << "the built-in table is short enough to be quoted whole";
}

// Each fetch outcome: its own line, then what the record says; only success reads again.
struct OutcomeCase {
  platform::FetchOutcome fetch;
  std::vector<std::string> lines;
};

class FetchOutcomeTest : public RemoteConfigFlowTest,
                         public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(FetchOutcomeTest, LogsTheOutcomeAndTheRecord) {
  Launch(
      Config(R"([{"Category":"reward","gailv_android":0.5,"gailv_ios":0.5}])", GetParam().fetch));
  RunUntil(3.0);
  std::vector<std::string> lines = LinesAfter("Fetching data...");
  if (GetParam().fetch == platform::FetchOutcome::Success) {
    ASSERT_EQ(lines.size(), 3u);
    lines.pop_back();  // the second read
  }
  EXPECT_THAT(lines, ElementsAreArray(GetParam().lines));
  if (GetParam().fetch != platform::FetchOutcome::Success) {
    // The table read at set-up stays in force.
    EXPECT_THAT(Rows(*Current()), ElementsAreArray(kDefaultRows));
    EXPECT_EQ(log_.Count(Received(RemoteConfigManager::kDefaultAdProbabilities)), 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FetchOutcomeTest,
    ::testing::Values(
        OutcomeCase{platform::FetchOutcome::Success,
                    {"Fetch completed successfully!",
                     "Remote data loaded and ready (last fetch time 0.600 s)."}},
        OutcomeCase{platform::FetchOutcome::FailureError,
                    {"Fetch encountered an error.", "Fetch failed for unknown reason"}},
        OutcomeCase{platform::FetchOutcome::FailureThrottled,
                    {"Fetch encountered an error.", "Fetch throttled until 3600.600 s"}},
        OutcomeCase{platform::FetchOutcome::FailureInvalid, {"Fetch encountered an error."}},
        OutcomeCase{platform::FetchOutcome::Pending,
                    {"Fetch completed successfully!", "Latest Fetch call still pending."}},
        // No fetch was ever answered, so the record is still the one of a fetch under way.
        OutcomeCase{platform::FetchOutcome::Cancelled,
                    {"Fetch canceled.", "Latest Fetch call still pending."}},
        OutcomeCase{platform::FetchOutcome::Faulted,
                    {"Fetch encountered an error.", "Latest Fetch call still pending."}}),
    [](const auto& info) {
      std::string name = platform::FetchOutcomeName(info.param.fetch);
      name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
      return name;
    });

TEST_F(RemoteConfigFlowTest, UnavailableDependenciesLeaveTheStoredTable) {
  platform::ServicesConfig config = Config("[]", platform::FetchOutcome::Success);
  config.analytics.dependencies = "unavailable-missing";
  Launch(config);
  RunUntil(3.0);
  EXPECT_THAT(Lines(), ElementsAre(kStart, kEnd,
                                   "Analytics: could not resolve all dependencies of the "
                                   "services: unavailable-missing"));
  EXPECT_EQ(log_.Lines().back().level, platform::log::Level::Error);
  EXPECT_EQ(Current(), stored_);
  // The manager is made at start-up; its set-up never ran, so nothing was ever fetched (a fetch
  // with the success outcome would be answered within these 3 s).
  EXPECT_EQ(platform::RemoteConfig().Info().last_fetch_status, platform::LastFetchStatus::Pending);
}

TEST_F(RemoteConfigFlowTest, WithoutAnAnalyticsServiceTheCheckNeverStarts) {
  Launch(Config("[]", platform::FetchOutcome::Success));
  platform::SetAnalytics(nullptr);
  log_.Clear();
  AnalyticsStartup::Start(RemoteConfigManager::Instance(), runtime_->Workers());
  RunUntil(3.0);
  // The first launch's check still runs; the second start-up stops after its first line.
  EXPECT_EQ(Lines().front(), kStart);
  EXPECT_EQ(log_.Count(kEnd), 0u);
}

TEST_F(RemoteConfigFlowTest, TheActivatedValueIsInForceAtTheNextLaunch) {
  const std::string remote = R"([{"Category":"banner","gailv_android":0.5,"gailv_ios":0.5}])";
  Launch(Config(remote, platform::FetchOutcome::Success));
  RunUntil(3.0);
  // The next launch's service has no remote value and never finishes a fetch.
  Launch(Config(std::nullopt, platform::FetchOutcome::Pending));
  RunUntil(3.0);
  EXPECT_EQ(LinesAfter("执行"), (std::vector<std::string>{Received(remote), "Fetching data...",
                                                          "Fetch completed successfully!",
                                                          "Latest Fetch call still pending."}));
  EXPECT_THAT(Rows(*Current()), ElementsAre(Row{"banner", 0.5f, 0.5f}));
}

TEST_F(RemoteConfigFlowTest, TracesEveryCallAndAnswerInOrder) {
  const fs::path trace = data_dir_ / "trace.jsonl";
  Launch(Config("[]", platform::FetchOutcome::Success), trace.string());
  RunUntil(3.0);
  Shutdown();
  std::vector<std::string> events;
  std::istringstream lines(ReadFile(trace));
  for (std::string line; std::getline(lines, line);) {
    const auto event = nlohmann::json::parse(line);
    if (event.value("ev", "") != "remote") continue;
    events.push_back(event.contains("call") ? "call " + event["call"].get<std::string>()
                                            : "notify " + event["notify"].get<std::string>());
  }
  EXPECT_THAT(events, ElementsAre("call CheckAndFixDependenciesAsync", "notify DependenciesFixed",
                                  "call CheckDependenciesAsync", "notify DependenciesChecked",
                                  "call SetDefaultsAsync", "call GetValue", "call FetchAsync",
                                  "notify FetchDone", "call Info", "call FetchAndActivateAsync",
                                  "notify FetchAndActivateDone", "call GetValue"));
}

// The simulated service alone, on a hand-moved clock, without a game.
class SimulatedRemoteConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::log::SetTerminal(false);
    data_dir_ = MakeTempDir("simulated_remote_config");
    ASSERT_FALSE(data_dir_.empty());
  }
  void TearDown() override {
    service_.reset();
    std::error_code ec;
    fs::remove_all(data_dir_, ec);
  }
  platform::SimulatedRemoteConfig& Make(
      std::optional<std::string> advertisement,
      platform::FetchOutcome fetch = platform::FetchOutcome::Success) {
    platform::ServicesConfig::RemoteConfig config;
    config.advertisement = std::move(advertisement);
    config.fetch = fetch;
    service_.reset();
    service_ = std::make_unique<platform::SimulatedRemoteConfig>(config, data_dir_,
                                                                 [this] { return now_; });
    return *service_;
  }
  void Wait(double seconds) {
    now_ += seconds;
    service_->Advance();
  }

  platform::log::Capture log_;
  fs::path data_dir_;
  double now_ = 10.0;
  std::unique_ptr<platform::SimulatedRemoteConfig> service_;
};

TEST_F(SimulatedRemoteConfigTest, FetchedValuesWaitForActivation) {
  auto& service = Make("[1]");
  EXPECT_EQ(service.GetValue("advertisement"), "");
  (void)service.SetDefaultsAsync({{"advertisement", "[0]"}});
  EXPECT_EQ(service.GetValue("advertisement"), "[0]");  // right after the call

  auto fetch = service.FetchAsync(0);
  Wait(0.4);
  EXPECT_EQ(fetch.State(), platform::AsyncState::Pending);
  Wait(0.1);
  EXPECT_EQ(fetch.State(), platform::AsyncState::Completed);
  EXPECT_EQ(service.Info().last_fetch_status, platform::LastFetchStatus::Success);
  EXPECT_DOUBLE_EQ(service.Info().fetch_time, 10.5);
  EXPECT_EQ(service.GetValue("advertisement"), "[0]") << "a plain fetch activated its values";

  auto activate = service.FetchAndActivateAsync();
  Wait(0.5);
  ASSERT_EQ(activate.State(), platform::AsyncState::Completed);
  EXPECT_TRUE(activate.Result());
  EXPECT_EQ(service.GetValue("advertisement"), "[1]");
  auto again = service.FetchAndActivateAsync();
  Wait(0.5);
  EXPECT_FALSE(again.Result()) << "nothing changed";
}

TEST_F(SimulatedRemoteConfigTest, ThrottledFetchRecordsUntilWhen) {
  auto& service = Make("[1]", platform::FetchOutcome::FailureThrottled);
  auto fetch = service.FetchAsync(0);
  Wait(0.5);
  EXPECT_EQ(fetch.State(), platform::AsyncState::Faulted);
  const platform::RemoteConfigInfo info = service.Info();
  EXPECT_EQ(info.last_fetch_status, platform::LastFetchStatus::Failure);
  EXPECT_EQ(info.last_fetch_failure_reason, platform::FetchFailureReason::Throttled);
  EXPECT_DOUBLE_EQ(info.throttled_end_time,
                   10.5 + platform::SimulatedRemoteConfig::kThrottleSeconds);
}

TEST_F(SimulatedRemoteConfigTest, AnswersInDueOrderAndCancelsWhatIsLeftAtShutdown) {
  auto& service = Make("[1]");
  auto first = service.FetchAsync(0);
  auto second = service.FetchAndActivateAsync();
  std::vector<int> order;
  platform::MainThreadQueue main;
  first.ContinueWith([&](const auto&) { order.push_back(1); }, main);
  second.ContinueWith([&](const auto&) { order.push_back(2); }, main);
  Wait(0.5);
  main.Drain();
  EXPECT_THAT(order, ElementsAre(1, 2));

  auto left = service.FetchAsync(0);
  service.DropPending();
  EXPECT_EQ(left.State(), platform::AsyncState::Cancelled);
  Wait(1.0);
  EXPECT_EQ(left.State(), platform::AsyncState::Cancelled);
}

TEST_F(SimulatedRemoteConfigTest, ActivatedValuesAreStoredAndReadBack) {
  {
    auto& service = Make("[\"x\"]");
    auto activate = service.FetchAndActivateAsync();
    Wait(0.5);
    ASSERT_EQ(activate.State(), platform::AsyncState::Completed);
  }
  const fs::path file = data_dir_ / "remote_config.json";
  EXPECT_EQ(nlohmann::json::parse(ReadFile(file)), (nlohmann::json{{"advertisement", "[\"x\"]"}}));
  for (const auto& entry : fs::directory_iterator(data_dir_))
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
  auto& next = Make(std::nullopt);
  (void)next.SetDefaultsAsync({{"advertisement", "[]"}});
  EXPECT_EQ(next.GetValue("advertisement"), "[\"x\"]");
  // A remote side without the value activates none: the default is in force again, also later.
  auto activate = next.FetchAndActivateAsync();
  Wait(0.5);
  EXPECT_EQ(next.GetValue("advertisement"), "[]");
  EXPECT_EQ(Make(std::nullopt).GetValue("advertisement"), "");
}

TEST_F(SimulatedRemoteConfigTest, DamagedFileIsSetAsideWithAWarning) {
  const fs::path file = data_dir_ / "remote_config.json";
  for (const char* damaged : {"{not json", R"({"advertisement": 3})", "[]", R"({"a": 1e999})"}) {
    SCOPED_TRACE(damaged);
    WriteFile(file, damaged);
    log_.Clear();
    auto& service = Make("[1]");
    EXPECT_EQ(service.GetValue("advertisement"), "");
    ASSERT_EQ(log_.Lines().size(), 1u);
    EXPECT_EQ(log_.Lines()[0].level, platform::log::Level::Warning);
    EXPECT_THAT(log_.Lines()[0].text, ::testing::HasSubstr(file.string()));
    EXPECT_FALSE(fs::exists(file));
  }
  // None is kept over another, and only the latest three stay: the oldest went.
  EXPECT_EQ(ReadFile(data_dir_ / "remote_config.json.damaged"), R"({"advertisement": 3})");
  EXPECT_EQ(ReadFile(data_dir_ / "remote_config.json.damaged-2"), "[]");
  EXPECT_EQ(ReadFile(data_dir_ / "remote_config.json.damaged-3"), R"({"a": 1e999})");
  EXPECT_FALSE(fs::exists(data_dir_ / "remote_config.json.damaged-4"));
}

// A folder with the copies an earlier build made, one a launch (up to 1,000), keeps the latest
// two and the new one, numbered by age; a gap ends the copies beyond the ones that stay.
TEST_F(SimulatedRemoteConfigTest, CopiesSetAsideEarlierAreCutToTheLatest) {
  auto copy = [&](int n) {
    return data_dir_ / ("remote_config.json.damaged" + (n == 1 ? "" : "-" + std::to_string(n)));
  };
  for (int n = 1; n <= 40; ++n) WriteFile(copy(n), "copy " + std::to_string(n));
  WriteFile(copy(45), "after a gap");
  WriteFile(data_dir_ / "remote_config.json", "{not json");
  Make("[1]");
  EXPECT_EQ(ReadFile(copy(1)), "copy 39");
  EXPECT_EQ(ReadFile(copy(2)), "copy 40");
  EXPECT_EQ(ReadFile(copy(3)), "{not json");
  for (int n = 4; n <= 40; ++n) EXPECT_FALSE(fs::exists(copy(n))) << n;
  EXPECT_THAT(log_.Lines().back().text, ::testing::HasSubstr("kept it as " + copy(3).string()));
}

// With a check, a value that fails it is activated but never written: the file keeps what it
// held for the key, and refusing the activated value sets nothing aside.
TEST_F(SimulatedRemoteConfigTest, AValueThatFailsItsCheckIsActivatedButNotStored) {
  const fs::path file = data_dir_ / "remote_config.json";
  const std::string stored = nlohmann::json{{"advertisement", "[2]"}}.dump();
  WriteFile(file, stored);
  auto& service = Make("bad");
  service.SetValueCheck("advertisement", [](const std::string& value) {
    return value == "bad" ? std::optional<std::string>("it is bad") : std::nullopt;
  });
  EXPECT_EQ(service.GetValue("advertisement"), "[2]");
  auto activate = service.FetchAndActivateAsync();
  Wait(0.5);
  EXPECT_EQ(service.GetValue("advertisement"), "bad");
  EXPECT_EQ(nlohmann::json::parse(ReadFile(file)), nlohmann::json::parse(stored));
  EXPECT_TRUE(log_.Contains(
      "remote config: the activated value of \"advertisement\" is not kept for the next launch "
      "(it is bad)"));
  service.RejectActivated("advertisement", "it is bad");
  EXPECT_EQ(nlohmann::json::parse(ReadFile(file)), nlohmann::json::parse(stored));
  EXPECT_FALSE(fs::exists(data_dir_ / "remote_config.json.damaged"));
  EXPECT_EQ(Make(std::nullopt).GetValue("advertisement"), "[2]");
}

// A stored file that cannot be opened is not damaged: it stays, and no activation replaces it.
TEST_F(SimulatedRemoteConfigTest, FileThatCannotBeOpenedIsLeftAndNotReplaced) {
  const fs::path file = data_dir_ / "remote_config.json";
  const std::string stored = R"({"advertisement": "[2]"})";
  WriteFile(file, stored);
  // Fails the read as a permission problem would (the tests may run as root).
  class DenyRead final : public platform::FileOps {
   public:
    platform::FileStatus Exists(const fs::path& p, bool* e) override {
      return platform::RealFileOps().Exists(p, e);
    }
    platform::FileStatus ReadFile(const fs::path& p, std::string*) override {
      return platform::FileStatus::Fail("cannot open " + p.string() + ": Permission denied");
    }
    platform::FileStatus WriteFile(const fs::path& p, std::string_view d) override {
      return platform::RealFileOps().WriteFile(p, d);
    }
    platform::FileStatus SyncFile(const fs::path& p) override {
      return platform::RealFileOps().SyncFile(p);
    }
    platform::FileStatus Rename(const fs::path& a, const fs::path& b) override {
      return platform::RealFileOps().Rename(a, b);
    }
    platform::FileStatus SyncDir(const fs::path& d) override {
      return platform::RealFileOps().SyncDir(d);
    }
    platform::FileStatus CreateDirs(const fs::path& d) override {
      return platform::RealFileOps().CreateDirs(d);
    }
    platform::FileStatus Remove(const fs::path& p) override {
      return platform::RealFileOps().Remove(p);
    }
  } deny;
  platform::ServicesConfig::RemoteConfig config;
  config.advertisement = "[1]";
  platform::SimulatedRemoteConfig service(
      config, data_dir_, [this] { return now_; }, deny);
  EXPECT_EQ(service.GetValue("advertisement"), "");
  ASSERT_EQ(log_.Lines().size(), 1u);
  EXPECT_THAT(log_.Lines()[0].text, ::testing::HasSubstr("Permission denied"));
  EXPECT_THAT(log_.Lines()[0].text, ::testing::HasSubstr("left it where it is"));
  auto activate = service.FetchAndActivateAsync();
  now_ += 0.5;
  service.Advance();
  EXPECT_EQ(service.GetValue("advertisement"), "[1]");
  EXPECT_EQ(ReadFile(file), stored);
  EXPECT_FALSE(fs::exists(data_dir_ / "remote_config.json.damaged"));
}

TEST(SimulatedAnalyticsTest, ChecksAnswerWithTheConfiguredStatus) {
  platform::log::Capture log;
  double now = 0.0;
  platform::ServicesConfig::Analytics config;
  config.dependencies = "unavailable-updating";
  platform::SimulatedAnalytics analytics(config, [&] { return now; });
  auto plain = analytics.CheckDependenciesAsync();
  ASSERT_EQ(plain.State(), platform::AsyncState::Completed);  // answered at once
  EXPECT_EQ(plain.Result(), platform::DependencyStatus::UnavailableUpdating);
  auto repaired = analytics.CheckAndFixDependenciesAsync();
  analytics.Advance();
  EXPECT_EQ(repaired.State(), platform::AsyncState::Pending);
  now = platform::SimulatedAnalytics::kRepairSeconds;
  analytics.Advance();
  ASSERT_EQ(repaired.State(), platform::AsyncState::Completed);
  EXPECT_EQ(repaired.Result(), platform::DependencyStatus::UnavailableUpdating);

  config.dependencies = "gone-fishing";
  platform::SimulatedAnalytics unknown(config);
  EXPECT_EQ(unknown.Status(), platform::DependencyStatus::UnavailableOther);
  EXPECT_TRUE(log.Contains(
      "analytics.dependencies: unknown status \"gone-fishing\"; taken as unavailable-other"));
}

}  // namespace
