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

class ModelController : public platform::Component {
 public:
  platform::SceneObject* StartCoat = nullptr;
  platform::SceneObject* Starttrousers = nullptr;
  platform::SceneObject* Starthair = nullptr;
  platform::ParticleSystem* DieFX = nullptr;
  // Wired in the template: the node that carries the knock-out effect (DieFX is taken from it).
  platform::SceneObject* DieFXObject = nullptr;
  platform::Animator* _Animator = nullptr;
  std::vector<std::string> TheOpenObjs;
  glm::vec3 CloseUpJacket{0.0f};
  glm::vec3 CloseUpShoes{0.0f};
  glm::vec3 CloseUpTrousers{0.0f};
  glm::vec3 CloseUpHair{0.0f};
  std::string SelectedObj;

  void Init();
  void SetObj(const std::string& objnama, bool IsOpen);
  void SetStartHair(const std::string& HairName);
  void SaveObj();
  void ObjsRestore();
  void PlayWalkAnim(const std::string& name, bool open);
  void PlayKickAnim(int index);
  void PlayDanceAnim();
  void PlayPoseAnim();
  void PlayCloudFX(int i);
  void PlayDieFX();

  // The item object of a name, or null (tests, the renderer).
  platform::SceneObject* ItemObject(const std::string& name) const;
  const std::map<std::string, platform::SceneObject*>& Items() const { return ObjkeyValue; }
  platform::ParticleSystem* Cloud() const { return CloudFX; }
  // The close-up pin of a slot: shoes for 3 and 4, trousers for 2, hair for 6, else the jacket's.
  glm::vec3 CloseUpPin(int slot) const;

 private:
  void GetCloseUpPins();
  void GetAllObj(platform::SceneObject* trm);
  void GetObj(platform::SceneObject* tran);

  std::map<std::string, platform::SceneObject*> ObjkeyValue;
  platform::ParticleSystem* CloudFX = nullptr;
};
