// The in-match panel on a small panel template, with a hand-built player model, camera rig and
// the coin panel under the real UI manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "app/GameComponents.h"
#include "app/event_log.h"
#include "characters/OutfitModel.h"
#include "characters/RunwayCharacter.h"
#include "match/CameraRig.h"
#include "match/MatchController.h"
#include "match_screens/CoinBurst.h"
#include "match_screens/MatchPanel.h"
#include "platform/animation.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "ui/UiManager.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Without w and h the node is 100 by 100. Anchors are left out here; templates that stretch over
// their parent write their own object with anchorMin, anchorMax and a zero size.
json Rect(float x, float y, float w = 100, float h = 100) {
  return {{"pos", {x, y}}, {"size", {w, h}}};
}

json Node(const std::string& name, json rect, json components = json::array(),
          json children = json::array(), bool active = true) {
  // A braced list of one json is a copy of it for one compiler and a list for another.
  if (components.is_object()) components = json::array({components});
  // A child list of one has the same ambiguity as the components above, so a bare object is
  // wrapped here too. Without this a node with one child would carry an object where the template
  // needs an array.
  if (children.is_object()) children = json::array({children});
  return {{"name", name},
          {"active", active},
          {"rect", std::move(rect)},
          {"components", components},
          {"children", children}};
}

// The Image and the Toggle sit on the same node, so the tappable area is the button's own rect,
// while the 80 by 80 Icon child has an Image of its own.
json ItemToggle(const std::string& name, float x) {
  return Node(name, Rect(x, -400), {{{"type", "Image"}}, {{"type", "Toggle"}}},
              {Node("Icon", Rect(0, 0, 80, 80), {{{"type", "Image"}}})});
}

// The handle is named by its path from the panel's root, for example
// "ScoreSliders/AISlider/Handle", so this node only works under a parent called ScoreSliders.
// Renaming that parent in the template means changing the path here too.
json ScoreSlider(const std::string& name, float y) {
  const std::string base = "ScoreSliders/" + name;
  return Node(name, Rect(0, y, 500, 40), {{{"type", "Slider"}, {"handleRect", base + "/Handle"}}},
              {Node("ScoreText", Rect(-300, 0), {{{"type", "Text"}}}),
               Node("Handle", Rect(0, 0, 40, 40), json::array(),
                    {Node("Text", Rect(0, 30), {{{"type", "Text"}}})})});
}

// The order of children matters: the test of missing nodes removes them by index, such as child 2
// of ButBase for Toggle2 and child 1 of ScoreSliders for PlayerSlider. ButBase, Title and KickBase
// start inactive, so a test that finds one of them active knows that the panel switched it on.
json MatchPanelTemplate() {
  json kicks = json::array();
  // Names count from 1 and places from 0: i = 0 gives Kick1 at x = -270, i = 3 gives Kick4 at -270
  // + 540 = 270.
  for (int i = 0; i < 4; ++i)
    kicks.push_back(Node("Kick" + std::to_string(i + 1), Rect(-270.0f + 180 * i, 0),
                         {{{"type", "Image"}}, {{"type", "Button"}}}));
  return Node(
      "GamUI", {{"anchorMin", {0, 0}}, {"anchorMax", {1, 1}}, {"size", {0, 0}}},
      {{{"type", "CanvasGroup"}}, {{"type", "GamUI"}}},
      {Node("ButBase", Rect(0, 0), json::array(),
            {ItemToggle("Toggle", -270), ItemToggle("Toggle1", -90), ItemToggle("Toggle2", 90),
             ItemToggle("Toggle3", 270),
             Node("Slider", Rect(0, -520, 600, 20), {{{"type", "Slider"}}})},
            false),
       Node("Title", Rect(0, 1140, 600, 120), json::array(),
            {Node("Label", Rect(0, 0), {{{"type", "Text"}}})}, false),
       Node("KickBase", Rect(0, -300), json::array(), kicks, false),
       Node("ScoreSliders", Rect(0, 560), json::array(),
            {ScoreSlider("AISlider", 40), ScoreSlider("PlayerSlider", -40)}),
       Node("PauseButton", Rect(300, 600, 72, 72), {{{"type", "Image"}}, {{"type", "Button"}}})});
}

