// The outfit draw of a match, the offers at the checkpoints, the scoring of picks and the close-up
// on a pick.

#include <algorithm>
#include <stdexcept>

#include "characters/OutfitModel.h"
#include "characters/RunwayCharacter.h"
#include "core/GameContext.h"
#include "core/GameManager.h"
#include "core/MatchEvents.h"
#include "game_services/SoundRegistry.h"
#include "match/CameraRig.h"
#include "match/MatchController.h"
#include "match_screens/MatchPanel.h"
#include "platform/random.h"

namespace {

bool Contains(const std::vector<std::string>& list, const std::string& name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

const std::string& RandomName(const std::vector<std::string>& row) {
  return row[platform::GameRandom().Range(0, static_cast<int>(row.size()))];
}

// The draws below redraw until a name is new; content that cannot yield a new name is refused
// at load, and these guards turn such content into an error instead of an endless loop.
void RequireFillable(const std::vector<std::string>& row, const std::string& first, int slot) {
  // Counted in place (a row is short), without a set's allocations in every match.
  size_t different = 0;
  bool first_listed = false;
  for (size_t i = 0; i < row.size() && different < 4; ++i) {
    const auto at = row.begin() + static_cast<std::ptrdiff_t>(i);
    if (std::find(row.begin(), at, row[i]) != at) continue;  // named before
    ++different;
    first_listed = first_listed || row[i] == first;
  }
  if (!first_listed) ++different;
  if (different < 4)
    throw std::logic_error(std::string("outfit draw: the ") + SlotName(slot) +
                           " row cannot fill a list of four different names");
}

// What the theme's item of an offer scores, by the theme's points tier.
int ThemeItemPoints(int points_tier) {
  switch (points_tier) {
    case 2:
      return 16;
    case 3:
      return 12;
    default:
      return 10;
  }
}

// Any other pick, or none, scores a random 3 to 6.
int OtherPickPoints() {
  return platform::GameRandom().Range(3, 7);
}

}  // namespace

void MatchController::LoadItemPictures() {
  ItemPictures.clear();
  for (const platform::Sprite* sprite :
       GameContext::Current().GetResources().LoadAllSprites("ObjSprite"))
    ItemPictures.emplace(sprite->name, sprite);  // file names are unique
}

int MatchController::SlotOf(const std::string& item) const {
  return GameManager::Instance().Catalogue().SlotOf(item);
}

// The match's theme, then four lists of four items of one slot each, headed by the theme's items
// of its first four slots from jacket to prop; a theme with fewer heads its third list with a
// random prop and its fourth with a random hair. Then the start hair, and the lists shuffled
// into their offer order.
void MatchController::DrawOffers() {
  const OutfitCatalogue& data = GameManager::Instance().Catalogue();
  MatchTheme = data.Themes[platform::GameRandom().Range(0, static_cast<int>(data.Themes.size()))];
  OfferLists.clear();
  OfferLists.reserve(kOffers);
  int next_slot = 0;
  for (int offer = 0; offer < kOffers; ++offer) {
    const auto [first, slot] = LeadItemOfOffer(offer, next_slot);
    OfferLists.push_back(FillOffer(first, slot));
  }
  PlaceCharacters(DrawStartHair());
  auto& random = platform::GameRandom();
  for (int p = 0; p < kOffers; ++p) std::swap(OfferLists[p], OfferLists[random.Range(0, kOffers)]);
}

std::pair<std::string, int> MatchController::LeadItemOfOffer(int offer, int& next_slot) const {
  const auto& rows = GameManager::Instance().Catalogue().Slots;
  constexpr int kLastThemeSlot = 5;  // jacket to prop: the hair is never the theme's lead
  std::string first;
  int slot = 0;
  while (first.empty()) {
    if (next_slot <= kLastThemeSlot) {
      first = MatchTheme.SlotItem(next_slot);
      slot = next_slot;
    } else if (offer == 3) {
      slot = static_cast<int>(Slot::Hair);
      first = RandomName(rows[slot].Items);
    } else if (offer == 2) {
      slot = static_cast<int>(Slot::Prop);
      first = RandomName(rows[slot].Items);
    } else {
      throw std::logic_error("outfit draw: group '" + MatchTheme.Title +
                             "' has fewer than two items among Jacket to Prop");
    }
    if (next_slot <= kLastThemeSlot) ++next_slot;
  }
  return {first, slot};
}

// The lead item and three other different names of its slot.
std::vector<std::string> MatchController::FillOffer(const std::string& first, int slot) const {
  const auto& row = GameManager::Instance().Catalogue().Slots[slot].Items;
  RequireFillable(row, first, slot);
  std::vector<std::string> list;
  list.reserve(4);
  list.push_back(first);
  while (list.size() < 4) {
    std::string name = RandomName(row);
    while (Contains(list, name)) name = RandomName(row);
    list.push_back(std::move(name));
  }
  return list;
}

// Both characters start in the same hair, one the fourth list drawn does not hold.
std::string MatchController::DrawStartHair() const {
  const auto& hairs = GameManager::Instance().Catalogue().Slots[static_cast<int>(Slot::Hair)].Items;
  if (std::all_of(hairs.begin(), hairs.end(),
                  [&](const std::string& h) { return Contains(OfferLists.back(), h); }))
    throw std::logic_error("outfit draw: no hair is left outside the fourth list");
  std::string hair = RandomName(hairs);
  while (Contains(OfferLists.back(), hair)) hair = RandomName(hairs);
  return hair;
}

void MatchController::PlaceCharacters(const std::string& start_hair) {
  // Every walk starts from where the first one did. The walk moves the base by a step a frame
  // and nothing else puts it back: left where the last walk ended, thousands of matches later
  // its float position would round those steps until the walk kept no time or stood still.
  ModelBase->SetPosition(glm::vec3(0.0f));
  Player->Model().SetStartHair(start_hair);
  Player->PlaceAt(PlayerStartPin);
  Rival->Model().SetStartHair(start_hair);
  Rival->PlaceAt(RivalStartPin);
}

void MatchController::MakeNextOffer() {
  if (OfferLists.empty()) return;
  const std::vector<std::string>& list = OfferLists.front();
  MatchPanel* panel = InMatchPanel();
  if (panel) panel->ShowOffer(list);
  // The buttons show the items in an order of their own; listeners are told that order.
  const std::vector<std::string>& shown = panel ? panel->OfferedItems : list;
  match_event::OfferMade offer{.offer = 5 - static_cast<int>(OfferLists.size()),
                               .slot = list.empty() ? -1 : SlotOf(list.front())};
  for (const std::string& name : shown) {
    if (offer.count == static_cast<int>(offer.items.size())) break;
    offer.items[offer.count] = name;
    offer.right[offer.count++] = IsThemeItem(name);
  }
  Events().Raise(offer);
  // The AI's pick is told here, where its rules are known: a new item now selected.
  const std::string before = Rival->Model().SelectedItem;
  Rival->PickAtRandom(list);
  const std::string& picked = Rival->Model().SelectedItem;
  if (!picked.empty() && picked != before)
    Events().Raise(match_event::ItemPicked{Side::Rival, picked, 0, IsThemeItem(picked)});
  OfferLists.erase(OfferLists.begin());
}

bool MatchController::IsThemeItem(const std::string& name) const {
  int slot = SlotOf(name);
  if (slot < 0 || slot > 6) return false;
  return MatchTheme.SlotItem(slot) == name;
}

// Each side scores its pick of the offer; the picks are kept on the models for the judges.
void MatchController::ScoreOffer() {
  MatchPanel* panel = InMatchPanel();  // a missing panel has been logged by the lookup
  if (panel) panel->BurstPickedCoins();
  const int points = ThemeItemPoints(MatchTheme.PointsTier);

  const int rival = IsThemeItem(Rival->Model().SelectedItem) ? points : OtherPickPoints();
  if (panel) {
    panel->RivalScore += rival;
    panel->StartScoreBarUpdate(false);
    Events().Raise(match_event::PointsScored{Side::Rival, rival, panel->RivalScore, false});
  }

  const bool right = IsThemeItem(Player->Model().SelectedItem);
  // Which of the two cheers plays is only heard, so it does not draw from the game's stream.
  if (right)
    SoundRegistry::Instance().Play("Tobj" + std::to_string(platform::CosmeticRandom().Range(1, 3)));
  const int player = right ? points : OtherPickPoints();
  if (panel) {
    panel->PlayerScore += player;
    panel->StartScoreBarUpdate(true);
    Events().Raise(match_event::PointsScored{Side::Player, player, panel->PlayerScore, false});
  }

  Player->Model().KeepSelectedItem();
  Rival->Model().KeepSelectedItem();
}

void MatchController::CloseItemButtons() {
  if (MatchPanel* panel = InMatchPanel()) panel->CloseItemButtons();
}

void MatchController::CloseUpOn(const std::string& name) {
  OutfitModel& model = Player->Model();
  model.PlayCloud(SlotOf(name));
  if (OfferCloseUpDone) return;
  int slot = SlotOf(name);
  if (slot < 0 || slot > 6) return;
  glm::vec3 target = model.CloseUpJacket;
  switch (static_cast<Slot>(slot)) {
    case Slot::Trousers:
      target = model.CloseUpTrousers;
      break;
    case Slot::HighHeels:
    case Slot::Shoes:
      target = model.CloseUpShoes;
      break;
    case Slot::Hair:
      target = model.CloseUpHair;
      break;
    default:
      break;  // jacket, dress and prop share the jacket's spot
  }
  if (Camera) OfferCloseUpDone = Camera->StartCloseUp(target);
}
