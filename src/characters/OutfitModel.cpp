/*
 * Manages what a character model wears, along with its animator flags and its two particle
 * effects. Init comes before everything else, since the play methods use the animator and effects
 * it finds without a null check. From then on items go by name: SetWorn resolves the name in
 * items_, and the catalogue's slot for it decides which starting garments give way. A picked item
 * stays in SelectedItem until KeepSelectedItem adds it to KeptItems. TakeOffAll clears both and
 * every worn item, leaving the index in place for the next outfit.
 */
#include "characters/OutfitModel.h"

#include <array>
#include <utility>

#include "core/GameManager.h"
#include "game_services/SoundRegistry.h"
#include "platform/log.h"
#include "platform/resources.h"

namespace {

// Prefixes both the content errors and the logged ones, so a message points to the template to
// look in.
constexpr const char* kModelTemplate = "Prefabs/Model/Player";

[[noreturn]] void Broken(const std::string& what) {
  throw platform::ContentError(kModelTemplate, what);
}

// The special props walk in a style of their own while worn.
struct PropWalk {
  const char* name;
  float walks;
};
// Names are matched exactly against the item's object name, so renaming a prop in the template
// means changing it here too.
constexpr std::array<PropWalk, 3> kPropWalks{{
    {"随机道具", 1.0f},
    {"篮球服道具", 0.75f},
    {"婚纱道具", 0.5f},
}};
constexpr float kNormalWalk = 0.25f;

}  // namespace

void OutfitModel::Init() {
  platform::SceneObject& root = Object();
  ModelAnimator = root.GetComponent<platform::Animator>();
  if (!ModelAnimator) Broken("the model's root has no Animator");
  // The effect is taken from the wired node, and an unwired node fails the same check as a node
  // without a ParticleSystem.
  KnockOutEffect =
      KnockOutEffectNode ? KnockOutEffectNode->GetComponent<platform::ParticleSystem>() : nullptr;
  if (!KnockOutEffect) Broken("the DieFX node of the ModelController has no ParticleSystem");

  platform::SceneObject* body = root.Child(0);
  platform::SceneObject* inner = body ? body->Child(0) : nullptr;
  platform::SceneObject* obj = inner ? inner->Find("Obj") : nullptr;
  if (!obj) Broken("has no node \"Obj\" under the root's first child's first child");
  // Indexing replaces the whole map, so the object pointers in it date from the latest Init.
  IndexItems(obj);
  SelectedItem = "";
  FindCloseUpPins();
}

void OutfitModel::FindCloseUpPins() {
  auto pin = [this](const char* name) {
    platform::SceneObject* node = Object().Find(name);
    if (!node) Broken("the model's root has no child \"" + std::string(name) + "\"");
    return node->LocalPosition();
  };
  CloseUpHair = pin("CloseUpHair");
  CloseUpTrousers = pin("CloseUpTrousers");
  CloseUpShoes = pin("CloseUpShoes");
  CloseUpJacket = pin("CloseUpJacket");
  // Looked up from the same root as the pins, whose local positions PlayCloud later assigns to it.
  platform::SceneObject* cloud = Object().Find("Cloud");
  cloud_ = cloud ? cloud->GetComponent<platform::ParticleSystem>() : nullptr;
  if (!cloud_) Broken("the model's root has no child \"Cloud\" with a ParticleSystem");
}

void OutfitModel::IndexItems(platform::SceneObject* items_root) {
  items_ = {};
  for (size_t i = 0; i < items_root->ChildCount(); ++i) {
    platform::SceneObject* group = items_root->Child(i);
    // Only children of groups tagged "ObjBase" become items; anything else under "Obj" can't be
    // found by name.
    if (group->Tag() == "ObjBase") IndexItemGroup(group);
  }
}

void OutfitModel::IndexItemGroup(platform::SceneObject* group) {
  for (size_t i = 0; i < group->ChildCount(); ++i) {
    platform::SceneObject* item = group->Child(i);
    auto [it, added] = items_.emplace(item->Name(), item);
    // Items are addressed by name alone, so a second one of a name could never be worn.
    if (!added)
      Broken("the item name \"" + item->Name() + "\" appears twice (under \"" +
             it->second->Parent()->Name() + "\" and \"" + group->Name() + "\")");
  }
}

// A plain lookup that returns null for an unknown name. SetWorn and SetStartHair turn that into a
// logged error and leave the outfit unchanged.
platform::SceneObject* OutfitModel::ItemObject(const std::string& name) const {
  auto it = items_.find(name);
  return it == items_.end() ? nullptr : it->second;
}

