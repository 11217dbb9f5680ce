// Effects and pickups in the World: creation, ageing, drift, collection, and
// the explosions a destroyed enemy or a breaking boss part sets off.
#pragma once

struct World;
struct Enemy;

// Appends an effect of `kind` at (x, y), truncated; dropped when 100 exist.
// Draws one number from the shared random generator for its spin.
void AddEffect(World* world, int kind, double x, double y);
// Ages every effect, drifts the pickups, removes the expired and departed.
void UpdateEffects(World* world);
// Pickups the ship touches: power level, options, hit points.
void CollectPickups(World* world);
// The death explosion of `e` (part -1) or the break explosion of one of its
// parts on every 29th value of `counter`.
void SpawnEnemyEffects(World* world, const Enemy& e, int part, int counter);
// The HUD fades while the ship flies over its corner.
void UpdateHudOpacity(World* world);
