// Korvane: the game. It takes no arguments. It finds the folder that holds
// its data ("edit", the asset archives, "save"), wherever it was started
// from, and runs there.
#include <cstdio>
#include <string>

#include "app/game_folder.h"
#include "app/main_loop.h"

int main(int, char** argv) {
  std::string error;
  if (!EnterGameFolder(argv[0], &error)) {
    std::fprintf(stderr, "korvane: %s\n", error.c_str());
    return 1;
  }
  App* app = StartUp(StartUpMode::Game);
  if (app->startFailed) {
    ShutDown(app);
    return 1;
  }
  while (RunFrame(app)) {
  }
  ShutDown(app);
  return 0;
}
