#include "app/StartGame.h"

#include "app/Entry.h"
#include "app/GameComponents.h"

namespace runway {

void StartGame(platform::Runtime& runtime) {
  LinkGame(runtime);
  RegisterGameComponents(runtime.GetResources().Components());
  // A screen is made from its template only when first shown, mid-match for some: its faults
  // stop the start instead.
  runtime.GetResources().CheckTemplates("Prefabs");
  // Before the Entry, whose start-up order starts the first worker.
  MakeManagers();
  runtime.GetScene().Create("Entry").AddComponent<Entry>();
}

}  // namespace runway
