// The play frame's passes over the World's lists: enemies, player shots,
// enemy firing and enemy bullets.
#pragma once

struct World;

// Step 7: frees inactive enemies, updates the rest, requests their death and
// part-break explosions.
void EnemyPass(World* world);
// Step 10: moves the player shots and removes those that left the area.
void PlayerShotPass(World* world);
// Step 11: every enemy fires its due volleys into the bullet pool.
void EnemyFiringPass(World* world);
// Step 12: moves the enemy bullets and removes the dead and the departed.
void EnemyBulletPass(World* world);
