#pragma once
#include "platform/runtime.h"

namespace runway {
// The composition root: makes the game work on `runtime` (LinkGame), registers the game's
// component types and creates the start scene's Entry object, which runs the start-up order. Throws
// platform::ContentError on broken or missing content.
void StartGame(platform::Runtime& runtime);
}  // namespace runway
