/*
 * Keeps a tree of objects in which the scene owns the roots and each parent owns its children,
 * while parent links are plain pointers back up. Placement setters stamp the object from the
 * scene's clock, and LocalToWorld compares the stamps along the chain to decide whether its kept
 * matrix still holds. Destroy only queues an object; FlushDestroyed later frees whole subtrees,
 * running the callbacks while each object still exists.
 */
#include "platform/scene.h"

#include <algorithm>
#include <cassert>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/math.h"

namespace platform {

// Needs an attached component: object_ is null until Attach sets it, so a constructor cannot use
// this, while Awake can.
Engine& Component::GetEngine() const {
  return object_->GetScene().GetEngine();
}

void Component::WantUpdates(unsigned phases) {
  // Only bits not asked for before are registered, so repeated calls do not register a component
  // twice for a phase. With phases_ 1, asking for 3 registers just 2.
  unsigned added = phases & ~phases_;
  phases_ |= phases;
  if (added) GetEngine().RegisterUpdates(this, added);
}

// Watches the object's life token, which goes when the object is destructed, so during OnDestroy
// the reference still answers the object.
ObjectRef::ObjectRef(SceneObject* object)
    : life_(object ? std::weak_ptr<void>(object->life_) : std::weak_ptr<void>()), object_(object) {}

SceneObject::SceneObject(Scene& scene, std::string name)
    : scene_(&scene), name_(std::move(name)), life_(std::make_shared<char>(0)) {}

SceneObject::~SceneObject() = default;

std::string SceneObject::Path() const {
  if (!parent_) return name_;
  return parent_->Path() + "/" + name_;
}

void SceneObject::SetActive(bool active) {
  if (active_self_ == active) return;
  active_self_ = active;
  UiMayHaveChanged();
  scene_->NotifyActive(*this, active);
  RefreshActive(parent_ ? parent_->active_in_hierarchy_ : true);
  if (parent_) parent_->ChildrenChanged();
}

void SceneObject::RefreshActive(bool parent_active) {
  bool now = parent_active && active_self_;
  bool changed = now != active_in_hierarchy_;
  active_in_hierarchy_ = now;
  // Components hear only of a real change: switching a child on under an inactive parent gives
  // false before and after, so nothing is called.
  if (changed) {
    for (auto& c : components_) c->OnActiveChanged(now);
  }
  for (auto& child : children_) child->RefreshActive(now);
}

SceneObject* SceneObject::Child(size_t index) const {
  return index < children_.size() ? children_[index].get() : nullptr;
}

SceneObject* SceneObject::Find(std::string_view path) const {
  const SceneObject* node = this;
  while (!path.empty() && node) {
    size_t slash = path.find('/');
    std::string_view name = path.substr(0, slash);
    const SceneObject* next = nullptr;
    for (auto& child : node->children_)
      if (child->name_ == name) {
        next = child.get();
        break;
      }
    node = next;
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  // node is still this only when the path was empty from the start, which counts as not found.
  return const_cast<SceneObject*>(node == this ? nullptr : node);
}

// An object counts as its own descendant, which is how SetParent also refuses to put an object
// under itself.
bool SceneObject::IsDescendantOf(const SceneObject& ancestor) const {
  for (const SceneObject* o = this; o; o = o->parent_)
    if (o == &ancestor) return true;
  return false;
}

std::vector<std::unique_ptr<SceneObject>>& SceneObject::SiblingList() const {
  return parent_ ? parent_->children_ : scene_->roots_;
}

int SceneObject::SiblingIndex() const {
  auto& list = SiblingList();
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return static_cast<int>(i);
  return -1;
}

void SceneObject::SetSiblingIndex(int index) {
  auto& list = SiblingList();
  int from = SiblingIndex();
  // The index is the position after the move. With A B C D, moving A to 2 first leaves B C D, then
  // gives B C A D. The clamp to size - 1 keeps the insertion within the shortened list.
  int to = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
  if (from == to || from < 0) return;
  auto self = std::move(list[from]);
  list.erase(list.begin() + from);
  list.insert(list.begin() + to, std::move(self));
  UiMayHaveChanged();
  if (parent_) parent_->ChildrenChanged();
}

void SceneObject::SetAsLastSibling() {
  SetSiblingIndex(static_cast<int>(SiblingList().size()));
}

void SceneObject::SetParent(SceneObject* parent, bool keep_world_pose) {
  if (parent == parent_) {
    SetAsLastSibling();
    return;
  }
  if (parent && parent->IsDescendantOf(*this)) {
    log::Error("SetParent: \"" + Path() + "\" cannot become a child of its own descendant \"" +
               parent->Path() + "\"");
    return;
  }
  // Read before relinking: afterwards these would walk the new parent's chain.
  glm::vec3 world_position = Position();
  glm::quat world_rotation = Rotation();
  glm::mat4 world = LocalToWorld();
  glm::vec3 world_scale{glm::length(glm::vec3(world[0])), glm::length(glm::vec3(world[1])),
                        glm::length(glm::vec3(world[2]))};

  auto& from = SiblingList();
  auto it = std::find_if(from.begin(), from.end(), [this](auto& p) { return p.get() == this; });
  assert(it != from.end());
  // Ownership is taken out first, since erasing a filled slot would destroy this object.
  std::unique_ptr<SceneObject> self = std::move(*it);
  from.erase(it);
  SceneObject* old_parent = parent_;
  parent_ = parent;
  SiblingList().push_back(std::move(self));
  if (ui_in_subtree_) MarkUiInSubtree();
  Moved();

  if (keep_world_pose) {
    SetRotation(world_rotation);
    glm::vec3 parent_scale{1.0f};
    if (parent_) {
      glm::mat4 pw = parent_->LocalToWorld();
      parent_scale = {glm::length(glm::vec3(pw[0])), glm::length(glm::vec3(pw[1])),
                      glm::length(glm::vec3(pw[2]))};
    }
    // Written without Moved() because SetPosition below stamps the object. A world scale of 2
    // under a parent scale of 4 gives 0.5; the floor prevents a division by zero.
    local_scale_ = world_scale / glm::max(parent_scale, glm::vec3(1e-12f));
    SetPosition(world_position);
  }
  RefreshActive(parent_ ? parent_->active_in_hierarchy_ : true);
  if (old_parent) old_parent->ChildrenChanged();
  if (parent_) parent_->ChildrenChanged();
}

void SceneObject::UiMayHaveChanged() const {
  if (ui_in_subtree_) scene_->UiChanged();
}

void SceneObject::Moved() {
  // Only this object is stamped, not its subtree; descendants find the newer stamp when
  // LocalToWorld walks up to it.
  placement_version_ = ++scene_->placement_clock_;
  UiMayHaveChanged();
}

void SceneObject::MarkUiInSubtree() {
  ui_in_subtree_ = true;
  // A marked object's ancestors are marked already (a marked object that moves marks its new ones).
  for (SceneObject* o = parent_; o && !o->ui_in_subtree_; o = o->parent_) o->ui_in_subtree_ = true;
}

void SceneObject::ChildrenChanged() {
  for (auto& c : components_) c->OnChildrenChanged();
  scene_->NotifyChildren(*this);
}

// --- transform ---

glm::vec3 SceneObject::LocalPosition() const {
  return rect_ ? RectLocalPosition() : local_position_;
}

void SceneObject::SetLocalPosition(glm::vec3 position) {
  if (rect_) {
    rect_->anchored_position = glm::vec2(position) - AnchorReference();
    rect_->z = position.z;
  } else {
    local_position_ = position;
  }
  Moved();
}

void SceneObject::SetLocalRotation(glm::quat rotation) {
  local_rotation_ = glm::normalize(rotation);
  Moved();
}
void SceneObject::SetLocalScale(glm::vec3 scale) {
  local_scale_ = scale;
  Moved();
}

glm::mat4 SceneObject::LocalMatrix() const {
  glm::mat4 m = glm::translate(glm::mat4(1.0f), LocalPosition());
  m *= glm::mat4_cast(local_rotation_);
  return glm::scale(m, local_scale_);
}

glm::mat4 SceneObject::LocalToWorld() const {
  // The kept matrix holds while no stamp in the chain is above the clock value it was computed at.
  // Computed at 7, it is reused until this object or an ancestor moves, which stamps 8 or more.
  if (world_computed_at_ != 0) {
    const SceneObject* o = this;
    while (o && o->placement_version_ <= world_computed_at_) o = o->parent_;
    if (!o) return world_;
  }
  // Multiplied from this object up, always in the same order, so a kept product is the very
  // value a new one would be.
  glm::mat4 m = LocalMatrix();
  for (const SceneObject* p = parent_; p; p = p->parent_) m = p->LocalMatrix() * m;
  world_ = m;
  world_computed_at_ = scene_->placement_clock_;
  return m;
}

glm::vec3 SceneObject::Position() const {
  if (!parent_) return LocalPosition();
  // The parent's matrix is enough, as an object's own rotation and scale do not shift its origin.
  return glm::vec3(parent_->LocalToWorld() * glm::vec4(LocalPosition(), 1.0f));
}

void SceneObject::SetPosition(glm::vec3 position) {
  if (!parent_) {
    SetLocalPosition(position);
    return;
  }
  glm::mat4 inverse = glm::inverse(parent_->LocalToWorld());
  SetLocalPosition(glm::vec3(inverse * glm::vec4(position, 1.0f)));
}

glm::quat SceneObject::Rotation() const {
  glm::quat q = local_rotation_;
  for (const SceneObject* p = parent_; p; p = p->parent_) q = p->local_rotation_ * q;
  return q;
}

void SceneObject::SetRotation(glm::quat rotation) {
  glm::quat parent_rotation = parent_ ? parent_->Rotation() : glm::quat(1, 0, 0, 0);
  // World rotation is parent times local, so the parent's inverse goes on the left.
  SetLocalRotation(glm::inverse(parent_rotation) * rotation);
}

glm::vec3 SceneObject::Forward() const {
  return math::Forward(Rotation());
}
glm::vec3 SceneObject::Right() const {
  return math::Right(Rotation());
}
glm::vec3 SceneObject::Up() const {
  return math::Up(Rotation());
}

void SceneObject::SetForward(glm::vec3 direction) {
  SetRotation(math::LookRotation(direction, glm::vec3(0, 1, 0)));
}

// --- rectangles ---

void SceneObject::MakeRect() {
  if (rect_) return;
  // From now on LocalPosition comes from the rectangle; local_position_ is neither carried over
  // nor read.
  rect_ = std::make_unique<RectData>();
  MarkUiInSubtree();
  Moved();
}

const RectData& SceneObject::Rect() const {
  static const RectData kNone{};
  return rect_ ? *rect_ : kNone;
}

void SceneObject::SetRect(const RectData& rect) {
  MakeRect();
  *rect_ = rect;
  Moved();
}

void SceneObject::SetAnchoredPosition(glm::vec2 position) {
  MakeRect();
  rect_->anchored_position = position;
  Moved();
}

glm::vec2 SceneObject::ParentRectSize() const {
  return parent_ && parent_->rect_ ? parent_->RectSize() : glm::vec2(0.0f);
}

glm::vec2 SceneObject::RectSize() const {
  if (!rect_) return glm::vec2(0.0f);
  // The anchors take a share of the parent's size and size_delta is added. With parent width 800,
  // anchors 0.25 and 0.75 and delta 20, the width is 800 * 0.5 + 20 = 420; equal anchors leave
  // just size_delta.
  return ParentRectSize() * (rect_->anchor_max - rect_->anchor_min) + rect_->size_delta;
}

void SceneObject::SetRectSize(glm::vec2 size) {
  MakeRect();
  // RectSize solved for size_delta: under the same 800 wide parent and anchors, asking for 500
  // stores 100.
  rect_->size_delta = size - ParentRectSize() * (rect_->anchor_max - rect_->anchor_min);
  Moved();
}

// The point of the parent's rectangle from which anchored_position is measured.
glm::vec2 SceneObject::AnchorReference() const {
  if (!parent_ || !parent_->rect_) return glm::vec2(0.0f);
  glm::vec2 parent_size = parent_->RectSize();
  // The parent's local origin is its pivot, so its lower edge lies at minus pivot times size. With
  // parent width 800 and pivot 0.5 that is -400; own anchors 0 and 0.5 with pivot 0.5 give anchor
  // 0.25, so the reference is -400 + 200 = -200.
  glm::vec2 parent_min = -parent_->rect_->pivot * parent_size;
  glm::vec2 anchor = rect_->anchor_min + (rect_->anchor_max - rect_->anchor_min) * rect_->pivot;
  return parent_min + parent_size * anchor;
}

glm::vec3 SceneObject::RectLocalPosition() const {
  return glm::vec3(AnchorReference() + rect_->anchored_position, rect_->z);
}

void SceneObject::WorldCorners(glm::vec3 out[4]) const {
  glm::vec2 size = RectSize();
  glm::vec2 pivot = rect_ ? rect_->pivot : glm::vec2(0.5f);
  // Corners are relative to the pivot: size 100 by 50 with pivot (0.5, 0) spans (-50, 0) to (50,
  // 50). Without a rectangle the size is zero and all four fall on the object's position.
  glm::vec2 lo = -pivot * size;
  glm::vec2 hi = lo + size;
  glm::mat4 m = LocalToWorld();
  out[0] = glm::vec3(m * glm::vec4(lo.x, lo.y, 0, 1));
  out[1] = glm::vec3(m * glm::vec4(lo.x, hi.y, 0, 1));
  out[2] = glm::vec3(m * glm::vec4(hi.x, hi.y, 0, 1));
  out[3] = glm::vec3(m * glm::vec4(hi.x, lo.y, 0, 1));
}

// --- components ---

void SceneObject::Attach(std::unique_ptr<Component> component) {
  Component* raw = component.get();
  raw->object_ = this;
  if (raw->ui_kinds_) {
    ui_kinds_ |= raw->ui_kinds_;
    scene_->UiChanged();
  }
  components_.push_back(std::move(component));
  // Runs last, so Awake finds the component attached and listed. If it adds more components, raw
  // stays good because the list holds pointers.
  raw->Awake();
}

Component* SceneObject::FirstOfUiKind(unsigned kind) const {
  if (!(ui_kinds_ & kind)) return nullptr;
  for (auto& c : components_)
    if (c->ui_kinds_ & kind) return c.get();
  return nullptr;
}

// --- scene ---

Scene::Scene(Engine& engine) : engine_(engine) {}

Scene::~Scene() {
  Clear();
}

SceneObject& Scene::Create(std::string name, SceneObject* parent) {
  auto object = std::unique_ptr<SceneObject>(new SceneObject(*this, std::move(name)));
  SceneObject& ref = *object;
  if (parent) {
    ref.parent_ = parent;
    ref.active_in_hierarchy_ = parent->active_in_hierarchy_;
    parent->children_.push_back(std::move(object));
    parent->ChildrenChanged();
  } else {
    roots_.push_back(std::move(object));
  }
  return ref;
}

SceneObject* Scene::Root(size_t index) const {
  return index < roots_.size() ? roots_[index].get() : nullptr;
}

SceneObject* Scene::Find(std::string_view path) const {
  size_t slash = path.find('/');
  std::string_view root_name = path.substr(0, slash);
  for (auto& root : roots_) {
    // A root waiting to be freed is passed over, so a new one of the same name can be found.
    if (root->name_ != root_name || root->destroy_requested_) continue;
    if (slash == std::string_view::npos) return root.get();
    if (SceneObject* found = root->Find(path.substr(slash + 1))) return found;
  }
  return nullptr;
}

Camera* Scene::MainCamera() const {
  return main_camera_;
}

void Scene::Destroy(SceneObject& object) {
  if (object.destroy_requested_) return;
  object.destroy_requested_ = true;
  object.UiMayHaveChanged();
  pending_destroy_.push_back(&object);
}

void Scene::FlushDestroyed() {
  // Freeing a subtree takes every asked object in it off the list (FreeSubtree), so the list
  // never holds a freed object, also when OnDestroy asks for more.
  while (!pending_destroy_.empty()) {
    // A descendant goes with its topmost ancestor that was asked for too.
    SceneObject* object = pending_destroy_.front();
    // No early stop: the last match on the way up is the topmost. With A and its grandchild C both
    // asked for, starting from C picks A, and C is freed with it.
    for (SceneObject* p = object->parent_; p; p = p->parent_)
      if (p->destroy_requested_) object = p;
    auto& list = object->SiblingList();
    auto it =
        std::find_if(list.begin(), list.end(), [object](auto& p) { return p.get() == object; });
    if (it == list.end()) {
      std::erase(pending_destroy_, object);
      continue;
    }
    std::unique_ptr<SceneObject> owned = std::move(*it);
    list.erase(it);
    SceneObject* parent = owned->parent_;
    FreeSubtree(std::move(owned));
    if (parent && !parent->destroy_requested_) parent->ChildrenChanged();
  }
}

void Scene::FreeSubtree(std::unique_ptr<SceneObject> object) {
  // The list is read afresh each round, so children added by an OnDestroy below are freed as well.
  while (!object->children_.empty()) {
    std::unique_ptr<SceneObject> child = std::move(object->children_.back());
    object->children_.pop_back();
    FreeSubtree(std::move(child));
  }
  if (object->destroy_requested_) std::erase(pending_destroy_, object.get());
  object->destroy_requested_ = true;  // asking again from OnDestroy does nothing
  // Always: a later object may be made at this one's address.
  UiChanged();
  // The object is out of its parent's list but whole, with parent_ still set, so observers,
  // components and the engine can look at it before the memory goes.
  for (auto* observer : observers_) observer->OnDestroying(*object);
  for (auto& c : object->components_) c->OnDestroy();
  engine_.OnObjectDestroyed(*object);
  object.reset();
}

void Scene::Clear() {
  // Flagged up front, so Destroy() on one of these roots from some OnDestroy does not queue it.
  for (auto& root : roots_) root->destroy_requested_ = true;
  while (!roots_.empty()) {
    std::unique_ptr<SceneObject> root = std::move(roots_.back());
    roots_.pop_back();
    FreeSubtree(std::move(root));
  }
  pending_destroy_.clear();
}

void Scene::AddObserver(SceneObserver* observer) {
  // The scene does not own observers: one must be removed before it dies. Adding it twice makes it
  // hear everything twice, and RemoveObserver drops both entries.
  observers_.push_back(observer);
}

void Scene::RemoveObserver(SceneObserver* observer) {
  std::erase(observers_, observer);
}

void Scene::NotifyActive(SceneObject& object, bool value) {
  for (auto* observer : observers_) observer->OnActiveSet(object, value);
}

void Scene::NotifyChildren(SceneObject& parent) {
  for (auto* observer : observers_) observer->OnChildrenChanged(parent);
}

}  // namespace platform
