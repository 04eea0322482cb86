/*
 * Runs the in-match panel through item choice, scoring, kick and pause. Init resolves the widgets
 * and wires their handlers; Open resets the scores and asks the match to start the camera flight.
 * ShowOffer fills the buttons, and a tap goes through OnItemButton to the player's outfit model.
 * Points change the totals at once while the bars follow by routine. The kick buttons lead to
 * KickChosen, directly or after a rewarded video. The character, theme and pictures are reached
 * through MatchLink, whose entries may be empty.
 */
#include "match_screens/MatchPanel.h"

#include <algorithm>
#include <string>

#include "ads/RewardedAdOffer.h"
#include "characters/OutfitModel.h"
#include "characters/RunwayCharacter.h"
#include "core/GameContext.h"
#include "core/MatchEvents.h"
#include "game_services/SoundRegistry.h"
#include "match_screens/CoinBurst.h"
#include "match_screens/MatchLink.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "platform/tween.h"
#include "ui/RewardedAdButton.h"
#include "ui/UiManager.h"

// Scores 0 to 9 give 1 and 10 to 19 give 2; a score of 37 gives 47 / 10 = 4.
int ScoreMultiplier(int score) {
  return (score + 10) / 10;
}

void MatchPanel::Awake() {
  WantUpdates(platform::kUpdate);
}

platform::SceneObject& MatchPanel::ChildAt(platform::SceneObject& node, size_t index) const {
  platform::SceneObject* child = node.Child(index);
  if (!child)
    throw platform::ContentError(
        "panel \"" + Object().Name() + "\"",
        "node \"" + node.Name() + "\" has no child " + std::to_string(index));
  return *child;
}

// The other methods use most widget pointers without a test, so this must have succeeded before
// the panel is opened. A missing child or template ends in a content error here rather than in a
// null pointer during play.
void MatchPanel::Init() {
  Panel::Init();
  InitItemButtons();
  InitKickButtons();
  InitScoreBars();
  InitPause();
}

void MatchPanel::InitPause() {
  PauseButton = &ChildComponent<platform::Button>("PauseButton");
  PauseButton->AddClick([this] { Pause(); });
  GameContext& game = GameContext::Current();
  static constexpr const char* kPauseScreen = "Prefabs/UI/PauseUI";
  // Used in the error messages, so that they name the file to mend.
  const std::string file = game.GetResources().FileFor(kPauseScreen, ".prefab.json").string();
  const platform::Template* prefab = game.GetResources().LoadTemplate(kPauseScreen);
  if (!prefab) throw platform::ContentError(file, "the template is missing");
  // Its own root canvas: it must take taps while the game is held, which the panels cannot.
  platform::SceneObject& screen = game.GetResources().Instantiate(*prefab, game.GetScene());
  screen.SetName("PauseUI");
  // Must start inactive: Paused reads this flag, and an active screen would count as a game
  // already paused.
  screen.SetActive(false);
  const platform::Canvas* canvas = screen.GetComponent<platform::Canvas>();
  // Without it the Resume tap would be dropped like any tap on a held game: paused for good.
  if (!canvas || !canvas->OverGame())
    throw platform::ContentError(file, "the root needs a Canvas with overGame true");
  platform::SceneObject* resume = screen.Find("Card/ResumeButton");
  if (!resume || !resume->GetComponent<platform::Button>())
    throw platform::ContentError(file, "has no node \"Card/ResumeButton\" with a Button");
  ResumeButton = resume->GetComponent<platform::Button>();
  ResumeButton->AddClick([this] { Resume(); });
  // Set after the checks, so that Pause and Paused, which test for null, never see a screen that
  // failed them.
  PauseScreen = &screen;
}

void MatchPanel::InitItemButtons() {
  ItemButtonBar = &Child("ButBase");
  ChoiceTimer = &ChildComponent<platform::Slider>("ButBase/Slider");
  TitleBar = &Child("Title");
  TitleText = &Need<platform::Text>(ChildAt(*TitleBar, 0));
  ItemButtons[0] = &ChildComponent<platform::Toggle>("ButBase/Toggle");
  ItemButtons[1] = &ChildComponent<platform::Toggle>("ButBase/Toggle1");
  ItemButtons[2] = &ChildComponent<platform::Toggle>("ButBase/Toggle2");
  ItemButtons[3] = &ChildComponent<platform::Toggle>("ButBase/Toggle3");
  ItemPictures.clear();
  // Pictures are collected in button order. ShowOffer fills OfferedItems in the same order, so one
  // index serves the button, its picture and its name.
  for (platform::Toggle* toggle : ItemButtons)
    ItemPictures.push_back(&Need<platform::Image>(ChildAt(toggle->Object(), 0)));
  for (int n = 1; n <= 4; ++n)
    ItemButtons[n - 1]->AddChanged([this, n](bool on) { OnItemButton(n, ItemButtons[n - 1], on); });
}

