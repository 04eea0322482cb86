#pragma once
// A fresh platform::Runtime per test over temporary content and data folders.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "platform/runtime.h"

namespace platform::testing {

namespace fs = std::filesystem;

// A component whose callbacks are set by the test.
class Probe : public Component {
 public:
  explicit Probe(unsigned phases = kUpdate) : phases_wanted(phases) {}
  void Awake() override {
    if (phases_wanted) WantUpdates(phases_wanted);
  }
  void Update() override {
    ++updates;
    if (on_update) on_update();
  }
  void LateUpdate() override { ++late_updates; }
  void FixedUpdate() override { ++fixed_updates; }
  void OnDestroy() override {
    if (on_destroy) on_destroy();
  }
  void OnAnimationEvent(std::string_view function) override { events.emplace_back(function); }
  void OnActiveChanged(bool active) override { active_changes.push_back(active); }

  unsigned phases_wanted;
  int updates = 0;
  int late_updates = 0;
  int fixed_updates = 0;
  std::vector<std::string> events;
  std::vector<bool> active_changes;
  std::function<void()> on_update;
  std::function<void()> on_destroy;
};

class RuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override { Start({720.0f, 1280.0f}); }
  void TearDown() override {
    runtime_.reset();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // Remakes the runtime (only one may exist at a time), e.g. with another screen or a trace.
  void Start(glm::vec2 screen, std::string trace_file = {}) {
    runtime_.reset();
    if (root_.empty()) {
      static std::atomic<int> counter{0};
      root_ = fs::temp_directory_path() /
              ("runway_engine_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
      fs::create_directories(root_ / "content");
      fs::create_directories(root_ / "data");
    }
    RuntimeOptions options;
    options.content_dir = root_ / "content";
    options.data_dir = root_ / "data";
    options.screen = screen;
    options.trace_file = std::move(trace_file);
    runtime_ = std::make_unique<Runtime>(std::move(options));
  }

  // Writes a content file (path relative to the content folder, with its extension).
  void Write(const std::string& path, const std::string& bytes) {
    fs::path file = root_ / "content" / path;
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << bytes;
  }
  // A PNG header of the given size (the store reads only the header).
  void WritePng(const std::string& path, int width, int height) {
    std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (int v : {width, height})
      for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((v >> shift) & 0xff);
    bytes += std::string(5, '\0');
    Write(path + ".png", bytes);
  }

  Engine& engine() { return runtime_->GetEngine(); }
  Scene& scene() { return runtime_->GetScene(); }
  Resources& resources() { return runtime_->GetResources(); }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) runtime_->Step();
  }
  // An object with a Probe that asks for `phases`.
  Probe& MakeProbe(const std::string& name, unsigned phases = kUpdate,
                   SceneObject* parent = nullptr) {
    return scene().Create(name, parent).AddComponent<Probe>(phases);
  }

  fs::path root_;
  std::unique_ptr<Runtime> runtime_;
};

}  // namespace platform::testing
