// The World's lifecycle: what construction, a new game and the next stage
// set or keep, the boss flag when live enemies are freed, loading a stage
// (once, its last event, its warning frame) and the end-of-frame tidy-up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/sound_bank.h"
#include "core/globals.h"
#include "data/edit_files.h"
#include "enemies/enemy.h"
#include "platform/datafile.h"
#include "platform/headless.h"
#include "scene_test_support.h"
#include "test_support.h"
#include "world/world.h"

namespace {

// Stage rows naming prototype 1 at the given spawn frames.
std::string Rows(std::initializer_list<int> frames) {
  // The first line is a header row; every line after it becomes one stage record when loaded.
  std::string text = "time;enemy;x;y;drop;patterns\n";
  for (int frame : frames) {
    // Each row puts the spawn frame in the third backslash-separated part of the first field.
    // Rows({100, 200}) gives two rows, and once loaded stageEvents[1].spawnFrame is 200.
    text += "0\\0\\" + std::to_string(frame) + ",1,640,240,NONE,0\n";
  }
  return text;
}

// Built with NewEnemy on the heap. The caller deletes it right after passing it to AddEnemy, as
// AddLive does.
Enemy* MakeSource(int type) {
  Enemy* e = NewEnemy(320, 240, type);
  e->hitPoints = 50;
  return e;
}

class WorldLifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // CreateWorld sets the global FrameCounter to -90, so the value from before the test is saved
    // here and put back in TearDown.
    savedClock_ = FrameCounter;
    // BossActive is global, so it starts at 0 for every test whatever an earlier test left.
    BossActive = 0;
    // Served before CreateWorld, so the World sees this in-memory text at the enemy edit path
    // until TearDown clears the in-memory files.
    ServeDataFile(kEnemyEditPath, "h\n1,SILVER,100,20,30,0\n");
    world = CreateWorld();
    ASSERT_NE(world, nullptr);
    // Clears whatever was recorded before, so each test sees only the sound calls made after this
    // point.
    ClearRecordedSoundCalls();
  }
  void TearDown() override {
    // The World is destroyed before BossActive is zeroed, because freeing a live boss during
    // destruction also writes that flag.
    DestroyWorld(world);
    ClearMemoryDataFiles();
    BossActive = 0;
    FrameCounter = savedClock_;
  }

  // A live enemy of `type` appended to the World.
  void AddLive(int type) {
    Enemy* source = MakeSource(type);
    // AddEnemy takes the enemy by reference, and the source is deleted straight after.
    AddEnemy(world, *source);
    delete source;
  }
  void AddShot(int shotType, double x) {
    Projectile p = FreshProjectile();
    p.shotType = shotType;
    p.x = x;
    // Marked as moved so that FinishWorldFrame's clearing of the flag can be checked. The ASSERT
    // only ends this helper, not the calling test.
    p.moved = 1;
    ASSERT_TRUE(AddPlayerShot(world, p));
  }

  // Every field the resets touch, set away from its start value; music
  // flagged as playing.
  void Dirty() {
    Player& p = world->player;
    // Every value below differs from what construction or a reset gives, so a reset that skips a
    // field makes its expectation fail.
    p.frameCount = 77;
    p.hp = 2;
    p.powerLevel = 5;
    p.x = 300.0;
    p.y = 200.0;
    p.pose = kPoseSword;
    p.swordFrames = 4;
    p.swordCooldown = 12;
    p.swordStarted = 1;
    p.dead = 1;
    p.invincible = 1;
    p.invincibleTimer = 3;
    p.swordLockout = 1;
    p.optionCount = 2;
    p.optionAngle = 33;
    // Set so the resets can be seen clearing it, which lets the next LoadStage read the files
    // again.
    world->stageLoaded = 1;
    world->score = 5000;
    world->scoreMultiplier = 4.5;
    world->multiplierTimer = 60;
    world->stageScore = 1200;
    world->warningStartFrame = 700;
    world->warningAlpha = 10;
    world->warningBlinks = 2;
    world->fadeLevel = 40;
    world->continueChoice = 1;
    world->continueBlink = 20;
    world->continueFrames = 9;
    world->gameOverFrames = 100;
    world->gameOverFade = -245;
    world->backdrop.stage = 2;
    world->backdrop.layerOffsets[0] = 321;
    // Both resets leave the event count and the backdrop as they are, so these values should
    // survive.
    world->eventCount = 7;
    world->flowState = Playing;
    world->lastEventIndex = 5;
    // Construction and both resets set this to 1.
    world->bossPending = 0;
    world->clearCountdown = 120;
    world->flowTimer = 0;
    world->hudAlpha = 64;
    world->stageNumber = 2;
    world->practice = 1;
    world->savedFrameCounter = 4444;
    // One live enemy, one player shot and one enemy bullet, plus an effect count set by hand, so
    // each reset must empty all four lists.
    AddLive(2);
    AddShot(kShotStraight, 10.0);
    Projectile bullet = FreshProjectile();
    AddEnemyBullets(world, &bullet, 1);
    world->effectCount = 1;
    // One prototype record and one stage-event record are dirtied the same way. The resets clear
    // some of these fields and keep others.
    for (Enemy* e : {&world->enemyPrototypes[3], &world->stageEvents[5]}) {
      e->inUse = 1;
      e->type = 4;
      e->x = 640.0;
      e->scoreValue = 300;
      e->spawnFrame = 1500;
      e->hitPoints = 7;
      e->bulletSlotCount = 2;
      e->moveLength = 6;
    }
    // The resets put the clock back to -90.
    FrameCounter = 1234;
    // Every music track is flagged as playing, so each reset must stop all kMusicCount of them.
    for (std::uint8_t& flag : banks_.sounds().musicPlaying) {
      flag = 1;
    }
  }

  // Built with the fixture, before SetUp runs. Its sounds() exposes the per-track musicPlaying
  // flags that the resets clear.
  scenetest::FakeBanks banks_;
  World* world = nullptr;

 private:
  int savedClock_ = 0;
};

