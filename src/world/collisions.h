// Contact between the ship's side and the enemies' side, the kill award and
// the score multiplier the sword builds.
#pragma once

struct World;
struct Enemy;

// The ship's hit circle: its radius in whole pixels, around the point this
// far above the ship's y.
constexpr int kShipHitRadius = 10;

// Play-frame step 5.
void UpdateMultiplierTimer(World* world);
// Step 13, in this order.
void HitEnemies(World* world);
void HitShipByBullets(World* world);
void HitShipByBodies(World* world);
void SwordCancelsBullets(World* world);