void MatchPanel::Open() {
  Panel::Open();
  Object().SetActive(true);
  PauseButton->Object().SetActive(true);
  ResetScores();
  if (MatchLink::Instance().fly_to_start) MatchLink::Instance().fly_to_start();
}

void MatchPanel::Close() {
  Panel::Close();
  Object().SetActive(false);
  HideScores();
  // Also resumes a paused game, so closing the panel does not leave the pause hold in place.
  HidePause();
}

void MatchPanel::ShowTitle() {
  TitleBar->SetActive(true);
  // The starting place of the slide: OpenItemButtons moves the bar from 1140 to 455 in half a
  // second.
  TitleBar->SetAnchoredPosition({0.0f, 1140.0f});
  const MatchLink& match = MatchLink::Instance();
  TitleText->SetText(match.theme ? match.theme() : std::string());
}

// Deals the names onto the buttons in random order without repeats, using the by-value list as the
// pile to draw from. The first offer opens the button bar; later ones reuse it until
// CloseItemButtons.
void MatchPanel::ShowOffer(std::vector<std::string> values) {
  if (!ItemButtonsOpen) OpenItemButtons();
  ItemButtonsOpen = true;
  ChoiceTimer->SetValue(0.0f);
  OfferedItems.clear();
  const MatchLink::Pictures no_pictures;
  const MatchLink& match = MatchLink::Instance();
  const MatchLink::Pictures& pictures = match.item_pictures ? match.item_pictures() : no_pictures;
  for (size_t i = 0; i < ItemPictures.size(); ++i) {
    if (values.empty()) {
      // Fewer names than buttons: the remaining buttons stay empty rather than read past the list.
      platform::log::Error("GamUI: an offer needs " + std::to_string(ItemPictures.size()) +
                           " item names, got " + std::to_string(i));
      ItemPictures[i]->SetSprite(nullptr);
      continue;
    }
    const int drawn_at = platform::GameRandom().Range(0, static_cast<int>(values.size()));
    // A reference into the list, so it must not be read after the erase at the end of this pass.
    const std::string& drawn = values[static_cast<size_t>(drawn_at)];
    auto found = pictures.find(drawn);
    const platform::Sprite* picture = found != pictures.end() ? found->second : nullptr;
    if (!picture)
      platform::log::Error("GamUI: item \"" + drawn + "\" has no picture under ObjSprite");
    ItemPictures[i]->SetSprite(picture);
    // The sprite's own name is what gets offered when there is a picture; the drawn key stands in
    // when there is none.
    std::string name = picture ? picture->name : drawn;
    OfferedItems.push_back(name);
    auto at = std::find(values.begin(), values.end(), name);
    // A picture named unlike its key would otherwise leave the name to be drawn again.
    values.erase(at != values.end() ? at : values.begin() + drawn_at);
  }
  // The names are already the new ones here, so a button still on reports its switch-off with the
  // new offer's item, not with the one picked from the last offer.
  for (platform::Toggle* toggle : ItemButtons) toggle->SetIsOn(false);
}

void MatchPanel::OpenItemButtons() {
  GetEngine().GetTweens().AnchorPos(*TitleBar, {0.0f, 455.0f}, 0.5f);
  ItemButtonBar->SetActive(true);
}

void MatchPanel::Update() {
  // Adds a sixth of the elapsed seconds, so the value grows by 1 in six seconds. The bar just
  // shows the time: nothing in this class acts when it is full.
  if (ItemButtonsOpen) ChoiceTimer->SetValue(ChoiceTimer->Value() + GetEngine().DeltaTime() / 6.0f);
}

