#pragma once
// The composition of the game: the component types templates name, and the callbacks by which the
// lower folders reach the upper ones (the layer order forbids the include).

#include "platform/resources.h"
#include "platform/runtime.h"

namespace runway {
// Makes the game work on `runtime` (the game context), links the layers (LinkLayers) and makes,
// on this thread, the managers a worker thread reaches, so that a worker only reads them. Before
// anything of the game runs: the program does it in StartGame, a test after making its runtime.
void LinkGame(platform::Runtime& runtime);
// Makes the run's plain managers on this thread, in one fixed order, before anything of the game
// runs (StartGame); asking for another one afterwards is a programming error. Throws
// platform::ContentError when the game manager finds the content broken.
void MakeManagers();
// Hands the game manager its start-up steps and records of the upper folders, and the start
// screen, the characters and the panels their way to the match controller. Idempotent.
void LinkLayers();
// Registers the game's component types under the names templates use.
void RegisterGameComponents(platform::ComponentRegistry& registry);
}  // namespace runway
