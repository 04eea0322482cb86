// The outfit draw of a match, the offers and the scoring of picks, run through the game's own
// start-up on a copy of the content whose only outfit group is the case under test.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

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
#include "core/GameManager.h"
#include "match/MatchController.h"
#include "match_screens/MatchPanel.h"
#include "platform/audio.h"
#include "platform/runtime.h"
#include "ui/UiManager.h"

namespace fs = std::filesystem;
using ::testing::AnyOf;
using ::testing::Each;
using ::testing::Ge;
using ::testing::Le;

namespace {

// Keeps the name of every clip played, on top of the silent timing.
class RecordingAudio : public platform::SilentAudio {
 public:
  using SilentAudio::SilentAudio;
  void Play(platform::AudioSource& source) override {
    // A source without a clip is not recorded, but it still goes to the silent backend, which
    // keeps the timing the game relies on.
    if (source.clip) played.push_back(source.clip->name);
    SilentAudio::Play(source);
  }
  // In playing order and never cleared here, so a test remembers the size beforehand and looks
  // only at what was added.
  std::vector<std::string> played;
};

// Builds one outfit group. Every slot key is written, with "" for a slot not given, so the group
// has the full set of keys. items is taken by value because its operator[] is not const.
nlohmann::json MakeGroup(std::string title, int index, std::map<std::string, std::string> items) {
  nlohmann::json group = {{"GroupName", title}, {"Index", index}};
  // This order matches the slot numbers that SlotOf returns: Jacket is 0, Dress 1, and so on to
  // Prop 5 and Hair 6.
  for (const char* slot : {"Jacket", "Dress", "Trousers", "HhShoes", "Shoes", "Prop", "Hair"})
    group[slot] = items.count(slot) ? items[slot] : "";
  return group;
}

// The real content with one outfit group, started the way the game starts.
class MatchRig {
 public:
  MatchRig(const nlohmann::json& group, uint64_t seed) {
    static int serial = 0;
    root_ = fs::temp_directory_path() /
            ("runway_outfit_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
    fs::remove_all(root_);
    fs::create_directories(root_);
    fs::copy(RUNWAY_SOURCE_CONTENT_DIR, root_ / "content", fs::copy_options::recursive);
    fs::create_directories(root_ / "data");
    fs::path table = root_ / "content/Data/ExcelLoadData.asset.json";
    nlohmann::json data = nlohmann::json::parse(std::ifstream(table));
    // The table keeps a single group, so each draw has to choose it whatever the seed.
    data["GroupKeyValues"] = nlohmann::json::array({group});
    // The edit must be on disk before Init(), which comes last, when the runtime and its content
    // directory are set up.
    std::ofstream(table) << data.dump(2);

    platform::RuntimeOptions options;
    options.content_dir = root_ / "content";
    options.data_dir = root_ / "data";
    options.seed = seed;
    runtime_ = std::make_unique<platform::Runtime>(options);
    runway::LinkGame(*runtime_);
    auto audio = std::make_unique<RecordingAudio>(runtime_->GetEngine());
    // Ownership moves to the runtime two lines further on. This raw pointer stays usable only
    // while runtime_ lives.
    audio_ = audio.get();
    runtime_->SetAudioBackend(std::move(audio));
    runway::RegisterGameComponents(runtime_->GetResources().Components());
    // Comes after the game is linked, the recorder installed and the components registered, so the
    // start-up runs with all three in place.
    GameManager::Instance().Init();
  }
  ~MatchRig() {
    // The runtime is destroyed before its directories are deleted. The error_code overload below
    // matters here, since an exception leaving a destructor would end the program.
    runtime_.reset();
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  MatchController& Scene() { return MatchController::Instance(); }
  // Dereferences the lookup directly, so it may be used only after StartWalk() has opened the
  // panel.
  MatchPanel& Panel() {
    return *UiManager::Instance().FindPanel<MatchPanel>("GamUI", UiLayer::Middle);
  }
  OutfitModel& PlayerModel() { return Scene().Player->Model(); }
  OutfitModel& RivalModel() { return Scene().Rival->Model(); }
  std::vector<std::string>& Played() { return audio_->played; }

  // Start screen, then the play button: the in-match panel opens and the walk begins.
  void StartWalk() {
    Scene().PrepareMatch();
    UiManager::Instance().OpenPanel("GamUI", UiLayer::Middle);
    // The frame limit turns a walk that never begins into a failed assertion instead of an endless
    // loop.
    for (int frame = 0; frame < 1000 && !Scene().Playing(); ++frame) runtime_->Step();
    ASSERT_TRUE(Scene().Playing());
  }
  void StepToCheckpoint(int next) {
    // Waits for exactly this index, so checkpoints must be asked for in rising order; one already
    // passed uses up the frames and fails. If the index already matches, no step is taken.
    for (int frame = 0; frame < 2000 && Scene().NextCheckpoint() != next; ++frame) runtime_->Step();
    ASSERT_EQ(Scene().NextCheckpoint(), next);
  }
  // A pick by the player, as the panel's button does it.
  void Pick(const std::string& name) {
    // SetWorn makes the item the selected one, which is what gets scored; CloseUpOn then plays the
    // cloud and the close-up.
    PlayerModel().SetWorn(name, true);
    Scene().CloseUpOn(name);
  }

 private:
  fs::path root_;
  std::unique_ptr<platform::Runtime> runtime_;
  RecordingAudio* audio_ = nullptr;
};

// Four slots besides hair. The hair item is named too but never becomes one of the offered lists,
// as the FourSlots case shows.
const nlohmann::json kFourSlots = MakeGroup("Street", 2,
                                            {{"Jacket", "Denim Jacket"},
                                             {"Trousers", "Cargo Pants"},
                                             {"Shoes", "Sneaker"},
                                             {"Prop", "Handbag"},
                                             {"Hair", "Ponytail"}});
// Names slots 0 to 4 and hair, one more than the four lists of a match can hold.
const nlohmann::json kFiveSlots = MakeGroup("Busy", 3,
                                            {{"Jacket", "Blazer"},
                                             {"Dress", "Sundress"},
                                             {"Trousers", "Leggings"},
                                             {"HhShoes", "Stiletto"},
                                             {"Shoes", "Loafers"},
                                             {"Hair", "Afro"}});
const nlohmann::json kThreeSlots =
    MakeGroup("Gala", 4, {{"Dress", "Red Gown"}, {"HhShoes", "Stiletto"}, {"Prop", "Clutch"}});
// Only two slots besides hair, so two lists have to be filled up: one of props and one of hairs.
const nlohmann::json kTwoSlots = MakeGroup(
    "Wedding", 2, {{"Dress", "Wedding Gown"}, {"HhShoes", "White Heels"}, {"Hair", "Top Bun"}});

// What one draw must look like: the slot of each list, and whether the group's item heads it.
struct DrawCase {
  const char* label;
  // Points at one of the constants above, which live as long as the program.
  const nlohmann::json* group;
  std::multiset<int> slots;  // one entry per list
  bool random_hairs;         // the fourth list is hairs, and the start hair is none of them
};

void PrintTo(const DrawCase& c, std::ostream* os) {
  *os << c.label;
}

class DrawOutcome : public ::testing::TestWithParam<DrawCase> {};

TEST_P(DrawOutcome, ListsFollowTheGroupAndTheStartHairIsShared) {
  const DrawCase& c = GetParam();
  MatchRig rig(*c.group, 7);
  MatchController& scene = rig.Scene();
  std::set<int> first_slots;
  // Each PrepareMatch() draws anew on the same rig. Thirty draws give the random parts room to
  // vary without loading the content again.
  for (int match = 0; match < 30; ++match) {
    scene.PrepareMatch();
    const auto& lists = scene.Offers();
    ASSERT_EQ(lists.size(), 4u);
    // A multiset, so that two lists of the same slot would show up as a difference from the
    // expected slots.
    std::multiset<int> slots;
    std::vector<std::string> hair_list;
    for (const auto& list : lists) {
      ASSERT_EQ(list.size(), 4u);
      // Putting the four names into a set leaves four only if none is repeated.
      EXPECT_EQ(std::set<std::string>(list.begin(), list.end()).size(), 4u) << "repeated name";
      int slot = scene.SlotOf(list[0]);
      // All names of a list must belong to the slot of its first name; the rest of the test relies
      // on that when it identifies a list by list[0].
      for (const auto& name : list) EXPECT_EQ(scene.SlotOf(name), slot) << name;
      slots.insert(slot);
      // A list of a slot the group names is headed by the group's item.
      const std::string& target = scene.MatchTheme.SlotItem(slot);
      // Hair, slot 6, is left out because its list is random even where the group names a hair:
      // the Wedding group has Top Bun.
      if (slot < 6 && !target.empty()) {
        EXPECT_EQ(list[0], target);
      }
      if (slot == 6) hair_list = list;
    }
    EXPECT_EQ(slots, c.slots);
    first_slots.insert(scene.SlotOf(lists[0][0]));

    ASSERT_NE(rig.PlayerModel().StartHair, nullptr);
    ASSERT_NE(rig.RivalModel().StartHair, nullptr);
    const std::string hair = rig.PlayerModel().StartHair->Name();
    // Both characters start with the same hair, so neither has a head start.
    EXPECT_EQ(rig.RivalModel().StartHair->Name(), hair);
    EXPECT_EQ(scene.SlotOf(hair), 6);
    if (c.random_hairs) {
      // An offered hair equal to the one already worn would be no real choice, so the start hair
      // must not be in the list.
      EXPECT_THAT(hair_list, ::testing::Not(::testing::Contains(hair)));
    }
  }
  EXPECT_EQ(scene.MatchTheme.Title, (*c.group)["GroupName"].get<std::string>());
  // The offer order is shuffled, so the first offer is not always the same slot.
  EXPECT_GT(first_slots.size(), 1u);
}

// The Busy group has slots 0 to 4 and loses the last, 4. Gala has 1, 3 and 5 and gains hair, 6.
// Wedding has 1 and 3 and gains props, 5, and hair, 6.
INSTANTIATE_TEST_SUITE_P(
    Groups, DrawOutcome,
    ::testing::Values(DrawCase{"FourSlots", &kFourSlots, {0, 2, 4, 5}, false},
                      DrawCase{"FiveSlotsTakesTheFirstFour", &kFiveSlots, {0, 1, 2, 3}, false},
                      DrawCase{"ThreeSlotsAddHairs", &kThreeSlots, {1, 3, 5, 6}, true},
                      DrawCase{"TwoSlotsAddPropsAndHairs", &kTwoSlots, {1, 3, 5, 6}, true}),
    [](const auto& info) { return std::string(info.param.label); });

// The Wedding group names no prop, so no fixed item can head that list. Over 30 draws more than
// one name must come first.
TEST(OutfitDraw, TwoSlotGroupGetsARandomPropList) {
  MatchRig rig(kTwoSlots, 11);
  MatchController& scene = rig.Scene();
  std::set<std::string> prop_heads;
  for (int match = 0; match < 30; ++match) {
    scene.PrepareMatch();
    for (const auto& list : scene.Offers())
      if (scene.SlotOf(list[0]) == 5) prop_heads.insert(list[0]);
  }
  EXPECT_GT(prop_heads.size(), 1u) << "the prop list is headed by a random prop";
}

// The item of the group for an offered list's slot, and another name of the same list.
std::string RightOf(MatchController& scene, const std::vector<std::string>& list) {
  // Gives "" if the group has no item for the slot. The scoring tests use groups built from
  // kFourSlots, where each offered slot has one.
  return scene.MatchTheme.SlotItem(scene.SlotOf(list[0]));
}
// The first name that is not the group's own, or "" if the list had nothing else.
std::string WrongOf(MatchController& scene, const std::vector<std::string>& list) {
  for (const auto& name : list)
    if (!scene.IsThemeItem(name)) return name;
  return "";
}

class RightPickPoints : public ::testing::TestWithParam<std::pair<int, int>> {};

// Plays only the first offer and changes nothing but the group's Index, so a difference in points
// comes from that value alone.
TEST_P(RightPickPoints, ByGroupIndex) {
  auto [index, points] = GetParam();
  nlohmann::json group = kFourSlots;
  group["Index"] = index;
  MatchRig rig(group, 3);
  rig.StartWalk();
  // A copy, because the first list is already gone from Offers() when checkpoint 1 is reached.
  const auto list = rig.Scene().Offers().at(0);
  rig.StepToCheckpoint(1);
  rig.Pick(RightOf(rig.Scene(), list));
  // Read between the pick and the next checkpoint, where the offer is scored, so the difference is
  // this one pick.
  int before = rig.Panel().PlayerScore;
  rig.StepToCheckpoint(2);
  EXPECT_EQ(rig.Panel().PlayerScore - before, points);
}

// Index 2 pays 16 and index 3 pays 12; the other two values tried, 1 and 0, both pay 10.
INSTANTIATE_TEST_SUITE_P(PointsTier, RightPickPoints,
                         ::testing::Values(std::pair{2, 16}, std::pair{3, 12}, std::pair{1, 10},
                                           std::pair{0, 10}));

// One whole walk, an offer per way of picking.
TEST(OutfitScoring, EachOfferScoresTheLastItemPutOn) {
  MatchRig rig(kFourSlots, 5);
  MatchController& scene = rig.Scene();
  rig.StartWalk();
  EXPECT_EQ(rig.Panel().PlayerScore, 0);
  EXPECT_EQ(rig.Panel().RivalScore, 0);
  // Copied before the walk uses them up, since Offers() shortens by one at each checkpoint.
  std::vector<std::vector<std::string>> lists = scene.Offers();
  ASSERT_EQ(lists.size(), 4u);

  struct Offer {
    const char* what;
    std::vector<std::pair<bool, bool>> steps;  // (right item?, on?) in order
    bool scored_right;
  };
  // What counts is the last item put on, and taking it off changes nothing. Right on and off still
  // scores as right; right on, off, then wrong on scores as wrong.
  const std::vector<Offer> offers = {
      {"switch from a wrong to the right button",
       {{false, true}, {false, false}, {true, true}},
       true},
      {"no pick", {}, false},
      {"right item put on and off again", {{true, true}, {true, false}}, true},
      {"right then wrong", {{true, true}, {true, false}, {false, true}}, false},
  };
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(offers[k].what);
    rig.StepToCheckpoint(k + 1);
    EXPECT_FALSE(scene.OfferCloseUpDone) << "a new offer allows a new close-up";
    // The offer now open has already left the queue, so with k = 0 three of the four lists remain.
    EXPECT_EQ(scene.Offers().size(), static_cast<size_t>(3 - k));
    // The AI picks from the offered list, or nothing.
    const std::string ai_pick = rig.RivalModel().SelectedItem;
    if (!ai_pick.empty()) {
      EXPECT_THAT(lists[k], ::testing::Contains(ai_pick));
    }

    std::string last;
    // Raised inside the check at each item put on, so taking an item off must not play the cloud:
    // an extra play would break the next comparison.
    int clouds = rig.PlayerModel().Cloud()->plays;
    for (auto [right, on] : offers[k].steps) {
      std::string name = right ? RightOf(scene, lists[k]) : WrongOf(scene, lists[k]);
      if (on) {
        rig.Pick(name);
        last = name;
        EXPECT_TRUE(scene.OfferCloseUpDone);
        EXPECT_EQ(rig.PlayerModel().Cloud()->plays, ++clouds) << "every pick plays the cloud";
      } else {
        rig.PlayerModel().SetWorn(name, false);
      }
    }
    // Still the last item put on, even when it has been taken off since; empty when nothing was
    // picked.
    EXPECT_EQ(rig.PlayerModel().SelectedItem, last);

    const int player_before = rig.Panel().PlayerScore;
    const int ai_before = rig.Panel().RivalScore;
    // Marks where this offer's sounds begin in the recorder's growing list.
    const size_t sounds_before = rig.Played().size();
    const size_t kept_before = rig.PlayerModel().KeptItems.size();
    const size_t ai_kept_before = rig.RivalModel().KeptItems.size();
    // An AI without a pick counts as wrong, because an empty name is no theme item; it then gets
    // the same 3 to 6 points.
    const bool ai_right = scene.IsThemeItem(ai_pick);
    // Reaching the next checkpoint scores offer k and opens the one after it, so the values from
    // before had to be stored above.
    rig.StepToCheckpoint(k + 2);

    const int gained = rig.Panel().PlayerScore - player_before;
    const int ai_gained = rig.Panel().RivalScore - ai_before;
    std::vector<std::string> tobj;
    // rfind with position 0 tests for a prefix, so other sounds played on the way are ignored.
    for (size_t i = sounds_before; i < rig.Played().size(); ++i)
      if (rig.Played()[i].rfind("Tobj", 0) == 0) tobj.push_back(rig.Played()[i]);
    if (offers[k].scored_right) {
      EXPECT_EQ(gained, 16);
      // Exactly one, even if the AI was right as well: its pick must not add a second sound.
      ASSERT_EQ(tobj.size(), 1u);
      EXPECT_THAT(tobj[0], AnyOf("Tobj1", "Tobj2"));
    } else {
      // A wrong pick and no pick at all are paid alike, with 3 to 6 points.
      EXPECT_THAT(gained, ::testing::AllOf(Ge(3), Le(6)));
      EXPECT_TRUE(tobj.empty()) << "only the player's right pick sounds, never the AI's";
    }
    if (ai_right) {
      EXPECT_EQ(ai_gained, 16);
    } else {
      EXPECT_THAT(ai_gained, ::testing::AllOf(Ge(3), Le(6)));
    }

    // Both picks are kept and the player's selection cleared for the next offer (the AI has
    // already picked again from it).
    EXPECT_EQ(rig.PlayerModel().SelectedItem, "");
    if (ai_pick.empty()) {
      EXPECT_EQ(rig.RivalModel().KeptItems.size(), ai_kept_before);
    } else {
      // One item is added for each offer with a pick, however many were tried on, and the newest
      // is at the back.
      ASSERT_EQ(rig.RivalModel().KeptItems.size(), ai_kept_before + 1);
      EXPECT_EQ(rig.RivalModel().KeptItems.back(), ai_pick);
    }
    if (!last.empty()) {
      ASSERT_EQ(rig.PlayerModel().KeptItems.size(), kept_before + 1);
      EXPECT_EQ(rig.PlayerModel().KeptItems.back(), last);
    } else {
      EXPECT_EQ(rig.PlayerModel().KeptItems.size(), kept_before);
    }
  }
  // The fourth offer was the last, so no list remains after checkpoint 5.
  EXPECT_TRUE(scene.Offers().empty());
}

// A name is right only if the group has it in that very slot: Stiletto is known, in slot 3, but
// this group has nothing there. Lookup is case-sensitive, and an unknown or empty name gives -1.
TEST(OutfitChoices, SlotAndRightPickOfAName) {
  MatchRig rig(kFourSlots, 1);
  MatchController& scene = rig.Scene();
  scene.PrepareMatch();
  struct Case {
    const char* name;
    int slot;
    bool right;
  } cases[] = {{"Denim Jacket", 0, true}, {"Blazer", 0, false},       {"Red Gown", 1, false},
               {"Cargo Pants", 2, true},  {"Stiletto", 3, false},     {"Sneaker", 4, true},
               {"Handbag", 5, true},      {"Ponytail", 6, true},      {"Afro", 6, false},
               {"", -1, false},           {"denim jacket", -1, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(scene.SlotOf(c.name), c.slot) << c.name;
    EXPECT_EQ(scene.IsThemeItem(c.name), c.right) << c.name;
  }
}

TEST(OutfitChoices, PickOfANameInNoRowPlaysTheCloudButNoCloseUp) {
  MatchRig rig(kFourSlots, 1);
  rig.StartWalk();
  rig.StepToCheckpoint(1);
  MatchController& scene = rig.Scene();
  int clouds = rig.PlayerModel().Cloud()->plays;
  scene.CloseUpOn("no such item");
  // The cloud plays before or regardless of the lookup, so an unknown name still adds one.
  EXPECT_EQ(rig.PlayerModel().Cloud()->plays, clouds + 1);
  // The flag stays unset, so the offer's close-up has not been used up by a name that leads
  // nowhere.
  EXPECT_FALSE(scene.OfferCloseUpDone);
}

TEST(OutfitChoices, EveryItemHasItsPicture) {
  MatchRig rig(kFourSlots, 1);
  MatchController& scene = rig.Scene();
  // Goes through the whole catalogue, not only the four offered lists, because another draw can
  // offer other items.
  for (const auto& row : GameManager::Instance().Catalogue().Slots)
    for (const auto& name : row.Items) {
      auto it = scene.ItemPictures.find(name);
      ASSERT_NE(it, scene.ItemPictures.end()) << name;
      // The entry must also hold the picture of that very item, not merely exist under its name.
      EXPECT_EQ(it->second->name, name);
    }
}

}  // namespace
