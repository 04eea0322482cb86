/*
 * Runs the match panel: item offers, score bars, kick buttons and the pause screen. SetButValue
 * draws an offer into Values and the button pictures, a toggle leads through OnBut to the player's
 * outfit, and Update moves the timer bar while the offer is open. Points come in through
 * SetAISlider and SetPlayerSlider; they count at once but show a second later, and GetPlayerScore
 * gives the multiplied result. The rest of the match is reached through MatchLink callbacks, which
 * may be unset and are tested before use.
 */
#include "screens/GamUI.h"

#include <algorithm>
#include <string>

#include "ads/RewardedAdOffer.h"
#include "characters/OutfitModel.h"
#include "characters/RunwayCharacter.h"
#include "core/GameContext.h"
#include "core/MatchEvents.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "screens/CoinCollect.h"
#include "screens/MatchLink.h"
#include "services/SoundRegistry.h"
#include "ui/UiManager.h"

// Rises by one for every ten points: 0 to 9 give 1, 10 gives 2, 35 gives 4.
int ScoreMultiplier(int score) {
  return (score + 10) / 10;
}

void GamUI::Awake() {
  WantUpdates(platform::kUpdate);
}

// Throws instead of returning null, so that a template lacking a node fails during Init with the
// node's name.
platform::SceneObject& GamUI::ChildAt(platform::SceneObject& node, size_t index) const {
  platform::SceneObject* child = node.Child(index);
  if (!child)
    throw platform::ContentError(
        "panel \"" + Object().Name() + "\"",
        "node \"" + node.Name() + "\" has no child " + std::to_string(index));
  return *child;
}

void GamUI::Init() {
  Panel::Init();
  ObjButsInit();
  KickInit();
  ScoresInit();
  PauseInit();
}

void GamUI::PauseInit() {
  PauseButton = &ChildComponent<platform::Button>("PauseButton");
  PauseButton->AddClick([this] { Pause(); });
  GameContext& game = GameContext::Current();
  static constexpr const char* kPauseScreen = "Prefabs/UI/PauseUI";
  const std::string file = game.GetResources().FileFor(kPauseScreen, ".prefab.json").string();
  const platform::Template* prefab = game.GetResources().LoadTemplate(kPauseScreen);
  if (!prefab) throw platform::ContentError(file, "the template is missing");
  // Its own root canvas: it must take taps while the game is held, which the panels cannot.
  platform::SceneObject& screen = game.GetResources().Instantiate(*prefab, game.GetScene());
  screen.SetName("PauseUI");
  // Hidden from the start, because Paused takes this active flag as the paused state.
  screen.SetActive(false);
  const platform::Canvas* canvas = screen.GetComponent<platform::Canvas>();
  // Without it the Resume tap would be dropped like any tap on a held game: paused for good.
  if (!canvas || !canvas->over_game)
    throw platform::ContentError(file, "the root needs a Canvas with overGame true");
  platform::SceneObject* resume = screen.Find("Card/ResumeButton");
  if (!resume || !resume->GetComponent<platform::Button>())
    throw platform::ContentError(file, "has no node \"Card/ResumeButton\" with a Button");
  ResumeButton = resume->GetComponent<platform::Button>();
  ResumeButton->AddClick([this] { Resume(); });
  // Set last, after the checks: until then Pause and Paused treat the screen as absent.
  PauseScreen = &screen;
}

void GamUI::ObjButsInit() {
  ButBase = &Child("ButBase");
  _slider = &ChildComponent<platform::Slider>("ButBase/Slider");
  Title = &Child("Title");
  TitleText = &Need<platform::Text>(ChildAt(*Title, 0));
  but1 = &ChildComponent<platform::Toggle>("ButBase/Toggle");
  but2 = &ChildComponent<platform::Toggle>("ButBase/Toggle1");
  but3 = &ChildComponent<platform::Toggle>("ButBase/Toggle2");
  but4 = &ChildComponent<platform::Toggle>("ButBase/Toggle3");
  // Filled in the order of the button numbers: ButImages[0] and Values[0] belong to but1, and
  // OnBut relies on that.
  ButImages.clear();
  for (platform::Toggle* toggle : {but1, but2, but3, but4})
    ButImages.push_back(&Need<platform::Image>(ChildAt(toggle->Object(), 0)));
  but1->AddChanged([this](bool ison) { OnBut1(ison); });
  but2->AddChanged([this](bool ison) { OnBut2(ison); });
  but3->AddChanged([this](bool ison) { OnBut3(ison); });
  but4->AddChanged([this](bool ison) { OnBut4(ison); });
}

