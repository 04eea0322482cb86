/*
 * Dresses a character model by switching item objects on and off and setting animator parameters.
 * Init has to run first: it finds the animator, effects and pins that later calls use unchecked,
 * and builds the name index ObjkeyValue. SetObj then looks an item up there, records it in
 * SelectedObj, starts the walk and toggles the starting garments by catalogue slot. SaveObj moves
 * the selection to TheOpenObjs, and ObjsRestore strips the model for the next match. Faulty
 * content throws during Init, while an unknown item name later is only logged.
 */
#include "characters/ModelController.h"

#include <array>
#include <utility>

#include "core/GameManager.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "services/SoundRegistry.h"

namespace {

constexpr const char* kModelTemplate = "Prefabs/Model/Player";

// Leaves Init by exception, so code after a failed-lookup check can use the pointer without
// testing it again.
[[noreturn]] void Broken(const std::string& what) {
  throw platform::ContentError(kModelTemplate, what);
}

// The special props walk in a style of their own while worn.
struct PropWalk {
  const char* name;
  float walks;
};
constexpr std::array<PropWalk, 3> kPropWalks{{
    {"随机道具", 1.0f},
    {"篮球服道具", 0.75f},
    {"婚纱道具", 0.5f},
}};
// The "Walks" value that PlayWalkAnim restores when a special prop comes off.
constexpr float kNormalWalk = 0.25f;

}  // namespace

void ModelController::Init() {
  platform::SceneObject& root = Object();
  _Animator = root.GetComponent<platform::Animator>();
  if (!_Animator) Broken("the model's root has no Animator");
  DieFX = DieFXObject ? DieFXObject->GetComponent<platform::ParticleSystem>() : nullptr;
  if (!DieFX) Broken("the DieFX node of the ModelController has no ParticleSystem");

  // Null is passed down the chain, so a gap at any level ends in the one error below.
  platform::SceneObject* body = root.Child(0);
  platform::SceneObject* inner = body ? body->Child(0) : nullptr;
  platform::SceneObject* obj = inner ? inner->Find("Obj") : nullptr;
  if (!obj) Broken("has no node \"Obj\" under the root's first child's first child");
  GetAllObj(obj);
  SelectedObj = "";
  GetCloseUpPins();
}

void ModelController::GetCloseUpPins() {
  // Returns a copy of the position, so moving a pin node after Init has no effect on the
  // close-ups.
  auto pin = [this](const char* name) {
    platform::SceneObject* node = Object().Find(name);
    if (!node) Broken("the model's root has no child \"" + std::string(name) + "\"");
    return node->LocalPosition();
  };
  CloseUpHair = pin("CloseUpHair");
  CloseUpTrousers = pin("CloseUpTrousers");
  CloseUpShoes = pin("CloseUpShoes");
  CloseUpJacket = pin("CloseUpJacket");
  platform::SceneObject* cloud = Object().Find("Cloud");
  CloudFX = cloud ? cloud->GetComponent<platform::ParticleSystem>() : nullptr;
  if (!CloudFX) Broken("the model's root has no child \"Cloud\" with a ParticleSystem");
}

void ModelController::GetAllObj(platform::SceneObject* trm) {
  // Emptied first, or a second Init would meet its own earlier entries and report them as
  // duplicates.
  ObjkeyValue = {};
  for (size_t i = 0; i < trm->ChildCount(); ++i) {
    platform::SceneObject* group = trm->Child(i);
    if (group->Tag() == "ObjBase") GetObj(group);
  }
}

void ModelController::GetObj(platform::SceneObject* tran) {
  for (size_t i = 0; i < tran->ChildCount(); ++i) {
    platform::SceneObject* item = tran->Child(i);
    // On a clash emplace keeps the first entry and `it` points to it, which lets the message name
    // both groups.
    auto [it, added] = ObjkeyValue.emplace(item->Name(), item);
    // Items are addressed by name alone, so a second one of a name could never be worn.
    if (!added)
      Broken("the item name \"" + item->Name() + "\" appears twice (under \"" +
             it->second->Parent()->Name() + "\" and \"" + tran->Name() + "\")");
  }
}

platform::SceneObject* ModelController::ItemObject(const std::string& name) const {
  auto it = ObjkeyValue.find(name);
  return it == ObjkeyValue.end() ? nullptr : it->second;
}

