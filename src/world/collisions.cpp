// Every contact between the ship's side and the enemies' side, decided once
// per play frame in whole pixels: shots and the sword against enemies and
// boss parts, bullets and beams against the ship, bodies against the ship,
// and the sword against bullets. Kills are scored here, and the multiplier
// the sword builds lives here.
#include "world/collisions.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "assets/sound_bank.h"
#include "core/globals.h"
#include "enemies/damage.h"
#include "enemies/enemy.h"
#include "enemies/enemy_types.h"
#include "enemies/projectile.h"
#include "korvane_math.h"
#include "world/effects.h"
#include "world/world.h"

namespace {

// Hit circles, in whole pixels.
constexpr int kSwordRadius = 50;
constexpr int kBigShotRadius = 35;
constexpr int kWaveShotRadius = 40;
constexpr int kMediumBulletRadius = 10;
constexpr int kLargeBulletRadius = 25;
constexpr int kPlainBulletRadius = 5;

// The sword and the heavy shots deal fixed damage; the others carry theirs.
constexpr int kSwordDamage = 120;
constexpr int kBigShotDamage = 30;
constexpr int kWaveShotDamage = 35;

// Each bullet the sword cuts raises the multiplier by this much.
constexpr double kMultiplierStep = 0.1;
// Boss parts: each hit point the ship has left adds this to the kill factor.
constexpr double kBossBonusPerHp = 0.2;
// The sword doubles what a kill is worth.
constexpr double kSwordKillFactor = 2.0;

// Every third hit point lost sounds the heavy-damage alarm.
constexpr int kCrashEvery = 3;

// The firing beam's picture: its centre lies ahead of the bullet by these
// shares of its direction, plus a few pixels down; 50 pixels either side of
// its axis; its length grows by 640/41 pixels a step.
constexpr double kBeamAheadX = 560.0 / 2.1;
constexpr double kBeamAheadY = 276.0;
constexpr double kBeamDrop = 5.0;
constexpr double kBeamHalfWidth = 50.0;
constexpr int kBeamFullLength = 640;
// Stand-ins that keep the beam formulas clear of divisions by zero.
constexpr double kVerticalSlope = 999999999.0;
constexpr double kTinyShare = 1e-10;

// Whole pixels, kept as doubles so a far-flung position cannot overflow.
struct Point {
  double x;
  double y;
};

Point Truncated(double x, double y) {
  return {std::trunc(x), std::trunc(y)};
}

Point ShipPoint(const Player& ship) {
  return Truncated(ship.x, ship.y - kShipCentreAbove);
}

// Strict, on whole pixels; an exact overlap is distance -1 and always hits.
bool CirclesTouch(Point a, Point b, double radii) {
  const double dx = a.x - b.x;
  const double dy = a.y - b.y;
  // The distance is at least the gap along either axis, so a gap of the
  // radii or more already rules a hit out; most pairs of a busy frame end
  // here without a square root.
  if (radii > 0.0 && (std::fabs(dx) >= radii || std::fabs(dy) >= radii)) {
    return false;
  }
  return VectorLength(dx, dy) < radii;
}

int ShotRadius(const Projectile& shot) {
  switch (shot.shotType) {
    case kShotBig:
      return kBigShotRadius;
    case kShotWave:
      return kWaveShotRadius;
    case kShotSword:
      return kSwordRadius;
    default:
      return 0;  // the enemy's circle alone
  }
}

int BulletRadius(const Projectile& bullet) {
  switch (bullet.image) {
    case kBulletMedium:
      return kMediumBulletRadius;
    case kBulletLarge:
      return kLargeBulletRadius;
    default:
      return kPlainBulletRadius;
  }
}

// An enemy whose radius truncates below 1 can never be hit or touched.
double BodyRadius(const Enemy& e) {
  return std::trunc(e.hitRadius);
}

// The part of a multi-part boss `shot` hits: the first in part order whose
// circle is present and whose break sequence is not running; -1 for none.
int PartHit(const Enemy& e, Point at, int shotRadius) {
  int xs[kMaxBossParts];
  int ys[kMaxBossParts];
  int radii[kMaxBossParts];
  const int parts = GetPartCentres(e, xs, ys);
  GetPartRadii(e, radii);
  for (int k = 0; k < parts; ++k) {
    if (radii[k] == 0 || e.partTimers[k] != 0) {
      continue;
    }
    if (CirclesTouch({static_cast<double>(xs[k]), static_cast<double>(ys[k])}, at,
                     radii[k] + shotRadius)) {
      return k;
    }
  }
  return -1;
}

struct ShotHit {
  bool hit;
  int part;  // -1 for the body
};

// What a shot is tested against, gathered once per pass: enemy records are
// large and far apart in memory, and a busy frame tests every shot against
// every enemy. Nothing gathered here changes while shots hit.
struct Target {
  Point centre;
  double bodyRadius;
  bool throughParts;
};

Target TargetOf(const Enemy& e) {
  return {Truncated(e.x, e.y), BodyRadius(e), IsHitThroughParts(e.type)};
}

ShotHit ShotTouches(const Projectile& shot, Point at, int shotRadius, const Enemy& e,
                    const Target& target) {
  // Each swing cuts an enemy once.
  if (shot.shotType == kShotSword && e.swordHit != 0) {
    return {false, -1};
  }
  if (target.throughParts) {
    const int part = PartHit(e, at, shotRadius);
    return {part >= 0, part};
  }
  if (target.bodyRadius <= 0.0) {
    return {false, -1};
  }
  return {CirclesTouch(target.centre, at, target.bodyRadius + shotRadius), -1};
}

// Truncated toward zero in double precision; a sum beyond the int range
// stops at its edge instead of wrapping.
int AddScaledPoints(int total, int points, double factor) {
  const double sum = std::trunc(points * factor + total);
  if (sum >= static_cast<double>(INT_MAX)) {
    return INT_MAX;
  }
  if (sum <= static_cast<double>(INT_MIN)) {
    return INT_MIN;
  }
  return static_cast<int>(sum);
}

void AwardKill(World* world, Enemy& e, bool bySword) {
  SpawnEnemyEffects(world, e, -1, -1);
  double factor = bySword ? world->scoreMultiplier * kSwordKillFactor : world->scoreMultiplier;
  if (IsHitThroughParts(e.type)) {
    factor = world->player.hp * kBossBonusPerHp + factor;
  }
  world->score = AddScaledPoints(world->score, e.scoreValue, factor);
  world->stageScore = AddScaledPoints(world->stageScore, e.scoreValue, factor);
  e.killHandled = 1;
  PlayEffect(TheSoundBank, Sfx::Bom06);
  // A kill keeps a running multiplier alive; only the sword starts one.
  if (world->multiplierTimer != 0) {
    world->multiplierTimer = kMultiplierFrames;
  }
  // The hit point pickup is the sword's reward alone.
  if (e.dropItem != kNoDrop && (bySword || e.dropItem != kPickupHeal)) {
    AddEffect(world, e.dropItem, std::trunc(e.x), std::trunc(e.y));
  }
}

// Applies one shot's hit on `e`; true when the shot is spent.
bool ApplyShotHit(World* world, const Projectile& shot, Enemy& e, int part) {
  const Point at = Truncated(shot.x, shot.y);
  bool spent = true;
  switch (shot.shotType) {
    case kShotSword:
      e.swordHit = 1;
      if (e.killHandled == 0) {
        TakeDamage(&e, kSwordDamage, part);
      }
      spent = false;
      break;
    case kShotBig:
    case kShotWave:
      AddEffect(world, kEffectHitSpark, at.x, at.y);
      if (e.killHandled == 0) {
        TakeDamage(&e, shot.shotType == kShotBig ? kBigShotDamage : kWaveShotDamage, part);
      }
      break;
    default:
      AddEffect(world, kEffectHitSpark, at.x, at.y);
      if (e.killHandled == 0) {
        TakeDamage(&e, shot.damage, part);
      }
      break;
  }
  if (e.deathTimer > 0 && e.killHandled == 0) {
    AwardKill(world, e, shot.shotType == kShotSword);
  }
  return spent;
}

// A hit that costs the ship: an option, hit points, perhaps its life.
void WoundShip(Player& ship, int damage) {
  if (ship.optionCount > 0) {
    ship.optionCount -= 1;
  }
  ship.hp -= damage;
  if (ship.hp % kCrashEvery == 0) {
    PlayEffect(TheSoundBank, Sfx::Crash16C);
  }
  if (ship.hp <= 0) {
    ship.hp = 0;
    ship.dead = 1;
  }
  ship.invincible = 1;
}

bool Between(double value, double a, double b) {
  return value >= std::min(a, b) && value <= std::max(a, b);
}

// The firing beam is a rectangle 100 pixels wide and 2L long whose centre
// lies ahead of the bullet: the ship point must lie between the two lines
// parallel to its axis and between the two across it.
bool BeamTouches(const Projectile& beam, Point ship) {
  const double X = ship.x;
  const double Y = ship.y;
  const double m = beam.dirX == 0.0 ? kVerticalSlope : beam.dirY / beam.dirX;
  const double mAcross = -1.0 / m;
  double c = korvane_cos(beam.heading);
  double s = korvane_sin(beam.heading);
  const double cx = beam.x - c * kBeamAheadX;
  const double cy = beam.y - s * kBeamAheadY + kBeamDrop;
  const double k1 = cy - cx * m;
  const double k2 = cy - cx * mAcross;
  if (c == 0.0) {
    c = kTinyShare;
  }
  if (s == 0.0) {
    s = kTinyShare;
  }

  const double w = kBeamHalfWidth / c;
  if (!Between(Y, k1 - w + X * m, k1 + w + X * m)) {
    return false;
  }

  const int halfLength = beam.animFrame * kBeamFullLength / kBeamCells / 2;
  if (!std::isfinite(mAcross)) {
    // A horizontal beam has vertical ends, which the slope form cannot
    // express: measure along x instead, as the rectangle says.
    return std::fabs(X - cx) <= halfLength;
  }
  const double h = halfLength / s;
  return Between(Y, k2 - h + X * mAcross, k2 + h + X * mAcross);
}

bool BulletTouchesShip(const Projectile& bullet, Point ship) {
  if (bullet.image == kBeamFiring) {
    return BeamTouches(bullet, ship);
  }
  return CirclesTouch(Truncated(bullet.x, bullet.y), ship, BulletRadius(bullet) + kShipHitRadius);
}

bool SwordCanCancel(const Projectile& bullet) {
  return bullet.image == kBulletSmall || bullet.image == kBulletMedium;
}

}  // namespace

