/*
 * Looks up the start screen's labels and buttons once in Init, then refills them from
 * SavedProgress each time the screen opens. Open runs the match hook, fills the labels, starts the
 * music, lets input in and raises StartScreenShown; the play button closes this screen and opens
 * GamUI. The stored sound switch is the one source for both the mute state and the caption.
 */
#include "start_screens/StartScreen.h"

#include <iterator>

#include "core/GameManager.h"
#include "core/MatchEvents.h"
#include "core/SavedProgress.h"
#include "game_services/SoundRegistry.h"
#include "platform/random.h"
#include "ui/UiManager.h"

void StartScreen::Init() {
  Panel::Init();
  PlayButton = &ChildComponent<platform::Button>("PlayButton");
  PlayButton->AddClick([this] { OnPlayButton(); });
  LevelText = &ChildComponent<platform::Text>("LevelText");
  auto first_child = [this](std::string_view name) -> platform::SceneObject& {
    platform::SceneObject* child = Child(name).Child(0);
    if (!child)
      throw platform::ContentError("panel \"" + Object().Name() + "\"",
                                   "node \"" + std::string(name) + "\" needs a child text label");
    return *child;
  };
  TitleText = &Need<platform::Text>(first_child("Grading"));
  CoinText = &Need<platform::Text>(first_child("Coin"));
  if (platform::SceneObject* sound = Object().Find("SoundButton")) {
    SoundButton = &Need<platform::Button>(*sound);
    SoundButton->AddClick([this] { OnSoundButton(); });
    // The caption is optional: without it SoundText stays null and ShowSound does nothing.
    if (platform::SceneObject* caption = sound->Find("Text"))
      SoundText = caption->GetComponent<platform::Text>();
  }
  // The stored switch holds from the first sound of the launch on.
  SoundRegistry::Instance().SetMuted(!SavedProgress::SoundOn());
  ShowSound();
}

void StartScreen::OnSoundButton() {
  const bool on = !SavedProgress::SoundOn();
  SavedProgress::SetSoundOn(on);
  SoundRegistry::Instance().SetMuted(!on);
  ShowSound();
  // Comes after SetMuted, so the tap sound falls under the new setting, not the old one.
  SoundRegistry::Instance().PlayTap();
}

void StartScreen::ShowSound() {
  if (SoundText) SoundText->SetText(SavedProgress::SoundOn() ? "Sound ON" : "Sound OFF");
}

void StartScreen::Open() {
  Object().SetActive(true);
  // Runs before the level and coins are read, so the labels show whatever the hook leaves stored.
  if (const StartScreenLink& link = StartScreenLink::Instance(); link.prepare_match)
    link.prepare_match();
  int level = SavedProgress::Level();
  LevelText->SetText("Level " + std::to_string(level));
  TitleText->SetText(GradeTitle(level));
  CoinText->SetText(std::to_string(SavedProgress::ShownCoins()));
  ShowSound();
  SoundRegistry::Instance().PlayMusic(platform::CosmeticRandom().Range(1, 5));
  Panel::Open();
  Events().Raise(
      match_event::StartScreenShown{level, TitleText->Value(), SavedProgress::ShownCoins()});
}

void StartScreen::Close() {
  Panel::Close();
  Object().SetActive(false);
}

std::string StartScreen::GradeTitle(int level) {
  // Titles are authored for some levels only; a player past the last one keeps the last title.
  const std::map<int, std::string>& titles = GameManager::Instance().GradeTitleByLevel;
  // upper_bound finds the first title above the level, so the one before it applies: with titles
  // at 1, 5 and 10, level 7 stops at 10 and steps back to 5.
  auto it = titles.upper_bound(level);
  // No title at or below this level, or an empty map: stepping back from begin() would be
  // undefined.
  if (it == titles.begin()) return "";
  return std::prev(it)->second;
}

void StartScreen::OnPlayButton() {
  Close();
  SoundRegistry::Instance().PlayTap();
  UiManager::Instance().OpenPanel("GamUI", UiLayer::Middle);
}
