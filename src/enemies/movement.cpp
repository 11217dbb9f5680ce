// Placeholder until this step is built: does nothing.
#include "enemies/movement.h"

void UpdateEnemy(Enemy*) {}
