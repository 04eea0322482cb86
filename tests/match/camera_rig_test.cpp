/*
 * Steps the camera rig frame by frame through its close-up and its flight to a pin, and compares
 * pose, elapsed time and the rig's own state with values worked out by hand. A close-up moves in,
 * waits on a delayed engine call and moves back, all in the coordinates of the camera's parent. A
 * flight detaches the camera, drops a pending wait and ends at the pose the pin had at the start.
 * The fixture builds a fresh runtime, player and camera for each test, and time advances only when
 * a test steps it.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <glm/geometric.hpp>
#include <memory>
#include <string>

#include "app/GameComponents.h"
#include "match/CameraRig.h"
#include "platform/math.h"
#include "platform/runtime.h"
#include "platform/tween.h"

namespace {

namespace fs = std::filesystem;
using platform::SceneObject;

// 1/64 s is exact in binary, so the close-up's sums land exactly on its thresholds.
constexpr double kFrame = 1.0 / 64.0;
// Tolerance for positions and direction products, which pick up float rounding; times and
// travelled distances are mostly checked without it.
constexpr float kNear = 1e-4f;

float AngleTo(const glm::quat& a, const glm::quat& b) {
  return platform::math::Angle(a, b);
}

// The rig on a camera that rides along with a player node, as during the walk.
class CameraRigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::path(::testing::TempDir()) / "cam_script_test_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    fs::create_directories(root_ / "content");
    fs::create_directories(root_ / "data");
    platform::RuntimeOptions options;
    options.content_dir = root_ / "content";
    options.data_dir = root_ / "data";
    runtime_ = std::make_unique<platform::Runtime>(options);
    runway::LinkGame(*runtime_);

    auto& scene = runtime_->GetScene();
    player_ = &scene.Create("Player");
    player_->SetPosition({1.0f, 0.0f, 5.0f});
    camera_ = &scene.Create("Main Camera", player_);
    // With the unrotated player at (1, 0, 5), the camera stands at (1, 1.5, 2) in the world. Spots
    // for a close-up are given in the player's coordinates, pins for a flight in world
    // coordinates.
    camera_->SetLocalPosition(kCameraAt);
    rig_ = &camera_->AddComponent<CameraRig>();
  }
  void TearDown() override {
    // player_, camera_ and rig_ point into the runtime's scene and must not be used after this.
    // The folders go once the runtime is gone.
    runtime_.reset();
    fs::remove_all(root_);
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) runtime_->Step(kFrame);
  }
  // Steps until `done` holds; the number of frames taken, or -1 after `limit` frames.
  int StepUntil(const std::function<bool()>& done, int limit = 1000) {
    // Steps before it asks, so even a condition that already holds costs one frame and success is
    // at least 1. Callers can therefore test for a result above 0.
    for (int i = 1; i <= limit; ++i) {
      Step();
      if (done()) return i;
    }
    return -1;
  }
  double Now() const { return runtime_->GetEngine().Time(); }
  // The hold is a delayed call looked up by name; the string must stay the same as the one the rig
  // schedules, or this reports false during a hold.
  bool HoldPending() const { return runtime_->GetEngine().IsInvoking(rig_, "DelayCloseUP"); }

  SceneObject& MakePin(glm::vec3 position, glm::vec3 euler) {
    SceneObject& pin = runtime_->GetScene().Create("Pin");
    pin.SetPosition(position);
    pin.SetRotation(platform::math::Euler(euler));
    return pin;
  }

  static constexpr glm::vec3 kCameraAt{0.0f, 1.5f, -3.0f};
  // 4 units to the camera's right: the camera has to turn a quarter to look at it.
  static constexpr glm::vec3 kSpot{4.0f, 1.5f, -3.0f};

  fs::path root_;
  std::unique_ptr<platform::Runtime> runtime_;
  SceneObject* player_ = nullptr;
  SceneObject* camera_ = nullptr;
  CameraRig* rig_ = nullptr;
};

// The camera is 4 units from the spot and goes half of that, 2 units in 1 s, which is 1/32 unit
// per frame. It arrives on frame 64, first moves back on frame 96 after 32 frames of hold, and is
// at rest on frame 159.
TEST_F(CameraRigTest, CloseUpGoesHalfWayInOneSecondHoldsHalfASecondAndComesBackInOne) {
  ASSERT_TRUE(rig_->StartCloseUp(kSpot));
  EXPECT_FLOAT_EQ(rig_->HalfDistance(), 2.0f);
  const double start = Now();

  // Way in: 2 units of path, turning until the camera looks at the spot.
  float path_in = 0.0f;
  glm::vec3 last = camera_->Position();
  // The frame limit keeps a way in that never ends from hanging the test. The angle is checked
  // only while the rig is still moving, because on the last frame the turn is meant to be
  // complete.
  for (int frame = 1; rig_->CloseUpMoving(); ++frame) {
    ASSERT_LE(frame, 200) << "the way in never ends";
    Step();
    path_in += glm::distance(camera_->Position(), last);
    last = camera_->Position();
    if (rig_->CloseUpMoving()) {
      EXPECT_GT(AngleTo(camera_->Rotation(), rig_->TargetRotation()), 0.01f)
          << "turned fully before the way was done, frame " << frame;
    }
  }
  EXPECT_DOUBLE_EQ(Now() - start, 1.0);
  EXPECT_NEAR(path_in, 2.0f, kNear);
  EXPECT_LT(AngleTo(camera_->Rotation(), rig_->TargetRotation()), 0.01f);
  // The difference is (4, 0, 0), so the direction is (1, 0, 0). The player is not rotated, which
  // is why this local direction can be compared with the camera's world Forward.
  const glm::vec3 look = glm::normalize(kSpot - kCameraAt);
  EXPECT_NEAR(glm::dot(camera_->Forward(), look), 1.0f, kNear);
  // The direction is already reversed on arrival, although nothing moves until the hold is over.
  EXPECT_EQ(rig_->MoveDirection(), -1);
  EXPECT_TRUE(HoldPending());

  // Hold: nothing moves until the resume.
  const double hold_start = Now();
  const glm::vec3 held_at = camera_->LocalPosition();
  const glm::quat held_rotation = camera_->Rotation();
  // The first change of position marks the resume. The frame that ends the hold also takes the
  // first step back, so half a second has passed at that moment.
  const int hold_frames = StepUntil([&] { return camera_->LocalPosition() != held_at; });
  ASSERT_GT(hold_frames, 0);
  EXPECT_DOUBLE_EQ(Now() - hold_start, 0.5);
  EXPECT_TRUE(rig_->CloseUpMoving());
  EXPECT_NE(camera_->Rotation(), held_rotation);

  // Way back: another 2 units in 1 s, turning back to where the close-up started.
  const double back_start = Now() - kFrame;  // the resuming frame moved already
  // Starts with the step made by the resuming frame, which the loop below does not see. Local and
  // world distances agree here because the player stands still.
  float path_back = glm::distance(camera_->LocalPosition(), held_at);
  last = camera_->Position();
  ASSERT_GT(StepUntil([&] {
              path_back += glm::distance(camera_->Position(), last);
              last = camera_->Position();
              return !rig_->CloseUpMoving();
            }),
            0);
  EXPECT_DOUBLE_EQ(Now() - back_start, 1.0);
  EXPECT_NEAR(path_back, 2.0f, kNear);
  // Exactly zero, not nearly: the steps of 1/32 are added and taken away without rounding.
  EXPECT_EQ(rig_->Travelled(), 0.0f);
  EXPECT_FALSE(HoldPending());
  EXPECT_LT(AngleTo(camera_->Rotation(), rig_->StartRotation()), 0.01f);

  // At rest the camera stays put and a new close-up is accepted.
  const glm::vec3 rest = camera_->LocalPosition();
  Step(30);
  EXPECT_EQ(camera_->LocalPosition(), rest);
  EXPECT_TRUE(rig_->StartCloseUp(kSpot));
}

TEST_F(CameraRigTest, CloseUpRidesAlongWithTheParent) {
  ASSERT_TRUE(rig_->StartCloseUp(kSpot));
  Step(10);
  const glm::vec3 local = camera_->LocalPosition();
  // The walk moves the player in the per-frame update; the close-up works in its coordinates.
  player_->SetPosition(player_->Position() + glm::vec3(0.0f, 0.0f, 2.0f));
  EXPECT_EQ(camera_->LocalPosition(), local);
  // The player's z is now 5 + 2, and the camera's local z is added to that unchanged.
  EXPECT_NEAR(camera_->Position().z, 5.0f + 2.0f + local.z, kNear);
}

struct Phase {
  const char* name;
  int frames;  // after StartCloseUp, at 1/64 s: in 1..63, hold 64..95, back 96..159
  bool moving;
};

class CloseUpRefused : public CameraRigTest, public ::testing::WithParamInterface<Phase> {};

// Runs once in each phase: at frame 10 with 0.3125 units travelled, at frame 80 in the middle of
// the hold, and at frame 120 on the way back with 1.21875 units left.
TEST_P(CloseUpRefused, ASecondCloseUpChangesNothing) {
  ASSERT_TRUE(rig_->StartCloseUp(kSpot));
  Step(GetParam().frames);
  ASSERT_EQ(rig_->CloseUpMoving(), GetParam().moving);

  const float done = rig_->Travelled();
  const float half = rig_->HalfDistance();
  const int direction = rig_->MoveDirection();
  const glm::quat target = rig_->TargetRotation();
  const glm::quat start = rig_->StartRotation();
  const glm::vec3 position = camera_->LocalPosition();
  const glm::quat rotation = camera_->Rotation();
  const bool pending = HoldPending();

  // The spot differs from kSpot, so a refused call that still overwrote the target or the distance
  // would show in the comparisons.
  EXPECT_FALSE(rig_->StartCloseUp({0.0f, 0.5f, 9.0f}));
  EXPECT_EQ(rig_->Travelled(), done);
  EXPECT_EQ(rig_->HalfDistance(), half);
  EXPECT_EQ(rig_->MoveDirection(), direction);
  EXPECT_EQ(rig_->CloseUpMoving(), GetParam().moving);
  EXPECT_EQ(rig_->TargetRotation(), target);
  EXPECT_EQ(rig_->StartRotation(), start);
  EXPECT_EQ(camera_->LocalPosition(), position);
  EXPECT_EQ(camera_->Rotation(), rotation);
  EXPECT_EQ(HoldPending(), pending);
}

// The phase names become part of the test names, so they must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(EachPhase, CloseUpRefused,
                         ::testing::Values(Phase{"MovingIn", 10, true}, Phase{"Holding", 80, false},
                                           Phase{"MovingBack", 120, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// With no distance to cover the call is still accepted, but the rig must come to rest by itself.
// The 100 frames are longer than three holds of 32, so a hold that kept renewing itself would
// still be pending.
TEST_F(CameraRigTest, ACloseUpOnTheCameraItselfEndsAtOnce) {
  const glm::quat rotation = camera_->Rotation();
  EXPECT_TRUE(rig_->StartCloseUp(kCameraAt));
  Step(100);
  EXPECT_FALSE(rig_->CloseUpMoving());
  EXPECT_FALSE(HoldPending()) << "no endless holds";
  EXPECT_EQ(rig_->Travelled(), 0.0f);
  EXPECT_EQ(camera_->LocalPosition(), kCameraAt);
  EXPECT_EQ(camera_->Rotation(), rotation);
  EXPECT_TRUE(rig_->StartCloseUp(kSpot));
}

TEST_F(CameraRigTest, AShortFrameAfterALongOneHoldsAgainBeforeGoingBack) {
  ASSERT_TRUE(rig_->StartCloseUp(kSpot));
  Step(60);                    // 1.875 of 2 units
  runtime_->Step(5.0 / 64.0);  // one long frame overshoots to 2.03125
  ASSERT_FALSE(rig_->CloseUpMoving());
  ASSERT_TRUE(HoldPending());
  EXPECT_FLOAT_EQ(rig_->Travelled(), 2.03125f);

  // The resume takes one short step back, still beyond the way's end: a second hold.
  const float before = rig_->Travelled();
  const double first_hold = Now();
  // The step back is 1/32: 2.03125 becomes 2.0, which is not below the half distance of 2. That
  // counts as arriving again, so the rig holds once more.
  ASSERT_GT(StepUntil([&] { return rig_->Travelled() != before; }), 0);
  EXPECT_DOUBLE_EQ(Now() - first_hold, 0.5);
  EXPECT_FLOAT_EQ(rig_->Travelled(), 2.0f);
  EXPECT_FALSE(rig_->CloseUpMoving());
  EXPECT_TRUE(HoldPending());
  // The second arrival must not turn the direction round again, or the camera would move away
  // instead of back.
  EXPECT_EQ(rig_->MoveDirection(), -1);

  const glm::vec3 held_at = camera_->LocalPosition();
  const double second_hold = Now();
  ASSERT_GT(StepUntil([&] { return camera_->LocalPosition() != held_at; }), 0);
  EXPECT_DOUBLE_EQ(Now() - second_hold, 0.5);
  EXPECT_LT(rig_->Travelled(), 2.0f) << "this time the way back goes on";
  EXPECT_TRUE(rig_->CloseUpMoving());
  ASSERT_GT(StepUntil([&] { return !rig_->CloseUpMoving(); }), 0);
  EXPECT_EQ(rig_->Travelled(), 0.0f);
}

TEST_F(CameraRigTest, FlightDuringAHoldCancelsTheResume) {
  ASSERT_TRUE(rig_->StartCloseUp(kSpot));
  // Frame 80 lies inside the hold, 16 frames before the resume is due.
  Step(80);
  ASSERT_TRUE(HoldPending());
  const glm::vec3 world = camera_->Position();
  const glm::quat world_rotation = camera_->Rotation();
  SceneObject& pin = MakePin({10.0f, 5.0f, -2.0f}, {10.0f, 180.0f, 0.0f});

  rig_->FlyToPin(&pin, nullptr);
  EXPECT_FALSE(HoldPending());
  // The flight puts the close-up back to its resting state, not merely on pause.
  EXPECT_EQ(rig_->Travelled(), 0.0f);
  EXPECT_EQ(rig_->MoveDirection(), 1);
  EXPECT_EQ(camera_->Parent(), nullptr);
  EXPECT_NEAR(glm::distance(camera_->Position(), world), 0.0f, kNear) << "keeps its world pose";
  EXPECT_LT(AngleTo(camera_->Rotation(), world_rotation), 0.01f);

  // 192 frames cover the moment the resume was due, the 128 frames of the flight and another
  // second after landing.
  for (int frame = 0; frame < 192; ++frame) {
    Step();
    ASSERT_FALSE(rig_->CloseUpMoving()) << "close-up resumed at frame " << frame;
  }
  EXPECT_NEAR(glm::distance(camera_->Position(), pin.Position()), 0.0f, kNear);
  EXPECT_LT(AngleTo(camera_->Rotation(), pin.Rotation()), 0.01f);
  EXPECT_TRUE(rig_->StartCloseUp(kSpot)) << "the rig is at rest";
}

TEST_F(CameraRigTest, FlightCallsItsActionOnceWhenItLandsAfterTwoSeconds) {
  SceneObject& pin = MakePin({-4.0f, 3.0f, 20.0f}, {20.0f, 30.0f, 0.0f});
  const glm::vec3 target = pin.Position();
  const glm::quat target_rotation = pin.Rotation();
  int calls = 0;
  glm::vec3 landed_at{0.0f};
  // The action holds references to locals of this test, which is fine because it can run only
  // while the test steps the runtime. The position it stores shows that the camera is already at
  // its goal when the action is called.
  rig_->FlyToPin(&pin, [&] {
    ++calls;
    landed_at = camera_->Position();
  });
  // The pin's pose was taken at the start; moving it now changes nothing.
  pin.SetPosition({100.0f, 0.0f, 0.0f});

  Step(120);  // 1.875 s
  EXPECT_EQ(calls, 0);
  EXPECT_GT(glm::distance(camera_->Position(), target), kNear);
  Step(8);  // 2.0 s
  EXPECT_EQ(calls, 1);
  EXPECT_NEAR(glm::distance(landed_at, target), 0.0f, kNear);
  EXPECT_LT(AngleTo(camera_->Rotation(), target_rotation), 0.01f);
  // Another second after landing shows that the action is not repeated and the camera stays where
  // it landed.
  Step(64);
  EXPECT_EQ(calls, 1);
  EXPECT_NEAR(glm::distance(camera_->Position(), target), 0.0f, kNear);
}

TEST_F(CameraRigTest, FlightWithoutActionLandsQuietly) {
  SceneObject& pin = MakePin({0.0f, 2.0f, 30.0f}, {0.0f, 180.0f, 0.0f});
  rig_->FlyToPin(&pin, nullptr);
  // 140 frames go past the 128 of the flight, so the tween must have finished and removed itself.
  Step(140);
  EXPECT_EQ(runtime_->GetEngine().GetTweens().Count(), 0u);
  EXPECT_NEAR(glm::distance(camera_->Position(), pin.Position()), 0.0f, kNear);
  EXPECT_LT(AngleTo(camera_->Rotation(), pin.Rotation()), 0.01f);
}

TEST_F(CameraRigTest, PinAndFollowKeepTheWorldPose) {
  // Starts without a parent, so SetFollowTarget below is what attaches the camera again. SetPin
  // takes effect at once; this test steps no frames.
  camera_->SetParent(nullptr, true);
  SceneObject& pin = MakePin({3.0f, 4.0f, -6.0f}, {15.0f, 45.0f, 0.0f});
  rig_->SetPin(&pin);
  EXPECT_NEAR(glm::distance(camera_->Position(), pin.Position()), 0.0f, kNear);
  EXPECT_LT(AngleTo(camera_->Rotation(), pin.Rotation()), 0.01f);

  // With the player turned by 90 degrees, attaching the camera without recomputing its local pose
  // would swing it to another place.
  player_->SetRotation(platform::math::Euler({0.0f, 90.0f, 0.0f}));
  rig_->SetFollowTarget(player_);
  EXPECT_EQ(camera_->Parent(), player_);
  EXPECT_NEAR(glm::distance(camera_->Position(), pin.Position()), 0.0f, kNear);
  EXPECT_LT(AngleTo(camera_->Rotation(), pin.Rotation()), 0.01f);
  // The shift is in world coordinates, so the camera moves by the same 7 units along z even though
  // the player is turned.
  player_->SetPosition(player_->Position() + glm::vec3(0.0f, 0.0f, 7.0f));
  EXPECT_NEAR(glm::distance(camera_->Position(), pin.Position() + glm::vec3(0.0f, 0.0f, 7.0f)),
              0.0f, kNear);
}

}  // namespace
