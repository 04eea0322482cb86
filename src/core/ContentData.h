#pragma once
// The game's read-only content records: outfit slots and items, outfit groups, grade titles by
// level with the nation flags, and the materials that show slots and numbers on the stage.
// Each record reads itself from its data asset and refuses content that breaks what the game
// relies on, naming the file and the key.

#include <map>
#include <string>
#include <vector>

#include "platform/resources.h"

// The outfit slots; the values are used as plain integers throughout.
enum class Slot {
  Jacket = 0,
  Dress = 1,
  Trousers = 2,
  HighHeels = 3,
  Shoes = 4,
  Prop = 5,
  Hair = 6
};
inline constexpr int kSlotCount = 7;
const char* SlotName(int slot);

// One slot row: the names of the items of one slot.
struct SlotItems {
  std::string Name;
  std::vector<std::string> Items;
};

// One theme of a match (an outfit group in the content): its title, the tier that sets the points
// of a right pick, and its target item per slot ("" for none).
struct Theme {
  std::string Title;
  int PointsTier = 0;
  std::string Jacket;
  std::string Dress;
  std::string Trousers;
  std::string HighHeels;
  std::string Shoes;
  std::string Prop;
  std::string Hair;

  // The target item of slot 0..6, or "" for another value.
  const std::string& SlotItem(int slot) const;
};

// The outfit slots with their items, and the themes a match is drawn from.
struct OutfitCatalogue {
  std::vector<SlotItems> Slots;
  std::vector<Theme> Themes;

  // The slot of an item name: the first row that lists it, or -1 (the empty name is in none).
  int SlotOf(const std::string& name) const;

  static OutfitCatalogue Read(const platform::JsonReader& reader, const nlohmann::json& json);
};

// The grade title of each level, and the nation flags of the leaderboard.
struct GradeTitles {
  std::vector<int> Levels;
  std::vector<std::string> Titles;
  std::vector<const platform::Sprite*> NationFlags;

  // Level -> grade title, pairing Levels[i] with Titles[i].
  std::map<int, std::string> TitleByLevel() const;
  static GradeTitles Read(const platform::JsonReader& reader, const nlohmann::json& json);
};

// The materials that mark the slot of each floor pattern, and the judges' number plates.
struct StageMaterials {
  const platform::Material* Hair = nullptr;
  const platform::Material* Jacket = nullptr;
  const platform::Material* Prop = nullptr;
  const platform::Material* Shoes = nullptr;
  const platform::Material* Trousers = nullptr;
  // Entry n shows the number n on a judge's score plate.
  std::vector<const platform::Material*> Numbers;

  static StageMaterials Read(const platform::JsonReader& reader, const nlohmann::json& json);
};

// Splits a names text into lines at "\n", "\r\n" or a lone "\r"; a terminator after the last
// line adds no empty entry.
std::vector<std::string> SplitLines(const std::string& text);
