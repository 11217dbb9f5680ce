// The World's lifecycle: building it once, resetting it for a new game or the
// next stage, loading a stage's edit files, the end-of-frame tidy-up and
// tearing it down.
#include "world/world.h"

#include <cstdlib>
#include <new>
#include <type_traits>

#include "assets/sound_bank.h"
#include "core/globals.h"
#include "data/edit_files.h"
#include "platform/zeroed_block.h"

namespace {

// Where the ship starts every stage.
constexpr double kShipStartX = 100.0;
constexpr double kShipStartY = 100.0;

// The warning sign starts this many frames before the last event.
constexpr int kWarningLeadFrames = 300;

// The fades rest fully opaque, the HUD fully visible.
constexpr int kOpaque = 255;

// The World is built with stage 3's four-layer scenery; the intro sets the
// real stage before the first scroll.
constexpr int kBuildBackdropStage = 3;
constexpr int kBuildBackdropLayers = 4;

// Frees every live record. A freed boss gives up its hold of the stage clock.
void EmptyLists(World* world) {
  for (int i = 0; i < world->enemyCount; ++i) {
    DiscardEnemyRecord(PoolAt(world->enemies, i));
  }
  InitPool(world->enemies);
  InitPool(world->playerShots);
  InitPool(world->enemyBullets);
  InitPool(world->effects);
  world->enemyCount = 0;
  world->shotCount = 0;
  world->bulletCount = 0;
  world->effectCount = 0;
}

// The ship as every stage begins it. Options, sword cooldown and lockout are
// left to the callers: each keeps a different set of them.
void RestartShip(Player* p) {
  p->frameCount = 0;
  p->swordFrames = 0;
  p->swordStarted = 0;
  p->optionAngle = 0;
  p->hp = kMaxHp;
  p->powerLevel = 1;
  p->x = kShipStartX;
  p->y = kShipStartY;
  p->pose = kPoseNeutral;
  p->dead = 0;
  p->invincible = 0;
  p->invincibleTimer = kInvincibleFrames;
}

// Everything a new game, the next stage of a game and the World's
// construction start alike: the stage's flow, its score, the fades, the
// lists and the clock.
void SetStageStartFields(World* world) {
  RestartShip(&world->player);
  world->stageLoaded = 0;
  world->stageScore = 0;
  world->scoreMultiplier = kMinMultiplier;
  world->multiplierTimer = 0;
  world->warningStartFrame = 0;
  world->warningAlpha = kOpaque;
  world->warningBlinks = 0;
  world->fadeLevel = kOpaque;
  world->continueChoice = 0;
  world->continueBlink = kOpaque;
  world->continueFrames = 0;
  world->gameOverFrames = 0;
  world->gameOverFade = kOpaque;
  world->savedFrameCounter = 0;
  FrameCounter = kStageClockStart;
  EmptyLists(world);
  world->flowState = StageIntro;
  world->lastEventIndex = 1;
  world->clearCountdown = 0;
  world->bossPending = 1;
  world->flowTimer = kFlowFadeFrames;
  world->hudAlpha = kOpaque;
}

// A new game and the next stage also give back the loaded records (read
// again at the next stage load) and stop the music.
void RestartStage(World* world) {
  SetStageStartFields(world);
  for (Enemy& e : world->enemyPrototypes) {
    ResetEnemy(&e);
  }
  for (Enemy& e : world->stageEvents) {
    ResetEnemy(&e);
  }
  StopMusic(TheSoundBank);
}

}  // namespace

// Placement over calloc's zero pages stands in for value-initialisation only
// while constructing a World writes nothing.
static_assert(std::is_trivially_default_constructible_v<World>);
static_assert(std::is_trivially_destructible_v<World>);

