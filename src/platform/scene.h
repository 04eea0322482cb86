#pragma once
// The scene graph: scene objects with a transform, children and components, owned by the Scene.
//
// Lifecycle contract of a component:
//  - Awake() runs once, inside AddComponent, before it returns (the object may be inactive).
//  - Update(), LateUpdate() and FixedUpdate() run only for components that asked for them with
//    WantUpdates(), and only while the object is active in its hierarchy. Times come from the
//    Engine's clock (DeltaTime), never from a wall clock.
//  - OnDestroy() runs when the object is freed, at the end of the frame in which Destroy() was
//    asked; children go before their parent, later siblings before earlier ones. Timed calls,
//    routines and tweens owned by or aimed at the object end with it, without calling back.
// Nothing changes a list while it is being walked: updates added during a walk start next frame,
// removals are flags applied after the walk.

#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace platform {

class Scene;
class SceneObject;
class Engine;

enum UpdatePhase : unsigned { kUpdate = 1, kLateUpdate = 2, kFixedUpdate = 4 };

class Component {
 public:
  Component() = default;
  // `ui_kinds`: the UI kinds this component is, as bits the UI layer defines (ui.h); the object
  // gathers them when the component is attached, so the hit test asks without a cast.
  explicit Component(unsigned ui_kinds) : ui_kinds_(ui_kinds) {}
  unsigned UiKinds() const { return ui_kinds_; }
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component() = default;

  SceneObject& Object() const { return *object_; }
  bool Attached() const { return object_ != nullptr; }
  Engine& GetEngine() const;

  virtual void Awake() {}
  virtual void OnDestroy() {}
  // Once per frame; the frame's length is the engine's DeltaTime() (scaled seconds).
  virtual void Update() {}
  virtual void LateUpdate() {}
  // Runs once per fixed step of FixedDeltaTime() scaled seconds.
  virtual void FixedUpdate() {}
  // An animation clip event that names an operation of this object's components.
  virtual void OnAnimationEvent(std::string_view /*function*/) {}
  // Called after this object's active-in-hierarchy state changed.
  virtual void OnActiveChanged(bool /*active_in_hierarchy*/) {}
  // Called after a child of this object was added, removed, reordered or (de)activated.
  virtual void OnChildrenChanged() {}

 protected:
  // Ask for the per-frame callbacks in `phases` (a mask of UpdatePhase).
  void WantUpdates(unsigned phases);

 private:
  friend class SceneObject;
  friend class Engine;
  SceneObject* object_ = nullptr;
  unsigned phases_ = 0;
  unsigned ui_kinds_ = 0;
};

// Layout data of a UI node: its rectangle relative to the parent's rectangle.
struct RectData {
  glm::vec2 anchor_min{0.5f, 0.5f};
  glm::vec2 anchor_max{0.5f, 0.5f};
  glm::vec2 pivot{0.5f, 0.5f};
  glm::vec2 anchored_position{0.0f, 0.0f};
  glm::vec2 size_delta{100.0f, 100.0f};
  float z = 0.0f;
};

// Keeps a weak reference to a scene object: Get() answers null once the object is freed.
class ObjectRef {
 public:
  ObjectRef() = default;
  explicit ObjectRef(SceneObject* object);
  SceneObject* Get() const { return life_.expired() ? nullptr : object_; }
  explicit operator bool() const { return Get() != nullptr; }

 private:
  std::weak_ptr<void> life_;
  SceneObject* object_ = nullptr;
};

class SceneObject {
 public:
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;
  ~SceneObject();

  Scene& GetScene() const { return *scene_; }

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& Tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  // Names from the scene root joined by "/".
  std::string Path() const;

  bool ActiveSelf() const { return active_self_; }
  bool ActiveInHierarchy() const { return active_in_hierarchy_; }
  void SetActive(bool active);
  bool DestroyRequested() const { return destroy_requested_; }

  // Hierarchy.
  SceneObject* Parent() const { return parent_; }
  size_t ChildCount() const { return children_.size(); }
  SceneObject* Child(size_t index) const;
  // A direct child by name, or a path of names separated by "/"; null when absent.
  SceneObject* Find(std::string_view path) const;
  bool IsDescendantOf(const SceneObject& ancestor) const;
  int SiblingIndex() const;
  void SetSiblingIndex(int index);  // clamped to the sibling range
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  // Moves this object under `parent` (null: the scene root), last among its new siblings.
  // With keep_world_pose the world position, rotation and scale stay as they were.
  void SetParent(SceneObject* parent, bool keep_world_pose = true);

  // Transform. Rotations are quaternions; left-handed, x right, y up, z forward.
  glm::vec3 LocalPosition() const;
  void SetLocalPosition(glm::vec3 position);
  glm::quat LocalRotation() const { return local_rotation_; }
  void SetLocalRotation(glm::quat rotation);
  glm::vec3 LocalScale() const { return local_scale_; }
  void SetLocalScale(glm::vec3 scale);
  glm::vec3 Position() const;
  void SetPosition(glm::vec3 position);
  glm::quat Rotation() const;
  void SetRotation(glm::quat rotation);
  glm::mat4 LocalMatrix() const;
  glm::mat4 LocalToWorld() const;
  glm::vec3 Forward() const;
  glm::vec3 Right() const;
  glm::vec3 Up() const;
  // Turns the object so that its forward is `direction` (world up as up).
  void SetForward(glm::vec3 direction);