void UpdateMultiplierTimer(World* world) {
  if (world->multiplierTimer > 0) {
    world->multiplierTimer -= 1;
  } else {
    world->multiplierTimer = 0;
    world->scoreMultiplier = kMinMultiplier;
  }
}

void HitEnemies(World* world) {
  // Spent shots are marked by pool slot and compacted once at the end, so a
  // frame in which many shots hit stays linear. Nothing in the pass looks at
  // a shot's list position, so this is the same as removing each at once and
  // going on with the shot that takes its place.
  std::uint8_t spent[kMaxPlayerShots] = {};
  int firstSpent = world->shotCount;
  const Projectile* const slots = world->playerShots.records;
  const bool swinging = world->player.pose == kPoseSword;
  Target targets[kMaxLiveEnemies];
  for (int j = 0; j < world->enemyCount; ++j) {
    targets[j] = TargetOf(LiveEnemy(world, j));
  }

  for (int i = 0; i < world->shotCount; ++i) {
    // With no enemy to test against, nothing happens to any shot, the
    // finished sword included (the end of the frame removes it).
    if (world->enemyCount == 0) {
      break;
    }
    const Projectile& shot = PlayerShot(world, i);
    bool isSpent = false;
    if (shot.shotType == kShotSword && !swinging) {
      isSpent = true;
    } else {
      const Point at = Truncated(shot.x, shot.y);
      const int shotRadius = ShotRadius(shot);
      const bool sword = shot.shotType == kShotSword;
      for (int j = 0; j < world->enemyCount; ++j) {
        const Target& target = targets[j];
        // Most pairs are far apart: rule them out on the gathered circle
        // before touching the enemy's record.
        if (!sword && !target.throughParts &&
            (target.bodyRadius <= 0.0 ||
             !CirclesTouch(target.centre, at, target.bodyRadius + shotRadius))) {
          continue;
        }
        Enemy& e = LiveEnemy(world, j);
        const ShotHit hit = ShotTouches(shot, at, shotRadius, e, target);
        if (hit.hit) {
          isSpent = ApplyShotHit(world, shot, e, hit.part);
          break;
        }
      }
    }
    if (isSpent) {
      spent[&shot - slots] = 1;
      firstSpent = std::min(firstSpent, i);
    }
  }

  if (firstSpent < world->shotCount) {
    PoolRemoveWhere(world->playerShots, world->shotCount, firstSpent,
                    [&](const Projectile& shot) { return spent[&shot - slots] != 0; });
  }
}