void GamUI::Open() {
  Panel::Open();
  Object().SetActive(true);
  PauseButton->Object().SetActive(true);
  ScoreStart();
  if (MatchLink::Current().fly_to_start) MatchLink::Current().fly_to_start();
}

void GamUI::Close() {
  Panel::Close();
  Object().SetActive(false);
  CloseScore();
  // Closing the panel during a pause would otherwise leave the game held with the pause screen up.
  HidePause();
}

// Belongs before an offer: CloseObjButs hides the title, and OpenObjButs moves it without showing
// it again. The title waits at height 1140 and slides to 455 when the buttons open.
void GamUI::OpenTitle() {
  Title->SetActive(true);
  Title->SetAnchoredPosition({0.0f, 1140.0f});
  const MatchLink& match = MatchLink::Current();
  TitleText->SetText(match.theme ? match.theme() : std::string());
}

// Takes the names by value because each drawn one is struck from the list, which keeps a button
// from repeating an earlier one unless the list itself repeats a name.
void GamUI::SetButValue(std::vector<std::string> values) {
  // If an offer is already open, the title and buttons stay as they are and just the contents
  // change.
  if (!IsButsOpen) OpenObjButs();
  IsButsOpen = true;
  _slider->SetValue(0.0f);
  Values.clear();
  // Stands in when no callback is set: each lookup then fails and is logged, but the names are
  // still offered.
  const MatchLink::Pictures no_pictures;
  const MatchLink& match = MatchLink::Current();
  const MatchLink::Pictures& pictures = match.item_pictures ? match.item_pictures() : no_pictures;
  for (size_t i = 0; i < ButImages.size(); ++i) {
    if (values.empty()) {
      // Fewer names than buttons: the remaining buttons stay empty rather than read past the list.
      platform::log::Error("GamUI: an offer needs " + std::to_string(ButImages.size()) +
                           " item names, got " + std::to_string(i));
      // Once the list has run out it stays empty, so the names in Values still match the first
      // buttons, and OnBut can detect an empty button by comparing its index with the size.
      ButImages[i]->SetSprite(nullptr);
      continue;
    }
    const int k = platform::GameRandom().Range(0, static_cast<int>(values.size()));
    const std::string& drawn = values[static_cast<size_t>(k)];
    auto found = pictures.find(drawn);
    const platform::Sprite* picture = found != pictures.end() ? found->second : nullptr;
    if (!picture)
      platform::log::Error("GamUI: item \"" + drawn + "\" has no picture under ObjSprite");
    ButImages[i]->SetSprite(picture);
    // A copy is needed, since `drawn` refers into the list and does not survive the erase below.
    // The picture's own name wins over the key, and it is the one OnBut passes to the outfit.
    std::string name = picture ? picture->name : drawn;
    Values.push_back(name);
    auto at = std::find(values.begin(), values.end(), name);
    // A picture named unlike its key would otherwise leave the name to be drawn again.
    values.erase(at != values.end() ? at : values.begin() + k);
  }
  // Done after Values has been refilled, so a change callback set off here reads the new offer's
  // names.
  but1->SetIsOn(false);
  but2->SetIsOn(false);
  but3->SetIsOn(false);
  but4->SetIsOn(false);
}

void GamUI::OpenObjButs() {
  GetEngine().GetTweens().AnchorPos(*Title, {0.0f, 455.0f}, 0.5f);
  ButBase->SetActive(true);
}

// Adds 1 to the bar over six seconds. Nothing happens here when it is full; the offer stays open
// until CloseObjButs is called.
void GamUI::Update() {
  if (IsButsOpen) _slider->SetValue(_slider->Value() + GetEngine().DeltaTime() / 6.0f);
}

void GamUI::OnBut1(bool ison) {
  OnBut(1, but1, ison);
}
void GamUI::OnBut2(bool ison) {
  OnBut(2, but2, ison);
}
void GamUI::OnBut3(bool ison) {
  OnBut(3, but3, ison);
}
void GamUI::OnBut4(bool ison) {
  OnBut(4, but4, ison);
}

