// Effects and pickups share one pool of 100: sparks, explosions and slashes
// age out on their own, pickups drift until the ship collects them or they
// leave the screen.
#include "world/effects.h"

#include <cmath>

#include "assets/sound_bank.h"
#include "core/globals.h"
#include "enemies/enemy.h"
#include "enemies/enemy_types.h"
#include "world/world.h"

namespace {

constexpr double kPi = 3.141592653589793;

// Frames an effect is alive, counted from its creation; it is aged once
// before it is first drawn, so it shows one frame less.
constexpr int kHitSparkFrames = 12;
constexpr int kExplosionFrames = 32;
constexpr int kSwordSlashFrames = 11;

// Pickups start drifting right, slow down and turn left, speeding up by
// 1/45 pixel per frame until they fly 2 pixels per frame.
constexpr double kPickupStartDrift = -0.5;
constexpr double kPickupDriftStep = 0.022222222222222223;
constexpr double kPickupMaxDrift = 2.0;

// Effects this far beyond a screen edge are gone for good.
constexpr double kMarginX = 64.0;
constexpr double kMarginY = 48.0;
constexpr double kScreenWidth = 640.0;
constexpr double kScreenHeight = 480.0;

// The ship's reach for pickups, measured from its centre, strictly less.
constexpr double kPickupReach = 30.0;
// Points for a pickup whose gain is already at its cap; not multiplied.
constexpr int kCappedPickupBonus = 1000;

// Enemies whose death is one large explosion: the heavy gunships.
constexpr int kLargeDeathTypes[] = {4, 6, 8};  // "ENEMY5", "ENEMY7", "ENEMY10"

// A dying boss scatters an explosion every 5th frame and a stage boss plays
// its explosion sound every 10th, the sound only in the first 421 frames of
// its death and the explosions only in the first 420.
constexpr int kScatterPeriod = 5;
constexpr int kBlastSoundPeriod = 10;
constexpr int kStageBossBlastsUntil = 180;

// A breaking part explodes on the timer values that are multiples of this:
// 58 and 29 of its 60.
constexpr int kPartBreakPeriod = 29;

// The HUD corner the ship can hide behind, and the fade per frame.
constexpr double kHudCornerRight = 324.0;
constexpr double kHudCornerTop = 388.0;
constexpr int kHudFadeStep = 20;
constexpr int kHudMinAlpha = 64;
constexpr int kHudMaxAlpha = 255;

bool HasLargeDeath(int type) {
  for (int large : kLargeDeathTypes) {
    if (large == type) {
      return true;
    }
  }
  return false;
}

void AgeEffect(Effect& fx) {
  fx.age += 1;
  switch (fx.kind) {
    case kEffectHitSpark:
      if (fx.age >= kHitSparkFrames) {
        fx.alive = 0;
      }
      break;
    case kEffectExplosion:
    case kEffectLargeExplosion:
      if (fx.age >= kExplosionFrames) {
        fx.alive = 0;
      }
      break;
    case kEffectSwordSlash:
      if (fx.age >= kSwordSlashFrames) {
        fx.alive = 0;
      }
      break;
    case kPickupPower:
    case kPickupOption:
    case kPickupHeal:
      fx.driftX += kPickupDriftStep;
      if (fx.driftX > kPickupMaxDrift) {
        fx.driftX = kPickupMaxDrift;
      }
      fx.x -= fx.driftX;
      break;
    default:
      break;
  }
}

// Compared on the truncated position, in doubles, so a far-flung position
// cannot overflow an int.
bool IsGone(const Effect& fx) {
  if (fx.alive == 0) {
    return true;
  }
  const double x = std::trunc(fx.x);
  const double y = std::trunc(fx.y);
  return x + kMarginX < 0.0 || x + kMarginX > kScreenWidth + 2 * kMarginX || y + kMarginY < 0.0 ||
         y + kMarginY > kScreenHeight + 2 * kMarginY;
}

void AddBonus(World* world, int points) {
  world->score += points;
  world->stageScore += points;
}

void GrantPickup(World* world, int kind) {
  Player& ship = world->player;
  switch (kind) {
    case kPickupPower:
      if (ship.powerLevel < kMaxPowerLevel) {
        ship.powerLevel += 1;
      } else {
        AddBonus(world, kCappedPickupBonus);
      }
      break;
    case kPickupOption:
      if (ship.optionCount < kMaxOptions) {
        ship.optionCount += 1;
      } else {
        AddBonus(world, kCappedPickupBonus);
      }
      break;
    case kPickupHeal:
      if (ship.hp < kMaxHp) {
        ship.hp += 1;
      }
      break;
    default:
      break;
  }
}

bool TouchesShip(const Effect& pickup, const Player& ship) {
  const double dx = std::trunc(pickup.x) - std::trunc(ship.x);
  const double dy = std::trunc(pickup.y) - std::trunc(ship.y - kShipCentreAbove);
  return std::sqrt(dx * dx + dy * dy) < kPickupReach;
}

// Explosions scattered uniformly over the boss's picture. The two draws are
// sequenced: the shared generator must be read in a fixed order.
void ScatterBossExplosion(World* world, const Enemy& e) {
  int width = 0;
  int height = 0;
  if (!ExplosionArea(e.type, &width, &height)) {
    return;
  }
  const int r1 = SharedRandom() % 2000;
  const int r2 = SharedRandom() % 2000;
  const double x = e.x + (1.0 - r1 / 1000.0) * width * 0.5;
  const double y = e.y + (1.0 - r2 / 1000.0) * height * 0.5;
  AddEffect(world, kEffectExplosion, std::trunc(x), std::trunc(y));
}

}  // namespace

