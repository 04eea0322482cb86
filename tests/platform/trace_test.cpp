/*
 * Drives a runtime that has a trace file open, then reads the file back as one JSON object per
 * line and checks what was recorded. Tests change the scene and step frames first and call Lines()
 * last, because Lines() destroys the runtime. References to scene objects must not be used after
 * that call.
 */
#include "platform/trace.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/log.h"
#include "runtime_fixture.h"

namespace platform {
namespace {

using Json = nlohmann::ordered_json;

class TraceTest : public testing::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    trace_file_ = (root_ / "trace.jsonl").string();
    Start({720.0f, 1280.0f}, trace_file_);
    ASSERT_NE(runtime_->GetTrace(), nullptr);
  }
  std::vector<Json> Lines() {
    runtime_.reset();  // closes the file
    std::vector<Json> lines;
    std::ifstream in(trace_file_);
    for (std::string line; std::getline(in, line);) lines.push_back(Json::parse(line));
    return lines;
  }
  // Keeps file order. Indexing a const object requires the key to exist, so each trace line has to
  // carry "ev".
  std::vector<Json> OfKind(const std::vector<Json>& lines, const std::string& kind) {
    std::vector<Json> out;
    for (const auto& l : lines)
      if (l["ev"] == kind) out.push_back(l);
    return out;
  }
  std::string trace_file_;
};

TEST_F(TraceTest, EventsCarryTheFrameClockRisingBySixtiethsOfASecond) {
  for (int i = 0; i < 120; ++i) {
    log::Info("frame " + std::to_string(i));
    Step();
  }
  std::vector<Json> lines = Lines();
  std::vector<Json> logs = OfKind(lines, "log");
  ASSERT_EQ(logs.size(), 120u);
  for (size_t i = 1; i < logs.size(); ++i) {
    EXPECT_NEAR(logs[i]["t"].get<double>() - logs[i - 1]["t"].get<double>(), 1.0 / 60.0, 1e-9);
    EXPECT_EQ(logs[i]["f"].get<uint64_t>(), logs[i - 1]["f"].get<uint64_t>() + 1);
  }
  EXPECT_EQ(logs[5]["msg"], "frame 5");
  EXPECT_EQ(logs[5]["level"], "info");
  for (const auto& l : lines) {
    std::vector<std::string> keys;
    // ordered_json keeps keys in the order they were written, so this compares the first four of
    // each line. Fields after them are left free, and a line with fewer than four keys fails the
    // match.
    for (auto it = l.begin(); it != l.end() && keys.size() < 4; ++it) keys.push_back(it.key());
    EXPECT_THAT(keys, ::testing::ElementsAre("t", "rt", "f", "ev")) << l.dump();
  }
}

TEST_F(TraceTest, ObservableChangesBecomeTheirKinds) {
  SceneObject& canvas = scene().Create("Canvas");
  canvas.AddComponent<Canvas>();
  SceneObject& node = scene().Create("Node", &canvas);
  node.MakeRect();
  auto& text = node.AddComponent<Text>();
  auto& toggle = node.AddComponent<Toggle>();
  Step();
  node.SetActive(false);
  text.SetText("Hello");
  toggle.SetIsOn(true);
  engine().SetTimeScale(0.5f);
  runtime_->GetSettings().SetInt("Coins", 7);
  runtime_->Input().QueueTap({1, 2}, "Canvas/Node");
  Step();
  std::vector<Json> lines = Lines();
  // Counts over the whole file, so building the nodes must not write events of these kinds either.
  // With no match it returns a null Json, whose lookups give null and fail the comparison without
  // a crash.
  auto one = [&](const char* kind) {
    auto found = OfKind(lines, kind);
    EXPECT_EQ(found.size(), 1u) << kind;
    return found.empty() ? Json() : found[0];
  };
  EXPECT_EQ(one("active")["path"], "Canvas/Node");
  EXPECT_EQ(one("active")["value"], false);
  EXPECT_EQ(one("text")["value"], "Hello");
  EXPECT_EQ(one("toggle")["value"], true);
  EXPECT_EQ(one("timescale")["value"], 0.5);
  EXPECT_EQ(one("setting")["key"], "Coins");
  EXPECT_EQ(one("setting")["value"], 7);
  EXPECT_EQ(one("tap")["path"], "Canvas/Node");
  // The path is the label passed to QueueTap, so it is recorded even though the tap hit nothing.
  EXPECT_TRUE(one("tap")["hit"].is_null());
}

TEST_F(TraceTest, SliderIsWrittenAtMostOncePerFrameWithItsLastValue) {
  SceneObject& canvas = scene().Create("Canvas");
  canvas.AddComponent<Canvas>();
  SceneObject& bar = scene().Create("Bar", &canvas);
  bar.MakeRect();
  auto& slider = bar.AddComponent<Slider>();
  slider.SetValue(0.25f);
  slider.SetValue(0.5f);
  slider.SetValue(0.75f);
  Step();
  Step();  // no change: nothing
  slider.SetValue(0.125f);
  Step();
  std::vector<Json> sliders = OfKind(Lines(), "slider");
  ASSERT_EQ(sliders.size(), 2u);
  EXPECT_EQ(sliders[0]["value"], 0.75);
  // Three steps ran: the first writes 0.75 at frame 1, the second writes nothing, and the third
  // writes 0.125 at frame 3.
  EXPECT_EQ(sliders[0]["f"], 1);
  EXPECT_EQ(sliders[1]["value"], 0.125);
  EXPECT_EQ(sliders[1]["f"], 3);
  EXPECT_EQ(sliders[1]["path"], "Canvas/Bar");
}

}  // namespace
}  // namespace platform
