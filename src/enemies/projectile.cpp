// One update of one projectile: lifetime, player-shot flight, the animated
// bullet and the two beam phases with their sounds, homing and flight.
#include "enemies/projectile.h"

#include <cmath>

#include "assets/sound_bank.h"
#include "core/globals.h"
#include "korvane_math.h"

namespace {

constexpr double kPi = 3.141592653589793;

constexpr int kLargeCellFrames = 5;  // updates per cell of the large bullet
constexpr int kLargeCells = 6;
constexpr int kBeamStepFrames = 3;  // updates per length step of the firing beam
constexpr int kChargeStepFrames = 2;
constexpr int kChargeCells = 8;         // steps of one charge cycle
constexpr int kChargeCyclesBefore = 2;  // cycles counted before the third one fires

void AnimateLargeBullet(Projectile* p) {
  if (p->age == 1) {
    PlayEffect(TheSoundBank, Sfx::Don21);
  }
  if (p->age % kLargeCellFrames == 0) {
    p->animFrame += 1;
    if (p->animFrame == kLargeCells) {
      p->animFrame = 0;
    }
  }
}

// The firing beam grows one step every few updates and dies at full length,
// its length left at the last cell.
void AnimateFiringBeam(Projectile* p) {
  if (p->age % kBeamStepFrames != 0) {
    return;
  }
  if (p->animFrame == 0) {
    PlayEffect(TheSoundBank, Sfx::Don04);
  }
  p->animFrame += 1;
  if (p->animFrame == kBeamCells) {
    p->alive = 0;
    p->animFrame = kBeamCells - 1;
  }
}

// Three charge cycles, each opening with the charge sound; the end of the
// third turns the beam into the firing beam, whose own sound comes with its
// first step in a later update.
void AnimateChargingBeam(Projectile* p) {
  if (p->age % kChargeStepFrames != 0) {
    return;
  }
  if (p->animFrame == 0) {
    PlayEffect(TheSoundBank, Sfx::Mecha20);
  }
  p->animFrame += 1;
  if (p->animFrame == kChargeCells) {
    p->animFrame = 0;
    if (p->beamCycles < kChargeCyclesBefore) {
      p->beamCycles += 1;
    } else {
      p->image = kBeamFiring;
    }
  }
}

// Turns the direction towards the target, the shorter way round, by at most
// the bullet's turn limit. `heading` is the reversed direction of the last
// update, so t is 0 when the bullet flies straight at the target. A bullet
// flying left has a heading of -0.0, which makes a target straight behind
// it come out at t = -pi and turn by -m: kept as is, it decides which way
// such a bullet swings round.
void Steer(Projectile* p) {
  const double m = std::abs(p->homingTurnDegrees) * kPi / 180.0;
  const double a = korvane_atan2(p->y - p->targetY, p->x - p->targetX);
  const double t = p->heading - a;
  double turn;
  if (m > std::abs(t)) {
    turn = -t;
  } else if ((t > 0.0 && std::abs(t) < kPi) || (t <= 0.0 && std::abs(t) >= kPi)) {
    turn = -m;
  } else {
    turn = m;
  }
  const double c = korvane_cos(turn);
  const double s = korvane_sin(turn);
  const double dx = p->dirX;
  const double dy = p->dirY;
  p->dirX = dx * c - dy * s;
  p->dirY = dx * s + dy * c;
}

void UpdateEnemyBullet(Projectile* p) {
  switch (p->image) {
    case kBulletLarge:
      AnimateLargeBullet(p);
      break;
    case kBeamFiring:
      AnimateFiringBeam(p);
      break;
    case kBeamCharging:
      AnimateChargingBeam(p);
      break;
    default:
      break;
  }
  if (p->homingInterval != 0 && p->age % p->homingInterval == 0 && p->homingTurnDegrees != 0) {
    Steer(p);
  }
  // Beams stand where they were fired, in both phases.
  if (p->image != kBeamFiring && p->image != kBeamCharging) {
    const double d = VectorLength(p->dirX, p->dirY);
    p->x += p->dirX / d * p->speed;
    p->y += p->dirY / d * p->speed;
  }
  p->heading = korvane_atan2(-p->dirY, -p->dirX);
}

}  // namespace

Projectile FreshProjectile() {
  Projectile p{};
  p.alive = 1;
  return p;
}

void UpdateProjectile(Projectile* p) {
  p->age += 1;
  if (p->age > kProjectileLifetime) {
    p->alive = 0;
  }
  if (p->age > kFrameWrap) {
    p->age = 0;
  }
  // The sword only follows the ship, and nothing moves twice in a frame.
  if (p->shotType != kShotSword && p->moved != 1) {
    if (p->owner == kOwnerPlayer) {
      // A zero direction divides by -1 and leaves the shot where it is.
      const double d = VectorLength(p->dirX, p->dirY);
      p->x += p->dirX / d * kPlayerShotSpeed;
      p->y += p->dirY / d * kPlayerShotSpeed;
    } else if (p->owner == kOwnerEnemy) {
      UpdateEnemyBullet(p);
    }
  }
  p->moved = 1;
}
