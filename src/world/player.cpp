// Placeholder until this step is built: does nothing.
#include "world/player.h"

void UpdatePlayer(World*) {}
void FirePlayerShots(World*) {}
void AddSwordShot(World*) {}
void OptionPositions(const Player&, int[], int[]) {}
