// The order inside one UpdateWorld call: which flow steps run for the state
// a frame begins in, when the play frame runs in the same call, and the
// order of the play-frame steps that the stage flow can observe.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/globals.h"
#include "core/input.h"
#include "data/edit_files.h"
#include "enemies/enemy.h"
#include "enemies/enemy_holder.h"
#include "platform/datafile.h"
#include "scene_test_support.h"
#include "test_support.h"
#include "world/world.h"

namespace {

using scenetest::SetPad;

// Prototype 1 is a SILVER (type 2), prototype 2 the part event "BOSSB1";
// pattern 1 keeps an enemy waiting on screen.
std::string Row(int frame, int id) {
  return "0\\0\\" + std::to_string(frame) + "," + std::to_string(id) + ",640,240,NONE,1\n";
}

class FrameOrderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedClock_ = FrameCounter;
    savedHolder_ = EnemyHolder;
    EnemyHolder = CreateEnemyHolder();
    BossActive = 0;
    SetPad(0);
    ServeDataFile(kEnemyEditPath, "h\n1,SILVER,100,20,30,0\n2,BOSSB1,0,0,400,0\n");
    ServeDataFile(kPatternEditPath, "h\n1,Wait,0,0,0,0,All,0,100000\n");
    world = CreateWorld();
    ASSERT_NE(world, nullptr);
  }
  void TearDown() override {
    DestroyWorld(world);
    DestroyEnemyHolder(EnemyHolder);
    EnemyHolder = savedHolder_;
    ClearMemoryDataFiles();
    SetPad(0);
    BossActive = 0;
    FrameCounter = savedClock_;
  }

  // Stage 1 loaded from `rows` and the World put into `state` with the clock
  // at `clock`; the scenery is stage 1's at offset 0, so every scroll adds 5.
  void Begin(const std::string& rows, int state, int clock) {
    ServeDataFile(StageEditPath(1), "time;enemy;x;y;drop;patterns\n" + rows);
    ResetWorld(world);
    LoadStage(world, 1);
    world->flowState = state;
    world->backdrop.stage = 1;
    world->backdrop.layerOffsets[0] = 0;
    FrameCounter = clock;
  }
  int Scrolls() const { return world->backdrop.layerOffsets[0] / 5; }

  // A live SILVER that stays on screen.
  void AddWaiting() {
    Enemy* s = PrepareSpawn(world->stageEvents[0]);
    ASSERT_NE(s, nullptr);
    AddEnemy(world, *s);
  }

  scenetest::FakeBanks banks_;
  scenetest::ScratchDir dir_;
  World* world = nullptr;

 private:
  int savedClock_ = 0;
  EnemyCell* savedHolder_ = nullptr;
};

TEST_F(FrameOrderTest, FinalStatesLeaveTheWorldAlone) {
  for (int state : {AllClear, ToTitle, PracticeClear1, PracticeClear2, PracticeClear3}) {
    SCOPED_TRACE(state);
    Begin(Row(300, 1), state, 300);
    UpdateWorld(world);
    EXPECT_EQ(world->flowState, state);
    EXPECT_EQ(FrameCounter, 300);
    EXPECT_EQ(Scrolls(), 0);
    EXPECT_EQ(world->enemyCount, 0);
  }
}