void GamUI::OnBut(int n, platform::Toggle* toggle, bool ison) {
  // A picked button cannot be tapped off again; it comes free when another is picked or a new
  // offer resets it.
  toggle->SetInteractable(!ison);
  // The four buttons are one choice: the item picked before comes off first, so that its
  // starting garments are shown again before the new item hides the ones it covers.
  if (ison)
    for (platform::Toggle* other : {but1, but2, but3, but4})
      if (other != toggle) other->SetIsOn(false);
  const auto place = static_cast<size_t>(n - 1);
  // A button left empty by a short offer has no item to put on or take off.
  if (place >= Values.size()) return;
  const std::string& name = Values[place];  // a copy would allocate for long names
  const MatchLink& match = MatchLink::Current();
  RunwayCharacter* player = match.player ? match.player() : nullptr;
  if (!player) {
    platform::log::Error("GamUI: no player character to dress with \"" + name + "\"");
    return;
  }
  OutfitModel& model = player->Model();
  // Compared before SetWorn, which can change the selection. The second test after it makes sure
  // the model took the item, so neither a repeated pick nor a refused one raises the event.
  const bool new_pick = ison && model.SelectedItem != name;
  model.SetWorn(name, ison);
  if (new_pick && model.SelectedItem == name)
    Events().Raise(match_event::ItemPicked{Side::Player, name, n,
                                           match.is_theme_item && match.is_theme_item(name)});
  if (ison && match.close_up) match.close_up(name);
}

// Sends coins from the picked item's picture to the player's score bar. CloseObjButs leaves the
// toggles' state alone, so the pick can still be read after the offer has closed.
void GamUI::OnPlayerCollect() {
  for (platform::Image* picture : ButImages) {
    platform::SceneObject* parent = picture->Object().Parent();
    platform::Toggle* toggle = parent ? parent->GetComponent<platform::Toggle>() : nullptr;
    if (!toggle || !toggle->IsOn()) continue;
    CoinCollect* coins =
        UiManager::Instance().FindPanel<CoinCollect>("CoinCollect", UiLayer::Middle);
    if (coins) coins->Open(picture->Object().Position(), PlayerSlider->Object().Position());
  }
}

void GamUI::CloseObjButs(const std::string& /*name*/) {
  // Stops the timer bar and lets the next SetButValue bring the title and buttons back.
  IsButsOpen = false;
  ButBase->SetActive(false);
  Title->SetActive(false);
}

void GamUI::KickInit() {
  KickBase = &Child("KickBase");
  Need<platform::Button>(ChildAt(*KickBase, 0)).AddClick([this] { Kick1(); });
  Need<platform::Button>(ChildAt(*KickBase, 1)).AddClick([this] { Kick2(); });
  Need<platform::Button>(ChildAt(*KickBase, 2)).AddClick([this] { Kick3(); });
  Need<platform::Button>(ChildAt(*KickBase, 3)).AddClick([this] { Kick4(); });
}

void GamUI::ScoresInit() {
  ScoreBase = &Child("ScoreSliders");
  AISlider = &ChildComponent<platform::Slider>("ScoreSliders/AISlider");
  PlayerSlider = &ChildComponent<platform::Slider>("ScoreSliders/PlayerSlider");
  ScoreAItext = &ChildComponent<platform::Text>("ScoreSliders/AISlider/ScoreText");
  ScorePlayertext = &ChildComponent<platform::Text>("ScoreSliders/PlayerSlider/ScoreText");
  // Finds the multiplier label, which hangs under the slider's handle and so travels with it as
  // the score grows.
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
  AITimesText = &times(*AISlider, "ScoreSliders/AISlider");
  PlayerTimesText = &times(*PlayerSlider, "ScoreSliders/PlayerSlider");
}

// Resets scores and labels directly, without the one-second delay of later changes. X1 is what
// ScoreMultiplier gives for 0.
void GamUI::ScoreStart() {
  ScoreBase->SetActive(true);
  AIScore = 0;
  PlayerScore = 0;
  ScorePlayertext->SetText("0");
  PlayerSlider->SetValue(0.0f);
  PlayerTimesText->SetText("X" + std::to_string(1));
  ScoreAItext->SetText("0");
  AISlider->SetValue(0.0f);
  AITimesText->SetText("X" + std::to_string(1));
}

