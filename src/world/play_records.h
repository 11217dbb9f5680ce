// The World's small records: the player's ship and the effects (explosions,
// sparks, slashes and the pickups, which share the effect pool).
#pragma once

#include <cstdint>

// Player `pose`
constexpr int kPoseRight = 0;
constexpr int kPoseNeutral = 1;
constexpr int kPoseLeft = 2;
constexpr int kPoseSword = 3;

constexpr int kMaxHp = 9;
constexpr int kMaxPowerLevel = 6;
constexpr int kMaxOptions = 3;
constexpr int kInvincibleFrames = 150;

// The ship's centre, which bullets, bodies, pickups and aimed fire go by,
// lies this far above its y.
constexpr double kShipCentreAbove = 10.0;
// The sword's cutting shot sits this far ahead of the ship, at its centre.
constexpr double kSwordReachX = 20.0;
constexpr double kSwordReachY = -10.0;

// Field order matters: it is the order the record is documented and dumped in.
struct Player {
  int frameCount;           // +1 per UpdatePlayer, for animation
  int hp;                   // 0..9
  int powerLevel;           // 1..6
  double x;                 // integer part within 45..595
  double y;                 // integer part within 40..440
  int pose;                 // kPoseRight, kPoseNeutral, kPoseLeft, kPoseSword
  int swordFrames;          // frames since the current swing started
  int swordCooldown;        // frames before another swing may start
  int swordStarted;         // 1 only in the frame a swing starts
  std::uint8_t dead;        // hit points reached 0
  std::uint8_t invincible;  // set by a hit
  int invincibleTimer;      // frames of invincibility left; rests at 150
  int swordLockout;         // 1 for the frame after a swing ends
  int optionCount;          // 0..3
  int optionAngle;          // option rotation, degrees
};

// Effect `kind`
constexpr int kEffectHitSpark = 0;
constexpr int kEffectExplosion = 1;
constexpr int kEffectLargeExplosion = 2;
constexpr int kEffectSwordSlash = 3;
constexpr int kPickupPower = 10;   // "POWER1": shot power level
constexpr int kPickupOption = 11;  // "POWER2": one more option
constexpr int kPickupHeal = 12;    // "POWER3": one hit point
inline bool IsPickup(int kind) {
  return kind >= kPickupPower && kind <= kPickupHeal;
}

struct Effect {
  int age;             // frames since creation
  int kind;            // kEffect..., kPickup...
  double x;            // centre, whole numbers when created
  double y;            //
  double driftX;       // pickups: pixels subtracted from x each frame
  double spin;         // random whole-degree angle in radians
  std::uint8_t alive;  // 0 once expired
};