// Handles both switching on and switching off. If button 1 is on and 3 is tapped, 3 locks and
// turns the others off; the nested call for 1 unlocks it and takes its item off, and then the item
// of 3 is put on.
void MatchPanel::OnItemButton(int n, platform::Toggle* toggle, bool on) {
  // The chosen button stops taking taps, so a second tap cannot undo the pick; it is unlocked when
  // another takes over.
  toggle->SetInteractable(!on);
  // The four buttons are one choice: the item picked before comes off first, so that its
  // starting garments are shown again before the new item hides the ones it covers.
  if (on)
    for (platform::Toggle* other : ItemButtons)
      if (other != toggle) other->SetIsOn(false);
  const auto place = static_cast<size_t>(n - 1);
  // A button left empty by a short offer has no item to put on or take off.
  if (place >= OfferedItems.size()) return;
  const std::string& name = OfferedItems[place];  // a copy would allocate for long names
  const MatchLink& match = MatchLink::Instance();
  RunwayCharacter* player = match.player ? match.player() : nullptr;
  if (!player) {
    platform::log::Error("GamUI: no player character to dress with \"" + name + "\"");
    return;
  }
  OutfitModel& model = player->Model();
  // Read before SetWorn, which can change SelectedItem. The second test after the call raises the
  // event just for a pick that the model took on.
  const bool new_pick = on && model.SelectedItem != name;
  model.SetWorn(name, on);
  if (new_pick && model.SelectedItem == name)
    Events().Raise(match_event::ItemPicked{Side::Player, name, n,
                                           match.is_theme_item && match.is_theme_item(name)});
  if (on && match.close_up) match.close_up(name);
}

// Sends coins from the picked item to the player's score bar. It has to run while that button is
// still on, so before the next ShowOffer, which turns them all off. With no pick there is no
// burst.
void MatchPanel::BurstPickedCoins() {
  for (platform::Image* picture : ItemPictures) {
    platform::SceneObject* parent = picture->Object().Parent();
    platform::Toggle* toggle = parent ? parent->GetComponent<platform::Toggle>() : nullptr;
    if (!toggle || !toggle->IsOn()) continue;
    CoinBurst* coins = UiManager::Instance().FindPanel<CoinBurst>("CoinCollect", UiLayer::Middle);
    if (coins) coins->Open(picture->Object().Position(), PlayerScoreBar->Object().Position());
  }
}

// Clearing the flag stops the timer bar and makes the next ShowOffer open the buttons again. The
// title needs a new ShowTitle to be seen.
void MatchPanel::CloseItemButtons(const std::string& /*name*/) {
  ItemButtonsOpen = false;
  ItemButtonBar->SetActive(false);
  TitleBar->SetActive(false);
}

void MatchPanel::InitKickButtons() {
  KickButtons = &Child("KickBase");
  // The child order fixes the kick numbers: child 0 is kick 1 and child 3 is kick 4, the one
  // without an ad button.
  Need<platform::Button>(ChildAt(*KickButtons, 0)).AddClick([this] { Kick1(); });
  Need<platform::Button>(ChildAt(*KickButtons, 1)).AddClick([this] { Kick2(); });
  Need<platform::Button>(ChildAt(*KickButtons, 2)).AddClick([this] { Kick3(); });
  Need<platform::Button>(ChildAt(*KickButtons, 3)).AddClick([this] { Kick4(); });
  // Kicks 1 to 3 are unlocked by a rewarded video.
  for (size_t kick = 0; kick < 3; ++kick)
    ChildAt(*KickButtons, kick).AddComponent<RewardedAdButton>();
}

void MatchPanel::InitScoreBars() {
  ScoreBars = &Child("ScoreSliders");
  RivalScoreBar = &ChildComponent<platform::Slider>("ScoreSliders/AISlider");
  PlayerScoreBar = &ChildComponent<platform::Slider>("ScoreSliders/PlayerSlider");
  RivalScoreText = &ChildComponent<platform::Text>("ScoreSliders/AISlider/ScoreText");
  PlayerScoreText = &ChildComponent<platform::Text>("ScoreSliders/PlayerSlider/ScoreText");
  // Finds the multiplier label under the slider's handle, so that it travels with the end of the
  // bar. The path serves the error text.
  auto times = [this](platform::Slider& slider, const char* path) -> platform::Text& {
    if (!slider.handle_rect)
      throw platform::ContentError("panel \"" + Object().Name() + "\"",
                                   std::string("slider \"") + path + "\" has no handle rectangle");
    platform::SceneObject* label = slider.handle_rect->Find("Text");
    if (!label)
      throw platform::ContentError(
          "panel \"" + Object().Name() + "\"",
          std::string("the handle of \"") + path + "\" has no child \"Text\"");
    return Need<platform::Text>(*label);
  };
  RivalMultiplierText = &times(*RivalScoreBar, "ScoreSliders/AISlider");
  PlayerMultiplierText = &times(*PlayerScoreBar, "ScoreSliders/PlayerSlider");
}