// The four layers carry the names the UI manager's layers go by, and the mask is appended after
// them as the last child of the canvas. The camera is a sibling of the canvas and not a child of
// it.
json UIRootTemplate() {
  json stretch = {{"anchorMin", {0, 0}}, {"anchorMax", {1, 1}}, {"size", {0, 0}}};
  json layers = json::array();
  for (const char* layer : {"Down", "Middle", "MiddleTop", "Top"})
    layers.push_back(Node(layer, stretch));
  // As in the game: the mask lets taps through until a panel switches it on.
  layers.push_back(Node("UIMask", stretch,
                        {{{"type", "CanvasGroup"}, {"input", false}},
                         {{"type", "Image"}, {"raycastTarget", false}}}));
  return {{"name", "GlobalCanvasGroup"},
          {"children",
           json::array({Node("GlobalCanvas", stretch,
                             {{{"type", "Canvas"}}, {{"type", "CanvasGroup"}}}, layers),
                        {{"name", "UICamera"},
                         {"components", json::array({{{"type", "Camera"}, {"ui", true}}})}}})}};
}

void Write(const fs::path& file, const json& value) {
  fs::create_directories(file.parent_path());
  // The stream is a temporary, so the file is flushed and closed at the end of this statement and
  // can be loaded right after the call.
  std::ofstream(file) << value.dump(1);
}

// A content folder that holds the game's real data beside the fixture templates.
fs::path MakeContent(const fs::path& dir) {
  fs::create_directories(dir);
  // Prefabs is the one entry that is not linked: the fixture writes its own templates there, and
  // through a link they would land in the game's source folder.
  for (const auto& entry : fs::directory_iterator(RUNWAY_SOURCE_CONTENT_DIR))
    if (entry.path().filename() != "Prefabs")
      fs::create_directory_symlink(entry.path(), dir / entry.path().filename());
  // The fixture templates must be written before the authored ones are linked. The linking loop
  // skips names that already exist, so a fixture file takes the place of the game's template of
  // the same name.
  const fs::path ui = dir / "Prefabs" / "UI";
  Write(ui / "GamUI.prefab.json", MatchPanelTemplate());
  Write(ui / "GlobalCanvasGroup.prefab.json", UIRootTemplate());
  Write(ui / "CoinCollect.prefab.json",
        Node("CoinCollect", {{"anchorMin", {0, 0}}, {"anchorMax", {1, 1}}, {"size", {0, 0}}},
             {{{"type", "CanvasGroup"}}, {{"type", "CoinCollect"}}}));
  Write(ui / "Coin.prefab.json", Node("Coin", Rect(0, 0, 48, 48), {{{"type", "Image"}}}));
  // The other screens as authored: the start-up asks for them.
  for (const auto& entry :
       fs::directory_iterator(fs::path(RUNWAY_SOURCE_CONTENT_DIR) / "Prefabs" / "UI"))
    if (!fs::exists(ui / entry.path().filename()))
      fs::create_symlink(entry.path(), ui / entry.path().filename());
  return dir;
}

// Each name serves twice: as a sprite under ObjSprite and as a node of the model built in
// MakePlayer. A new name needs both.
const std::vector<std::string> kJackets = {"Denim Jacket", "Leather Jacket", "Blazer",
                                           "Trench Coat"};
// Shares no name with kJackets, so after a second offer a test can tell an item of the old offer
// from one of the new.
const std::vector<std::string> kMoreJackets = {"Bomber Jacket", "Puffer Coat", "Cardigan",
                                               "Tuxedo Jacket"};

