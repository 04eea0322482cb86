#include "app/StartGame.h"

#include "app/Entry.h"
#include "app/GameComponents.h"

namespace runway {

void StartGame(platform::Runtime& runtime) {
  LinkGame(runtime);
  RegisterGameComponents(runtime.GetResources().Components());
  // Before the Entry, whose start-up order starts the first worker.
  MakeManagers();
  runtime.GetScene().Create("Entry").AddComponent<Entry>();
}

}  // namespace runway
