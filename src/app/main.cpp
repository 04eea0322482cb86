// The whole program, window included: runway-window natively (runway turns into it for a window
// run) and the browser build's headless runway_node. Everything but the game's entry point lives
// in runway_app.
#include "app/StartGame.h"
#include "app/run.h"

int main(int argc, char** argv) {
  return runway::app::Main(argc, argv, runway::StartGame);
}