// Gives each test its own content folder, runtime, panel and player. SetUp works in dependency
// order: content on disk, runtime, component types, UI panels, then the match data that the panel
// reads when a test calls it. The raw pointers below refer to objects of the runtime and are valid
// only until TearDown.
class MatchPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::log::SetTerminal(false);
    // The process id and the test's name keep tests that run at the same time in separate folders;
    // leftovers of an earlier run under the same name are removed first.
    dir_ = fs::temp_directory_path() /
           ("gamui_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    platform::RuntimeOptions options;
    options.content_dir = MakeContent(dir_ / "content");
    options.data_dir = dir_ / "data";
    fs::create_directories(options.data_dir);
    options.seed = 7;
    runtime_ = std::make_unique<platform::Runtime>(options);
    runway::LinkGame(*runtime_);
    // The names registered here must equal the "type" strings in the fixture templates, and they
    // have to be known before FindPanel builds the panels from those templates.
    auto& registry = runtime_->GetResources().Components();
    registry.Register("GamUI", [](const json&, platform::TemplateLoader&) {
      return std::make_unique<MatchPanel>();
    });
    registry.Register("CoinCollect", [](const json&, platform::TemplateLoader&) {
      return std::make_unique<CoinBurst>();
    });

    UiManager::Instance().Init();
    coins_ = UiManager::Instance().FindPanel<CoinBurst>("CoinCollect", UiLayer::Top);
    panel_ = UiManager::Instance().FindPanel<MatchPanel>("GamUI", UiLayer::Middle);
    ASSERT_NE(coins_, nullptr);
    ASSERT_NE(panel_, nullptr);

    // The panel takes its data from the shared MatchController: the pictures by item name, the
    // title for the title bar, and the player who wears the picks. Tests change these fields
    // directly to set up a case.
    MatchController& scene = MatchController::Instance();
    for (const auto& name : kJackets) AddPicture(name);
    for (const auto& name : kMoreJackets) AddPicture(name);
    scene.MatchTheme.Title = "Night Out";
    scene.Player = &MakePlayer();
    auto& rig = runtime_->GetScene().Create("Main Camera");
    scene.Camera = &rig.AddComponent<CameraRig>();
    scene.CamStartPin = &runtime_->GetScene().Create("CamStartPin");
  }

  void TearDown() override {
    // The runtime goes before the folder it was given for content and data. It also goes while
    // controller_ still exists, since the animator in its scene was given that member's address.
    runtime_.reset();
    fs::remove_all(dir_);
  }

  void AddPicture(const std::string& name) {
    const platform::Sprite* sprite = runtime_->GetResources().LoadSprite("ObjSprite/" + name);
    ASSERT_NE(sprite, nullptr) << name;
    // The key is the bare item name without the ObjSprite folder, as the offers spell it. Erasing
    // a key is how a test makes an item without a picture.
    MatchController::Instance().ItemPictures[name] = sprite;
  }

  // A model laid out as the outfit model expects, with every fixture item off.
  RunwayCharacter& MakePlayer() {
    auto& scene = runtime_->GetScene();
    auto& root = scene.Create("Player");
    // The nested calls run from the inside out: Body is made under the root, Rig under Body and
    // Obj under Rig. The jackets then hang below Obj in a group tagged ObjBase.
    auto& obj = scene.Create("Obj", &scene.Create("Rig", &scene.Create("Body", &root)));
    auto& group = scene.Create("Jackets", &obj);
    group.SetTag("ObjBase");
    for (const auto* list : {&kJackets, &kMoreJackets})
      for (const auto& name : *list) scene.Create(name, &group).SetActive(false);
    for (const char* pin : {"CloseUpJacket", "CloseUpShoes", "CloseUpTrousers", "CloseUpHair"})
      scene.Create(pin, &root).SetLocalPosition({0.0f, 1.2f, 0.3f});
    scene.Create("Cloud", &root).AddComponent<platform::ParticleSystem>();
    // The tests read "Kicks" from this list to see whether a kick was started: it is 0 until then
    // and 1 after the fourth kick button.
    controller_.params = {
        {"Walk", platform::ParamKind::Bool},    {"Walks", platform::ParamKind::Float},
        {"Kick", platform::ParamKind::Trigger}, {"Kicks", platform::ParamKind::Float},
        {"dance", platform::ParamKind::Bool},   {"pose", platform::ParamKind::Trigger},
        {"Hit", platform::ParamKind::Trigger}};
    controller_.clips = {{"Idle", 1.0f, true, {}}};
    controller_.states = {{"Idle", 0}};
    animator_ = &root.AddComponent<platform::Animator>(&controller_);
    auto& model = root.AddComponent<OutfitModel>();
    model.StartCoat = &scene.Create("StartCoat", &root);
    model.StartTrousers = &scene.Create("Starttrousers", &root);
    model.KnockOutEffectNode = &scene.Create("DieFX", &root);
    model.KnockOutEffect = &model.KnockOutEffectNode->AddComponent<platform::ParticleSystem>();
    auto& person = root.AddComponent<RunwayCharacter>();
    // Init comes last, when the node tree, the animator and the outfit model with its start
    // clothes and effect are in place on the same root.
    person.Init();
    model_ = &model;
    return person;
  }

  // Rounds to the nearest whole number of frames. With a frame of 0.1, 0.29 seconds gives 2.9 +
  // 0.5 = 3.4 and so 3 frames, where cutting off alone would give 2. Tests therefore check a
  // little before and after a moment, not exactly on it.
  void Run(float seconds, double frame = platform::Engine::kHeadlessFrame) {
    const int frames = static_cast<int>(seconds / frame + 0.5);
    for (int i = 0; i < frames; ++i) runtime_->Step(frame);
  }

  // Reads the node's own active flag, whatever its parents are. The name must belong to a node of
  // the model, since the result of the lookup is used without a check.
  bool Worn(const std::string& name) const { return model_->ItemObject(name)->ActiveSelf(); }
  // Counts from 1 to 4, like the button number in the ItemPicked event, while ItemButtons,
  // ItemPictures and OfferedItems count from 0. Button(3) is ItemButtons[2].
  platform::Toggle* Button(int n) const {
    return std::vector<platform::Toggle*>{panel_->ItemButtons[0], panel_->ItemButtons[1],
                                          panel_->ItemButtons[2],
                                          panel_->ItemButtons[3]}[static_cast<size_t>(n - 1)];
  }
  // Counts from 0, unlike ChosenKick: KickButton(3) is the node Kick4 and records a 4.
  platform::Button& KickButton(size_t i) const {
    return *panel_->KickButtons->Child(i)->GetComponent<platform::Button>();
  }
  size_t ActiveCoins() const {
    size_t n = 0;
    for (size_t i = 0; i < coins_->Object().ChildCount(); ++i)
      n += coins_->Object().Child(i)->ActiveSelf();
    return n;
  }

  fs::path dir_;
  std::unique_ptr<platform::Runtime> runtime_;
  // Owned by the fixture and handed to the animator by address, so it must outlive the runtime's
  // scene.
  platform::AnimatorController controller_;
  platform::Animator* animator_ = nullptr;
  MatchPanel* panel_ = nullptr;
  CoinBurst* coins_ = nullptr;
  OutfitModel* model_ = nullptr;
};

