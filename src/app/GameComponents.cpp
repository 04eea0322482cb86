#include "app/GameComponents.h"

#include "ads/AdController.h"
#include "ads/AdPlacements.h"
#include "ads/RewardedAdOffer.h"
#include "characters/OutfitModel.h"
#include "characters/RunwayCharacter.h"
#include "core/GameContext.h"
#include "core/GameManager.h"
#include "core/MatchEventStream.h"
#include "game_services/AdProbabilityTable.h"
#include "game_services/AnalyticsStartup.h"
#include "game_services/RemoteConfigManager.h"
#include "game_services/SoundRegistry.h"
#include "match/CameraRig.h"
#include "match/MatchController.h"
#include "match_screens/CoinBurst.h"
#include "match_screens/MatchLink.h"
#include "match_screens/MatchPanel.h"
#include "match_screens/ResultScreen.h"
#include "platform/log.h"
#include "start_screens/BootScreen.h"
#include "start_screens/StartScreen.h"
#include "ui/UiManager.h"

namespace runway {

namespace {
template <class T>
std::unique_ptr<platform::Component> Plain(const nlohmann::json&, platform::TemplateLoader&) {
  return std::make_unique<T>();
}
}  // namespace

void LinkGame(platform::Runtime& runtime) {
  GameContext::Attach(runtime);
  LinkLayers();
  // The analytics check's worker thread is the first to use it, and a test that links the game
  // without starting it runs that check too.
  GameContext::Current().Make<RemoteConfigManager>();
}

void MakeManagers() {
  GameContext& game = GameContext::Current();
  // The order the game first reached them in when each was made on first use, kept so that
  // shutting down frees them in the same order as before.
  game.Make<RemoteConfigManager>();
  game.Make<GameManager>();  // reads the content: a ContentError stops the start here
  game.Make<AdController>();
  game.Make<MatchEvents>();
  game.Make<RewardedAdOffer>();
  game.ManagersMade();
}

void RegisterGameComponents(platform::ComponentRegistry& registry) {
  registry.Register("BootScreenUI", Plain<BootScreen>);
  registry.Register("StartUI", Plain<StartScreen>);
  registry.Register("GamUI", Plain<MatchPanel>);
  registry.Register("CoinCollect", Plain<CoinBurst>);
  registry.Register("EndUI", Plain<ResultScreen>);
  registry.Register("ModelController",
                    [](const nlohmann::json& fields, platform::TemplateLoader& loader) {
                      auto model = std::make_unique<OutfitModel>();
                      model->StartCoat = loader.NodeRef(fields, "StartCoat");
                      model->StartTrousers = loader.NodeRef(fields, "Starttrousers");
                      model->KnockOutEffectNode = loader.NodeRef(fields, "DieFX");
                      if (!model->StartCoat || !model->StartTrousers || !model->KnockOutEffectNode)
                        loader.Fail("", "ModelController needs StartCoat, Starttrousers and DieFX");
                      return model;
                    });
}

void LinkLayers() {
  // The start-up order itself is written in GameManager::Init; these are its steps.
  GameManager::StartupSteps& steps = GameManager::StartupSteps::Instance();
  steps.load_records = [](GameManager& game, platform::Resources& resources) {
    // The store owns both records and made them non-const; the game updates them in place (the
    // remote table is republished by remote configuration).
    game.Placements = const_cast<::AdPlacements*>(
        &GameManager::RequireAsset<::AdPlacements>(resources, "AdsData"));
    game.AdProbabilities = const_cast<::AdProbabilityTable*>(
        &GameManager::RequireAsset<::AdProbabilityTable>(resources, "AdvertisementData"));
  };
  steps.analytics = [] {
    AnalyticsStartup::Start(RemoteConfigManager::Instance(), GameContext::Current().Workers());
  };
  steps.ads = [] { AdController::Instance().Init(); };
  steps.ui = [] { UiManager::Instance().Init(); };
  steps.banner_parent = [] { return UiManager::Instance().Layer(UiLayer::Top); };
  steps.banner_made = [](platform::SceneObject& frame) {
    AdController::Instance().BannerFrame = &frame;
  };
  steps.sound = [] { SoundRegistry::Instance().LoadSounds(); };
  steps.match = [] { MatchController::Instance().Init(); };

  StartScreenLink::Instance().prepare_match = [] { MatchController::Instance().PrepareMatch(); };
  CharacterLink::Instance().match_sides = [] {
    const MatchController& match = MatchController::Instance();
    return RunwayCharacter::Sides{match.Player, match.Rival};
  };

  MatchLink& link = MatchLink::Instance();
  link.player = [] { return MatchController::Instance().Player; };
  link.rival = [] { return MatchController::Instance().Rival; };
  link.fly_to_start = [] {
    MatchController& scene = MatchController::Instance();
    if (!scene.Camera) {
      platform::log::Error("GamUI: the camera rig is not set up; the match cannot start");
      return;
    }
    scene.Camera->FlyToPin(scene.CamStartPin, [] { MatchController::Instance().StartWalk(); });
  };
  link.theme = []() -> const std::string& { return MatchController::Instance().MatchTheme.Title; };
  link.item_pictures = []() -> const MatchLink::Pictures& {
    return MatchController::Instance().ItemPictures;
  };
  link.is_theme_item = [](const std::string& name) {
    return MatchController::Instance().IsThemeItem(name);
  };
  link.close_up = [](const std::string& name) { MatchController::Instance().CloseUpOn(name); };
}

}  // namespace runway
