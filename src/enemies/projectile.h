// Projectiles: the one record behind player shots and enemy bullets, and the
// per-frame step that moves it (lifetime, animated bullets, charging and
// firing beams with their sounds, homing, straight flight).
#pragma once

#include <cstdint>

// `owner`
constexpr int kOwnerPlayer = 0;
constexpr int kOwnerEnemy = 1;

// Player `shotType`
constexpr int kShotStraight = 0;
constexpr int kShotAngledUp15 = 1;    // -15 degrees
constexpr int kShotAngledDown15 = 2;  // +15 degrees
constexpr int kShotAngledUp30 = 3;    // -30 degrees
constexpr int kShotAngledDown30 = 4;  // +30 degrees
constexpr int kShotBig = 5;
constexpr int kShotWave = 6;
constexpr int kShotSword = 100;  // the sword's invisible cutting shot

// Enemy bullet `image`: 1..3 plain, 4 the large animated bullet, and the beam
// ("EBullet5") enters the pool charging (6) and turns into the firing beam (5).
constexpr int kBulletSmall = 1;
constexpr int kBulletMedium = 3;
constexpr int kBulletLarge = 4;
constexpr int kBeamFiring = 5;
constexpr int kBeamCharging = 6;

// Projectiles live this many updates.
constexpr int kProjectileLifetime = 600;
// Player shots fly this many pixels per update, whatever their `speed`.
constexpr double kPlayerShotSpeed = 10.0;
// Cells of the firing beam's picture: its length grows one step per cell.
constexpr int kBeamCells = 41;

// Field order matters: it is the order the record is documented and dumped in.
struct Projectile {
  std::uint8_t alive;     // an enemy bullet with 0 is removed by its pool pass
  int age;                // updates since creation
  int image;              // enemy bullets: 1..4, kBeamCharging, kBeamFiring
  int owner;              // kOwnerPlayer or kOwnerEnemy
  int shotType;           // player shots: 0..6 or kShotSword; enemy bullets 0
  int beamCycles;         // charge cycles a charging beam has completed
  double x;               // centre
  double y;               //
  double dirX;            // direction; only its direction counts
  double dirY;            //
  double targetX;         // homing target, set before every update
  double targetY;         //
  int damage;             // hit points the target loses
  std::uint8_t moved;     // already updated in this frame
  int speed;              // enemy bullets: pixels per update
  int animFrame;          // animation cell; a firing beam's length step
  double heading;         // atan2(-dirY, -dirX) after each enemy-bullet update
  int homingInterval;     // updates between homing corrections; 0 = none
  int homingTurnDegrees;  // largest turn of one correction
};

// The default state volleys are built in: `alive` 1, every other field 0.
Projectile FreshProjectile();

// One update of one projectile. Plays the large-bullet and beam sounds
// through the shared sound bank (nothing when there is none).
void UpdateProjectile(Projectile* p);