// Equal sorted lists show that no name is lost or doubled, whatever the order. The set then
// collects the orders of twelve offers; more than one entry means that the order is not fixed.
TEST_F(MatchPanelTest, OfferPutsEachNameOnExactlyOneButtonInVaryingOrder) {
  std::set<std::vector<std::string>> orders;
  for (int offer = 0; offer < 12; ++offer) {
    panel_->ShowOffer(kJackets);
    std::vector<std::string> sorted = panel_->OfferedItems;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::string> expected = kJackets;
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(sorted, expected);
    // OfferedItems and ItemPictures run in step: the picture at place i must be that of the name
    // at place i. The other tests rely on this to find the item behind a button.
    for (size_t i = 0; i < 4; ++i) {
      ASSERT_NE(panel_->ItemPictures[i]->GetSprite(), nullptr);
      EXPECT_EQ(panel_->ItemPictures[i]->GetSprite()->name, panel_->OfferedItems[i]);
    }
    orders.insert(panel_->OfferedItems);
  }
  EXPECT_GT(orders.size(), 1u);
}

TEST_F(MatchPanelTest, BrokenOffersLogAndLeaveButtonsEmptyWithoutCrashing) {
  platform::log::Capture log;
  MatchController::Instance().ItemPictures.erase("Blazer");
  panel_->ShowOffer(kJackets);
  auto blazer = std::find(panel_->OfferedItems.begin(), panel_->OfferedItems.end(), "Blazer");
  ASSERT_NE(blazer, panel_->OfferedItems.end());
  EXPECT_EQ(
      panel_->ItemPictures[static_cast<size_t>(blazer - panel_->OfferedItems.begin())]->GetSprite(),
      nullptr);
  EXPECT_TRUE(log.Contains("GamUI: item \"Blazer\" has no picture under ObjSprite"));

  // Three names for four buttons: the last button stays empty and does nothing when picked.
  panel_->ShowOffer({"Bomber Jacket", "Puffer Coat", "Cardigan"});
  EXPECT_EQ(panel_->OfferedItems.size(), 3u);
  EXPECT_EQ(panel_->ItemPictures[3]->GetSprite(), nullptr);
  EXPECT_TRUE(log.Contains("GamUI: an offer needs 4 item names, got 3"));
  runway::app::testing::EventLog events(*runtime_);
  panel_->ItemButtons[3]->Press();
  // The toggle itself still goes on; it is the pick that does not happen, so the model's selection
  // stays empty and no event is sent.
  EXPECT_TRUE(panel_->ItemButtons[3]->IsOn());
  EXPECT_EQ(model_->SelectedItem, "");
  EXPECT_TRUE(events.Entries().empty()) << "an empty button picks nothing";
}

