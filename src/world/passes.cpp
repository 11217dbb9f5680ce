// Placeholder until this step is built: does nothing.
#include "world/passes.h"

void EnemyPass(World*) {}
void PlayerShotPass(World*) {}
void EnemyFiringPass(World*) {}
void EnemyBulletPass(World*) {}