void OutfitModel::SetWorn(const std::string& name, bool on) {
  if (name.empty()) {
    platform::log::Info("打开的皮肤是Null");
    return;
  }
  platform::SceneObject* item = ItemObject(name);
  if (!item) {
    platform::log::Error(std::string(kModelTemplate) + ": the model \"" + Object().Name() +
                         "\" holds no item \"" + name + "\"");
    return;
  }
  item->SetActive(on);
  if (on) {
    // Picking the item already selected only shows it again.
    if (SelectedItem == name) return;
    // Reached only for a new pick, so repeating the current one plays no second sound.
    SoundRegistry::Instance().Play("GetObj");
    SelectedItem = name;
  }
  PlayWalkAnim(name, on);
  // The starting garments an item covers are hidden while it is on.
  auto garment = [on](platform::SceneObject* start) {
    if (start) start->SetActive(!on);
  };
  switch (GameManager::Instance().Catalogue().SlotOf(name)) {
    case static_cast<int>(Slot::Jacket):
      garment(StartCoat);
      break;
    case static_cast<int>(Slot::Dress):
      garment(StartCoat);
      garment(StartTrousers);
      break;
    case static_cast<int>(Slot::Trousers):
      garment(StartTrousers);
      break;
    case static_cast<int>(Slot::Hair):
      garment(StartHair);
      break;
    // Items in other slots, shoes for example, cover no starting garment.
    default:
      break;
  }
}

void OutfitModel::SetStartHair(const std::string& start_hair) {
  platform::SceneObject* hair = ItemObject(start_hair);
  if (!hair) {
    platform::log::Error(std::string(kModelTemplate) + ": the model \"" + Object().Name() +
                         "\" holds no start hair \"" + start_hair + "\"");
    return;
  }
  hair->SetActive(true);
  // Remembered so that SetWorn can hide it under a Hair item and TakeOffAll can switch it off.
  StartHair = hair;
}

// Does nothing without a selection, so calling it twice in a row keeps the item once.
void OutfitModel::KeepSelectedItem() {
  if (SelectedItem.empty()) return;
  KeptItems.push_back(SelectedItem);
  SelectedItem = "";
}

// The order matters. SetWorn(name, false) can show the start hair again and sets "Walk" to true,
// so the hair and the animator flags are reset only after the loop. The loop skips the start hair
// itself, which SetWorn would switch off and, in the Hair slot, straight back on.
void OutfitModel::TakeOffAll() {
  // Everything worn comes off, kept at a checkpoint or not: an item left on would carry into the
  // next match. The start hair is an item too and is switched off on its own below.
  for (const auto& [name, item] : items_)
    if (item->ActiveSelf() && item != StartHair) SetWorn(name, false);
  KeptItems = {};
  if (StartHair) StartHair->SetActive(false);
  StartHair = nullptr;
  SelectedItem = "";
  ModelAnimator->SetBool("dance", false);
  ModelAnimator->SetBool("Walk", false);
}

void OutfitModel::PlayWalkAnim(const std::string& name, bool open) {
  bool special = false;
  for (const PropWalk& prop : kPropWalks) {
    if (name == prop.name) {
      ModelAnimator->SetFloat("Walks", open ? prop.walks : kNormalWalk);
      special = true;
      break;
    }
  }
  // Other names don't touch "Walks", so an ordinary item put on over 篮球服道具 keeps the 0.75 style.
  if (!special && name == "Walk") ModelAnimator->SetFloat("Walks", kNormalWalk);
  ModelAnimator->SetBool("Walk", true);
}

void OutfitModel::PlayKickAnim(int index) {
  ModelAnimator->SetTrigger("Kick");
  // Maps the index to a blend value in quarter steps: 1 becomes 0.25 and 2 becomes 0.5. The index
  // isn't clamped.
  ModelAnimator->SetFloat("Kicks", static_cast<float>(index) * 0.25f);
}

void OutfitModel::PlayDanceAnim() {
  ModelAnimator->SetBool("dance", true);
}

// Drops the walk flag before firing the trigger, so the pose isn't requested with "Walk" still
// set. The next PlayWalkAnim sets it again.
void OutfitModel::PlayPoseAnim() {
  ModelAnimator->SetBool("Walk", false);
  ModelAnimator->SetTrigger("pose");
}

glm::vec3 OutfitModel::CloseUpPin(int slot) const {
  switch (slot) {
    case static_cast<int>(Slot::Trousers):
      return CloseUpTrousers;
    case static_cast<int>(Slot::HighHeels):
    case static_cast<int>(Slot::Shoes):
      return CloseUpShoes;
    case static_cast<int>(Slot::Hair):
      return CloseUpHair;
    // Also covers Jacket and Dress, so a whole dress is framed at the jacket's pin.
    default:
      return CloseUpJacket;
  }
}

// Moves the cloud to the slot's pin before playing it. For a slot out of range the move is skipped
// and the cloud plays at its present position.
void OutfitModel::PlayCloud(int slot) {
  if (slot >= 0 && slot < kSlotCount) cloud_->Object().SetLocalPosition(CloseUpPin(slot));
  cloud_->Play();
}

void OutfitModel::PlayKnockOut() {
  KnockOutEffect->Play();
}
