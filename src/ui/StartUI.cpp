/*
 * Binds the start panel's controls in Init and rewrites their texts from SavedProgress on every
 * Open. The sound button flips the stored switch, then mute state and caption are set from it. The
 * play button hands over to GamUI through GlobalCanvas after this panel has closed itself.
 */
#include "ui/StartUI.h"

#include <iterator>

#include "core/GameManager.h"
#include "core/MatchEvents.h"
#include "core/SavedProgress.h"
#include "platform/random.h"
#include "services/SoundRegistry.h"
#include "ui/GlobalCanvas.h"

void StartUI::Init() {
  UIBase::Init();
  PlayButton = &ChildComponent<platform::Button>("PlayButton");
  PlayButton->AddClick([this] { OnPlayButton(); });
  LevelText = &ChildComponent<platform::Text>("LevelText");
  // Grading and Coin name container nodes; the text component sits on the first child of each, and
  // a container without children is a content error.
  auto first_child = [this](std::string_view name) -> platform::SceneObject& {
    platform::SceneObject* child = Child(name).Child(0);
    if (!child)
      throw platform::ContentError("panel \"" + Object().Name() + "\"",
                                   "node \"" + std::string(name) + "\" needs a child text label");
    return *child;
  };
  GradingText = &Need<platform::Text>(first_child("Grading"));
  Coin = &Need<platform::Text>(first_child("Coin"));
  if (platform::SceneObject* sound = Object().Find("SoundButton")) {
    SoundButton = &Need<platform::Button>(*sound);
    SoundButton->AddClick([this] { OnSoundButton(); });
    if (platform::SceneObject* caption = sound->Find("Text"))
      SoundText = caption->GetComponent<platform::Text>();
  }
  // The stored switch holds from the first sound of the launch on.
  SoundRegistry::Instance().SetMuted(!SavedProgress::SoundOn());
  ShowSound();
}

void StartUI::OnSoundButton() {
  const bool on = !SavedProgress::SoundOn();
  SavedProgress::SetSoundOn(on);
  SoundRegistry::Instance().SetMuted(!on);
  ShowSound();
  SoundRegistry::Instance().PlayTap();
}

void StartUI::ShowSound() {
  if (SoundText) SoundText->SetText(SavedProgress::SoundOn() ? "Sound ON" : "Sound OFF");
}

void StartUI::Open() {
  Object().SetActive(true);
  // Called ahead of the reads below, so changes it makes to level or coins already show.
  if (PrepareMatch) PrepareMatch();
  int level = SavedProgress::Level();
  LevelText->SetText("Level " + std::to_string(level));
  GradingText->SetText(GradeTitle(level));
  Coin->SetText(std::to_string(SavedProgress::ShownCoins()));
  ShowSound();
  SoundRegistry::Instance().PlayMusic(platform::CosmeticRandom().Range(1, 5));
  // Input comes on only here, once the object is active and its texts are filled.
  UIBase::Open();
  Events().Raise(
      match_event::StartScreenShown{level, GradingText->Value(), SavedProgress::ShownCoins()});
}

void StartUI::Close() {
  UIBase::Close();
  Object().SetActive(false);
}

std::string StartUI::GradeTitle(int level) {
  // Titles are authored for some levels only; a player past the last one keeps the last title.
  const std::map<int, std::string>& titles = GameManager::Instance().GradeTitleByLevel;
  // Picks the last key not above the level: with titles at 1 and 5, level 5 gives the title at 5,
  // and level 4 the one at 1.
  auto it = titles.upper_bound(level);
  // Also covers an empty map, where begin() equals end().
  if (it == titles.begin()) return "";
  return std::prev(it)->second;
}

void StartUI::OnPlayButton() {
  // Input goes off and the panel is hidden before GamUI opens.
  Close();
  SoundRegistry::Instance().PlayTap();
  GlobalCanvas::Instance().OpenUI("GamUI", UILayer::Middle);
}