// Writes the widgets directly, since UpdateScoreBar would leave the old figures up for a second.
// X1 is what ScoreMultiplier gives for 0.
void MatchPanel::ResetScores() {
  ScoreBars->SetActive(true);
  RivalScore = 0;
  PlayerScore = 0;
  PlayerScoreText->SetText("0");
  PlayerScoreBar->SetValue(0.0f);
  PlayerMultiplierText->SetText("X" + std::to_string(1));
  RivalScoreText->SetText("0");
  RivalScoreBar->SetValue(0.0f);
  RivalMultiplierText->SetText("X" + std::to_string(1));
}

void MatchPanel::HideScores() {
  ScoreBars->SetActive(false);
}

void MatchPanel::AddRivalPoints(int value) {
  RivalScore += value;
  StartScoreBarUpdate(false);
}

void MatchPanel::AddPlayerPoints(int value) {
  PlayerScore += value;
  StartScoreBarUpdate(true);
}

platform::Routine MatchPanel::UpdateScoreBar(bool player) {
  co_await platform::WaitSeconds{1.0f};
  // Read after the wait, so points added meanwhile are included: 15 and then 5 half a second later
  // show 20 at both updates.
  const int score = player ? PlayerScore : RivalScore;
  platform::Text* label = player ? PlayerScoreText : RivalScoreText;
  platform::Slider* bar = player ? PlayerScoreBar : RivalScoreBar;
  platform::Text* times = player ? PlayerMultiplierText : RivalMultiplierText;
  label->SetText(std::to_string(score));
  // A score of 70 gives 1, and 35 gives one half.
  bar->SetValue(static_cast<float>(score) / 70.0f);
  times->SetText("X" + std::to_string(ScoreMultiplier(score)));
}

void MatchPanel::StartScoreBarUpdate(bool player) {
  GetEngine().GetRoutines().Start(this, UpdateScoreBar(player));
}

int MatchPanel::FinalScore() const {
  // Taken from the total itself, not from the delayed label: 37 points give 37 * 4 = 148.
  return PlayerScore * ScoreMultiplier(PlayerScore);
}

void MatchPanel::ShowKickButtons() {
  KickButtons->SetActive(true);
}

void MatchPanel::Kick1() {
  AdKick(1);
}

void MatchPanel::Kick2() {
  AdKick(2);
}

void MatchPanel::Kick3() {
  AdKick(3);
}

void MatchPanel::AdKick(int kick) {
  SoundRegistry::Instance().Play("KickStart");
  // Stored before the video is asked for, because KickChosen reads it when the reward arrives. A
  // later tap on another kick replaces it.
  ChosenKick = kick;
  // Without a video the buttons stay as they are: the player may wait for one or take kick 4.
  if (!RewardedAdOffer::Instance().Show([this] { KickChosen(); }))
    RewardedAdButton::SayNoVideo(*KickButtons, UiManager::NoticePlace::Above);
}

void MatchPanel::Kick4() {
  SoundRegistry::Instance().Play("KickStart");
  ChosenKick = 4;
  RewardedAdOffer::Instance().CancelReward();  // a kick ad's reward that comes now kicks no more
  KickChosen();
}

void MatchPanel::KickChosen() {
  // Hidden first, so that no second kick can be chosen while the character performs this one.
  KickButtons->SetActive(false);
  const MatchLink& match = MatchLink::Instance();
  if (RunwayCharacter* player = match.player ? match.player() : nullptr)
    player->Kick(ChosenKick);
  else
    platform::log::Error("GamUI: no player character to kick");
}

void MatchPanel::Pause() {
  // Under an ad or a lost focus the tap never comes here; a second pause changes nothing.
  if (!PauseScreen || GetEngine().Held()) return;
  PauseScreen->SetActive(true);
  PauseScreen->SetAsLastSibling();  // over every canvas made since
  GetEngine().Hold(platform::Engine::kHoldPause);
  Events().Raise(match_event::Paused{true});
}

// Does nothing unless the pause screen is up, so it releases just the hold that Pause took, and
// HidePause can call it at any time.
void MatchPanel::Resume() {
  if (!Paused()) return;
  PauseScreen->SetActive(false);
  GetEngine().Release(platform::Engine::kHoldPause);
  Events().Raise(match_event::Paused{false});
}

void MatchPanel::HidePause() {
  if (PauseButton) PauseButton->Object().SetActive(false);
  Resume();
}

bool MatchPanel::Paused() const {
  // The screen's own active flag is the pause state; there is no separate variable to keep in
  // step.
  return PauseScreen && PauseScreen->ActiveSelf();
}
