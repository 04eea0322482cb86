#pragma once
#include "platform/resources.h"

namespace runway {
// Registers the game's component types under the names templates use.
void RegisterGameComponents(platform::ComponentRegistry& registry);
}  // namespace runway
