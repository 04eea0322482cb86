#pragma once
// The start-up check of what spans several assets: every item of the slot rows needs an object in
// the character model and a picture, and each of the four kicks must reach a clip of the model's
// animation controller that lands it. Run once the match controller has built its characters;
// throws platform::ContentError on the first fault. (The sound registry checks its own names.)

class MatchController;
struct OutfitCatalogue;

void CheckContent(const MatchController& match, const OutfitCatalogue& catalogue);
