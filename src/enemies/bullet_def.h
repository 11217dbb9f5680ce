// One firing pattern of "edit/bullet_edit.dat" and, once copied into an
// enemy's bullet slot, the run-time counters of that slot.
#pragma once

// Bullet definitions are indexed by their row identifier; 1..511 are usable,
// entry 0 is never filled (a list cannot name 0).
constexpr int kBulletTableSize = 512;

// Values of `kind`.
constexpr int kBulletKindMulti = 0;  // each volley aims at the player
constexpr int kBulletKindLine = 1;   // each volley flies along (-1, 0)

// Field order matters: it is the order the record is documented and dumped in.
struct BulletDef {
  int kind;               // kBulletKindMulti or kBulletKindLine
  int bulletsPerVolley;   // bullets fired at once; below 1 fires nothing
  double spreadDegrees;   // angle between neighbouring bullets of a volley
  int volleyInterval;     // frames between volleys within a burst; 0 disables the slot
  int startDelay;         // frames after the enemy starts before the slot may fire
  int bulletSpeed;        // pixels per frame
  int rotationDegrees;    // turn of the volley's central direction
  int burstFrames;        // frames a burst lasts
  int pauseFrames;        // frames a pause lasts
  int damage;             // hit points the ship loses per bullet
  int homingInterval;     // frames between homing corrections; 0 = no homing
  int homingTurnDegrees;  // largest turn of one correction
  int image;              // 1..5, the "EBullet" number
  // Run-time counters of a slot; never read from the file.
  int elapsedFrames;  // frames since the slot started
  int burstCounter;   // frames counted in the current burst
  int burstLeft;      // frames left in the current burst
  int pauseLeft;      // frames left in the current pause
  int ownerPart;      // part/phase type whose event attached the slot to a boss, or 0
};
