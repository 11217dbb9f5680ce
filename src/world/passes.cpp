// The play frame's passes over the World's lists: enemies, player shots,
// enemy firing and enemy bullets.
#include "world/passes.h"

#include <cmath>
#include <cstring>

#include "core/pool.h"
#include "enemies/emission.h"
#include "enemies/enemy.h"
#include "enemies/movement.h"
#include "enemies/projectile.h"
#include "world/effects.h"
#include "world/world.h"

namespace {

constexpr int kTypeTurret = 6;  // "ENEMY7": turns its barrel towards the ship

// Shots and bullets are kept while their truncated position lies inside.
constexpr int kAreaLeft = -64;
constexpr int kAreaRight = 704;
constexpr int kAreaTop = -48;
constexpr int kAreaBottom = 528;

bool OutsideArea(const Projectile& p) {
  // Truncated as doubles, so a wild position is never cast out of int range;
  // a NaN position counts as outside.
  const double x = std::trunc(p.x);
  const double y = std::trunc(p.y);
  return !(x >= kAreaLeft && x <= kAreaRight && y >= kAreaTop && y <= kAreaBottom);
}

bool ShotLeaves(const Projectile& shot) {
  // Dead player shots stay: only the area removes them here.
  return OutsideArea(shot);
}

bool BulletLeaves(const Projectile& bullet) {
  const bool beam = bullet.image == kBeamFiring || bullet.image == kBeamCharging;
  if (beam && bullet.alive == 1) {
    return false;
  }
  return bullet.alive == 0 || OutsideArea(bullet);
}

// The keep-or-remove walk both projectile passes share. Its rule: walk the
// list from the first entry; remove an entry that `leaves`, and start again
// from the first entry; otherwise update it unless it has `moved` already.
//
// Done literally that is quadratic, so it runs here in one compaction with
// the same outcome. Every entry's first test sees its state from before the
// pass (nothing else touches it first), so which entries go at once and
// which are updated is known up front, and updates happen in list order as
// they would there. An entry updated in this pass is tested again only if
// the walk starts over after its update, that is if some entry after it
// leaves at its first test; entries kept without an update never change
// their answer. So an updated entry goes exactly when its new state leaves
// and an entry further down the list left at its first test.
template <int N, typename Leaves, typename Update>
void RunProjectilePass(Pool<Projectile, N>& pool, int& count, Leaves leaves, Update update) {
  int firstTestLeavesAhead = 0;
  for (int i = 0; i < count; ++i) {
    if (leaves(PoolAt(pool, i))) {
      firstTestLeavesAhead += 1;
    }
  }
  // PoolRemoveWhere asks about each entry once, in list order.
  PoolRemoveWhere(pool, count, 0, [&](Projectile& p) {
    if (leaves(p)) {
      firstTestLeavesAhead -= 1;
      return true;
    }
    if (p.moved != 0) {
      return false;
    }
    update(&p);
    return firstTestLeavesAhead > 0 && leaves(p);
  });
}

}  // namespace

void EnemyPass(World* world) {
  const Player& player = world->player;
  int i = 0;
  while (i < world->enemyCount) {
    Enemy& e = LiveEnemy(world, i);
    if (e.active == 0) {
      // The next enemy moves into this index and is examined next.
      RemoveEnemy(world, i);
      continue;
    }
    if (e.type == kTypeTurret) {
      e.aimX = player.x;
      e.aimY = player.y - kShipCentreAbove;
    }
    UpdateEnemy(&e);
    if (IsBossClass(e.type) && e.deathTimer > 0 && e.killHandled != 0) {
      SpawnEnemyEffects(world, e, -1, -1);
    }
    // The timers as the update left them, whatever the explosions do.
    int partTimers[kPartSlots];
    std::memcpy(partTimers, e.partTimers, sizeof partTimers);
    for (int j = 0; j < kPartSlots; ++j) {
      if (partTimers[j] > 0) {
        SpawnEnemyEffects(world, e, j, partTimers[j]);
      }
    }
    ++i;
  }
}

void PlayerShotPass(World* world) {
  const Player& player = world->player;
  RunProjectilePass(world->playerShots, world->shotCount, ShotLeaves, [&](Projectile* shot) {
    if (shot->shotType == kShotSword) {
      // The blade stays in front of the ship rather than flying.
      shot->x = player.x + kSwordReachX;
      shot->y = player.y + kSwordReachY;
    }
    UpdateProjectile(shot);
  });
}

void EnemyFiringPass(World* world) {
  const Player& player = world->player;
  // Every enemy fires into a buffer of fresh records. Only the records an
  // enemy wrote need making fresh again for the next one, which spares a
  // hundred enemies rebuilding a hundred records each every frame.
  Projectile volley[kVolleyBufferSize];
  for (Projectile& p : volley) {
    p = FreshProjectile();
  }
  for (int i = 0; i < world->enemyCount; ++i) {
    const int n =
        FireBulletSlots(&LiveEnemy(world, i), player.x, player.y - kShipCentreAbove, volley);
    const int written = n < kVolleyBufferSize ? n : kVolleyBufferSize;
    if (written >= 1) {
      AddEnemyBullets(world, volley, written);
      for (int k = 0; k < written; ++k) {
        volley[k] = FreshProjectile();
      }
    }
  }
}

void EnemyBulletPass(World* world) {
  const Player& player = world->player;
  RunProjectilePass(world->enemyBullets, world->bulletCount, BulletLeaves, [&](Projectile* bullet) {
    bullet->targetX = player.x;
    bullet->targetY = player.y - kShipCentreAbove;
    UpdateProjectile(bullet);
  });
}
