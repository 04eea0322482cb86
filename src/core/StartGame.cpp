/*
 * Registers the component types first, then creates the scene object that carries the Entry
 * component.
 */
#include "core/StartGame.h"

#include "core/Entry.h"
#include "core/GameComponents.h"

namespace runway {

void StartGame(platform::Runtime& runtime) {
  RegisterGameComponents(runtime.GetResources().Components());
  runtime.GetScene().Create("Entry").AddComponent<Entry>();
}

}  // namespace runway
