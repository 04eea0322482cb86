#include "start_screens/BootScreen.h"

#include "ads/AdController.h"
#include "core/GameContext.h"
#include "core/SavedProgress.h"
#include "platform/engine.h"
#include "platform/outside_services/mediation.h"
#include "platform/settings.h"
#include "platform/tween.h"
#include "ui/UiManager.h"

namespace {

// One handler for the whole process: the service may report long after the boot screen is gone.
void OnSdkInitialized() {
  if (!GameContext::Exists()) return;
  if (GameContext::Current().DebugBuild()) platform::Mediation().ShowMediationDebugger();
  AdController& ads = AdController::Instance();
  ads.Play("banner");
  ads.Load("interstitial");
  ads.Load("reward");
}

}  // namespace

void BootScreen::Init() {
  Panel::Init();
  platform::MediationService& mediation = platform::Mediation();
  mediation.AddSdkInitializedHandler(&OnSdkInitialized);
  // A build secret: handed on, never written anywhere.
  mediation.SetSdkKey(GameContext::Current().Config("mediation.sdk_key"));
  mediation.InitializeSdk();
  platform::SceneObject& bar = Child("Slider");
  platform::SceneObject* first = bar.Child(0);
  if (!first)
    throw platform::ContentError("panel \"" + Object().Name() + "\"",
                                 "node \"Slider\" needs a child carrying the progress slider");
  ProgressBar = &Need<platform::Slider>(*first);
  // Made now, while the screen is hidden, so the first coin burst does not hitch.
  UiManager::Instance().FindPanel<Panel>("CoinCollect", UiLayer::Top);
}

void BootScreen::Open() {
  // Input stays off: the boot screen takes no taps.
  Object().SetActive(true);
  GetEngine().GetTweens().Value(*ProgressBar, 1.0f, 3.0f).SetOwner(*this).OnComplete([this] {
    Close();
  });
}

void BootScreen::Close() {
  SetInput(false);
  platform::CanvasGroup* mask = UiManager::Instance().Mask;
  auto reveal = [this, mask] {
    Object().SetActive(false);
    UiManager::Instance().OpenPanel("StartUI", UiLayer::Middle);
    if (mask) GetEngine().GetTweens().Fade(*mask, 0.0f, 0.3f);
    PlayLaunchAd();
  };
  if (!mask) {
    reveal();
    return;
  }
  // The mask is not ours: the fade must not call back into a freed panel.
  GetEngine().GetTweens().Fade(*mask, 1.0f, 0.3f).SetOwner(*this).OnComplete(reveal);
}

void BootScreen::PlayLaunchAd() {
  platform::Settings& settings = GameContext::Current().GetSettings();
  if (settings.GetInt(SavedProgress::kFirstLaunch, 1) == 1) {
    // The very first boot of an install shows no interstitial.
    settings.SetInt(SavedProgress::kFirstLaunch, 0);
  } else {
    AdController::Instance().Play("interstitial");
  }
}
