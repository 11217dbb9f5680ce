// Placeholder until this step is built: does nothing.
#include "world/effects.h"

void AddEffect(World*, int, double, double) {}
void UpdateEffects(World*) {}
void CollectPickups(World*) {}
void SpawnEnemyEffects(World*, const Enemy&, int, int) {}
void UpdateHudOpacity(World*) {}
