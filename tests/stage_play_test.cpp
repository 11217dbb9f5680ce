// Stage play end to end, headless, on small stage scripts served from
// memory: a boss fight from its spawn to the white-out and the clear, the
// sword cutting a fan out of the air, and a beam reaching the ship. Every
// frame runs the World as the main loop does (update, end of frame, clock).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/globals.h"
#include "core/input.h"
#include "data/edit_files.h"
#include "data/score_table.h"
#include "enemies/enemy_holder.h"
#include "platform/datafile.h"
#include "scene_test_support.h"
#include "test_support.h"
#include "world/world.h"

namespace {

using scenetest::kBulletHeader;
using scenetest::kEnemyHeader;
using scenetest::kPatternHeader;
using scenetest::kStageHeader;
using scenetest::StagePlayFrame;

class StagePlayTest : public scenetest::StagePlayWorldTest {
 protected:
  StagePlayTest() : StagePlayWorldTest(5) {}

  void Frame() { StagePlayFrame(world); }
  // Runs frames until `done` holds or `limit` frames have passed; returns
  // the frames run.
  template <typename Done>
  int RunUntil(Done done, int limit) {
    for (int n = 1; n <= limit; ++n) {
      Frame();
      if (done()) {
        return n;
      }
    }
    return -1;
  }
  // As the title's practice choice: the World is reset in one frame and the
  // loop's clock step follows.
  void StartStage1() {
    StartPractice(world, 1);
    FrameCounter = (FrameCounter + 1) % kFrameWrap;
  }
  Enemy* FindType(int type) {
    for (int i = 0; i < world->enemyCount; ++i) {
      if (LiveEnemy(world, i).type == type) {
        return &LiveEnemy(world, i);
      }
    }
    return nullptr;
  }
  void Invincible() {
    world->player.invincible = 1;
    world->player.invincibleTimer = 100000;
  }