  // UI layout; IsRect() tells whether this node has a rectangle.
  bool IsRect() const { return rect_ != nullptr; }
  void MakeRect();
  const RectData& Rect() const;  // requires IsRect()
  void SetRect(const RectData& rect);
  glm::vec2 AnchoredPosition() const { return Rect().anchored_position; }
  void SetAnchoredPosition(glm::vec2 position);
  glm::vec2 RectSize() const;        // size of the rectangle in local units; (0,0) for a 3D node
  void SetRectSize(glm::vec2 size);  // keeps the anchors
  // Corners of the rectangle in world space: bottom-left, top-left, top-right, bottom-right.
  void WorldCorners(glm::vec3 out[4]) const;

  // Components.
  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *component;
    Attach(std::move(component));
    return ref;
  }
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  T* GetComponentInParent() const {
    for (const SceneObject* o = this; o; o = o->parent_)
      if (auto* t = o->GetComponent<T>()) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }
  void Attach(std::unique_ptr<Component> component);
  // The UI kinds of all components attached (bits of Component's `ui_kinds`), and the first
  // component of one kind or null.
  unsigned UiKinds() const { return ui_kinds_; }
  Component* FirstOfUiKind(unsigned kind) const;
  // False when neither this object nor any below it has a rectangle: nothing here takes a tap.
  bool UiInSubtree() const { return ui_in_subtree_; }

  ObjectRef Ref() { return ObjectRef(this); }

 private:
  friend class Scene;
  friend class ObjectRef;
  SceneObject(Scene& scene, std::string name);

  std::vector<std::unique_ptr<SceneObject>>& SiblingList() const;
  void RefreshActive(bool parent_active);
  glm::vec3 RectLocalPosition() const;
  glm::vec2 ParentRectSize() const;
  glm::vec2 AnchorReference() const;
  void ChildrenChanged();
  // What a tap reaches may have changed: this object moved, turned, (de)activated, ...
  void UiMayHaveChanged() const;
  // This object's own placement changed (transform, rectangle or parent).
  void Moved();
  void MarkUiInSubtree();

  Scene* scene_;
  std::string name_;
  std::string tag_;
  bool active_self_ = true;
  bool active_in_hierarchy_ = true;
  bool destroy_requested_ = false;
  // This object or one below it has a rectangle (or once had): only then does its transform or
  // activity matter to the hit test. Marked up the ancestors, so a marked object's are too.
  bool ui_in_subtree_ = false;
  unsigned ui_kinds_ = 0;
  SceneObject* parent_ = nullptr;
  std::vector<std::unique_ptr<SceneObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  glm::vec3 local_position_{0.0f};
  glm::quat local_rotation_{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 local_scale_{1.0f};
  std::unique_ptr<RectData> rect_;
  std::shared_ptr<char> life_;
  // LocalToWorld as last computed, good while no object of the chain up to the root has moved
  // since: a parent of many moving children, or a still screen under the hit test, asks again
  // and again. Placement versions count from the scene's clock; 0 means never computed.
  uint64_t placement_version_ = 0;
  mutable uint64_t world_computed_at_ = 0;
  mutable glm::mat4 world_{1.0f};
};

// Observes changes that the trace and the layout care about.
class SceneObserver {
 public:
  virtual ~SceneObserver() = default;
  virtual void OnActiveSet(SceneObject& /*object*/, bool /*value*/) {}
  virtual void OnChildrenChanged(SceneObject& /*parent*/) {}
  virtual void OnDestroying(SceneObject& /*object*/) {}
};

class Scene {
 public:
  explicit Scene(Engine& engine);
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;
  ~Scene();

  Engine& GetEngine() const { return engine_; }

  // A new active object at the scene root (or under parent), last among its siblings.
  SceneObject& Create(std::string name, SceneObject* parent = nullptr);
  // Frees the object and its subtree at the end of the frame (FlushDestroyed).
  void Destroy(SceneObject& object);
  void FlushDestroyed();
  // Frees every object now; used at shutdown.
  void Clear();

  size_t RootCount() const { return roots_.size(); }
  SceneObject* Root(size_t index) const;
  // A root object by name, or a path from a root ("GlobalCanvasGroup/GlobalCanvas/Middle").
  SceneObject* Find(std::string_view path) const;

  class Camera* MainCamera() const;
  void SetMainCamera(class Camera* camera) { main_camera_ = camera; }

  void AddObserver(SceneObserver* observer);
  void RemoveObserver(SceneObserver* observer);

  // Changes whenever something that decides what a tap reaches may have changed (activity,
  // geometry, order, UI components and their input flags), so a caller may keep a hit test's
  // answer while it stays the same.
  uint64_t UiGeneration() const { return ui_generation_; }
  void UiChanged() { ++ui_generation_; }

 private:
  friend class SceneObject;
  void NotifyActive(SceneObject& object, bool value);
  void NotifyChildren(SceneObject& parent);
  void FreeSubtree(std::unique_ptr<SceneObject> object);

  Engine& engine_;
  std::vector<std::unique_ptr<SceneObject>> roots_;
  std::vector<SceneObject*> pending_destroy_;
  std::vector<SceneObserver*> observers_;
  class Camera* main_camera_ = nullptr;
  uint64_t ui_generation_ = 0;
  uint64_t placement_clock_ = 0;  // counts every placement change of an object of this scene
};

}  // namespace platform
