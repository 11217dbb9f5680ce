// Bullet emission: the slot timers (delay, bursts, pauses, volley interval)
// and the fans they fire. Where a volley starts and whether a boss's slot may
// fire at all is the enemy type's business (FireOrigin); this file only runs
// the clocks and lays the bullets out.
#include "enemies/emission.h"

#include <cmath>

#include "core/globals.h"
#include "enemies/enemy.h"
#include "enemies/enemy_types.h"
#include "enemies/projectile.h"
#include "korvane_math.h"

namespace {

constexpr double kPi = 3.141592653589793;

double Radians(double degrees) {
  return degrees * kPi / 180.0;
}

// Angle of bullet i within a fan of `count`, in degrees. Bullets alternate
// sides outwards from the centre: odd fans start on the centre line, even
// fans straddle it half a spread either side.
double FanAngle(int i, int count, double spread) {
  if (count % 2 == 1) {
    if (i == 0) {
      return 0.0;
    }
    return i % 2 == 1 ? spread * (i + 1) / 2 : -spread * (i / 2);
  }
  const double half = spread / 2;
  if (i == 0) {
    return half;
  }
  if (i == 1) {
    return -half;
  }
  return i % 2 == 1 ? spread * (i - 1) / 2 + half : -(spread * i / 2 + half);
}

// One frame of a slot's clock. Returns true when a volley falls due.
bool AdvanceSlot(BulletDef* s) {
  s->elapsedFrames += 1;
  if (s->elapsedFrames < s->startDelay) {
    return false;
  }
  if (s->pauseLeft > 0) {
    // A pause waits for the burst that set it to be spent.
    if (s->burstLeft <= 0) {
      s->pauseLeft -= 1;
      if (s->pauseLeft <= 0) {
        s->burstLeft = s->burstFrames;
        s->burstCounter = 0;
      }
    }
    return false;
  }
  s->burstCounter += 1;
  s->burstLeft -= 1;
  if (s->burstLeft <= 0) {
    s->pauseLeft = s->pauseFrames;
  }
  return s->volleyInterval != 0 && s->burstCounter % s->volleyInterval == 0;
}

}  // namespace

int EmitVolley(Projectile* buffer, int position, int count, double ox, double oy, int mode,
               double px, double py, double spreadDegrees, double rotationDegrees, int speed,
               int damage, int image, int homingInterval, int homingTurnDegrees) {
  if (count < 1 || position < 0 || position >= kVolleyBufferSize) {
    return 0;
  }
  const int n = count < kVolleyBufferSize - position ? count : kVolleyBufferSize - position;

  // A zero-length aim divides by -1, leaving a direction of (0, 0): those
  // bullets sit still.
  double ux = px;
  double uy = py;
  if (mode == kAimAtPoint) {
    ux = px - ox;
    uy = py - oy;
  }
  const double length = VectorLength(ux, uy);
  ux /= length;
  uy /= length;

  const double rho = Radians(rotationDegrees);
  const double rx = ux * korvane_cos(rho) - uy * korvane_sin(rho);
  const double ry = ux * korvane_sin(rho) + uy * korvane_cos(rho);

  // The beam is emitted charging; it turns into the firing beam by itself.
  const int emittedImage = image == kBeamFiring ? kBeamCharging : image;
  for (int i = 0; i < n; ++i) {
    const double phi = Radians(FanAngle(i, count, spreadDegrees));
    Projectile& b = buffer[position + i];
    b.x = ox;
    b.y = oy;
    b.dirX = rx * korvane_cos(phi) - ry * korvane_sin(phi);
    b.dirY = rx * korvane_sin(phi) + ry * korvane_cos(phi);
    b.speed = speed;
    b.damage = damage;
    b.image = emittedImage;
    b.homingInterval = homingInterval;
    b.homingTurnDegrees = homingTurnDegrees;
  }
  return n;
}

int FireBulletSlots(Enemy* e, double ax, double ay, Projectile* buffer) {
  // A dying or spent enemy never fires again, and its slots stand still.
  if (e->deathTimer >= 1 || e->hitPoints < 1 || e->bulletSlotCount < 1) {
    return 0;
  }
  const int slots = e->bulletSlotCount < kMaxBulletSlots ? e->bulletSlotCount : kMaxBulletSlots;
  int written = 0;
  for (int i = 0; i < slots; ++i) {
    BulletDef& s = e->bulletSlots[i];
    // Slots keep their rhythm while FireOrigin silences them.
    if (!AdvanceSlot(&s)) {
      continue;
    }
    VolleyOrigin volleys[2];
    const int count = FireOrigin(*e, s, volleys);
    for (int v = 0; v < count; ++v) {
      const VolleyOrigin& o = volleys[v];
      const bool aimed = o.aimMode == kAimAtPoint;
      written +=
          EmitVolley(buffer, written, s.bulletsPerVolley, o.x, o.y, o.aimMode, aimed ? ax : -1.0,
                     aimed ? ay : 0.0, s.spreadDegrees, s.rotationDegrees + o.extraRotation,
                     s.bulletSpeed, s.damage, s.image, s.homingInterval, s.homingTurnDegrees);
    }
  }
  return written;
}
