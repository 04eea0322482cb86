#pragma once
// The outfit of a character model: indexes every wearable item object by name, switches items on
// and off (hiding the starting garments an item replaces), remembers the items kept at each
// checkpoint, drives the model's animation parameters and plays its two effects.

#include <glm/vec3.hpp>
#include <map>
#include <string>
#include <vector>

#include "platform/animation.h"
#include "platform/scene.h"

class OutfitModel : public platform::Component {
 public:
  platform::SceneObject* StartCoat = nullptr;
  platform::SceneObject* StartTrousers = nullptr;
  platform::SceneObject* StartHair = nullptr;
  platform::ParticleSystem* KnockOutEffect = nullptr;
  // Wired in the template: the node that carries the knock-out effect (KnockOutEffect is taken from
  // it).
  platform::SceneObject* KnockOutEffectNode = nullptr;
  platform::Animator* ModelAnimator = nullptr;
  std::vector<std::string> KeptItems;
  glm::vec3 CloseUpJacket{0.0f};
  glm::vec3 CloseUpShoes{0.0f};
  glm::vec3 CloseUpTrousers{0.0f};
  glm::vec3 CloseUpHair{0.0f};
  std::string SelectedItem;

  void Init();
  void SetWorn(const std::string& name, bool on);
  void SetStartHair(const std::string& start_hair);
  void KeepSelectedItem();
  void TakeOffAll();
  void PlayWalkAnim(const std::string& name, bool open);
  void PlayKickAnim(int index);
  void PlayDanceAnim();
  void PlayPoseAnim();
  void PlayCloud(int slot);
  void PlayKnockOut();

  // The item object of a name, or null (tests, the renderer).
  platform::SceneObject* ItemObject(const std::string& name) const;
  const std::map<std::string, platform::SceneObject*>& Items() const { return items_; }
  platform::ParticleSystem* Cloud() const { return cloud_; }
  // The close-up pin of a slot: shoes for 3 and 4, trousers for 2, hair for 6, else the jacket's.
  glm::vec3 CloseUpPin(int slot) const;

 private:
  void FindCloseUpPins();
  void IndexItems(platform::SceneObject* items_root);
  void IndexItemGroup(platform::SceneObject* group);

  std::map<std::string, platform::SceneObject*> items_;
  platform::ParticleSystem* cloud_ = nullptr;
};
