#pragma once
// The start-up check of what spans several assets: every item of the slot rows needs an object in
// the character model and a picture, and every sound the game plays must be registered. Run once
// the match controller has built its characters; throws platform::ContentError on the first fault.

#include <string>
#include <vector>

// The names of every sound the game plays.
const std::vector<std::string>& PlayedSoundNames();

void CheckContent();
