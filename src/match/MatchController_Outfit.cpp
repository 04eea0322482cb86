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

int PointsOf(int index) {
  switch (index) {
    case 2:
      return 16;
    case 3:
      return 12;
    default:
      return 10;
  }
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

void MatchController::DrawOffers() {
  auto& random = platform::GameRandom();
  const OutfitCatalogue& data = GameManager::Instance().Catalogue();
  const auto& rows = data.Slots;
  const auto& hairs = rows[static_cast<int>(Slot::Hair)].Items;
  const auto& props = rows[static_cast<int>(Slot::Prop)].Items;

  MatchTheme = data.Themes[random.Range(0, static_cast<int>(data.Themes.size()))];
  OfferLists.clear();
  OfferLists.reserve(4);
  int next_slot = 0;
  for (int i = 0; i < 4; ++i) {
    std::string first;
    int slot = 0;
    while (first.empty()) {
      if (next_slot <= 5) {
        first = MatchTheme.SlotItem(next_slot);
        slot = next_slot;
      } else if (i == 3) {
        first = RandomName(hairs);
        slot = static_cast<int>(Slot::Hair);
      } else if (i == 2) {
        first = RandomName(props);
        slot = static_cast<int>(Slot::Prop);
      } else {
        throw std::logic_error("outfit draw: group '" + MatchTheme.Title +
                               "' has fewer than two items among Jacket to Prop");
      }
      if (next_slot < 6) ++next_slot;
    }
    const auto& row = rows[slot].Items;
    RequireFillable(row, first, slot);
    std::vector<std::string> list;
    list.reserve(4);
    list.push_back(first);
    while (list.size() < 4) {
      std::string name = RandomName(row);
      while (Contains(list, name)) name = RandomName(row);
      list.push_back(std::move(name));
    }
    OfferLists.push_back(std::move(list));
  }

  if (std::all_of(hairs.begin(), hairs.end(),
                  [&](const std::string& h) { return Contains(OfferLists.back(), h); }))
    throw std::logic_error("outfit draw: no hair is left outside the fourth list");
  std::string hair = RandomName(hairs);
  while (Contains(OfferLists.back(), hair)) hair = RandomName(hairs);
  PlaceCharacters(hair);

  for (int p = 0; p < 4; ++p) std::swap(OfferLists[p], OfferLists[random.Range(0, 4)]);
}

void MatchController::PlaceCharacters(const std::string& start_hair) {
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

void MatchController::ScoreOffer() {
  auto& random = platform::GameRandom();
  MatchPanel* panel = InMatchPanel();  // a missing panel has been logged by the lookup
  if (panel) panel->BurstPickedCoins();
  const int points = PointsOf(MatchTheme.PointsTier);

  const int rival = IsThemeItem(Rival->Model().SelectedItem) ? points : random.Range(3, 7);
  if (panel) {
    panel->RivalScore += rival;
    panel->StartScoreBarUpdate(false);
    Events().Raise(match_event::PointsScored{Side::Rival, rival, panel->RivalScore, false});
  }

  const bool right = IsThemeItem(Player->Model().SelectedItem);
  // Which of the two cheers plays is only heard, so it does not draw from the game's stream.
  if (right)
    SoundRegistry::Instance().Play("Tobj" + std::to_string(platform::CosmeticRandom().Range(1, 3)));
  const int player = right ? points : random.Range(3, 7);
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
