/*
 * Plays the end of a match with two RunwayCharacters made from one small model template. Kick or
 * KickAtRandom sets the animator's trigger, stepping the runtime plays the clip, and the clip's
 * event knocks the other character off, starts the winner's dance and queues the result screen.
 * Both characters have to be entered in MatchController before a kick lands, which SetUp does.
 * Nothing timed happens unless frames are stepped, so the tests move time with Seconds and look on
 * both sides of each deadline. The last test repeats the kick with the authored model and its four
 * clips.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "app/GameComponents.h"
#include "characters/OutfitModel.h"
#include "characters/RunwayCharacter.h"
#include "characters/character_fixture.h"
#include "game_services/SoundRegistry.h"
#include "match/MatchController.h"
#include "platform/audio.h"
#include "platform/log.h"
#include "platform/math.h"
#include "platform/runtime.h"
#include "ui/Panel.h"

namespace {

namespace fs = std::filesystem;
using character_fixture::CountPlays;
using character_fixture::Write;
using nlohmann::json;

// The smallest model the character needs: one item group, the garments, pins and effects.
json FixtureModel() {
  json obj = {{"name", "Obj"},
              {"children",
               {{{"name", "Shoes"},
                 {"tag", "ObjBase"},
                 {"children", {{{"name", "Sneaker"}, {"active", false}}}}}}}};
  json body = {{"name", "Body"},
               {"children",
                {{{"name", "Armature"},
                  {"children", {{{"name", "StartCoat"}}, {{"name", "StartTrousers"}}, obj}}}}}};
  json model = {{"name", "Player"},
                {"components",
                 {{{"type", "Animator"}, {"controller", "Animation/Model"}},
                  {{"type", "ModelController"},
                   {"StartCoat", "Body/Armature/StartCoat"},
                   {"Starttrousers", "Body/Armature/StartTrousers"},
                   {"DieFX", "DieFX"}}}},
                {"children", {body}}};
  // The pins have no position, since no test here looks at where the cloud appears.
  for (const char* pin : {"CloseUpJacket", "CloseUpShoes", "CloseUpTrousers", "CloseUpHair"})
    model["children"].push_back({{"name", pin}});
  for (const char* effect : {"Cloud", "DieFX"})
    model["children"].push_back({{"name", effect}, {"components", {{{"type", "ParticleSystem"}}}}});
  return model;
}

// Used both for the clip's event and for the expected time of the finish, so the two change
// together. It has to stay within the clip's length of 1.0.
constexpr float kContact = 0.5f;  // seconds into the kick clip

// Idle until "Kick" fires; the kick clip raises OnKickLanded at the contact and returns to Idle.
json FixtureController() {
  // Unlike a controller that stays in Kick, this one goes back to Idle at the clip's end, so the
  // contact event is raised once per kick even when many seconds are stepped afterwards.
  return {{"parameters", character_fixture::ModelParameters()},
          {"clips",
           {{{"name", "Idle"}, {"length", 1.0f}, {"loop", true}},
            {{"name", "Kick"},
             {"length", 1.0f},
             {"events", {{{"time", kContact}, {"function", "KickEvents"}}}}}}},
          {"states", {{{"name", "Idle"}, {"clip", "Idle"}}, {{"name", "Kick"}, {"clip", "Kick"}}}},
          {"entry", "Idle"},
          {"transitions",
           {{{"from", "any"}, {"to", "Kick"}, {"when", {{{"param", "Kick"}}}}},
            {{"from", "Kick"}, {"to", "Idle"}, {"onClipEnd", true}}}}};
}

// Stands in for the result screen: counts how often it is opened.
class ResultPanel : public Panel {
 public:
  void Open() override {
    Panel::Open();
    ++opens;
  }
  int opens = 0;
};

// Both characters made from the fixture model the way the stage makes them: under "ModelBase",
// named "Player" and "AI", each with a RunwayCharacter, and known to the match controller.
class RunwayCharacterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::path(::testing::TempDir()) / "person_test_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    character_fixture::MakeContent(content(), FixtureModel(), FixtureController());
    platform::log::SetTerminal(false);
    platform::RuntimeOptions options;
    options.content_dir = content();
    options.data_dir = root_ / "data";
    // A fixed seed keeps the random picks and kicks the same from run to run.
    options.seed = 7;
    runtime_ = std::make_unique<platform::Runtime>(options);
    runway::LinkGame(*runtime_);
    auto& components = runtime_->GetResources().Components();
    runway::RegisterGameComponents(components);
    components.Register("TestResultPanel", [](const json&, platform::TemplateLoader&) {
      return std::make_unique<ResultPanel>();
    });
    SoundRegistry::Instance().LoadSounds();
    platform::SetAudioObserver(&plays_);

    auto& scene = runtime_->GetScene();
    platform::SceneObject& base = scene.Create("ModelBase");
    player_ = &Make(base, "Player");
    ai_ = &Make(base, "AI");
    // The finish needs to know who the opponent is, so both sides are entered here, before any
    // test can kick.
    MatchController::Instance().Player = player_;
    MatchController::Instance().Rival = ai_;
  }
  void TearDown() override {
    // Unset first, while the observer still exists, so that nothing during the runtime's shutdown
    // reports to it.
    platform::SetAudioObserver(nullptr);
    runtime_.reset();
    platform::log::SetTerminal(true);
    fs::remove_all(root_);
  }

  fs::path content() const { return root_ / "content"; }
  RunwayCharacter& Make(platform::SceneObject& parent, const char* name) {
    auto& res = runtime_->GetResources();
    platform::SceneObject& root =
        res.Instantiate(*res.LoadTemplate("Prefabs/Model/Player"), runtime_->GetScene(), &parent);
    // Both roots come out of the template as "Player", so each is renamed after its side.
    root.SetName(name);
    RunwayCharacter& person = root.AddComponent<RunwayCharacter>();
    // Init looks for the OutfitModel on the same object, so it can only run once the component
    // sits on the instantiated root.
    person.Init();
    return person;
  }
  // The result screen's template, with the stand-in panel.
  void AddResultScreen() {
    // The link has to go before the write: opening it for output would follow it and overwrite the
    // game's authored screen. Call this before the screen is first opened.
    fs::remove(content() / "Prefabs/UI/EndUI.prefab.json");  // a link to the authored one
    Write(content() / "Prefabs/UI/EndUI.prefab.json",
          {{"name", "EndUI"},
           {"components", {{{"type", "CanvasGroup"}}, {{"type", "TestResultPanel"}}}}});
  }
  // Null until the screen has been built, which ResultOpens reports as 0 opens.
  ResultPanel* Result() const {
    platform::SceneObject* node = runtime_->GetScene().Find("EndUI");
    return node ? node->GetComponent<ResultPanel>() : nullptr;
  }
  int ResultOpens() const { return Result() ? Result()->opens : 0; }

  void Seconds(double seconds) {
    // Sixty frames make a second. Rounding keeps a product that lands just below a whole number
    // from losing a frame; 0.9 gives 54 steps.
    for (long i = std::lround(seconds * 60.0); i > 0; --i) runtime_->Step();
  }
  size_t Plays(const std::string& sound) const {
    const platform::AudioSource* source = SoundRegistry::Instance().FindSound(sound)->source;
    return std::count(plays_.played.begin(), plays_.played.end(), source);
  }
  static platform::Animator& Anim(const RunwayCharacter& person) {
    return *person.Model().ModelAnimator;
  }

  fs::path root_;
  std::unique_ptr<platform::Runtime> runtime_;
  CountPlays plays_;
  RunwayCharacter* player_ = nullptr;
  RunwayCharacter* ai_ = nullptr;
};

TEST_F(RunwayCharacterTest, InitIndexesTheModelOnItsOwnObject) {
  OutfitModel& model = player_->Model();
  EXPECT_EQ(&model.Object(), &player_->Object());
  EXPECT_NE(model.ItemObject("Sneaker"), nullptr);
  EXPECT_NE(&ai_->Model(), &model);

  // An object without an OutfitModel cannot become a character, and Init reports that as a content
  // error.
  platform::SceneObject& bare = runtime_->GetScene().Create("Bare");
  RunwayCharacter& person = bare.AddComponent<RunwayCharacter>();
  EXPECT_THROW(person.Init(), platform::ContentError);
}

TEST_F(RunwayCharacterTest, StartPlacesInTheWorldUnturned) {
  // Moving the parent makes world and local position differ: with the parent at {1, 0, 5}, world
  // {2, 0, 3} is local {1, 0, -2}. Setting the local position by mistake would fail the check
  // below.
  player_->Object().Parent()->SetPosition({1.0f, 0.0f, 5.0f});
  player_->Object().SetRotation(platform::math::Euler({0.0f, 70.0f, 0.0f}));
  player_->PlaceAt({2.0f, 0.0f, 3.0f});
  EXPECT_EQ(player_->Object().Position(), glm::vec3(2.0f, 0.0f, 3.0f));
  EXPECT_LT(platform::math::Angle(player_->Object().Rotation(), glm::quat(1, 0, 0, 0)), 1e-3f);
}

TEST_F(RunwayCharacterTest, WalkStartStopAndPose) {
  // Start from another walk style, so that the 0.25 below shows StartWalk setting it.
  Anim(*player_).SetFloat("Walks", 0.75f);
  player_->StartWalk();
  EXPECT_FLOAT_EQ(Anim(*player_).GetFloat("Walks"), 0.25f);
  EXPECT_TRUE(Anim(*player_).GetBool("Walk"));
  player_->EndWalk();
  EXPECT_FALSE(Anim(*player_).GetBool("Walk"));
  player_->StartWalk();
  player_->Pose();
  EXPECT_FALSE(Anim(*player_).GetBool("Walk"));
  EXPECT_TRUE(Anim(*player_).TriggerSet("pose"));
}

TEST_F(RunwayCharacterTest, AIPicksNothingFromAnEmptyOfferAndHalfTheTimeFromOne) {
  OutfitModel& model = ai_->Model();
  ai_->PickAtRandom({});
  EXPECT_EQ(model.SelectedItem, "");
  EXPECT_EQ(Plays("GetObj"), 0u);

  // For a fair choice over 2000 draws the share picked has a standard deviation of about 0.011, so
  // the 0.05 allowed below is more than four of them.
  constexpr int kDraws = 2000;
  int picked = 0;
  for (int i = 0; i < kDraws; ++i) {
    // Without this reset a second pick of the same item would count as already worn and play no
    // sound, and the sounds would no longer match the picks.
    model.SelectedItem = "";
    ai_->PickAtRandom({"Sneaker"});
    picked += model.SelectedItem == "Sneaker";
  }
  EXPECT_NEAR(static_cast<double>(picked) / kDraws, 0.5, 0.05);
  EXPECT_EQ(Plays("GetObj"), static_cast<size_t>(picked));
}

TEST_F(RunwayCharacterTest, PlayerKickStartsOneSecondAfterThePress) {
  player_->Kick(4);
  EXPECT_FALSE(Anim(*player_).TriggerSet("Kick"));
  EXPECT_FLOAT_EQ(Anim(*player_).GetFloat("Kicks"), 0.0f);
  // 54 frames are still short of the one-second wind-up. The 12 that follow make 66, just past it,
  // and early enough for the one-second kick clip to be still running.
  Seconds(0.9);
  EXPECT_FLOAT_EQ(Anim(*player_).GetFloat("Kicks"), 0.0f);
  EXPECT_EQ(Anim(*player_).StateName(), "Idle");
  Seconds(0.2);
  // Kick number 4 is the last quarter: 4 / 4 = 1.0.
  EXPECT_FLOAT_EQ(Anim(*player_).GetFloat("Kicks"), 1.0f);
  EXPECT_EQ(Anim(*player_).StateName(), "Kick");
  EXPECT_EQ(player_->Object().LocalScale(), glm::vec3(1.0f));
}

TEST_F(RunwayCharacterTest, AIKicksAtOnceWithEachOfTheFourKicks) {
  std::set<float> kicks;
  // No frame runs between the calls, so the trigger and the value can be read directly after each
  // one. Comparing whole sets also rules out any value besides the four.
  for (int i = 0; i < 200; ++i) {
    ai_->KickAtRandom();
    EXPECT_TRUE(Anim(*ai_).TriggerSet("Kick"));
    kicks.insert(Anim(*ai_).GetFloat("Kicks"));
  }
  EXPECT_EQ(kicks, (std::set<float>{0.25f, 0.5f, 0.75f, 1.0f}));
}

// The kick clip's contact knocks the loser off, the winner dances, and the result screen opens
// three seconds later, whichever side won.
class KickFinishTest : public RunwayCharacterTest, public ::testing::WithParamInterface<bool> {};

TEST_P(KickFinishTest, KickContactFinishesTheMatch) {
  const bool player_wins = GetParam();
  AddResultScreen();
  RunwayCharacter& winner = player_wins ? *player_ : *ai_;
  RunwayCharacter& loser = player_wins ? *ai_ : *player_;
  if (player_wins)
    winner.Kick(2);
  else
    winner.KickAtRandom();
  // Stops at the frame of the contact, so the checks below see the state right then. The limit of
  // 180 frames leaves room for the later case, the player's, due at 1.0 + 0.5 = 1.5 seconds or
  // about frame 90.
  for (int frame = 0; frame < 180 && Plays("KickFX") == 0; ++frame) runtime_->Step();
  ASSERT_EQ(Plays("KickFX"), 1u) << "the kick clip raised no KickEvents";
  // The player's kick winds up for a second; the AI's starts at once.
  EXPECT_NEAR(runtime_->GetEngine().Time(), (player_wins ? 1.0 : 0.0) + kContact, 3.0 / 60.0);

  // The sound is chosen from the player's point of view: Win if the player wins, Die if the AI
  // does.
  EXPECT_EQ(Plays("Win"), player_wins ? 1u : 0u);
  EXPECT_EQ(Plays("Die"), player_wins ? 0u : 1u);
  // No transition in the fixture controller uses Hit, so the trigger stays set and can still be
  // read.
  EXPECT_TRUE(Anim(loser).TriggerSet("Hit"));
  EXPECT_EQ(loser.Model().KnockOutEffect->plays, 1);
  EXPECT_FALSE(Anim(winner).TriggerSet("Hit"));
  EXPECT_EQ(winner.Model().KnockOutEffect->plays, 0);
  EXPECT_TRUE(Anim(winner).GetBool("dance"));
  EXPECT_FALSE(Anim(loser).GetBool("dance"));
  EXPECT_TRUE(runtime_->GetEngine().IsInvoking(&winner, "OpenEndUI"));

  // 2.9 seconds is just short of the delay and 0.2 more takes it to 3.1. The further three seconds
  // would reveal a second opening or a repeated contact.
  Seconds(2.9);
  EXPECT_EQ(ResultOpens(), 0);
  Seconds(0.2);
  EXPECT_EQ(ResultOpens(), 1);
  Seconds(3.0);
  EXPECT_EQ(ResultOpens(), 1);
  EXPECT_EQ(Plays("KickFX"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Winner, KickFinishTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Player" : "AI"; });

TEST_F(RunwayCharacterTest, ResultScreenNotBuiltYetIsOnlyLogged) {
  // Removes only the link in the temp content folder, which leaves the name without a template.
  fs::remove(content() / "Prefabs/UI/EndUI.prefab.json");
  platform::log::Capture log;
  ai_->Dance();
  // Just past the three-second delay, so the attempt to open the screen has been made.
  Seconds(3.1);
  EXPECT_TRUE(log.Contains("未找到该UI界面：EndUI"));
  EXPECT_EQ(Result(), nullptr);
}

TEST_F(RunwayCharacterTest, WinnerTurnsToFaceAlongPositiveZSide) {
  struct Case {
    float yaw;  // turns the right axis from +x
    glm::vec3 right;
    glm::vec3 facing;
  };
  // The new facing is the old right axis if its z is above 0, otherwise its opposite. Yaw -90 has
  // right (0, 0, 1) and keeps it; yaw 90 has (0, 0, -1) and flips it to (0, 0, 1); yaw 0 has (1,
  // 0, 0) and flips it to (-1, 0, 0).
  const Case cases[] = {
      {-90.0f, {0, 0, 1}, {0, 0, 1}},
      {90.0f, {0, 0, -1}, {0, 0, 1}},
      {0.0f, {1, 0, 0}, {-1, 0, 0}},  // z of exactly 0 is not positive
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.yaw);
    player_->Object().SetRotation(platform::math::Euler({0.0f, c.yaw, 0.0f}));
    ASSERT_NEAR(glm::distance(player_->Object().Right(), c.right), 0.0f, 1e-5f);
    // Called directly, without a kick, since only the turn matters here.
    player_->OnKickLanded();
    EXPECT_NEAR(glm::distance(player_->Object().Forward(), c.facing), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(player_->Object().Up(), glm::vec3(0, 1, 0)), 0.0f, 1e-5f);
  }
}

TEST_F(RunwayCharacterTest, KnockedOffFlyBackAndUpAlongTheirOwnAxes) {
  struct Case {
    glm::vec3 start;
    float yaw;
    glm::vec3 target;
  };
  // The target is the start plus 50 backwards and 25 upwards along the character's axes. In the
  // second row the back is -x, so {1, 0, 2} becomes {1 - 50, 25, 2} = {-49, 25, 2}.
  const Case cases[] = {
      {{0, 0, 0}, 0.0f, {0, 25, -50}}, {{1, 0, 2}, 90.0f, {-49, 25, 2}},  // facing +x
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.yaw);
    ai_->PlaceAt(c.start);
    ai_->Object().SetRotation(platform::math::Euler({0.0f, c.yaw, 0.0f}));
    ai_->KnockOff();
    EXPECT_EQ(ai_->Object().Position(), c.start);
    // Halfway through, the character must have left the start without being at the target yet, so
    // a jump straight to the end would fail.
    Seconds(0.5);
    EXPECT_GT(glm::distance(ai_->Object().Position(), c.start), 1.0f);
    EXPECT_GT(glm::distance(ai_->Object().Position(), c.target), 1.0f);
    // 1.1 seconds in all complete the flight, which also keeps it from pulling on the position
    // that the next row sets.
    Seconds(0.6);
    EXPECT_NEAR(glm::distance(ai_->Object().Position(), c.target), 0.0f, 1e-3f);
  }
  EXPECT_EQ(ai_->Model().KnockOutEffect->plays, 2);
  EXPECT_TRUE(Anim(*ai_).TriggerSet("Hit"));
}

}  // namespace

// The authored model, once it exists: each of its four kick clips reaches the contact and knocks
// the other character off.
TEST(AuthoredKicks, EveryKickClipRaisesTheFinish) {
  const fs::path content = RUNWAY_SOURCE_CONTENT_DIR;
  if (!fs::exists(content / "Prefabs/Model/Player.prefab.json"))
    GTEST_SKIP() << "no authored model template in " << content;
  std::string pattern = (fs::path(::testing::TempDir()) / "kick_data_XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  platform::log::SetTerminal(false);
  // Each kick gets its own runtime, components and sounds, so no dance or effect count carries
  // over from the one before.
  for (int kick = 1; kick <= 4; ++kick) {
    SCOPED_TRACE(kick);
    platform::RuntimeOptions options;
    options.content_dir = content;
    options.data_dir = pattern;
    platform::Runtime runtime(options);
    runway::LinkGame(runtime);
    runway::RegisterGameComponents(runtime.GetResources().Components());
    SoundRegistry::Instance().LoadSounds();
    auto& res = runtime.GetResources();
    const platform::Template* prefab = res.LoadTemplate("Prefabs/Model/Player");
    RunwayCharacter* people[2];
    for (RunwayCharacter*& person : people) {
      person = &res.Instantiate(*prefab, runtime.GetScene()).AddComponent<RunwayCharacter>();
      person->Init();
    }
    // Both characters are root objects with the same template name here, so these two fields are
    // what tells them apart for the finish.
    MatchController::Instance().Player = people[0];
    MatchController::Instance().Rival = people[1];
    // Drives the model directly and so skips the player's one-second wind-up. The 120 frames then
    // give the clip two seconds to reach its contact.
    people[0]->Model().PlayKickAnim(kick);
    for (int frame = 0; frame < 120; ++frame) runtime.Step();
    EXPECT_EQ(people[1]->Model().KnockOutEffect->plays, 1);
    EXPECT_TRUE(people[0]->Model().ModelAnimator->GetBool("dance"));
  }
  platform::log::SetTerminal(true);
  fs::remove_all(pattern);
}
