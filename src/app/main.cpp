// The runway program; everything but the game's entry point lives in runway_app.
#include "app/run.h"
#include "app/StartGame.h"

int main(int argc, char** argv) {
  return runway::app::Main(argc, argv, runway::StartGame);
}
