// The runway program; everything but the game's entry point lives in runway_app.
#include "app/StartGame.h"
#include "app/run.h"

int main(int argc, char** argv) {
  return runway::app::Main(argc, argv, runway::StartGame);
}
