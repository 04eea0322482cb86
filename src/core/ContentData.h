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
enum class ObjEnum {
  Jacket = 0,
  Dress = 1,
  Trousers = 2,
  HhShoes = 3,
  Shoes = 4,
  Prop = 5,
  Hair = 6
};
inline constexpr int kSlotCount = 7;
const char* SlotName(int slot);

// One slot row: the names of the items of one slot.
struct Enums {
  std::string EnumName;
  std::vector<std::string> vsObjs;
};

// One outfit group, the theme of a match: its title, the points of a right pick and its target
// item per slot ("" for none).
struct Group {
  std::string GroupName;
  int Index = 0;
  std::string Jacket;
  std::string Dress;
  std::string Trousers;
  std::string HhShoes;
  std::string Shoes;
  std::string Prop;
  std::string Hair;

  // The target item of slot 0..6, or "" for another value.
  const std::string& SlotItem(int slot) const;
};

struct ExcelLoadData {
  std::vector<Enums> keyValueObjs;
  std::vector<Group> GroupKeyValues;

  // The slot of an item name: the first row that lists it, or -1 (the empty name is in none).
  int SlotOf(const std::string& name) const;

  static ExcelLoadData Read(const platform::JsonReader& reader, const nlohmann::json& json);
};

struct GradingData {
  std::vector<int> Levelvs;
  std::vector<std::string> GradingStrings;
  std::vector<const platform::Sprite*> NationSprites;

  // Level -> grade title, pairing Levelvs[i] with GradingStrings[i].
  std::map<int, std::string> GetKeyValues() const;
  static GradingData Read(const platform::JsonReader& reader, const nlohmann::json& json);
};

struct MaterialsData {
  const platform::Material* Hair = nullptr;
  const platform::Material* Jacket = nullptr;
  const platform::Material* Prop = nullptr;
  const platform::Material* Shoes = nullptr;
  const platform::Material* Trousers = nullptr;
  // Entry n shows the number n on a judge's score plate.
  std::vector<const platform::Material*> MathMaterials;

  static MaterialsData Read(const platform::JsonReader& reader, const nlohmann::json& json);
};

// Splits a names text into lines at "\n", "\r\n" or a lone "\r"; a terminator after the last
// line adds no empty entry.
std::vector<std::string> SplitLines(const std::string& text);
