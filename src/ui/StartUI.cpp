#include "ui/StartUI.h"

#include <iterator>

#include "core/GameTools.h"
#include "core/ZelGameManager.h"
#include "match/ZelSceneManager.h"
#include "platform/random.h"
#include "services/AudioManager.h"
#include "ui/GlobalCanvas.h"

void StartUI::Init() {
  UIBase::Init();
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
  GradingText = &Need<platform::Text>(first_child("Grading"));
  Coin = &Need<platform::Text>(first_child("Coin"));
}

void StartUI::Open() {
  Object().SetActive(true);
  ZelSceneManager::Instance().OnStart();
  int level = GameTools::Level();
  LevelText->SetText("Level " + std::to_string(level));
  GradingText->SetText(GradeTitle(level));
  Coin->SetText(std::to_string(GameTools::GetCoin()));
  AudioManager::Instance().SetSound(platform::GameRandom().Range(1, 5));
  UIBase::Open();
}

void StartUI::Close() {
  UIBase::Close();
  Object().SetActive(false);
}

std::string StartUI::GradeTitle(int level) {
  // Titles are authored for some levels only; a player past the last one keeps the last title.
  const std::map<int, std::string>& titles = ZelGameManager::Instance().GradingKeyValues;
  auto it = titles.upper_bound(level);
  if (it == titles.begin()) return "";
  return std::prev(it)->second;
}

void StartUI::OnPlayButton() {
  Close();
  AudioManager::Instance().TouchBut();
  GlobalCanvas::Instance().OpenUI("GamUI", UILayer::Middle);
}
