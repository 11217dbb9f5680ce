// The busiest play frame the pools allow: 100 enemies, each with a slot due
// every frame, 1000 player shots, 1000 homing enemy bullets and 100 effects,
// with a removal in every pass (a shot and a bullet leave the area, an enemy
// has ended, an effect has expired). Goal: UpdateWorld at most 0.5 ms, and
// no heap allocation in a play frame once the stage is loaded; the
// "allocs_per_frame" counter counts every operator new during the update.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include "core/globals.h"
#include "core/input.h"
#include "enemies/enemy.h"
#include "enemies/enemy_holder.h"
#include "world/world.h"

namespace {

std::atomic<long long> allocationCount{0};

}  // namespace

// GCC sees the replaced operators pair malloc with delete and warns; they
// are the program's own global operators, so the pairing is right.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  allocationCount.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) {
    return p;
  }
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  allocationCount.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

BulletDef EveryFrameSlot(int kind, int image, int homing) {
  BulletDef slot{};
  slot.kind = kind;
  slot.bulletsPerVolley = 3;
  slot.spreadDegrees = 12.0;
  slot.volleyInterval = 1;
  slot.startDelay = 0;
  slot.bulletSpeed = 3;
  slot.burstFrames = 600;
  slot.pauseFrames = 0;
  slot.damage = 1;
  slot.homingInterval = homing;
  slot.homingTurnDegrees = homing != 0 ? 3 : 0;
  slot.image = image;
  return slot;
}

// A World in the middle of the busiest fight; saved once, restored before
// every measured frame so each one starts from the same full pools.
struct Scene {
  World* world = nullptr;
  World* saved = nullptr;
};

void Fill(World* w) {
  w->flowState = Playing;
  w->stageLoaded = 1;
  w->eventCount = 0;
  w->lastEventIndex = 0;
  w->player.x = 200.0;
  w->player.y = 240.0;
  w->player.powerLevel = 6;
  w->player.optionCount = 3;

  const int types[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  for (int i = 0; i < kMaxLiveEnemies; ++i) {
    Enemy* e = PoolAppend(w->enemies, w->enemyCount);
    ConstructEnemy(e, 300 + (i % 10) * 30, 30 + (i / 10) * 42, types[i % 10]);
    e->hitPoints = e->maxHitPoints = 1000000;
    e->hitRadius = 20.0;
    // Back and forth between two points for ever.
    const int program[] = {kStepLine, 300, 100, 2, kStepLoop, kStepLine, 600, 300, 2, kStepLoop};
    for (int k = 0; k < 10; ++k) {
      e->moveProgram[k] = program[k];
    }
    e->moveLength = 10;
    e->moveProgram[10] = kStepEnd;
    AddBulletDef(e, EveryFrameSlot(kBulletKindMulti, 1 + i % 4, i % 2 == 0 ? 2 : 0));
    AddBulletDef(e, EveryFrameSlot(kBulletKindLine, 3, 0));
  }
  // The first enemy has just ended: the enemy pass removes it.
  PoolAt(w->enemies, 0).active = 0;

  for (int i = 0; i < kMaxPlayerShots; ++i) {
    Projectile* p = PoolAppend(w->playerShots, w->shotCount);
    *p = FreshProjectile();
    p->owner = kOwnerPlayer;
    p->shotType = i % 5;
    p->x = 50 + (i % 50) * 12;
    p->y = 20 + (i / 50) * 22;
    p->dirX = 1.0;
    p->damage = 1;
  }
  // One shot leaves the area in its update: the pass removes it.
  PoolAt(w->playerShots, 500).x = 700.0;

  for (int i = 0; i < kMaxEnemyBullets; ++i) {
    Projectile* b = PoolAppend(w->enemyBullets, w->bulletCount);
    *b = FreshProjectile();
    b->owner = kOwnerEnemy;
    b->image = 1 + i % 4;
    b->x = 40 + (i % 40) * 15;
    b->y = 20 + (i / 40) * 18;
    b->dirX = -1.0;
    b->dirY = 0.1;
    b->speed = 2;
    b->damage = 1;
    b->homingInterval = 1;
    b->homingTurnDegrees = 2;
  }
  PoolAt(w->enemyBullets, 10).x = -64.9;

  for (int i = 0; i < kMaxEffects; ++i) {
    Effect* e = PoolAppend(w->effects, w->effectCount);
    *e = Effect{};
    e->kind = i % 4;
    e->age = i % 10;
    e->x = 100 + i * 4;
    e->y = 100 + (i % 7) * 40;
    e->alive = 1;
  }
  PoolAt(w->effects, 3).alive = 0;
  // Invincible, so the frame keeps playing rather than asking to continue.
  w->player.invincible = 1;
  w->player.invincibleTimer = 1000000;
}

Scene& GetScene() {
  static Scene scene = [] {
    Scene s;
    FixSharedRandomSeed(1);
    EnemyHolder = CreateEnemyHolder();
    s.world = CreateWorld();
    s.saved = CreateWorld();
    Fill(s.saved);
    return s;
  }();
  return scene;
}

// Only what a frame changes is restored: the player, the pools and the
// scalar fields (the prototypes and events are never touched in play).
void Restore(World* to, const World* from) {
  to->player = from->player;
  to->enemies = from->enemies;
  to->playerShots = from->playerShots;
  to->enemyBullets = from->enemyBullets;
  to->effects = from->effects;
  to->stageLoaded = from->stageLoaded;
  to->score = from->score;
  to->scoreMultiplier = from->scoreMultiplier;
  to->multiplierTimer = from->multiplierTimer;
  to->enemyCount = from->enemyCount;
  to->shotCount = from->shotCount;
  to->bulletCount = from->bulletCount;
  to->effectCount = from->effectCount;
  to->eventCount = from->eventCount;
  to->flowState = from->flowState;
  to->lastEventIndex = from->lastEventIndex;
  to->hudAlpha = from->hudAlpha;
  to->clearCountdown = from->clearCountdown;
  to->bossPending = from->bossPending;
}

void BM_UpdateWorldBusiestFrame(benchmark::State& state) {
  Scene& scene = GetScene();
  PadState = {};
  PadState.shot = 1;  // a volley with three options every measured frame
  long long allocations = 0;
  long long frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Restore(scene.world, scene.saved);
    FrameCounter = 1000;
    state.ResumeTiming();
    const long long before = allocationCount.load(std::memory_order_relaxed);
    UpdateWorld(scene.world);
    allocations += allocationCount.load(std::memory_order_relaxed) - before;
    frames += 1;
  }
  state.counters["allocs_per_frame"] =
      frames > 0 ? static_cast<double>(allocations) / static_cast<double>(frames) : 0.0;
  state.counters["bullets_after"] = scene.world->bulletCount;
  state.counters["shots_after"] = scene.world->shotCount;
  state.counters["enemies_after"] = scene.world->enemyCount;
}

BENCHMARK(BM_UpdateWorldBusiestFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
