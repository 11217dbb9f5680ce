// One frame of stage play. The order is the contract: every step sees what
// the steps before it did in the same frame (a spawned enemy moves at once,
// fresh shots and bullets move before any collision test, the ship is hit by
// a bullet before the sword may cancel it).
#include "core/backdrop.h"
#include "world/collisions.h"
#include "world/effects.h"
#include "world/passes.h"
#include "world/player.h"
#include "world/stage_flow.h"
#include "world/world.h"

namespace {

void PlayFrame(World* world) {
  ClearCountdownStep(world);
  WarningStep(world);
  AdvanceBackdrop(&world->backdrop);
  UpdatePlayer(world);
  UpdateMultiplierTimer(world);
  // A full enemy list skips the whole scan: events due now are lost even if
  // an enemy leaves later in this frame.
  if (world->enemyCount < kMaxLiveEnemies) {
    RunStageEvents(world);
  }
  EnemyPass(world);
  FirePlayerShots(world);
  if (world->player.swordStarted == 1) {
    AddSwordShot(world);
  }
  PlayerShotPass(world);
  EnemyFiringPass(world);
  EnemyBulletPass(world);

  HitEnemies(world);
  HitShipByBullets(world);
  // Death is judged after the bullets only: a body hit in this frame is seen
  // by the next frame's check.
  if (world->player.dead != 0) {
    world->flowState = Continue;
  }
  HitShipByBodies(world);
  SwordCancelsBullets(world);

  UpdateEffects(world);
  CollectPickups(world);
  UpdateHudOpacity(world);
}

}  // namespace

void UpdateWorld(World* world) {
  // The first two steps go by the state the frame began in; the later ones
  // read the state as the earlier steps left it, so the play frame runs in
  // the very call in which the intro ends or a continue is accepted.
  const int begun = world->flowState;
  if (begun == GameOver) {
    GameOverStep(world);
    if (world->flowState == ToTitle) {
      return;
    }
  }
  if (begun == Continue) {
    ContinueStep(world);
  }
  if (world->flowState == StageIntro) {
    IntroStep(world);
  }
  if (world->flowState == StageClear) {
    ClearStep(world);
  }
  if (world->flowState == Playing) {
    PlayFrame(world);
  }
}
