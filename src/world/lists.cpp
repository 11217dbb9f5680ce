// The World's four lists: appending live enemies, shots and bullets, freeing
// enemies, and reaching entries by list index.
#include <cmath>
#include <cstring>

#include "core/globals.h"
#include "world/world.h"

// Copies a prototype or stage event into a new live enemy; when the pool is full the enemy is
// silently dropped. maxHitPoints starts equal to the source's hit points.
void AddEnemy(World* world, const Enemy& source) {
  Enemy* e = PoolAppend(world->enemies, world->enemyCount);
  if (e == nullptr) {
    return;
  }
  // Construction places an enemy written on a screen edge just beyond it.
  ConstructEnemy(e, static_cast<int>(source.x), static_cast<int>(source.y), source.type);
  e->scoreValue = source.scoreValue;
  e->hitPoints = source.hitPoints;
  e->maxHitPoints = source.hitPoints;
  // A negative slot count copies no slots, and a larger one is clamped to kMaxBulletSlots.
  const int slots =
      source.bulletSlotCount < kMaxBulletSlots ? source.bulletSlotCount : kMaxBulletSlots;
  for (int i = 0; i < slots; ++i) {
    AddBulletDef(e, GetBulletSlot(source, i));
  }
  int words = source.moveLength;
  if (words < 0) {
    words = 0;
  }
  // At most kMoveProgramWords - 1 words are copied so that kStepEnd always fits after them; a
  // program of exactly kMoveProgramWords words loses its last word to the terminator.
  if (words > kMoveProgramWords - 1) {
    words = kMoveProgramWords - 1;
  }
  std::memcpy(e->moveProgram, source.moveProgram, sizeof(int) * words);
  e->moveLength = words;
  e->moveProgram[words] = kStepEnd;
  e->hitRadius = source.hitRadius;
  e->dropItem = source.dropItem;
}

// An index out of range does nothing. The record is discarded before PoolRemove moves the next
// enemy into its place.
void RemoveEnemy(World* world, int index) {
  if (index < 0 || index >= world->enemyCount) {
    return;
  }
  DiscardEnemyRecord(PoolAt(world->enemies, index));
  PoolRemove(world->enemies, world->enemyCount, index);
}

// Returns false when the shot pool is full, and the shot is lost.
bool AddPlayerShot(World* world, const Projectile& shot) {
  Projectile* p = PoolAppend(world->playerShots, world->shotCount);
  if (p == nullptr) {
    return false;
  }
  *p = shot;
  return true;
}

// Stops at the first full pool, so the rest of the buffer is dropped.
void AddEnemyBullets(World* world, const Projectile* buffer, int n) {
  for (int i = 0; i < n; ++i) {
    Projectile* b = PoolAppend(world->enemyBullets, world->bulletCount);
    if (b == nullptr) {
      return;
    }
    const Projectile& from = buffer[i];
    *b = FreshProjectile();
    b->owner = kOwnerEnemy;
    // Bullets start on whole pixels.
    b->x = std::trunc(from.x);
    b->y = std::trunc(from.y);
    b->dirX = from.dirX;
    b->dirY = from.dirY;
    b->speed = from.speed;
    b->damage = from.damage;
    // A beam that arrives already firing enters the pool as charging.
    b->image = from.image == kBeamFiring ? kBeamCharging : from.image;
    b->homingInterval = from.homingInterval;
    b->homingTurnDegrees = from.homingTurnDegrees;
  }
}

// These accessors do no range check here; callers keep index below the list's count.
Enemy& LiveEnemy(World* world, int index) {
  return PoolAt(world->enemies, index);
}
const Enemy& LiveEnemy(const World* world, int index) {
  return PoolAt(world->enemies, index);
}
Projectile& PlayerShot(World* world, int index) {
  return PoolAt(world->playerShots, index);
}
const Projectile& PlayerShot(const World* world, int index) {
  return PoolAt(world->playerShots, index);
}
Projectile& EnemyBullet(World* world, int index) {
  return PoolAt(world->enemyBullets, index);
}
const Projectile& EnemyBullet(const World* world, int index) {
  return PoolAt(world->enemyBullets, index);
}
Effect& WorldEffect(World* world, int index) {
  return PoolAt(world->effects, index);
}
const Effect& WorldEffect(const World* world, int index) {
  return PoolAt(world->effects, index);
}