void GamUI::CloseScore() {
  ScoreBase->SetActive(false);
}

void GamUI::SetAISlider(int value) {
  AIScore += value;
  StartScoreSlider(false);
}

// `value` is the points to add, not a new total. The score changes at once, so GetPlayerScore is
// right even while the bar lags behind.
void GamUI::SetPlayerSlider(int value) {
  PlayerScore += value;
  StartScoreSlider(true);
}

platform::Routine GamUI::PlayingScoreSlider(bool isPlay) {
  co_await platform::WaitSeconds{1.0f};
  // Read after the wait, so overlapping routines show the newest total: if 5 points and then 7
  // arrive within a second, the first routine already shows 12.
  const int s = isPlay ? PlayerScore : AIScore;
  platform::Text* label = isPlay ? ScorePlayertext : ScoreAItext;
  platform::Slider* bar = isPlay ? PlayerSlider : AISlider;
  platform::Text* times = isPlay ? PlayerTimesText : AITimesText;
  label->SetText(std::to_string(s));
  // 70 points give a bar value of 1; 35 give 0.5.
  bar->SetValue(static_cast<float>(s) / 70.0f);
  times->SetText("X" + std::to_string(ScoreMultiplier(s)));
}

void GamUI::StartScoreSlider(bool isPlay) {
  GetEngine().GetRoutines().Start(this, PlayingScoreSlider(isPlay));
}

// The raw score times its own multiplier, so it grows faster than the points: 35 gives 35 * 4 =
// 140.
int GamUI::GetPlayerScore() const {
  return PlayerScore * ScoreMultiplier(PlayerScore);
}

void GamUI::OpenKick() {
  KickBase->SetActive(true);
}

void GamUI::Kick1() {
  SoundRegistry::Instance().Play("KickStart");
  // Set before the ad is shown, because CloseKick reads it when the reward comes. The kick buttons
  // stay up until then, so an ad without a reward leaves the choice open.
  ButIndex = 1;
  RewardedAdOffer::Instance().Show([this] { CloseKick(); });
}

void GamUI::Kick2() {
  SoundRegistry::Instance().Play("KickStart");
  ButIndex = 2;
  RewardedAdOffer::Instance().Show([this] { CloseKick(); });
}

void GamUI::Kick3() {
  SoundRegistry::Instance().Play("KickStart");
  ButIndex = 3;
  RewardedAdOffer::Instance().Show([this] { CloseKick(); });
}

void GamUI::Kick4() {
  SoundRegistry::Instance().Play("KickStart");
  ButIndex = 4;
  RewardedAdOffer::Instance().CancelReward();  // a kick ad's reward that comes now kicks no more
  // This kick needs no ad and goes ahead at once.
  CloseKick();
}

void GamUI::CloseKick() {
  // Hidden first, so the buttons go away even if there is no character to kick.
  KickBase->SetActive(false);
  const MatchLink& match = MatchLink::Current();
  if (RunwayCharacter* player = match.player ? match.player() : nullptr)
    player->Kick(ButIndex);
  else
    platform::log::Error("GamUI: no player character to kick");
}

void GamUI::Pause() {
  // Under an ad or a lost focus the tap never comes here; a second pause changes nothing.
  if (!PauseScreen || GetEngine().Held()) return;
  PauseScreen->SetActive(true);
  PauseScreen->SetAsLastSibling();  // over every canvas made since
  // Held under the pause's own key, the one Resume releases.
  GetEngine().Hold(platform::Engine::kHoldPause);
  Events().Raise(match_event::Paused{true});
}

void GamUI::Resume() {
  // Lets HidePause call this whether or not the game is paused, and keeps a Paused{false} event
  // from being raised without a pause before it.
  if (!Paused()) return;
  PauseScreen->SetActive(false);
  GetEngine().Release(platform::Engine::kHoldPause);
  Events().Raise(match_event::Paused{false});
}

void GamUI::HidePause() {
  // The button is null until PauseInit has run.
  if (PauseButton) PauseButton->Object().SetActive(false);
  Resume();
}

bool GamUI::Paused() const {
  return PauseScreen && PauseScreen->ActiveSelf();
}