TEST_F(WorldLifecycleTest, ConstructionGivesTheStartValues) {
  const Player& p = world->player;
  EXPECT_EQ(p.hp, 9);
  EXPECT_EQ(p.powerLevel, 1);
  EXPECT_DOUBLE_EQ(p.x, 100.0);
  EXPECT_DOUBLE_EQ(p.y, 100.0);
  EXPECT_EQ(p.pose, kPoseNeutral);
  EXPECT_EQ(p.invincibleTimer, 150);
  EXPECT_EQ(p.optionCount, 0);
  // The clock starts at -90, the negative of the 90-frame flowTimer the intro starts with.
  EXPECT_EQ(FrameCounter, -90);
  EXPECT_EQ(world->flowState, StageIntro);
  EXPECT_EQ(world->flowTimer, 90);
  EXPECT_EQ(world->stageNumber, 1);
  EXPECT_EQ(world->lastEventIndex, 0);
  EXPECT_EQ(world->bossPending, 1);
  EXPECT_EQ(world->clearCountdown, 0);
  EXPECT_DOUBLE_EQ(world->scoreMultiplier, 1.0);
  EXPECT_EQ(world->warningAlpha, 255);
  EXPECT_EQ(world->fadeLevel, 255);
  EXPECT_EQ(world->continueBlink, 255);
  EXPECT_EQ(world->gameOverFade, 255);
  EXPECT_EQ(world->hudAlpha, 255);
  EXPECT_EQ(world->enemyCount + world->shotCount + world->bulletCount + world->effectCount, 0);
  // The backdrop starts at stage 3 even though stageNumber starts at 1.
  EXPECT_EQ(world->backdrop.stage, 3);
  EXPECT_EQ(world->backdrop.layerCount, 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(world->backdrop.layerOffsets[i], 0);
  }
  // Checks both ends of each record table. Index 511 is the last slot tested.
  for (const Enemy* e : {&world->enemyPrototypes[0], &world->enemyPrototypes[511],
                         &world->stageEvents[0], &world->stageEvents[511]}) {
    EXPECT_EQ(e->inUse, 0);
    EXPECT_EQ(e->hitPoints, 100);
    EXPECT_EQ(e->active, 1);
    EXPECT_EQ(e->dropItem, -1);
    EXPECT_EQ(e->moveProgram[0], kStepEnd);
    EXPECT_DOUBLE_EQ(e->hitRadius, 30.0);
  }
  // Building the World touches no music.
  EXPECT_TRUE(RecordedSoundCalls().empty());
}