void HitShipByBullets(World* world) {
  Player& ship = world->player;
  const Point at = ShipPoint(ship);
  for (int i = 0; i < world->bulletCount; ++i) {
    const Projectile& bullet = EnemyBullet(world, i);
    if (!BulletTouchesShip(bullet, at)) {
      continue;
    }
    if (ship.invincible == 0) {
      PlayEffect(TheSoundBank, Sfx::Shoot07);
      WoundShip(ship, bullet.damage);
    }
    // An invincible ship still absorbs the bullet; a beam keeps firing.
    if (bullet.image != kBeamFiring) {
      PoolRemove(world->enemyBullets, world->bulletCount, i);
    }
    return;
  }
}

void HitShipByBodies(World* world) {
  Player& ship = world->player;
  const Point at = ShipPoint(ship);
  for (int j = 0; j < world->enemyCount; ++j) {
    const Enemy& e = LiveEnemy(world, j);
    const double radius = BodyRadius(e);
    if (radius <= 0.0 || !BodyHurtsShip(e.type) || e.killHandled != 0) {
      continue;
    }
    if (!CirclesTouch(Truncated(e.x, e.y), at, radius + kShipHitRadius)) {
      continue;
    }
    if (ship.invincible == 0) {
      PlayEffect(TheSoundBank, Sfx::Shoot07);
      WoundShip(ship, 1);
    }
    return;
  }
}

