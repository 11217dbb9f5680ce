// Korvane: the game. It takes no arguments and runs in its working
// directory, where it finds "edit", "save" and the asset archives.
#include "app/main_loop.h"

int main() {
  App* app = StartUp();
  while (RunFrame(app)) {
  }
  ShutDown(app);
  return 0;
}
