#pragma once
// A live runtime over the worktree's content with the simulated mediation service installed on a
// clock the test moves by hand, and the log captured.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "ads/AdController.h"
#include "ads/AdPlacements.h"
#include "app/GameComponents.h"
#include "platform/log.h"
#include "platform/outside_services/mediation.h"
#include "platform/outside_services/simulated_mediation.h"
#include "platform/runtime.h"

class AdsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::log::SetTerminal(false);
    std::string pattern =
        (std::filesystem::path(::testing::TempDir()) / "ads_test_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    data_dir_ = pattern;
    platform::RuntimeOptions options;
    options.content_dir = RUNWAY_SOURCE_CONTENT_DIR;
    options.data_dir = data_dir_;
    runtime_ = std::make_unique<platform::Runtime>(options);
    runway::LinkGame(*runtime_);
    MakeService(platform::ServicesConfig{}.mediation);
  }

  void TearDown() override {
    runtime_.reset();  // the game's singletons (and the sources on the service) go first
    platform::SetMediation(nullptr);
    service_.reset();
    std::error_code ec;
    std::filesystem::remove_all(data_dir_, ec);
  }

  // Replaces the service; call before anything attaches to it.
  void MakeService(const platform::ServicesConfig::Mediation& config) {
    platform::SetMediation(nullptr);
    service_ = std::make_unique<platform::SimulatedMediation>(config, 7, [this] { return now_; });
    platform::SetMediation(service_.get());
  }

  // Initialises the service and lets its answer arrive.
  void InitService() {
    service_->SetSdkKey("test-key");
    service_->InitializeSdk();
    Wait(10.0);
  }

  // Moves the clock on and delivers what has fallen due.
  void Wait(double seconds) {
    now_ += seconds;
    service_->Advance();
  }

  // The game's own set-up, as the controller hands it to its waterfalls.
  static AdSetup GameSetup() { return AdController::Instance().Setup(); }

  static AdSourceEntry Source(std::string key, std::string id, int order) {
    return AdSourceEntry{std::move(key), std::move(id), order};
  }
  static AdPlacement Placement(std::string name, AdType type, std::vector<AdSourceEntry> sources) {
    AdPlacement info;
    info.Name = std::move(name);
    info.Type = type;
    info.Sources = std::move(sources);
    return info;
  }

  std::filesystem::path data_dir_;
  std::unique_ptr<platform::Runtime> runtime_;
  std::unique_ptr<platform::SimulatedMediation> service_;
  double now_ = 0.0;
  platform::log::Capture log_;
};