void AddEffect(World* world, int kind, double x, double y) {
  Effect* fx = PoolAppend(world->effects, world->effectCount);
  if (fx == nullptr) {
    return;
  }
  fx->age = 0;
  fx->kind = kind;
  fx->x = std::trunc(x);
  fx->y = std::trunc(y);
  fx->driftX = IsPickup(kind) ? kPickupStartDrift : 0.0;
  fx->spin = (SharedRandom() % 360) * kPi / 180;
  fx->alive = 1;
}

void UpdateEffects(World* world) {
  for (int i = 0; i < world->effectCount; ++i) {
    AgeEffect(WorldEffect(world, i));
  }
  PoolRemoveWhere(world->effects, world->effectCount, 0, IsGone);
}

void CollectPickups(World* world) {
  int i = 0;
  while (i < world->effectCount) {
    const Effect& fx = WorldEffect(world, i);
    if (!IsPickup(fx.kind) || !TouchesShip(fx, world->player)) {
      ++i;
      continue;
    }
    GrantPickup(world, fx.kind);
    PlayEffect(TheSoundBank, Sfx::Power14);
    // The next pickup moves into this place and is examined next.
    PoolRemove(world->effects, world->effectCount, i);
  }
}

void SpawnEnemyEffects(World* world, const Enemy& e, int part, int counter) {
  const bool stageBoss = IsStageBoss(e.type);
  if (FrameCounter % kBlastSoundPeriod == 1 &&
      (!stageBoss || e.deathTimer >= kStageBossBlastsUntil)) {
    PlayEffect(TheSoundBank, Sfx::Bom06);
  }

  if (part != -1) {
    if (counter % kPartBreakPeriod != 0) {
      return;
    }
    // A part without a circle of its own has no place to explode.
    int xs[kMaxBossParts];
    int ys[kMaxBossParts];
    const int parts = GetPartCentres(e, xs, ys);
    if (part < 0 || part >= parts) {
      return;
    }
    PlayEffect(TheSoundBank, Sfx::Bom06);
    AddEffect(world, kEffectLargeExplosion, xs[part], ys[part]);
    return;
  }

  if (HasLargeDeath(e.type)) {
    AddEffect(world, kEffectLargeExplosion, std::trunc(e.x), std::trunc(e.y));
  } else if (IsBossClass(e.type)) {
    if (FrameCounter % kScatterPeriod == 0 &&
        (!stageBoss || e.deathTimer > kStageBossBlastsUntil)) {
      ScatterBossExplosion(world, e);
    }
  } else {
    AddEffect(world, kEffectExplosion, std::trunc(e.x), std::trunc(e.y));
  }
}

void UpdateHudOpacity(World* world) {
  const Player& ship = world->player;
  const double centreY = ship.y - kShipCentreAbove;
  const bool overCorner = ship.x > 0.0 && ship.x < kHudCornerRight && centreY > kHudCornerTop &&
                          centreY < kScreenHeight;
  if (overCorner) {
    world->hudAlpha -= kHudFadeStep;
    if (world->hudAlpha < kHudMinAlpha) {
      world->hudAlpha = kHudMinAlpha;
    }
  } else {
    world->hudAlpha += kHudFadeStep;
    if (world->hudAlpha > kHudMaxAlpha) {
      world->hudAlpha = kHudMaxAlpha;
    }
  }
}
