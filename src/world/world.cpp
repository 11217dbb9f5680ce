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
  InitPool(world->enemies);
  InitPool(world->playerShots);
  InitPool(world->enemyBullets);
  InitPool(world->effects);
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

void FinishWorldFrame(World*) {}
