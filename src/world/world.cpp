#include "world/world.h"

#include <new>

#include "assets/sound_bank.h"
#include "core/globals.h"

namespace {

void SetFreshGameFields(World* world) {
  world->flowState = StageIntro;
  world->flowTimer = 90;
  world->stageNumber = 1;
  world->practice = 0;
  FrameCounter = -90;
}

}  // namespace

World* CreateWorld() {
  World* world = new (std::nothrow) World{};
  if (world == nullptr) {
    return nullptr;
  }
  world->backdrop.stage = 3;
  world->backdrop.skyOffset = 0;
  world->backdrop.layerCount = 4;
  SetFreshGameFields(world);
  SeedSharedRandomFromClock();
  return world;
}

void DestroyWorld(World* world) {
  delete world;
}

void ResetWorld(World* world) {
  if (world == nullptr) {
    return;
  }
  SetFreshGameFields(world);
  StopMusic(TheSoundBank);
}

void StartPractice(World* world, int stage) {
  if (world == nullptr) {
    return;
  }
  ResetWorld(world);
  world->stageNumber = stage;
  world->practice = 1;
}

// Stage play proper (flow steps, the play frame, drawing) arrives with the
// World's own work; until then a started game shows an empty field.
void UpdateWorld(World*) {}
void DrawWorld(const World*) {}
void FinishWorldFrame(World*) {}
