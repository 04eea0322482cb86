#pragma once
// The one entry through which the game asks for ads: one waterfall per placement, built at
// start-up from the placement table; a play draws against the placement's remote probability.

#include <string>

#include "core/Single.h"
#include "platform/scene.h"

class AdsController : public Quillfen::Single<AdsController> {
 public:
  void Init();
  void Play(const std::string& Name);
  void StraightPlay(const std::string& Name);
  void LoadAds(const std::string& name);
  bool IsLoaded(const std::string& name);

  // The banner frame at the bottom of the screen; hidden once a mediation banner shows.
  platform::SceneObject* BannerImage = nullptr;

 private:
  friend class Quillfen::Single<AdsController>;
  AdsController() = default;
};