TEST_F(MatchPanelTest, TitleSlidesDownOnlyAtTheFirstOffer) {
  panel_->Open();
  panel_->ShowTitle();
  EXPECT_TRUE(panel_->TitleBar->ActiveSelf());
  EXPECT_EQ(panel_->TitleBar->AnchoredPosition(), glm::vec2(0.0f, 1140.0f));
  EXPECT_EQ(panel_->TitleBar->GetComponentInParent<MatchPanel>(), panel_);
  EXPECT_EQ(panel_->TitleBar->Child(0)->GetComponent<platform::Text>()->Value(), "Night Out");

  panel_->ShowOffer(kJackets);
  EXPECT_TRUE(panel_->ItemButtonBar->ActiveSelf());
  // The slide runs from the authored y of 1140 to 455. It is under way after 0.25 seconds and has
  // to be exactly at its end after 0.55.
  Run(0.25f);
  const float midway = panel_->TitleBar->AnchoredPosition().y;
  EXPECT_LT(midway, 1140.0f);
  EXPECT_GT(midway, 455.0f);
  Run(0.3f);
  EXPECT_EQ(panel_->TitleBar->AnchoredPosition(), glm::vec2(0.0f, 455.0f));

  // Put at a height that no slide ends at: a second slide would carry the bar to 455, so finding
  // it still at 300 proves that the later offer starts none.
  panel_->TitleBar->SetAnchoredPosition({0.0f, 300.0f});
  panel_->ShowOffer(kMoreJackets);
  Run(0.6f);
  EXPECT_EQ(panel_->TitleBar->AnchoredPosition(), glm::vec2(0.0f, 300.0f));

  panel_->CloseItemButtons();
  EXPECT_FALSE(panel_->ItemButtonBar->ActiveSelf());
  EXPECT_FALSE(panel_->TitleBar->ActiveSelf());
}

TEST_F(MatchPanelTest, TimerBarFillsInSixSecondsStaysFullAndRestartsAtEachOffer) {
  // The object is switched on directly because Open would also start the camera's flight, whose
  // end starts the walk well within the eleven seconds this test runs.
  panel_->Object().SetActive(true);
  panel_->ShowOffer(kJackets);
  EXPECT_EQ(panel_->ChoiceTimer->Value(), 0.0f);
  Run(3.0f);
  // The bar shows elapsed time over six seconds: 3 / 6 = 0.5 here, and 1.5 / 6 = 0.25 further
  // down. The step after this goes to 6.05, just past the end, where the value must be exactly 1.
  EXPECT_NEAR(panel_->ChoiceTimer->Value(), 0.5f, 0.01f);
  Run(3.05f);
  EXPECT_EQ(panel_->ChoiceTimer->Value(), 1.0f);
  Run(4.0f);
  EXPECT_EQ(panel_->ChoiceTimer->Value(), 1.0f);

  panel_->ShowOffer(kMoreJackets);
  EXPECT_EQ(panel_->ChoiceTimer->Value(), 0.0f);
  Run(1.5f);
  panel_->CloseItemButtons();
  // Closing stops the bar where it is instead of emptying it, so the value must be the same two
  // seconds later.
  const float stopped = panel_->ChoiceTimer->Value();
  EXPECT_NEAR(stopped, 0.25f, 0.01f);
  Run(2.0f);
  EXPECT_EQ(panel_->ChoiceTimer->Value(), stopped);
}

TEST_F(MatchPanelTest, PickingAButtonWearsItsItemLocksItAndAsksForACloseUp) {
  panel_->ShowOffer(kJackets);
  const std::string item = panel_->OfferedItems[2];
  panel_->ItemButtons[2]->Press();
  EXPECT_TRUE(panel_->ItemButtons[2]->IsOn());
  // A picked button is locked, so pressing it again cannot switch its item off. The other three
  // stay open for a change of mind.
  EXPECT_FALSE(panel_->ItemButtons[2]->Interactable());
  EXPECT_TRUE(Worn(item));
  EXPECT_EQ(model_->SelectedItem, item);
  EXPECT_TRUE(MatchController::Instance().OfferCloseUpDone);
  EXPECT_EQ(model_->Cloud()->plays, 1);
  for (int n : {1, 2, 4}) EXPECT_TRUE(Button(n)->Interactable()) << n;
}