// The same dirty state goes through both resets. newGame marks the values that only ResetWorld
// clears.
TEST_F(WorldLifecycleTest, ResetAndNextStageRestartTheStage) {
  struct Case {
    const char* name;
    void (*apply)(World*);
    bool newGame;
  };
  const Case cases[] = {{"ResetWorld", ResetWorld, true},
                        {"EnterNextStage", EnterNextStage, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The second case starts from the world the first case reset. Dirty sets every field away from
    // its start value again.
    Dirty();
    ClearRecordedSoundCalls();
    c.apply(world);

    const Player& p = world->player;
    EXPECT_EQ(p.frameCount, 0);
    EXPECT_EQ(p.hp, 9);
    EXPECT_EQ(p.powerLevel, 1);
    EXPECT_DOUBLE_EQ(p.x, 100.0);
    EXPECT_DOUBLE_EQ(p.y, 100.0);
    EXPECT_EQ(p.pose, kPoseNeutral);
    EXPECT_EQ(p.swordFrames, 0);
    EXPECT_EQ(p.swordStarted, 0);
    EXPECT_EQ(p.dead, 0);
    EXPECT_EQ(p.invincible, 0);
    EXPECT_EQ(p.invincibleTimer, 150);
    EXPECT_EQ(p.optionAngle, 0);
    // Neither touches the lockout of a swing that just ended.
    EXPECT_EQ(p.swordLockout, 1);
    // A new game clears the cooldown and the options. EnterNextStage keeps the 12 and the 2 that
    // Dirty set.
    EXPECT_EQ(p.swordCooldown, c.newGame ? 0 : 12);
    EXPECT_EQ(p.optionCount, c.newGame ? 0 : 2);

    // EnterNextStage keeps the score and the practice flag, and leaves stageNumber at the 2 that
    // Dirty set.
    EXPECT_EQ(world->score, c.newGame ? 0 : 5000);
    EXPECT_EQ(world->stageNumber, c.newGame ? 1 : 2);
    EXPECT_EQ(world->practice, c.newGame ? 0 : 1);
    EXPECT_EQ(world->stageLoaded, 0);
    EXPECT_EQ(world->stageScore, 0);
    EXPECT_DOUBLE_EQ(world->scoreMultiplier, 1.0);
    EXPECT_EQ(world->multiplierTimer, 0);
    EXPECT_EQ(world->warningStartFrame, 0);
    EXPECT_EQ(world->warningAlpha, 255);
    EXPECT_EQ(world->warningBlinks, 0);
    EXPECT_EQ(world->fadeLevel, 255);
    EXPECT_EQ(world->continueChoice, 0);
    EXPECT_EQ(world->continueBlink, 255);
    EXPECT_EQ(world->continueFrames, 0);
    EXPECT_EQ(world->gameOverFrames, 0);
    EXPECT_EQ(world->gameOverFade, 255);
    EXPECT_EQ(world->savedFrameCounter, 0);
    EXPECT_EQ(FrameCounter, -90);
    EXPECT_EQ(world->enemyCount, 0);
    EXPECT_EQ(world->shotCount, 0);
    EXPECT_EQ(world->bulletCount, 0);
    EXPECT_EQ(world->effectCount, 0);
    EXPECT_EQ(world->flowState, StageIntro);
    // After either reset this is 1, while construction gives 0.
    EXPECT_EQ(world->lastEventIndex, 1);
    EXPECT_EQ(world->clearCountdown, 0);
    EXPECT_EQ(world->bossPending, 1);
    EXPECT_EQ(world->flowTimer, 90);
    EXPECT_EQ(world->hudAlpha, 255);
    // Kept: the event count and the scenery.
    EXPECT_EQ(world->eventCount, 7);
    EXPECT_EQ(world->backdrop.stage, 2);
    EXPECT_EQ(world->backdrop.layerOffsets[0], 321);

    // Loaded records are marked unused but keep what ResetEnemy keeps.
    for (const Enemy* e : {&world->enemyPrototypes[3], &world->stageEvents[5]}) {
      EXPECT_EQ(e->inUse, 0);
      // Hit points go back to 100, and the bullet slots and move program are emptied.
      EXPECT_EQ(e->hitPoints, 100);
      EXPECT_EQ(e->bulletSlotCount, 0);
      EXPECT_EQ(e->moveLength, 0);
      EXPECT_EQ(e->type, 4);
      EXPECT_DOUBLE_EQ(e->x, 640.0);
      EXPECT_EQ(e->scoreValue, 300);
      EXPECT_EQ(e->spawnFrame, 1500);
    }
    // Every track was stopped and unflagged.
    for (int track = 0; track < kMusicCount; ++track) {
      EXPECT_EQ(banks_.sounds().musicPlaying[track], 0) << track;
    }
    // Exactly one Stop call per track, because the calls were cleared just before the reset.
    int stops = 0;
    for (const SoundCall& call : RecordedSoundCalls()) {
      stops += call.kind == SoundCallKind::Stop ? 1 : 0;
    }
    EXPECT_EQ(stops, kMusicCount);
  }
}

// Each case adds a type-0 enemy first and then the case's type. BossActive is set by hand, and
// only freeing a boss type (101, 181, 111) clears it.
TEST_F(WorldLifecycleTest, FreeingALiveBossClearsBossActive) {
  struct Case {
    const char* name;
    void (*apply)(World*);
    int type;
    int bossActiveAfter;
  };
  const Case cases[] = {
      {"ResetWorld, BOSS1", ResetWorld, 101, 0},
      {"ResetWorld, MIDBOSS3", ResetWorld, 181, 0},
      {"ResetWorld, ENEMY4", ResetWorld, 3, 1},
      {"EnterNextStage, MIDBOSS1", EnterNextStage, 111, 0},
      {"EnterNextStage, RED", EnterNextStage, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AddLive(0);
    AddLive(c.type);
    BossActive = 1;
    c.apply(world);
    // Each reset frees both live enemies, so the next case starts with an empty list.
    EXPECT_EQ(world->enemyCount, 0);
    EXPECT_EQ(BossActive, c.bossActiveAfter);
  }
}

TEST_F(WorldLifecycleTest, DestroyingTheWorldFreesALiveBoss) {
  // A second World separate from the fixture's, so that destroying it here does not clash with
  // TearDown.
  World* other = CreateWorld();
  ASSERT_NE(other, nullptr);
  Enemy* source = MakeSource(151);
  AddEnemy(other, *source);
  delete source;
  BossActive = 1;
  DestroyWorld(other);
  EXPECT_EQ(BossActive, 0);
}

// Loading sets stageLoaded. While it stays set, later LoadStage calls read nothing, even when the
// file changes.
TEST_F(WorldLifecycleTest, LoadStageReadsTheFilesOnceUntilTheNextReset) {
  ServeDataFile(StageEditPath(2), Rows({100, 200}));
  world->score = 900;
  LoadStage(world, 2);
  EXPECT_EQ(world->stageLoaded, 1);
  EXPECT_EQ(world->eventCount, 2);
  // A load that reads the files also zeroes the score, 900 to 0.
  EXPECT_EQ(world->score, 0);
  EXPECT_EQ(world->stageEvents[1].spawnFrame, 200);

  // A second call reads nothing and leaves the score alone.
  ServeDataFile(StageEditPath(2), Rows({100, 200, 300}));
  world->score = 777;
  LoadStage(world, 2);
  EXPECT_EQ(world->eventCount, 2);
  EXPECT_EQ(world->score, 777);
  // Still index 1, the frame-200 row, from the first read.
  EXPECT_EQ(world->lastEventIndex, 1);

  // Either reset makes the next load read the files again.
  EnterNextStage(world);
  LoadStage(world, 2);
  EXPECT_EQ(world->eventCount, 3);
  EXPECT_EQ(world->lastEventIndex, 2);
  ServeDataFile(StageEditPath(2), Rows({100, 200, 300, 400}));
  // ResetWorld also clears stageLoaded. LoadStage takes the stage number as an argument, so stage
  // 2 is read even though the reset set stageNumber to 1.
  ResetWorld(world);
  LoadStage(world, 2);
  EXPECT_EQ(world->eventCount, 4);
  EXPECT_EQ(world->lastEventIndex, 3);
}

// warningStartFrame is the greatest frame minus 300. Example: {120, 600, 300} gives index 1 and
// 600 - 300 = 300, and {45} gives -255. When no frame is above 0, lastEventIndex equals eventCount
// and the warning starts at -300. In the negative case, the row whose first field starts with a
// minus sign does not count as above 0. A row whose second field is 0 is not read as an event, so
// the frame-500 row alone gives 200.
TEST_F(WorldLifecycleTest, LastEventIsTheFirstWithTheGreatestFrameAboveZero) {
  struct Case {
    const char* name;
    std::string script;
    int events;
    int lastEvent;
    int warningStart;
  };
  const Case cases[] = {
      {"out of order", Rows({120, 600, 300}), 3, 1, 300},
      {"tie keeps the earlier", Rows({300, 600, 600}), 3, 1, 300},
      {"a single event", Rows({45}), 1, 0, -255},
      {"nothing above frame 0", Rows({0, 0}), 2, 2, -300},
      {"negative frames", "h\n0\\0\\0,1,640,240,NONE,0\n-0\\0\\40,1,640,240,NONE,0\n", 2, 2, -300},
      {"no rows", Rows({}), 0, 0, -300},
      {"identifier 0 makes no event", "h\n0\\0\\900,0,640,240,NONE,0\n0\\0\\500,1,0,0,NONE,0\n", 1,
       0, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The reset clears stageLoaded, so each case's script is read.
    ResetWorld(world);
    ServeDataFile(StageEditPath(1), c.script);
    LoadStage(world, 1);
    EXPECT_EQ(world->eventCount, c.events);
    EXPECT_EQ(world->lastEventIndex, c.lastEvent);
    EXPECT_EQ(world->warningStartFrame, c.warningStart);
  }
}

TEST_F(WorldLifecycleTest, MissingStageFilesLoadAsAnEmptyStage) {
  // This also drops the enemy edit file, so no file exists at any path.
  ClearMemoryDataFiles();
  LoadStage(world, 3);
  EXPECT_EQ(world->stageLoaded, 1);
  EXPECT_EQ(world->eventCount, 0);
  EXPECT_EQ(world->lastEventIndex, 0);
  // No events gives the same -300 as having no frame above 0.
  EXPECT_EQ(world->warningStartFrame, -300);
}

TEST_F(WorldLifecycleTest, NoLastEventNeverReadsTheStaleRecordBeyondTheEvents) {
  // Stage 1 leaves spawnFrame 5000 in stageEvents[1]. Stage 2 then loads a single event at frame
  // 0, so lastEventIndex is 1, equal to eventCount, and indexes that stale record.
  ServeDataFile(StageEditPath(1), Rows({100, 5000, 200}));
  LoadStage(world, 1);
  EnterNextStage(world);
  ServeDataFile(StageEditPath(2), Rows({0}));
  LoadStage(world, 2);
  ASSERT_EQ(world->lastEventIndex, 1);
  // The record past the events still holds the earlier stage's frame.
  ASSERT_EQ(world->stageEvents[1].spawnFrame, 5000);
  // -300 rather than 5000 - 300 = 4700, so the stale record's frame is not used.
  EXPECT_EQ(world->warningStartFrame, -300);
}

TEST_F(WorldLifecycleTest, StartPracticeLoadsTheChosenStage) {
  ServeDataFile(StageEditPath(3), Rows({100, 400}));
  // Dirty leaves stageNumber at 2, practice at 1 and two options, so StartPractice must reset like
  // a new game and then set the chosen stage.
  Dirty();
  StartPractice(world, 3);
  EXPECT_EQ(world->stageNumber, 3);
  EXPECT_EQ(world->practice, 1);
  EXPECT_EQ(world->stageLoaded, 1);
  EXPECT_EQ(world->eventCount, 2);
  // Index 1, the frame-400 row of stage 3's file.
  EXPECT_EQ(world->lastEventIndex, 1);
  EXPECT_EQ(world->score, 0);
  EXPECT_EQ(world->player.optionCount, 0);
  EXPECT_EQ(world->flowState, StageIntro);
  EXPECT_EQ(FrameCounter, -90);
}

TEST_F(WorldLifecycleTest, FinishWorldFrameRemovesTheSwordOnceTheSwingIsOver) {
  struct Case {
    int pose;
    std::vector<double> shotsLeft;  // by x, in list order
    int swordHit;
  };
  const Case cases[] = {
      {kPoseNeutral, {1.0, 3.0, 5.0}, 0},
      {kPoseRight, {1.0, 3.0, 5.0}, 0},
      {kPoseSword, {1.0, 2.0, 3.0, 4.0, 5.0}, 1},
  };
  for (const Case& c : cases) {
    // The pose value is only a trace label.
    SCOPED_TRACE(c.pose);
    // Empties the lists left by the previous case before the five shots are added again.
    ResetWorld(world);
    world->player.pose = c.pose;
    // Sword shots first, in the middle and before the last shot.
    AddShot(kShotStraight, 1.0);
    AddShot(kShotSword, 2.0);
    AddShot(kShotBig, 3.0);
    AddShot(kShotSword, 4.0);
    AddShot(kShotWave, 5.0);
    Projectile bullets[2] = {FreshProjectile(), FreshProjectile()};
    AddEnemyBullets(world, bullets, 2);
    // Set after AddEnemyBullets so that both bullets count as moved when the frame ends.
    EnemyBullet(world, 0).moved = 1;
    EnemyBullet(world, 1).moved = 1;
    AddLive(2);
    AddLive(111);
    LiveEnemy(world, 0).swordHit = 1;
    LiveEnemy(world, 1).swordHit = 1;

    FinishWorldFrame(world);
    // Outside the sword pose both sword shots, at x 2 and 4, are removed and the rest keep their
    // order. In the sword pose all five stay and the swordHit flags stay set.
    ASSERT_EQ(world->shotCount, static_cast<int>(c.shotsLeft.size()));
    for (int i = 0; i < world->shotCount; ++i) {
      EXPECT_DOUBLE_EQ(PlayerShot(world, i).x, c.shotsLeft[i]);
      EXPECT_EQ(PlayerShot(world, i).moved, 0) << i;
    }
    EXPECT_EQ(EnemyBullet(world, 0).moved, 0);
    EXPECT_EQ(EnemyBullet(world, 1).moved, 0);
    EXPECT_EQ(LiveEnemy(world, 0).swordHit, c.swordHit);
    EXPECT_EQ(LiveEnemy(world, 1).swordHit, c.swordHit);
  }
}

}  // namespace