World* AllocateWorld() {
  // A block this size comes from fresh zero pages, which become resident
  // only where play writes: most of the 53 MB of records (bullet slots above
  // all) is never touched, and start-up skips clearing it.
  void* block = AllocateZeroedBlock(sizeof(World));
  if (block == nullptr) {
    return nullptr;
  }
  World* world = new (block) World;
  for (Enemy& e : world->enemyPrototypes) {
    ConstructEnemy(&e, 0, 0, 0);
  }
  for (Enemy& e : world->stageEvents) {
    ConstructEnemy(&e, 0, 0, 0);
  }
  return world;
}

World* CreateWorld() {
  return FinishWorld(AllocateWorld());
}

World* FinishWorld(World* world) {
  if (world == nullptr) {
    return nullptr;
  }
  Player& p = world->player;
  p.swordCooldown = 0;
  p.swordLockout = 0;
  p.optionCount = 0;

  world->backdrop.stage = kBuildBackdropStage;
  world->backdrop.skyOffset = 0;
  world->backdrop.layerCount = kBuildBackdropLayers;
  for (int i = 0; i < kBuildBackdropLayers; ++i) {
    world->backdrop.layerOffsets[i] = 0;
  }

  SetStageStartFields(world);
  // Only a new World starts the last-event scan's answer at 0.
  world->lastEventIndex = 0;
  world->score = 0;
  world->eventCount = 0;
  world->stageNumber = 1;
  world->practice = 0;
  SeedSharedRandomFromClock();
  return world;
}

void DestroyWorld(World* world) {
  if (world == nullptr) {
    return;
  }
  EmptyLists(world);
  for (const Enemy& e : world->stageEvents) {
    DiscardEnemyRecord(e);
  }
  for (const Enemy& e : world->enemyPrototypes) {
    DiscardEnemyRecord(e);
  }
  world->~World();
  FreeZeroedBlock(world);
}

void ResetWorld(World* world) {
  RestartStage(world);
  world->player.swordCooldown = 0;
  world->player.optionCount = 0;
  world->score = 0;
  world->stageNumber = 1;
  world->practice = 0;
}

void EnterNextStage(World* world) {
  // The total score, the options and the sword cooldown carry over.
  RestartStage(world);
}

void LoadStage(World* world, int stage) {
  if (world->stageLoaded != 0) {
    return;
  }
  LoadEnemyDefinitions(world->enemyPrototypes);
  int count = LoadStageScript(stage, world->enemyPrototypes, world->stageEvents);
  if (count < 0) {
    count = 0;
  }
  if (count > kStageEventCount) {
    count = kStageEventCount;
  }
  world->eventCount = count;
  world->score = 0;

  // The last event is the first one with the greatest spawn frame above 0.
  // Without one, the index points past the events and no event arms the
  // clear countdown.
  int lastFrame = 0;
  int last = count;
  for (int i = 0; i < count; ++i) {
    const Enemy& e = world->stageEvents[i];
    if (e.inUse != 0 && e.spawnFrame > lastFrame) {
      lastFrame = e.spawnFrame;
      last = i;
    }
  }
  world->lastEventIndex = last;
  world->stageLoaded = 1;
  // Without a last event there is no record to read a frame from (the one
  // past the events is stale or absent); the best frame of 0 puts the warning
  // before the stage starts, where it is never shown.
  world->warningStartFrame = lastFrame - kWarningLeadFrames;
}

void StartPractice(World* world, int stage) {
  ResetWorld(world);
  world->stageNumber = stage;
  LoadStage(world, stage);
  world->practice = 1;
}

void FinishWorldFrame(World* world) {
  const bool swingOver = world->player.pose != kPoseSword;
  int i = 0;
  while (i < world->shotCount) {
    Projectile& shot = PlayerShot(world, i);
    if (swingOver && shot.shotType == kShotSword) {
      PoolRemove(world->playerShots, world->shotCount, i);
      i = 0;
      continue;
    }
    shot.moved = 0;
    ++i;
  }
  for (int b = 0; b < world->bulletCount; ++b) {
    EnemyBullet(world, b).moved = 0;
  }
  // Each swing may hit an enemy once.
  if (swingOver) {
    for (int e = 0; e < world->enemyCount; ++e) {
      LiveEnemy(world, e).swordHit = 0;
    }
  }
}