// Taps go through the hit test, as a finger's would.
TEST_F(MatchPanelTest, TappingAnotherButtonOfAnOfferReplacesThePreviousPick) {
  panel_->Open();
  panel_->ShowOffer(kJackets);
  Run(0.6f);  // the title has slid down
  auto tap = [&](int n) {
    const glm::vec2 point = platform::UiInput::ScreenCentre(Button(n)->Object());
    // The hit test must return this very button. If another node covered it, the test would stop
    // here with a clear reason and not later at a pick that never came.
    ASSERT_EQ(runtime_->Input().HitTest(point), Button(n)) << "button " << n;
    // The tap is only queued; the step that follows delivers it, so the checks after tap() see its
    // result.
    runtime_->Input().QueueTap(point);
    runtime_->Step();
  };
  const std::vector<std::string> offered = panel_->OfferedItems;
  runway::app::testing::EventLog log(*runtime_);
  // The order jumps back and forth, so the button to be released lies once before and once after
  // the new one. After each tap exactly one button is on and locked, and exactly one item is worn.
  for (int n : {1, 3, 2}) {
    tap(n);
    for (int m = 1; m <= 4; ++m) {
      const auto place = static_cast<size_t>(m - 1);
      EXPECT_EQ(Button(m)->IsOn(), m == n) << "after tapping " << n << ", button " << m;
      EXPECT_EQ(Button(m)->Interactable(), m != n) << "after tapping " << n << ", button " << m;
      EXPECT_EQ(Worn(offered[place]), m == n) << "after tapping " << n << ": " << offered[place];
    }
    EXPECT_EQ(model_->SelectedItem, offered[static_cast<size_t>(n - 1)]);
  }
  // Each tap is one pick, told with its button; taking an item off is none.
  const auto picks = log.All<match_event::ItemPicked>();
  ASSERT_EQ(picks.size(), 3u);
  for (size_t i = 0; i < picks.size(); ++i) {
    const int n = std::array{1, 3, 2}[i];
    EXPECT_EQ(picks[i].side, Side::Player);
    EXPECT_EQ(picks[i].button, n);
    EXPECT_EQ(picks[i].item, offered[static_cast<size_t>(n - 1)]);
  }

  // The checkpoint keeps the last pick; the restore after the match leaves nothing worn.
  model_->KeepSelectedItem();
  MatchController::Instance().Player->TakeOffOutfit();
  for (const auto& name : offered) EXPECT_FALSE(Worn(name)) << name;
}

TEST_F(MatchPanelTest, ResetAtTheNextOfferSwitchesOffTheNewItemAtThatPlace) {
  panel_->ShowOffer(kJackets);
  const std::string picked = panel_->OfferedItems[2];
  panel_->ItemButtons[2]->Press();
  // Every item of the next offer starts worn, so only the one the reset acts on goes off.
  for (const auto& name : kMoreJackets) model_->ItemObject(name)->SetActive(true);

  // The new names are in place before the old button is switched off, so the switch-off acts on
  // the new offer's item at place 2. The item picked before is not touched and stays worn, which
  // lets outfits build up from offer to offer.
  panel_->ShowOffer(kMoreJackets);
  EXPECT_FALSE(panel_->ItemButtons[2]->IsOn());
  EXPECT_TRUE(panel_->ItemButtons[2]->Interactable());
  EXPECT_TRUE(Worn(picked));
  for (size_t i = 0; i < 4; ++i)
    EXPECT_EQ(Worn(panel_->OfferedItems[i]), i != 2) << panel_->OfferedItems[i];
}

TEST_F(MatchPanelTest, PlayerCollectBurstsCoinsOnlyFromButtonsThatAreOn) {
  panel_->Open();
  panel_->ShowOffer(kJackets);
  panel_->BurstPickedCoins();
  EXPECT_FALSE(coins_->Object().ActiveSelf());
  EXPECT_EQ(coins_->RunningBursts(), 0u);

  panel_->ItemButtons[1]->Press();
  panel_->BurstPickedCoins();
  EXPECT_TRUE(coins_->Object().ActiveSelf());
  EXPECT_EQ(coins_->RunningBursts(), 1u);
  const glm::vec3 start = panel_->ItemPictures[1]->Object().Position();
  const size_t count = ActiveCoins();
  EXPECT_GE(count, 8u);
  EXPECT_LE(count, 12u);
  // The coins start scattered within 10 units of the button's icon; the extra 0.001 allows for
  // float rounding.
  for (size_t i = 0; i < coins_->Object().ChildCount(); ++i)
    EXPECT_LE(glm::distance(coins_->Object().Child(i)->Position(), start), 10.001f);

  const glm::vec3 end = panel_->PlayerScoreBar->Object().Position();
  // The distances are summed over the coins because they start at different points. By 0.85
  // seconds the sum must have dropped below 60 percent, and by 1.05 seconds the burst is over and
  // the coin panel has hidden itself.
  float before = 0.0f;
  for (size_t i = 0; i < coins_->Object().ChildCount(); ++i)
    before += glm::distance(coins_->Object().Child(i)->Position(), end);
  Run(0.85f);
  float after = 0.0f;
  for (size_t i = 0; i < coins_->Object().ChildCount(); ++i)
    after += glm::distance(coins_->Object().Child(i)->Position(), end);
  EXPECT_LT(after, before * 0.6f);
  Run(0.2f);
  EXPECT_FALSE(coins_->Object().ActiveSelf());
}

