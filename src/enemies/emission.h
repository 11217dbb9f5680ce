// Bullet emission: every slot of an enemy runs its delay, bursts and pauses
// and writes the fans that fall due into a small buffer of fresh
// projectiles, which the World then appends to its bullet pool.
#pragma once

#include "enemies/bullet_def.h"

struct Enemy;
struct Projectile;

// Bullets one enemy may write in one frame; a volley beyond it is cut short.
constexpr int kVolleyBufferSize = 100;

// Advances every slot of `e` by one frame and writes the volleys due into
// `buffer` (kVolleyBufferSize fresh records), aimed at (ax, ay). Returns the
// number of bullets written.
int FireBulletSlots(Enemy* e, double ax, double ay, Projectile* buffer);

// Writes one fan of `count` bullets from buffer[position] on (never past
// kVolleyBufferSize) and returns how many it wrote. Mode kAimAtPoint aims at
// (px, py); kAimAlongLine flies along the direction (px, py).
int EmitVolley(Projectile* buffer, int position, int count, double ox, double oy, int mode,
               double px, double py, double spreadDegrees, double rotationDegrees, int speed,
               int damage, int image, int homingInterval, int homingTurnDegrees);