  ScopedTempDir dir{"korvane-stage-play"};
};

TEST_F(StagePlayTest, BossFightFromSpawnToWhiteOutAndClear) {
  ServeDataFile(kBulletEditPath,
                std::string(kBulletHeader) + "1,MULTI,30,3,15,0,3,0,600,0,1,0,0,EBullet2\n");
  ServeDataFile(kEnemyEditPath,
                std::string(kEnemyHeader) + "1,BOSS2,1000,90,500,1\n2,BOSSA2,0,0,0,1\n");
  ServeDataFile(kPatternEditPath, std::string(kPatternHeader) + "1,Wait,0,0,0,0,All,0,100000\n");
  // The boss at 2 seconds, its first gun attached in the same frame.
  ServeDataFile("edit/stage1_edit.dat",
                std::string(kStageHeader) + "0\\2\\0,1,480,240,NONE,1\n+0\\0\\0,2,0,0,NONE,1\n");
  StartStage1();
  Invincible();

  ASSERT_GT(RunUntil([&] { return FindType(121) != nullptr; }, 400), 0);
  Invincible();
  Enemy* boss = FindType(121);
  EXPECT_EQ(BossActive, 1);
  // Its own prototype slot never fires; the attached gun does.
  EXPECT_EQ(boss->bulletSlotCount, 2);
  const int heldClock = FrameCounter;
  RunUntil([] { return false; }, 60);
  EXPECT_EQ(FrameCounter, heldClock) << "a live boss holds the stage clock";
  EXPECT_GT(world->bulletCount, 0) << "the attached gun fires";

  // One blow from a straight shot finishes it.
  boss = FindType(121);
  boss->hitPoints = 5;
  Projectile shot = FreshProjectile();
  shot.owner = kOwnerPlayer;
  shot.x = boss->x - 10.0;
  shot.y = boss->y;
  shot.dirX = 1.0;
  shot.damage = 10;
  ASSERT_TRUE(AddPlayerShot(world, shot));
  const int scoreBefore = world->score;
  Frame();
  boss = FindType(121);
  ASSERT_NE(boss, nullptr);
  EXPECT_EQ(boss->deathTimer, 600);
  EXPECT_EQ(boss->killHandled, 1);
  EXPECT_GT(world->score, scoreBefore);

  // The death sequence scatters explosions, then the boss is freed.
  int explosionsSeen = 0;
  const int frames = RunUntil(
      [&] {
        explosionsSeen = std::max(explosionsSeen, world->effectCount);
        return FindType(121) == nullptr;
      },
      700);
  EXPECT_GT(frames, 590);
  EXPECT_GT(explosionsSeen, 0);
  EXPECT_EQ(BossActive, 0);

  // Bullets still in the air clear away; the screen stays empty for the
  // countdown, and the stage ends with its ranking written.
  ASSERT_GT(RunUntil([&] { return world->flowState == PracticeClear1; }, 1500), 0);
  ScoreTable table{};
  LoadScoreTable(&table, 1);
  EXPECT_EQ(table.scores[0], world->stageScore);
  EXPECT_GT(world->stageScore, 0);
}

TEST_F(StagePlayTest, SwordCutsAFanAndRaisesTheMultiplier) {
  ServeDataFile(kBulletEditPath,
                std::string(kBulletHeader) + "1,MULTI,40,5,12,20,3,0,600,0,1,0,0,EBullet1\n");
  ServeDataFile(kEnemyEditPath, std::string(kEnemyHeader) + "1,ENEMY11,100,30,1000,1\n");
  ServeDataFile(kPatternEditPath, std::string(kPatternHeader) + "1,Wait,0,0,0,0,All,0,100000\n");
  ServeDataFile("edit/stage1_edit.dat", std::string(kStageHeader) + "0\\2\\0,1,330,240,NONE,1\n");
  StartStage1();
  ASSERT_GT(RunUntil([&] { return world->flowState == Playing; }, 200), 0);
  world->player.x = 200.0;
  world->player.y = 250.0;
  Invincible();

  // Wait until the fan has flown close to the ship, then swing.
  ASSERT_GT(RunUntil(
                [&] {
                  for (int i = 0; i < world->bulletCount; ++i) {
                    if (EnemyBullet(world, i).x < 255.0) {
                      return true;
                    }
                  }
                  return false;
                },
                400),
            0);
  const int bulletsBefore = world->bulletCount;
  PadState.sword = 1;
  Frame();
  PadState.sword = 0;
  EXPECT_LT(world->bulletCount, bulletsBefore);
  EXPECT_GT(world->scoreMultiplier, 1.05);
  EXPECT_EQ(world->multiplierTimer, 120);
  bool slash = false;
  for (int i = 0; i < world->effectCount; ++i) {
    slash = slash || WorldEffect(world, i).kind == kEffectSwordSlash;
  }
  EXPECT_TRUE(slash);
}

TEST_F(StagePlayTest, BeamChargesThenHitsTheShipInItsPath) {
  // One beam fired to the left, tilted up by a degree, from a gunship.
  ServeDataFile(kBulletEditPath,
                std::string(kBulletHeader) + "1,LINE,1,1,0,10,0,1,1,1000,2,0,0,EBullet5\n");
  ServeDataFile(kEnemyEditPath, std::string(kEnemyHeader) + "1,ENEMY5,100,50,100000,1\n");
  ServeDataFile(kPatternEditPath, std::string(kPatternHeader) + "1,Wait,0,0,0,0,All,0,100000\n");
  ServeDataFile("edit/stage1_edit.dat", std::string(kStageHeader) + "0\\2\\0,1,560,250,NONE,1\n");
  StartStage1();
  ASSERT_GT(RunUntil([&] { return world->flowState == Playing; }, 200), 0);
  // In the beam's path, 200 px left of the gun (60 px left and 10 up of the
  // enemy's centre); the collision point is 10 px above the ship's y.
  world->player.x = 300.0;
  world->player.y = 250.0;

  ASSERT_GT(RunUntil([&] { return world->bulletCount > 0; }, 300), 0);
  EXPECT_EQ(EnemyBullet(world, 0).image, kBeamCharging);
  const int hpBefore = world->player.hp;
  RunUntil([&] { return EnemyBullet(world, 0).image == kBeamFiring; }, 60);
  EXPECT_EQ(world->player.hp, hpBefore) << "a charging beam does not hurt";
  ASSERT_GT(RunUntil([&] { return world->player.hp < hpBefore; }, 200), 0);
  EXPECT_EQ(world->player.hp, hpBefore - 2);
  EXPECT_EQ(world->player.invincible, 1);
  // The beam stays after the hit.
  EXPECT_EQ(world->bulletCount, 1);
}

}  // namespace
