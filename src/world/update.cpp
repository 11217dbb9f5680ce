// Placeholder until this step is built: does nothing.
#include "world/world.h"

void UpdateWorld(World*) {}
