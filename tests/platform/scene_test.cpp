/*
 * Checks the scene graph on a live runtime: when objects wake and are freed, how activity passes
 * down the tree, how local poses and rectangles become world poses, and how a vertical list is
 * laid out. Destroying is a request carried out at the end of the frame, so the tests call
 * Destroy, advance with Step, and then look at counters or references that outlive the object.
 * Pose, sibling and layout changes are read back without a Step. On a canvas, one unit is one
 * pixel at the default 720 x 1280 screen and grows with a larger one.
 */
#include "platform/scene.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "platform/math.h"
#include "platform/ui.h"
#include "runtime_fixture.h"

namespace platform {
namespace {

using ::testing::ElementsAre;
using testing::Probe;
using SceneTest = testing::RuntimeTest;

// Compares with a small tolerance, because quaternions and 90 degree turns leave rounding errors
// that exact equality would reject.
void ExpectVec(glm::vec3 actual, glm::vec3 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f);
  EXPECT_NEAR(actual.y, expected.y, 1e-4f);
  EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

// --- lifecycle ---

TEST_F(SceneTest, AwakeRunsInsideAddComponentEvenOnAnInactiveObject) {
  SceneObject& object = scene().Create("A");
  object.SetActive(false);
  struct Awakened : Component {
    bool awake = false;
    void Awake() override { awake = true; }
  };
  auto& c = object.AddComponent<Awakened>();
  // Read with no Step in between, so Awake must have run before AddComponent returned.
  EXPECT_TRUE(c.awake);
}

TEST_F(SceneTest, DestroyFreesAtFrameEndChildrenFirstLaterSiblingsFirst) {
  std::vector<std::string> order;
  SceneObject& root = scene().Create("Root");
  for (const char* name : {"A", "B"}) {
    SceneObject& child = scene().Create(name, &root);
    // The callback runs at the Step below, after the loop is over, so name is captured by value;
    // order lives in the test body and can be captured by reference.
    child.AddComponent<Probe>(0u).on_destroy = [&order, name] { order.push_back(name); };
    scene().Create(std::string(name) + "1", &child).AddComponent<Probe>(0u).on_destroy =
        [&order, name] { order.push_back(std::string(name) + "1"); };
  }
  root.AddComponent<Probe>(0u).on_destroy = [&] { order.push_back("Root"); };
  // root dangles once the frame has ended, whereas a Ref can still be asked then and turns false.
  ObjectRef ref = root.Ref();
  scene().Destroy(root);
  EXPECT_TRUE(ref);  // still there for the rest of the frame
  EXPECT_TRUE(root.DestroyRequested());
  Step();
  EXPECT_FALSE(ref);
  // B is the later sibling, so its whole branch goes before A's, and within a branch the child
  // goes before its parent.
  EXPECT_THAT(order, ElementsAre("B1", "B", "A1", "A", "Root"));
}

TEST_F(SceneTest, DestroyingAParentAndItsChildInOneFrameFreesEachOnce) {
  // Asked in both orders: the descendant must not be touched after its ancestor was freed.
  for (bool child_first : {false, true}) {
    int destroyed = 0;
    SceneObject& parent = scene().Create("P");
    SceneObject& child = scene().Create("C", &parent);
    parent.AddComponent<Probe>(0u).on_destroy = [&] { ++destroyed; };
    child.AddComponent<Probe>(0u).on_destroy = [&] { ++destroyed; };
    if (child_first) scene().Destroy(child);
    scene().Destroy(parent);
    if (!child_first) scene().Destroy(child);
    // The callbacks write to this round's destroyed, so both objects must be freed before the
    // round ends.
    Step();
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(scene().RootCount(), 0u);
  }
}

TEST_F(SceneTest, OnDestroyMayAskToDestroyAnObjectThatGoesInTheSameFlush) {
  SceneObject& a = scene().Create("A");
  SceneObject& b = scene().Create("B");
  SceneObject& b_child = scene().Create("BC", &b);
  int b_child_destroyed = 0;
  b_child.AddComponent<Probe>(0u).on_destroy = [&] { ++b_child_destroyed; };
  // Runs in the middle of the flush and names an object that is already due to go as part of b, so
  // the request must not free it a second time.
  a.AddComponent<Probe>(0u).on_destroy = [&] { scene().Destroy(b_child); };
  scene().Destroy(a);
  scene().Destroy(b);
  Step();
  EXPECT_EQ(b_child_destroyed, 1);
  EXPECT_EQ(scene().RootCount(), 0u);
}

TEST_F(SceneTest, RemovalDuringUpdateSkipsTheRemovedFromTheNextFrameOnly) {
  Probe& second = MakeProbe("Second");
  int second_updates = 0;  // read after Second is freed
  second.on_update = [&] { ++second_updates; };
  Probe* late = nullptr;
  Probe& first = MakeProbe("First");
  // Walk order is registration order: Second then First; First destroys Second and makes Late.
  first.on_update = [&] {
    // Probe raises updates before calling on_update, so 1 means the first frame. Without this
    // check a second frame would destroy Second again through a dangling reference.
    if (first.updates == 1) {
      scene().Destroy(second.Object());
      late = &MakeProbe("Late");
    }
  };
  Step();
  // Second comes first in the walk, so it had its update before First asked for its destruction.
  EXPECT_EQ(second_updates, 1);
  ASSERT_NE(late, nullptr);
  EXPECT_EQ(late->updates, 0);  // added during the walk: next frame
  Step();
  EXPECT_EQ(first.updates, 2);
  EXPECT_EQ(second_updates, 1);
  EXPECT_EQ(late->updates, 1);
}

// --- activity ---

TEST_F(SceneTest, SetActivePropagatesAndGatesUpdates) {
  SceneObject& parent = scene().Create("P");
  Probe& child = MakeProbe("C", kUpdate | kLateUpdate, &parent);
  parent.SetActive(false);
  EXPECT_TRUE(child.Object().ActiveSelf());
  EXPECT_FALSE(child.Object().ActiveInHierarchy());
  Step(2);
  EXPECT_EQ(child.updates, 0);
  EXPECT_EQ(child.late_updates, 0);
  // The child is already inactive through its parent, so this changes its own flag but not its
  // hierarchy state, and no callback follows. Turning the parent on next changes nothing for the
  // child either, as its own flag now holds it back.
  child.Object().SetActive(false);
  parent.SetActive(true);
  EXPECT_FALSE(child.Object().ActiveInHierarchy());
  child.Object().SetActive(true);
  EXPECT_TRUE(child.Object().ActiveInHierarchy());
  Step();
  EXPECT_EQ(child.updates, 1);
  EXPECT_EQ(child.late_updates, 1);
  // Only real changes of the hierarchy state reach the component.
  EXPECT_THAT(child.active_changes, ElementsAre(false, true));
  // A child made under an inactive parent starts inactive in the hierarchy.
  parent.SetActive(false);
  EXPECT_FALSE(scene().Create("New", &parent).ActiveInHierarchy());
}

// --- transforms ---

TEST_F(SceneTest, WorldPoseComposesParentTranslationRotationAndScale) {
  SceneObject& parent = scene().Create("P");
  parent.SetLocalPosition({10, 0, 0});
  parent.SetLocalRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
  parent.SetLocalScale(glm::vec3(2.0f));
  SceneObject& child = scene().Create("C", &parent);
  // Scaled by 2 this is (0, 0, 2), turned by the parent it is (2, 0, 0), and moved by (10, 0, 0)
  // it gives the (12, 0, 0) below.
  child.SetLocalPosition({0, 0, 1});
  // Left-handed, y up: turning +90 degrees about y brings forward (+z) to right (+x).
  ExpectVec(child.Position(), {12, 0, 0});
  ExpectVec(parent.Forward(), {1, 0, 0});
  ExpectVec(parent.Right(), {0, 0, -1});
  ExpectVec(parent.Up(), {0, 1, 0});
  // World (10, 4, 0) lies (0, 4, 0) from the parent; the turn about y leaves that as it is, and
  // dividing by the scale of 2 gives local (0, 2, 0).
  child.SetPosition({10, 4, 0});
  ExpectVec(child.LocalPosition(), {0, 2, 0});
  // glm::quat takes w first, so this is the identity. It is set as a world rotation, so the child
  // faces +z despite the parent's turn.
  child.SetRotation(glm::quat(1, 0, 0, 0));
  ExpectVec(child.Forward(), {0, 0, 1});
}

// The world matrix is kept between asks; after any change up the chain it is the product a
// fresh computation gives, bit for bit.
TEST_F(SceneTest, AKeptWorldMatrixFollowsEveryChangeUpTheChain) {
  struct Chain {
    SceneObject* top;     // a plain node
    SceneObject* middle;  // a rectangle
    SceneObject* leaf;    // a rectangle
    SceneObject* other;   // a plain node beside the chain
  };
  // Each entry alters one link of the chain and must alter the leaf's world matrix too, because
  // the loop checks that the result differs from before.
  const std::pair<const char*, std::function<void(Chain&)>> changes[] = {
      {"top moved",
       [](Chain& c) {
         c.top->SetLocalPosition({3, 4, 5});
       }},
      {"top turned",
       [](Chain& c) { c.top->SetLocalRotation(glm::angleAxis(0.3f, glm::vec3(0, 0, 1))); }},
      {"top scaled",
       [](Chain& c) {
         c.top->SetLocalScale({2, 3, 1});
       }},
      {"middle's rectangle resized",
       [](Chain& c) {
         c.middle->SetRectSize({50, 70});
       }},
      {"middle's rectangle set",
       [](Chain& c) {
         c.middle->SetRect(RectData{{0, 0}, {1, 1}, {0, 1}, {5, 6}, {1, 2}, 3});
       }},
      {"middle moved in the world",
       [](Chain& c) {
         c.middle->SetPosition({9, 8, 7});
       }},
      {"leaf anchored elsewhere",
       [](Chain& c) {
         c.leaf->SetAnchoredPosition({-12, 30});
       }},
      {"middle under the other node",
       [](Chain& c) { c.middle->SetParent(c.other, /*keep_world_pose=*/false); }},
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    Chain c{};
    c.top = &scene().Create("Top");
    c.top->SetLocalPosition({1, 0, 0});
    c.middle = &scene().Create("Middle", c.top);
    c.middle->SetRect(RectData{{0, 0}, {0, 0}, {0.5f, 0.5f}, {10, 20}, {100, 200}, 0});
    c.leaf = &scene().Create("Leaf", c.middle);
    c.leaf->SetRect(RectData{{1, 1}, {1, 1}, {0, 0}, {-5, -5}, {10, 10}, 0});
    c.other = &scene().Create("Other");
    // Turned, so that moving Middle here without keeping its world pose gives the leaf a different
    // matrix.
    c.other->SetLocalRotation(glm::angleAxis(1.1f, glm::vec3(0, 1, 0)));
    // Asking before the change puts a kept matrix in place. Without this, the later ask could be a
    // first computation and would not show a stale one.
    const glm::mat4 before = c.leaf->LocalToWorld();
    EXPECT_EQ(c.leaf->LocalToWorld(), before);

    change(c);
    // Multiplies from the leaf upwards, as top * (middle * leaf). The comparison has no tolerance
    // and rounding makes float products depend on their grouping, so regrouping this could break
    // the equality.
    glm::mat4 fresh = c.leaf->LocalMatrix();
    for (const SceneObject* p = c.leaf->Parent(); p; p = p->Parent())
      fresh = p->LocalMatrix() * fresh;
    const glm::mat4 kept = c.leaf->LocalToWorld();
    EXPECT_EQ(kept, fresh);
    EXPECT_NE(kept, before);
    // Middle ends up under Top or under Other depending on the case, so destroying both roots
    // takes the leaf with them either way.
    scene().Destroy(*c.top);
    scene().Destroy(*c.other);
    Step();
  }
}

TEST_F(SceneTest, IdentityObjectFacesAlongTheAxesConvention) {
  SceneObject& o = scene().Create("O");
  ExpectVec(o.Forward(), {0, 0, 1});
  ExpectVec(o.Right(), {1, 0, 0});
  ExpectVec(o.Up(), {0, 1, 0});
  o.SetForward({-1, 0, 0});
  ExpectVec(o.Forward(), {-1, 0, 0});
  // Forward alone leaves the roll open; up is expected to stay on +y.
  ExpectVec(o.Up(), {0, 1, 0});
}

TEST_F(SceneTest, SetParentKeepsOrKeepsLocalPose) {
  SceneObject& parent = scene().Create("P");
  parent.SetLocalPosition({5, 1, 0});
  parent.SetLocalRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
  parent.SetLocalScale(glm::vec3(2.0f));
  SceneObject& kept = scene().Create("Kept");
  kept.SetLocalPosition({1, 2, 3});
  // The second argument keeps the world pose, so the local pose has to absorb the parent's turn
  // and scale.
  kept.SetParent(&parent, true);
  ExpectVec(kept.Position(), {1, 2, 3});
  ExpectVec(kept.Forward(), {0, 0, 1});
  ExpectVec(glm::vec3(kept.LocalToWorld()[0]), {1, 0, 0});  // world scale 1 again
  SceneObject& moved = scene().Create("Moved");
  moved.SetLocalPosition({1, 0, 0});
  moved.SetParent(&parent, false);
  ExpectVec(moved.LocalPosition(), {1, 0, 0});
  // Local (1, 0, 0) scaled by 2 and turned about y is (0, 0, -2); adding the parent's (5, 1, 0)
  // gives this.
  ExpectVec(moved.Position(), {5, 1, -2});
  // Back to the root keeping the pose.
  moved.SetParent(nullptr, true);
  ExpectVec(moved.Position(), {5, 1, -2});
  EXPECT_EQ(moved.Parent(), nullptr);
  // A parent cannot move under its own descendant.
  parent.SetParent(&kept);
  EXPECT_EQ(parent.Parent(), nullptr);
}

TEST_F(SceneTest, SiblingIndexMovesAndClamps) {
  SceneObject& parent = scene().Create("P");
  for (const char* n : {"A", "B", "C", "D"}) scene().Create(n, &parent);
  auto names = [&] {
    std::string s;
    for (size_t i = 0; i < parent.ChildCount(); ++i) s += parent.Child(i)->Name();
    return s;
  };
  parent.Find("D")->SetSiblingIndex(1);
  EXPECT_EQ(names(), "ADBC");
  parent.Find("A")->SetAsLastSibling();
  EXPECT_EQ(names(), "DBCA");
  // Indices out of range clamp to the ends: -5 acts as 0 here, and 99 below as the last place, 3.
  parent.Find("C")->SetSiblingIndex(-5);
  EXPECT_EQ(names(), "CDBA");
  parent.Find("C")->SetSiblingIndex(99);
  EXPECT_EQ(names(), "DBAC");
  EXPECT_EQ(parent.Find("B")->SiblingIndex(), 1);
}

TEST_F(SceneTest, FindWalksPathsAndSkipsObjectsBeingDestroyed) {
  SceneObject& a = scene().Create("A");
  SceneObject& b = scene().Create("B", &a);
  SceneObject& c = scene().Create("C", &b);
  // A search from the scene starts with the root's own name, while a search from an object starts
  // with the name of one of its children.
  EXPECT_EQ(scene().Find("A/B/C"), &c);
  EXPECT_EQ(a.Find("B/C"), &c);
  EXPECT_EQ(a.Find("B/X"), nullptr);
  EXPECT_EQ(c.Path(), "A/B/C");
  scene().Destroy(a);
  // No Step has run, so the object still exists; a pending destruction is enough to hide it from
  // Find.
  EXPECT_EQ(scene().Find("A"), nullptr);
}

// --- rectangles ---

struct RectCase {
  const char* name;
  // Written in the order anchor min, anchor max, pivot, anchored position, size.
  RectData rect;
  glm::vec2 bottom_left;  // in canvas units from the canvas's bottom-left corner
  glm::vec2 size;
};

class RectLayoutTest : public testing::RuntimeTest,
                       public ::testing::WithParamInterface<RectCase> {};

TEST_P(RectLayoutTest, CornersFollowAnchorsPivotPositionAndSize) {
  // A 1080 x 1920 screen: the canvas is scaled by 1.5; world units are screen pixels.
  Start({1080.0f, 1920.0f});
  // Start has replaced the runtime made in SetUp, so the objects must be created after it.
  SceneObject& canvas = scene().Create("Canvas");
  canvas.AddComponent<Canvas>();
  SceneObject& node = scene().Create("Node", &canvas);
  node.SetRect(GetParam().rect);
  glm::vec3 c[4];
  node.WorldCorners(c);
  glm::vec2 bl = GetParam().bottom_left * 1.5f;
  glm::vec2 tr = (GetParam().bottom_left + GetParam().size) * 1.5f;
  // Corners run from bottom left through top left and top right to bottom right.
  ExpectVec(c[0], {bl.x, bl.y, 0});
  ExpectVec(c[1], {bl.x, tr.y, 0});
  ExpectVec(c[2], {tr.x, tr.y, 0});
  ExpectVec(c[3], {tr.x, bl.y, 0});
  // RectSize stays in canvas units, so the factor of 1.5 does not apply here.
  EXPECT_NEAR(node.RectSize().x, GetParam().size.x, 1e-3f);
  EXPECT_NEAR(node.RectSize().y, GetParam().size.y, 1e-3f);
}

// The canvas measures 720 x 1280 units in these cases. Size is added to the span between the
// anchors: the bottom bar spans 720, so -40 gives a width of 680 and a centred pivot leaves 20 on
// the left. With both anchors on one point the size stands alone: the centred case has its pivot
// at (360, 640), less half of 100 x 50, which is (310, 615). Case names become test names, so they
// must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Anchors, RectLayoutTest,
    ::testing::Values(RectCase{"Centred",
                               {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}},
                               {310, 615},
                               {100, 50}},
                      RectCase{"FullStretch",
                               {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}},
                               {0, 0},
                               {720, 1280}},
                      RectCase{"TopLeftPivotTopLeft",
                               {{0, 1}, {0, 1}, {0, 1}, {20, -30}, {200, 100}},
                               {20, 1280 - 30 - 100},
                               {200, 100}},
                      RectCase{"BottomBarStretchedInset",
                               {{0, 0}, {1, 0}, {0.5f, 0}, {0, 10}, {-40, 80}},
                               {20, 10},
                               {680, 80}},
                      RectCase{"RightEdgePivotRight",
                               {{1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-5, 0}, {60, 60}},
                               {720 - 5 - 60, 610},
                               {60, 60}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SceneTest, SetPositionOnARectNodeUpdatesTheAnchoredPosition) {
  SceneObject& canvas = scene().Create("Canvas");
  canvas.AddComponent<Canvas>();
  SceneObject& node = scene().Create("Node", &canvas);
  RectData r;
  // Anchors and pivot at the bottom-left corner, on a screen where the canvas scale is 1, make the
  // anchored position equal the world position.
  r.anchor_min = r.anchor_max = {0, 0};
  r.pivot = {0, 0};
  node.SetRect(r);
  node.SetPosition({100, 200, 0});
  EXPECT_NEAR(node.AnchoredPosition().x, 100, 1e-3f);
  EXPECT_NEAR(node.AnchoredPosition().y, 200, 1e-3f);
  ExpectVec(node.Position(), {100, 200, 0});
  node.SetRectSize({300, 40});
  EXPECT_NEAR(node.RectSize().x, 300, 1e-3f);
  EXPECT_EQ(node.Rect().anchor_min, glm::vec2(0, 0));
}

TEST_F(SceneTest, VerticalLayoutStacksActiveChildrenBySiblingOrder) {
  SceneObject& canvas = scene().Create("Canvas");
  canvas.AddComponent<Canvas>();
  SceneObject& list = scene().Create("List", &canvas);
  list.SetRect(RectData{{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, 0});
  auto& layout = list.AddComponent<VerticalLayout>();
  layout.spacing = 10;
  layout.padding_top = 5;
  auto row = [&](const char* name, float height) -> SceneObject& {
    SceneObject& r = scene().Create(name, &list);
    // Stretched across the list's width but anchored to one height, so the size's y is the row's
    // full height.
    r.SetRect(RectData{{0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, height}, 0});
    return r;
  };
  SceneObject& a = row("A", 100);
  SceneObject& b = row("B", 50);
  SceneObject& c = row("C", 20);
  layout.Apply();  // rects set by code after parenting: lay out now
  auto top = [](SceneObject& o) {
    glm::vec3 corners[4];
    o.WorldCorners(corners);
    return corners[1].y;
  };
  EXPECT_NEAR(top(a), 1280 - 5, 1e-3f);
  // A's top is 5 down, then its height of 100 and the spacing of 10 make 115; B adds 50 + 10,
  // which puts C at 175.
  EXPECT_NEAR(top(b), 1280 - 115, 1e-3f);
  EXPECT_NEAR(top(c), 1280 - 175, 1e-3f);
  // From here on the layout follows changes of activity and sibling order by itself, with neither
  // Apply nor Step.
  b.SetActive(false);  // the inactive row leaves a gap no more
  EXPECT_NEAR(top(c), 1280 - 115, 1e-3f);
  c.SetAsFirstSibling();
  EXPECT_NEAR(top(c), 1280 - 5, 1e-3f);
  // C now leads at 5, and its height of 20 plus the spacing of 10 puts A at 35.
  EXPECT_NEAR(top(a), 1280 - 35, 1e-3f);
  // The layout places rows but leaves their heights alone.
  EXPECT_NEAR(a.RectSize().y, 100, 1e-3f);
}

}  // namespace
}  // namespace platform
