// Placeholder until this step is built: does nothing.
#include "world/collisions.h"

void UpdateMultiplierTimer(World*) {}
void HitEnemies(World*) {}
void HitShipByBullets(World*) {}
void HitShipByBodies(World*) {}
void SwordCancelsBullets(World*) {}
