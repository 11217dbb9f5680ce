// The play frame's passes over the World's lists: enemies, player shots,
// enemy firing and enemy bullets. UpdateWorld runs them in this order, with
// the ship's volley between the enemy pass and the player-shot pass.
#pragma once

struct World;

// Frees inactive enemies, updates the rest (ENEMY7 turrets aimed at the
// ship first), requests a dying boss's explosions and its parts' break
// explosions.
void EnemyPass(World* world);
// Moves the player shots (the sword kept in front of the ship) and removes
// those that left the area.
void PlayerShotPass(World* world);
// Every enemy fires its due volleys into the bullet pool.
void EnemyFiringPass(World* world);
// Moves the enemy bullets (homing on the ship) and removes the dead and the
// departed; a living beam stays wherever it is.
void EnemyBulletPass(World* world);