TEST_F(MatchPanelTest, OpenResetsTheScoreBars) {
  // Values other than zero are set first, so the zeros checked below can only come from Open.
  panel_->PlayerScore = 33;
  panel_->RivalScore = 12;
  panel_->Open();
  EXPECT_TRUE(panel_->Object().ActiveSelf());
  EXPECT_TRUE(panel_->ScoreBars->ActiveSelf());
  EXPECT_EQ(panel_->PlayerScore, 0);
  EXPECT_EQ(panel_->RivalScore, 0);
  for (auto* text : {panel_->PlayerScoreText, panel_->RivalScoreText})
    EXPECT_EQ(text->Value(), "0");
  for (auto* text : {panel_->PlayerMultiplierText, panel_->RivalMultiplierText})
    EXPECT_EQ(text->Value(), "X1");
  EXPECT_EQ(panel_->PlayerScoreBar->Value(), 0.0f);
  EXPECT_EQ(panel_->RivalScoreBar->Value(), 0.0f);

  panel_->Close();
  EXPECT_FALSE(panel_->Object().ActiveSelf());
  EXPECT_FALSE(panel_->ScoreBars->ActiveSelf());
}

TEST_F(MatchPanelTest, OpenFliesTheCameraToTheWalkStartAndThenStartsTheWalk) {
  // The fixture builds one character only, so the player also fills the rival's place for the
  // start of the walk.
  MatchController::Instance().Rival = MatchController::Instance().Player;
  panel_->Open();
  // Stepping stops at the walk's start: the walk itself needs the whole stage.
  int frames = 0;
  // The limit of 200 frames ends the loop if the walk never starts; the expectation after it then
  // fails instead of the test hanging.
  while (!MatchController::Instance().Playing() && frames < 200) {
    runtime_->Step();
    ++frames;
  }
  EXPECT_TRUE(MatchController::Instance().Playing());
  EXPECT_GE(frames, 120);
  EXPECT_LE(frames, 122);
  EXPECT_TRUE(panel_->TitleBar->ActiveSelf());
}

TEST_F(MatchPanelTest, ScoreBarsShowTheTotalOneSecondAfterAnAddition) {
  // Not Open: the camera's arrival would start a walk that needs the whole stage.
  panel_->ResetScores();
  panel_->AddPlayerPoints(16);
  Run(0.95f);
  EXPECT_EQ(panel_->PlayerScoreText->Value(), "0");
  EXPECT_EQ(panel_->PlayerScoreBar->Value(), 0.0f);
  Run(0.1f);
  EXPECT_EQ(panel_->PlayerScoreText->Value(), "16");
  // The bar is the score over 70, and the multiplier is one more than the full tens: 16 gives 16 /
  // 70 and 1 + 1 = X2. Below, 75 gives 7 + 1 = X8 while the bar stops at 1.
  EXPECT_FLOAT_EQ(panel_->PlayerScoreBar->Value(), 16.0f / 70.0f);
  EXPECT_EQ(panel_->PlayerMultiplierText->Value(), "X2");
  EXPECT_EQ(panel_->RivalScoreText->Value(), "0");

  // A score past 70 fills the bar.
  panel_->AddRivalPoints(75);
  Run(1.05f);
  EXPECT_EQ(panel_->RivalScoreText->Value(), "75");
  EXPECT_EQ(panel_->RivalScoreBar->Value(), 1.0f);
  EXPECT_EQ(panel_->RivalMultiplierText->Value(), "X8");
}

TEST_F(MatchPanelTest, OverlappingAdditionsBothEndShowingTheLatestTotal) {
  // Not Open: the camera's arrival would start a walk that needs the whole stage.
  panel_->ResetScores();
  // The score is raised at once and only the display waits a second. Two updates start half a
  // second apart; the first ends at 1.0 and reads the score at that moment, so it shows 10 + 12 =
  // 22 and X3, not 10.
  panel_->PlayerScore += 10;
  panel_->StartScoreBarUpdate(true);
  Run(0.5f);
  panel_->PlayerScore += 12;
  panel_->StartScoreBarUpdate(true);
  Run(0.55f);  // the first routine has ended
  EXPECT_EQ(panel_->PlayerScoreText->Value(), "22");
  EXPECT_EQ(panel_->PlayerMultiplierText->Value(), "X3");
  // A marker text: only if the second update writes again at 1.5 seconds does 22 come back.
  panel_->PlayerScoreText->SetText("seen");
  Run(0.5f);  // the second has ended too, with the same total
  EXPECT_EQ(panel_->PlayerScoreText->Value(), "22");
  EXPECT_EQ(panel_->PlayerMultiplierText->Value(), "X3");
}

