#pragma once
// The composition of the game: the component types templates name, and the callbacks by which the
// lower folders reach the upper ones (the layer order forbids the include).

#include "platform/resources.h"

namespace runway {
// Registers the game's component types under the names templates use, and links the layers (see
// LinkLayers): whatever makes the game's components from templates gets both.
void RegisterGameComponents(platform::ComponentRegistry& registry);
// Hands the game manager its start-up steps and records of the upper folders, and the start
// screen, the characters and the panels their way to the match controller. Idempotent.
void LinkLayers();
}  // namespace runway