TEST_F(FrameOrderTest, EachStateRunsItsStepAndThePlayFrameFollowsWhenItIsReached) {
  struct Case {
    const char* name;
    int state;
    int flowTimer;
    int shot;
    int choice;
    int stateAfter;
    int clockAfter;
    int scrolls;
    int spawned;
  };
  // The clock starts at 299; the script's event falls due at 300.
  const Case cases[] = {
      // The intro's last step: play starts in the same call and sees 300.
      {"intro ends", StageIntro, 1, 0, 0, Playing, 300, 2, 1},
      {"intro goes on", StageIntro, 5, 0, 0, StageIntro, 300, 1, 0},
      {"clear fading", StageClear, 10, 0, 0, StageClear, 300, 1, 0},
      // Continue restores the clock of the question (299 + 1 below) and
      // plays that frame at once.
      {"continue, yes", Continue, 0, 1, 0, Playing, 300, 1, 1},
      {"continue, no", Continue, 0, 1, 1, GameOver, 299, 0, 0},
      {"continue, undecided", Continue, 0, 0, 0, Continue, 299, 0, 0},
      {"playing", Playing, 0, 0, 0, Playing, 299, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Begin(Row(300, 1), c.state, 299);
    world->flowTimer = c.flowTimer;
    world->continueChoice = c.choice;
    if (c.state == Continue) {
      // The question came one frame earlier, at 300; the clock ran on.
      world->fadeLevel = 250;
      world->continueFrames = 1;
      world->savedFrameCounter = 300;
    }
    SetPad(c.shot);
    UpdateWorld(world);
    SetPad(0);
    EXPECT_EQ(world->flowState, c.stateAfter);
    EXPECT_EQ(FrameCounter, c.clockAfter);
    EXPECT_EQ(Scrolls(), c.scrolls);
    EXPECT_EQ(world->enemyCount, c.spawned);
    // A "no" starts game over in the next call, not in this one.
    EXPECT_EQ(world->gameOverFrames, 0);
  }
}

TEST_F(FrameOrderTest, GameOverEndsTheCallWhenItReachesTheTitle) {
  Begin(Row(300, 1), GameOver, 300);
  world->gameOverFrames = 389;
  UpdateWorld(world);
  EXPECT_EQ(world->flowState, ToTitle);
  EXPECT_EQ(world->gameOverFrames, 390);
  EXPECT_EQ(FrameCounter, 300);
  EXPECT_EQ(Scrolls(), 0);
  EXPECT_EQ(world->enemyCount, 0);
}

TEST_F(FrameOrderTest, ClearCountdownRunsBeforeTheEventRunner) {
  // The last event is a part event without its boss: nothing spawns, the
  // screen stays empty, and the countdown armed by the runner first counts
  // in the next frame.
  Begin(Row(200, 1) + Row(300, 2), Playing, 300);
  ASSERT_EQ(world->lastEventIndex, 1);
  UpdateWorld(world);
  EXPECT_EQ(world->enemyCount, 0);
  EXPECT_EQ(world->clearCountdown, 300);
  EXPECT_EQ(world->bossPending, 1);
  FrameCounter += 1;
  UpdateWorld(world);
  EXPECT_EQ(world->bossPending, 0);
  EXPECT_EQ(world->clearCountdown, 299);
}

TEST_F(FrameOrderTest, SwitchToStageClearDoesNotStopTheRestOfThePlayFrame) {
  Begin(Row(300, 1), Playing, 300);
  world->bossPending = 0;
  world->clearCountdown = 1;
  UpdateWorld(world);
  EXPECT_EQ(world->flowState, StageClear);
  // The clear step waits for the next call.
  EXPECT_EQ(world->flowTimer, 0);
  EXPECT_EQ(FrameCounter, 300);
  // The scenery and the event runner still ran after the switch.
  EXPECT_EQ(Scrolls(), 1);
  EXPECT_EQ(world->enemyCount, 1);
}

TEST_F(FrameOrderTest, DeathAsksTheQuestionFromTheNextFrameOn) {
  Begin(Row(300, 1) + Row(301, 1), Playing, 300);
  world->player.hp = 0;
  world->player.dead = 1;
  UpdateWorld(world);
  EXPECT_EQ(world->flowState, Continue);
  EXPECT_EQ(world->enemyCount, 1);
  EXPECT_EQ(world->continueFrames, 0);
  EXPECT_EQ(world->fadeLevel, 255);

  // While the question stands, play stops: no scroll, no event.
  FrameCounter += 1;
  UpdateWorld(world);
  EXPECT_EQ(world->flowState, Continue);
  EXPECT_EQ(world->continueFrames, 1);
  EXPECT_EQ(world->savedFrameCounter, 301);
  EXPECT_EQ(Scrolls(), 1);
  EXPECT_EQ(world->enemyCount, 1);
}

TEST_F(FrameOrderTest, HundredLiveEnemiesSkipTheEventScanForTheWholeFrame) {
  Begin(Row(300, 1) + Row(300, 1), Playing, 300);
  for (int i = 0; i < kMaxLiveEnemies; ++i) {
    AddWaiting();
  }
  ASSERT_EQ(world->enemyCount, 100);
  // One of them is done and leaves in this frame's enemy pass, after the
  // scan was skipped.
  LiveEnemy(world, 0).active = 0;
  UpdateWorld(world);
  EXPECT_LE(world->enemyCount, 100);
  EXPECT_EQ(world->clearCountdown, 0);

  // The events' frame has passed: they never fall due later.
  while (world->enemyCount > 0) {
    RemoveEnemy(world, 0);
  }
  for (int i = 0; i < 10; ++i) {
    FrameCounter += 1;
    UpdateWorld(world);
  }
  EXPECT_EQ(world->enemyCount, 0);
}

}  // namespace
