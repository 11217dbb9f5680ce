// Placeholder lifecycle until the World's own work lands.
#include "world/world.h"

#include <new>

#include "assets/sound_bank.h"
#include "core/globals.h"

World* CreateWorld() {
  World* world = new (std::nothrow) World{};
  if (world == nullptr) {
    return nullptr;
  }
  world->backdrop.stage = 3;
  world->backdrop.layerCount = 4;
  world->flowState = StageIntro;
  world->flowTimer = 90;
  world->stageNumber = 1;
  FrameCounter = kStageClockStart;
  SeedSharedRandomFromClock();
  return world;
}

void DestroyWorld(World* world) {
  delete world;
}

void ResetWorld(World* world) {
  world->flowState = StageIntro;
  world->flowTimer = 90;
  world->stageNumber = 1;
  world->practice = 0;
  FrameCounter = kStageClockStart;
  StopMusic(TheSoundBank);
}

void EnterNextStage(World*) {}
void LoadStage(World*, int) {}

void StartPractice(World* world, int stage) {
  ResetWorld(world);
  world->stageNumber = stage;
  world->practice = 1;
}

void AddEnemy(World*, const Enemy&) {}
void RemoveEnemy(World*, int) {}
bool AddPlayerShot(World*, const Projectile&) {
  return false;
}
void AddEnemyBullets(World*, const Projectile*, int) {}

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

void FinishWorldFrame(World*) {}