TEST_F(MatchPanelTest, FinalScoreIsTheScoreTimesItsMultiplier) {
  const struct {
    int score;
    // The multiplier is whole tens plus one, so it jumps at each ten: 19 * 2 = 38 but 20 * 3 = 60,
    // and 35 * 4 = 140. The pairs 9 and 10, 19 and 20 hold both sides of a jump.
    int expected;
  } cases[] = {{0, 0}, {9, 9}, {10, 20}, {19, 38}, {20, 60}, {35, 140}, {40, 200}};
  for (const auto& c : cases) {
    panel_->PlayerScore = c.score;
    EXPECT_EQ(panel_->FinalScore(), c.expected) << c.score;
  }
}

TEST_F(MatchPanelTest, KickFourHidesTheButtonsAtOnceAndKicksASecondLater) {
  panel_->ShowKickButtons();
  EXPECT_TRUE(panel_->KickButtons->ActiveSelf());
  KickButton(3).Press();
  EXPECT_EQ(panel_->ChosenKick, 4);
  EXPECT_FALSE(panel_->KickButtons->ActiveSelf());
  Run(0.9f);
  // The buttons go at once but the kick waits a second: nothing at 0.9 seconds, started at 1.1.
  EXPECT_EQ(animator_->GetFloat("Kicks"), 0.0f);
  Run(0.2f);
  EXPECT_EQ(animator_->GetFloat("Kicks"), 1.0f);
}

TEST_F(MatchPanelTest, AdKicksWithoutAnAdOnlyRecordTheButton) {
  panel_->ShowKickButtons();
  for (int n = 1; n <= 3; ++n) {
    KickButton(static_cast<size_t>(n - 1)).Press();
    EXPECT_EQ(panel_->ChosenKick, n);
    EXPECT_TRUE(panel_->KickButtons->ActiveSelf()) << n;
  }
  // Longer than the one second delay of the fourth button, so a kick wrongly started by one of the
  // first three would show by now. The fourth must still work afterwards.
  Run(1.5f);
  EXPECT_EQ(animator_->GetFloat("Kicks"), 0.0f);
  KickButton(3).Press();
  Run(1.1f);
  EXPECT_EQ(animator_->GetFloat("Kicks"), 1.0f);
}

TEST_F(MatchPanelTest, MissingNodesAreContentErrorsNamingThem) {
  const struct {
    const char* removed;  // parent path, child index
    const char* parent;
    size_t index;
  } cases[] = {{"ButBase/Toggle2", "ButBase", 2},
               {"Title/Label", "Title", 0},
               {"KickBase/Kick4", "KickBase", 3},
               {"ScoreSliders/PlayerSlider", "ScoreSliders", 1}};
  int copy = 0;
  for (const auto& c : cases) {
    // Built anew for each case, so exactly one node is missing at a time.
    json prefab = MatchPanelTemplate();
    json* parent = &prefab;
    std::string path = c.parent;
    // Walks down the path one name at a time. The min turns "not found" into the path's end: for
    // "Title", to is 5, the name is the whole path, and from becomes 6, which ends the loop.
    for (size_t from = 0; from <= path.size();) {
      size_t to = std::min(path.find('/', from), path.size());
      const std::string name = path.substr(from, to - from);
      for (auto& child : (*parent)["children"])
        if (child["name"] == name) parent = &child;
      from = to + 1;
    }
    (*parent)["children"].erase(c.index);
    // A resource name of its own for each case keeps one case from getting the template of
    // another.
    const std::string resource = "Prefabs/UI/Broken" + std::to_string(copy++);
    Write(dir_ / "content" / (resource + ".prefab.json"), prefab);
    const platform::Template* broken = runtime_->GetResources().LoadTemplate(resource);
    ASSERT_NE(broken, nullptr);
    auto& object = runtime_->GetResources().Instantiate(*broken, runtime_->GetScene());
    // The object was made directly and not through the UI manager, so Init is called by hand. It
    // must throw, and the message must name both the panel and the parent of the missing node, so
    // that whoever edits the template can find the place.
    try {
      object.GetComponent<MatchPanel>()->Init();
      ADD_FAILURE() << "no error without " << c.removed;
    } catch (const platform::ContentError& error) {
      EXPECT_NE(std::string(error.what()).find("GamUI"), std::string::npos) << error.what();
      EXPECT_NE(std::string(error.what()).find(std::string(c.parent)), std::string::npos)
          << error.what();
    }
  }
}

}  // namespace