// An empty or unknown name is logged and changes nothing. Otherwise the item is switched first,
// and the selection, sound, walk and garments follow from that.
void ModelController::SetObj(const std::string& objnama, bool IsOpen) {
  if (objnama.empty()) {
    platform::log::Info("打开的皮肤是Null");
    return;
  }
  platform::SceneObject* item = ItemObject(objnama);
  if (!item) {
    platform::log::Error(std::string(kModelTemplate) + ": the model \"" + Object().Name() +
                         "\" holds no item \"" + objnama + "\"");
    return;
  }
  item->SetActive(IsOpen);
  if (IsOpen) {
    // Picking the item already selected only shows it again.
    if (SelectedObj == objnama) return;
    SoundRegistry::Instance().Play("GetObj");
    SelectedObj = objnama;
  }
  // Runs when an item comes off too, and sets "Walk" to true in both cases.
  PlayWalkAnim(objnama, IsOpen);
  // The starting garments an item covers are hidden while it is on.
  auto garment = [IsOpen](platform::SceneObject* start) {
    if (start) start->SetActive(!IsOpen);
  };
  // Putting on a Dress hides both the coat and the trousers, and taking it off shows both again.
  // Slots without a case, and garments that are null, are left alone.
  switch (GameManager::Instance().Catalogue().SlotOf(objnama)) {
    case static_cast<int>(Slot::Jacket):
      garment(StartCoat);
      break;
    case static_cast<int>(Slot::Dress):
      garment(StartCoat);
      garment(Starttrousers);
      break;
    case static_cast<int>(Slot::Trousers):
      garment(Starttrousers);
      break;
    case static_cast<int>(Slot::Hair):
      garment(Starthair);
      break;
    default:
      break;
  }
}

// Switches the hair on directly instead of through SetObj, so it makes no sound, starts no walk
// and doesn't become the selected item.
void ModelController::SetStartHair(const std::string& HairName) {
  platform::SceneObject* hair = ItemObject(HairName);
  if (!hair) {
    platform::log::Error(std::string(kModelTemplate) + ": the model \"" + Object().Name() +
                         "\" holds no start hair \"" + HairName + "\"");
    return;
  }
  hair->SetActive(true);
  Starthair = hair;
}

void ModelController::SaveObj() {
  if (SelectedObj.empty()) return;
  TheOpenObjs.push_back(SelectedObj);
  // With the selection cleared, picking the same item again counts as a new pick, and a second
  // SaveObj adds nothing.
  SelectedObj = "";
}

void ModelController::ObjsRestore() {
  // Everything worn comes off, kept at a checkpoint or not: an item left on would carry into the
  // next match. The start hair is an item too and is switched off on its own below.
  for (const auto& [name, item] : ObjkeyValue)
    if (item->ActiveSelf() && item != Starthair) SetObj(name, false);
  TheOpenObjs = {};
  // Has to follow the loop: taking off a Hair item there shows the start hair again through
  // SetObj.
  if (Starthair) Starthair->SetActive(false);
  Starthair = nullptr;
  SelectedObj = "";
  _Animator->SetBool("dance", false);
  // Cleared after the loop, because each SetObj(name, false) in it sets "Walk" back to true.
  _Animator->SetBool("Walk", false);
}

// With 婚纱道具, opening sets "Walks" to 0.5 and closing sets it to 0.25. An ordinary item leaves the
// current style as it is, while the name "Walk" itself asks for the normal one. The walk is
// switched on in every case.
void ModelController::PlayWalkAnim(const std::string& name, bool open) {
  bool special = false;
  for (const PropWalk& prop : kPropWalks) {
    if (name == prop.name) {
      _Animator->SetFloat("Walks", open ? prop.walks : kNormalWalk);
      special = true;
      break;
    }
  }
  if (!special && name == "Walk") _Animator->SetFloat("Walks", kNormalWalk);
  _Animator->SetBool("Walk", true);
}

// Kicks are spaced 0.25 apart on the "Kicks" parameter, so index 0 gives 0.0 and index 3 gives
// 0.75.
void ModelController::PlayKickAnim(int index) {
  _Animator->SetTrigger("Kick");
  _Animator->SetFloat("Kicks", static_cast<float>(index) * 0.25f);
}

// A flag rather than a trigger: it stays set until ObjsRestore clears it.
void ModelController::PlayDanceAnim() {
  _Animator->SetBool("dance", true);
}

void ModelController::PlayPoseAnim() {
  _Animator->SetBool("Walk", false);
  _Animator->SetTrigger("pose");
}

glm::vec3 ModelController::CloseUpPin(int slot) const {
  switch (slot) {
    case static_cast<int>(Slot::Trousers):
      return CloseUpTrousers;
    case static_cast<int>(Slot::HighHeels):
    case static_cast<int>(Slot::Shoes):
      return CloseUpShoes;
    case static_cast<int>(Slot::Hair):
      return CloseUpHair;
    default:
      return CloseUpJacket;
  }
}

// An index outside 0 to kSlotCount - 1, such as -1, plays the cloud wherever it was last placed.
void ModelController::PlayCloudFX(int i) {
  if (i >= 0 && i < kSlotCount) CloudFX->Object().SetLocalPosition(CloseUpPin(i));
  CloudFX->Play();
}

void ModelController::PlayDieFX() {
  DieFX->Play();
}