void SwordCancelsBullets(World* world) {
  // Cut bullets are marked by pool slot and compacted once, as in HitEnemies.
  std::uint8_t cut[kMaxEnemyBullets] = {};
  int firstCut = world->bulletCount;
  const Projectile* const slots = world->enemyBullets.records;

  for (int i = 0; i < world->shotCount; ++i) {
    const Projectile& sword = PlayerShot(world, i);
    if (sword.shotType != kShotSword) {
      continue;
    }
    const Point blade = Truncated(sword.x, sword.y);
    for (int b = 0; b < world->bulletCount; ++b) {
      const Projectile& bullet = EnemyBullet(world, b);
      if (cut[&bullet - slots] != 0 || !SwordCanCancel(bullet)) {
        continue;
      }
      const Point at = Truncated(bullet.x, bullet.y);
      if (!CirclesTouch(blade, at, BulletRadius(bullet) + kSwordRadius)) {
        continue;
      }
      world->scoreMultiplier = std::min(world->scoreMultiplier + kMultiplierStep, kMaxMultiplier);
      world->multiplierTimer = kMultiplierFrames;
      cut[&bullet - slots] = 1;
      firstCut = std::min(firstCut, b);
      AddEffect(world, kEffectSwordSlash, at.x, at.y);
    }
  }

  if (firstCut < world->bulletCount) {
    PoolRemoveWhere(world->enemyBullets, world->bulletCount, firstCut,
                    [&](const Projectile& bullet) { return cut[&bullet - slots] != 0; });
  }
}
