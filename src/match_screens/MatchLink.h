#pragma once
// What the in-match and result panels ask of the match that runs them, kept by the game context
// of the run. The match controller sits above the screens, so the composition root (src/app/)
// fills this in; an empty entry answers nothing (no character, no theme, no pictures).

#include <functional>
#include <map>
#include <string>

#include "core/ContextManager.h"

namespace platform {
struct Sprite;
}
class RunwayCharacter;

struct MatchLink : ContextManager<MatchLink> {
  using Pictures = std::map<std::string, const platform::Sprite*>;

  std::function<RunwayCharacter*()> player;
  std::function<RunwayCharacter*()> rival;
  // The camera's flight to the walk start, at whose end the walk begins.
  std::function<void()> fly_to_start;
  // The theme's title and the picture of each item name.
  std::function<const std::string&()> theme;
  std::function<const Pictures&()> item_pictures;
  // Whether the item is the theme's own for its slot.
  std::function<bool(const std::string&)> is_theme_item;
  // A pick by the player: its effect and the close-up.
  std::function<void(const std::string&)> close_up;
};
