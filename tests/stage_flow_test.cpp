// The stage flow driven frame by frame as the main loop drives it: the intro
// and its clock, the event runner, the warning sign, the clear countdown, the
// clears and rankings, the continue question, game over and the music cues.
#include "world/stage_flow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "assets/sound_bank.h"
#include "core/globals.h"
#include "core/input.h"
#include "data/edit_files.h"
#include "data/score_table.h"
#include "enemies/enemy.h"
#include "enemies/enemy_holder.h"
#include "platform/datafile.h"
#include "platform/headless.h"
#include "platform/sound.h"
#include "scene_test_support.h"
#include "test_support.h"
#include "world/world.h"

namespace {

using scenetest::PlaysOf;
using scenetest::SetPad;

// Enemy definitions the scripts below name by identifier.
constexpr int kSilver = 1;    // type 2
constexpr int kRed = 2;       // type 0
constexpr int kBoss1 = 3;     // type 101
constexpr int kBossB1 = 4;    // type 103: part 1 of BOSS1, 400 hit points, one slot
constexpr int kMidboss1 = 5;  // type 111
constexpr int kBoss2 = 6;     // type 121
constexpr int kBoss3 = 7;     // type 151

// A script row falling due at `frame`, waiting (practically) for ever once
// spawned so that it stays on screen until a test removes it.
std::string Row(int frame, int id, int x = 640, int y = 240) {
  return "0\\0\\" + std::to_string(frame) + "," + std::to_string(id) + "," + std::to_string(x) +
         "," + std::to_string(y) + ",NONE,1\n";
}

int MusicPlays(Music track, int playType) {
  int count = 0;
  for (const SoundCall& call : RecordedSoundCalls()) {
    if (call.kind == SoundCallKind::Play &&
        call.handle == scenetest::kMusicBase + static_cast<int>(track) &&
        call.playType == playType) {
      ++count;
    }
  }
  return count;
}

int MusicStops(Music track) {
  int count = 0;
  for (const SoundCall& call : RecordedSoundCalls()) {
    if (call.kind == SoundCallKind::Stop &&
        call.handle == scenetest::kMusicBase + static_cast<int>(track)) {
      ++count;
    }
  }
  return count;
}

class StageFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedClock_ = FrameCounter;
    savedHolder_ = EnemyHolder;
    EnemyHolder = CreateEnemyHolder();
    BossActive = 0;
    SetPad(0);
    ServeDataFile(kBulletEditPath, "h\n1,MULTI,10,3,15,0,4,0,60,0,1,0,0,EBullet1\n");
    ServeDataFile(kEnemyEditPath,
                  "h\n1,SILVER,100,20,30,0\n2,RED,50,20,30,0\n3,BOSS1,5000,0,900,0\n"
                  "4,BOSSB1,0,0,400,1\n5,MIDBOSS1,1000,0,500,0\n6,BOSS2,5000,0,900,0\n"
                  "7,BOSS3,5000,0,900,0\n");
    ServeDataFile(kPatternEditPath, "h\n1,Wait,0,0,0,0,All,0,100000\n");
    world = CreateWorld();
    ASSERT_NE(world, nullptr);
    ClearRecordedSoundCalls();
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

  void Script(int stage, const std::string& rows) {
    ServeDataFile(StageEditPath(stage), "time;enemy;x;y;drop;patterns\n" + rows);
  }

  // One Play frame of the main loop.
  void Frame() {
    UpdateWorld(world);
    FinishWorldFrame(world);
    FrameCounter = (FrameCounter + 1) % kFrameWrap;
  }
  // A full game from the title: the reset happens in the title's frame, whose
  // clock increment the intro then starts from.
  void StartGame() {
    ResetWorld(world);
    FrameCounter += 1;
  }
  void StartPracticeGame(int stage) {
    StartPractice(world, stage);
    FrameCounter += 1;
  }
  // Intro frames until play has begun; returns how many calls it took.
  int RunIntro() {
    int frames = 0;
    while (world->flowState == StageIntro && frames < 1000) {
      Frame();
      ++frames;
    }
    return frames;
  }
  // Frames until the next UpdateWorld sees the clock at `frame`.
  void RunUntilClock(int frame) {
    for (int guard = 0; FrameCounter < frame && guard < 100000; ++guard) {
      Frame();
    }
  }
  void RemoveAllEnemies() {
    while (world->enemyCount > 0) {
      RemoveEnemy(world, 0);
    }
  }
  // Frames until the state leaves `state`; returns how many.
  int RunWhile(int state, int limit = 10000) {
    int frames = 0;
    while (world->flowState == state && frames < limit) {
      Frame();
      ++frames;
    }
    return frames;
  }

  scenetest::FakeBanks banks_;
  scenetest::ScratchDir dir_;
  World* world = nullptr;

 private:
  int savedClock_ = 0;
  EnemyCell* savedHolder_ = nullptr;
};

// --- Intro ---------------------------------------------------------------------

TEST_F(StageFlowTest, IntroLastsNinetyFramesAndFirstPlayFrameSeesNinety) {
  Script(1, Row(89, kSilver) + Row(90, kRed) + Row(91, kSilver));
  StartGame();
  EXPECT_EQ(FrameCounter, -89);
  for (int i = 1; i < 90; ++i) {
    Frame();
    ASSERT_EQ(world->flowState, StageIntro) << "intro frame " << i;
    EXPECT_EQ(world->flowTimer, 90 - i);
  }
  EXPECT_EQ(world->stageLoaded, 0);
  UpdateWorld(world);
  EXPECT_EQ(world->flowState, Playing);
  EXPECT_EQ(world->flowTimer, 0);
  EXPECT_EQ(FrameCounter, 90);
  EXPECT_EQ(world->stageLoaded, 1);
  // The play frame ran in the intro's last call: the event of frame 90 is on
  // screen already, the one of frame 89 went by during the intro.
  ASSERT_EQ(world->enemyCount, 1);
  EXPECT_EQ(LiveEnemy(world, 0).type, 0);
  // Stage 1's scenery, advanced in each of the 90 intro frames and once more
  // by the play frame: 91 steps of 5 pixels.
  EXPECT_EQ(world->backdrop.stage, 1);
  EXPECT_EQ(world->backdrop.layerOffsets[0], 455);
  FinishWorldFrame(world);
  FrameCounter += 1;

  for (int i = 0; i < 20; ++i) {
    Frame();
  }
  ASSERT_EQ(world->enemyCount, 2);
  EXPECT_EQ(LiveEnemy(world, 1).type, 2);
}

TEST_F(StageFlowTest, IntroKeepsTheScoreOfAFullGameAndStartsTheStageMusic) {
  struct Case {
    int stage;
    Music track;
    int playType;
  };
  const Case cases[] = {
      {1, Music::Stage1, kPlayBackground},
      {2, Music::Stage2, kPlayLoop},
      {3, Music::Stage3, kPlayLoop},
  };
  for (const Case& c : cases) {
    Script(c.stage, Row(5000, kSilver));
    StartGame();
    world->stageNumber = c.stage;
    world->score = 4321;
    ClearRecordedSoundCalls();
    RunIntro();
    ASSERT_EQ(world->flowState, Playing) << c.stage;
    EXPECT_EQ(world->eventCount, 1) << c.stage;
    EXPECT_EQ(world->score, 4321) << c.stage;
    EXPECT_EQ(world->backdrop.stage, c.stage);
    EXPECT_EQ(MusicPlays(c.track, c.playType), 1) << c.stage;
    EXPECT_EQ(banks_.sounds().musicPlaying[static_cast<int>(c.track)], 1) << c.stage;
  }
}

// --- Event runner --------------------------------------------------------------

TEST_F(StageFlowTest, EventsOfOneFrameSpawnInScriptOrder) {
  // The table is in file order, not time order.
  Script(1, Row(130, kSilver) + Row(120, kRed, 639) + Row(120, kSilver, 640, 480));
  StartGame();
  RunIntro();
  RunUntilClock(120);
  Frame();
  ASSERT_EQ(world->enemyCount, 2);
  EXPECT_EQ(LiveEnemy(world, 0).type, 0);
  EXPECT_DOUBLE_EQ(LiveEnemy(world, 0).x, 639.0);
  EXPECT_EQ(LiveEnemy(world, 1).type, 2);
  // Edge placement happens as the live enemy is made.
  EXPECT_DOUBLE_EQ(LiveEnemy(world, 1).x, 760.0);
  EXPECT_DOUBLE_EQ(LiveEnemy(world, 1).y, 520.0);
  RunUntilClock(131);
  ASSERT_EQ(world->enemyCount, 3);
  EXPECT_EQ(LiveEnemy(world, 2).type, 2);
}

TEST_F(StageFlowTest, SpawnCarriesTheEventsValues) {
  Script(1, Row(100, kSilver, 300, 200));
  StartGame();
  RunIntro();
  RunUntilClock(101);
  ASSERT_EQ(world->enemyCount, 1);
  const Enemy& e = LiveEnemy(world, 0);
  EXPECT_EQ(e.scoreValue, 100);
  EXPECT_EQ(e.hitPoints, 30);
  EXPECT_EQ(e.maxHitPoints, 30);
  EXPECT_DOUBLE_EQ(e.hitRadius, 20.0);
  EXPECT_EQ(e.moveLength, 2);
  EXPECT_EQ(e.moveProgram[0], kStepWait);
  EXPECT_EQ(e.moveProgram[2], kStepEnd);
}

TEST_F(StageFlowTest, PartEventsReachEveryLiveBossOfTheirOwnerInListOrder) {
  // One frame, in script order: the part event before any boss finds none;
  // the one after both bosses reaches each of them, and not the mid-boss.
  Script(1, Row(200, kBossB1) + Row(200, kBoss1) + Row(200, kMidboss1) + Row(200, kBoss1) +
                Row(200, kBossB1));
  StartGame();
  RunIntro();
  RunUntilClock(200);
  UpdateWorld(world);
  ASSERT_EQ(world->enemyCount, 3);
  const Enemy& first = LiveEnemy(world, 0);
  const Enemy& midboss = LiveEnemy(world, 1);
  const Enemy& second = LiveEnemy(world, 2);
  for (const Enemy* boss : {&first, &second}) {
    EXPECT_EQ(boss->type, 101);
    EXPECT_EQ(boss->partHitPoints[1], 400);
    ASSERT_EQ(boss->bulletSlotCount, 1);
    EXPECT_EQ(boss->bulletSlots[0].ownerPart, 103);
  }
  EXPECT_EQ(midboss.type, 111);
  EXPECT_EQ(midboss.partHitPoints[1], 0);
  EXPECT_EQ(midboss.bulletSlotCount, 0);
}

TEST_F(StageFlowTest, PartEventWithoutItsBossIsDropped) {
  Script(1, Row(100, kBossB1) + Row(100, kMidboss1));
  StartGame();
  RunIntro();
  RunUntilClock(101);
  ASSERT_EQ(world->enemyCount, 1);
  EXPECT_EQ(LiveEnemy(world, 0).type, 111);
  EXPECT_EQ(LiveEnemy(world, 0).partHitPoints[1], 0);
  EXPECT_EQ(LiveEnemy(world, 0).bulletSlotCount, 0);
}

TEST_F(StageFlowTest, FullListDropsTheSpawnsBeyondTheHundredth) {
  Script(1, Row(100, kRed) + Row(100, kSilver));
  StartGame();
  RunIntro();
  RunUntilClock(100);
  // 99 alive: the runner runs, the first event fills the list, the second
  // is not made.
  Enemy* filler = PrepareSpawn(world->stageEvents[0]);
  ASSERT_NE(filler, nullptr);
  filler->type = 5;
  for (int i = 0; i < 99; ++i) {
    AddEnemy(world, *filler);
  }
  UpdateWorld(world);
  ASSERT_EQ(world->enemyCount, 100);
  EXPECT_EQ(LiveEnemy(world, 99).type, 0);
  for (int i = 0; i < 99; ++i) {
    EXPECT_EQ(LiveEnemy(world, i).type, 5);
  }
}

// --- Music ---------------------------------------------------------------------

TEST_F(StageFlowTest, StageBossesBringTheBossMusicAndMidBossesDoNot) {
  struct Case {
    int id;
    bool bossMusic;
  };
  const Case cases[] = {{kBoss1, true}, {kBoss2, true}, {kBoss3, true}, {kMidboss1, false}};
  for (const Case& c : cases) {
    Script(1, Row(100, c.id));
    BossActive = 0;
    StartGame();
    RunIntro();
    RunUntilClock(100);
    ClearRecordedSoundCalls();
    UpdateWorld(world);
    ASSERT_EQ(world->enemyCount, 1) << c.id;
    const SoundBank& bank = banks_.sounds();
    EXPECT_EQ(MusicPlays(Music::Boss, kPlayLoop), c.bossMusic ? 1 : 0) << c.id;
    EXPECT_EQ(bank.musicPlaying[static_cast<int>(Music::Boss)], c.bossMusic ? 1 : 0) << c.id;
    // The boss track replaces the stage track; a mid-boss leaves it playing.
    EXPECT_EQ(MusicStops(Music::Stage1), c.bossMusic ? 1 : 0) << c.id;
    EXPECT_EQ(bank.musicPlaying[static_cast<int>(Music::Stage1)], c.bossMusic ? 0 : 1) << c.id;
  }
}

// --- Warning sign --------------------------------------------------------------

TEST_F(StageFlowTest, WarningBlinksThreeTimesBeforeTheLastEvent) {
  world->warningStartFrame = 300;
  struct Step {
    int clock;
    int alpha;
    int blinks;
  };
  // d = clock - 300; the opacity swings 6 per frame over a 510 cycle.
  const Step steps[] = {
      {300, 255, 0}, {301, 249, 0}, {342, 3, 0},   {343, 3, 0},   {385, 255, 0},
      {386, 249, 1}, {427, 3, 1},   {470, 255, 1}, {471, 249, 2}, {555, 255, 2},
      {556, 249, 3}, {557, 255, 3}, {599, 255, 3}, {600, 255, 3}, {700, 255, 3},
  };
  int clock = 299;
  for (const Step& s : steps) {
    // Every frame in between runs too: a blink is counted once per pass.
    while (clock < s.clock) {
      FrameCounter = ++clock;
      WarningStep(world);
    }
    EXPECT_EQ(world->warningAlpha, s.alpha) << s.clock;
    EXPECT_EQ(world->warningBlinks, s.blinks) << s.clock;
  }
}

TEST_F(StageFlowTest, WarningIsHiddenOutsideItsWindow) {
  world->warningStartFrame = 300;
  for (int clock : {250, 300, 600, 601}) {
    FrameCounter = clock;
    world->warningAlpha = 17;
    WarningStep(world);
    EXPECT_EQ(world->warningAlpha, 255) << clock;
  }
}

// --- Clear ---------------------------------------------------------------------

TEST_F(StageFlowTest, ClearCountdownStartsWhenTheScreenEmptiesAndPausesForEnemies) {
  Script(1, Row(100, kSilver) + Row(150, kRed));
  StartGame();
  RunIntro();
  RunUntilClock(151);
  ASSERT_EQ(world->enemyCount, 2);
  EXPECT_EQ(world->clearCountdown, 300);
  for (int i = 0; i < 40; ++i) {
    Frame();
  }
  EXPECT_EQ(world->clearCountdown, 300);
  EXPECT_EQ(world->bossPending, 1);

  RemoveAllEnemies();
  for (int i = 0; i < 100; ++i) {
    Frame();
  }
  EXPECT_EQ(world->bossPending, 0);
  EXPECT_EQ(world->clearCountdown, 200);

  // An enemy appearing later pauses the count; it does not restart it.
  Enemy* late = PrepareSpawn(world->stageEvents[0]);
  ASSERT_NE(late, nullptr);
  AddEnemy(world, *late);
  for (int i = 0; i < 50; ++i) {
    Frame();
  }
  EXPECT_EQ(world->clearCountdown, 200);
  EXPECT_EQ(world->flowState, Playing);
  RemoveAllEnemies();

  for (int i = 0; i < 199; ++i) {
    Frame();
  }
  EXPECT_EQ(world->flowState, Playing);
  EXPECT_EQ(banks_.sounds().musicPlaying[static_cast<int>(Music::Stage1)], 1);
  Frame();
  EXPECT_EQ(world->flowState, StageClear);
  EXPECT_EQ(world->flowTimer, 0);
  EXPECT_EQ(banks_.sounds().musicPlaying[static_cast<int>(Music::Stage1)], 0);
}

TEST_F(StageFlowTest, StagesWithoutALastEventNeverClear) {
  struct Case {
    const char* name;
    bool serveScript;
    std::string rows;
    int events;
  };
  const Case cases[] = {
      {"missing files", false, "", 0},
      {"header only", true, "", 0},
      {"nothing after frame 0", true, Row(0, kSilver) + "-0\\0\\30,2,640,240,NONE,1\n", 2},
  };
  for (const Case& c : cases) {
    ClearMemoryDataFiles();
    if (c.serveScript) {
      ServeDataFile(kEnemyEditPath, "h\n1,SILVER,100,20,30,0\n2,RED,50,20,30,0\n");
      ServeDataFile(kPatternEditPath, "h\n1,Wait,0,0,0,0,All,0,100000\n");
      Script(1, c.rows);
    }
    StartGame();
    RunIntro();
    ASSERT_EQ(world->flowState, Playing) << c.name;
    EXPECT_EQ(world->eventCount, c.events) << c.name;
    EXPECT_EQ(world->lastEventIndex, c.events) << c.name;
    for (int i = 0; i < 1500; ++i) {
      Frame();
    }
    EXPECT_EQ(world->flowState, Playing) << c.name;
    EXPECT_EQ(world->enemyCount, 0) << c.name;
    EXPECT_EQ(world->clearCountdown, 0) << c.name;
    EXPECT_EQ(world->warningAlpha, 255) << c.name;
  }
}

TEST_F(StageFlowTest, FullGameClearsEveryStageAndRanksTheWholeRun) {
  for (int stage = 1; stage <= 3; ++stage) {
    Script(stage, Row(100, stage == 2 ? kRed : kSilver));
  }
  StartGame();
  const int stageScores[3] = {700, 800, 900};
  for (int stage = 1; stage <= 3; ++stage) {
    SCOPED_TRACE(stage);
    ASSERT_EQ(world->stageNumber, stage);
    EXPECT_EQ(RunIntro(), 90);
    ASSERT_EQ(world->flowState, Playing);
    RunUntilClock(101);
    ASSERT_EQ(world->enemyCount, 1);
    // Kills are the collision step's; here the score simply grows.
    world->stageScore = stageScores[stage - 1];
    world->score += stageScores[stage - 1];
    world->player.optionCount = stage;
    RemoveAllEnemies();
    EXPECT_EQ(RunWhile(Playing), 300);
    ASSERT_EQ(world->flowState, StageClear);

    // 90 frames of fade-out, each advancing the clock twice.
    const int clockAtClear = FrameCounter;
    for (int i = 1; i <= 90; ++i) {
      Frame();
      ASSERT_EQ(world->flowState, StageClear);
      EXPECT_EQ(world->flowTimer, i);
    }
    EXPECT_EQ(FrameCounter, clockAtClear + 180);
    const std::string ranking = "save/stage" + std::to_string(stage) + "_score.dat";
    EXPECT_FALSE(std::filesystem::exists(ranking));
    Frame();
    ASSERT_TRUE(std::filesystem::exists(ranking));
    ScoreTable table{};
    EXPECT_EQ(LoadScoreTable(&table, stage), stageScores[stage - 1]);
    EXPECT_EQ(table.scores[0], stageScores[stage - 1]);
    if (stage < 3) {
      // The next stage starts from a fresh reset that keeps the total
      // score and the options.
      EXPECT_EQ(world->flowState, StageIntro);
      EXPECT_EQ(world->stageNumber, stage + 1);
      EXPECT_EQ(world->score, 700 + (stage == 2 ? 800 : 0));
      EXPECT_EQ(world->stageScore, 0);
      EXPECT_EQ(world->player.optionCount, stage);
      EXPECT_EQ(world->stageLoaded, 0);
      EXPECT_EQ(FrameCounter, -89);
      EXPECT_FALSE(std::filesystem::exists("save/stageall_score.dat"));
    }
  }
  EXPECT_EQ(world->flowState, AllClear);
  ScoreTable whole{};
  EXPECT_EQ(LoadScoreTable(&whole, 4), 2400);
  EXPECT_EQ(whole.scores[0], 2400);
  EXPECT_EQ(whole.scores[1], -1);

  // The game is over for the World: further updates change nothing.
  const int clock = FrameCounter;
  UpdateWorld(world);
  EXPECT_EQ(world->flowState, AllClear);
  EXPECT_EQ(FrameCounter, clock);
}

TEST_F(StageFlowTest, PracticeClearRanksOnlyItsStage) {
  const int expectedState[4] = {0, PracticeClear1, PracticeClear2, PracticeClear3};
  for (int stage = 1; stage <= 3; ++stage) {
    SCOPED_TRACE(stage);
    std::filesystem::remove_all("save");
    std::filesystem::create_directory("save");
    Script(stage, Row(100, kSilver));
    StartPracticeGame(stage);
    EXPECT_EQ(world->practice, 1);
    RunIntro();
    RunUntilClock(101);
    ASSERT_EQ(world->enemyCount, 1);
    world->stageScore = 550 + stage;
    world->score = 9000;
    RemoveAllEnemies();
    RunWhile(Playing);
    RunWhile(StageClear);
    EXPECT_EQ(world->flowState, expectedState[stage]);
    EXPECT_EQ(world->stageNumber, stage);
    for (int other = 1; other <= 3; ++other) {
      const std::string path = "save/stage" + std::to_string(other) + "_score.dat";
      EXPECT_EQ(std::filesystem::exists(path), other == stage) << other;
    }
    EXPECT_FALSE(std::filesystem::exists("save/stageall_score.dat"));
    ScoreTable table{};
    EXPECT_EQ(LoadScoreTable(&table, stage), 550 + stage);
  }
}

// --- Continue and game over ----------------------------------------------------

class ContinueTest : public StageFlowTest {
 protected:
  // Playing stage 1 with an event due two frames after the ship is destroyed;
  // returns with the first continue step about to run.
  void DieAtClock(int frame) {
    Script(1, Row(frame + 1, kSilver));
    StartGame();
    RunIntro();
    RunUntilClock(frame);
    world->score = 1001;
    world->stageScore = 301;
    world->player.hp = 0;
    world->player.dead = 1;
    world->player.powerLevel = 4;
    world->player.optionCount = 2;
    Frame();
    ASSERT_EQ(world->flowState, Continue);
    // The question came before the event's frame: nothing spawned yet.
    ASSERT_EQ(world->enemyCount, 0);
    ASSERT_EQ(world->continueFrames, 0);
    ClearRecordedSoundCalls();
  }
  void Press(int shot, int up = 0, int down = 0) {
    SetPad(shot, up, down);
    Frame();
    SetPad(0);
  }
};

TEST_F(ContinueTest, YesHalvesTheScoreAndRestoresTheClockOfTheQuestion) {
  DieAtClock(400);
  EXPECT_EQ(FrameCounter, 401);
  // The choice goes to "no" and back; the clock keeps running meanwhile.
  Press(0);
  Press(0);
  Press(0, 1);
  EXPECT_EQ(world->continueChoice, 1);
  EXPECT_EQ(world->continueFrames, 0);
  Press(0);
  Press(0, 0, 1);
  EXPECT_EQ(world->continueChoice, 0);
  for (int i = 0; i < 30; ++i) {
    Press(0);
  }
  EXPECT_EQ(world->flowState, Continue);
  EXPECT_EQ(world->fadeLevel, 0);
  EXPECT_EQ(world->savedFrameCounter, 401);
  EXPECT_EQ(PlaysOf(Sfx::Pi38), 2);

  SetPad(1);
  UpdateWorld(world);
  SetPad(0);
  EXPECT_EQ(world->flowState, Playing);
  EXPECT_EQ(world->score, 500);
  EXPECT_EQ(world->stageScore, 150);
  EXPECT_EQ(world->player.hp, 9);
  EXPECT_EQ(world->player.dead, 0);
  EXPECT_EQ(world->player.powerLevel, 4);
  EXPECT_EQ(world->player.optionCount, 2);
  EXPECT_EQ(world->continueFrames, 0);
  EXPECT_EQ(world->fadeLevel, 255);
  EXPECT_EQ(PlaysOf(Sfx::Cursor08), 1);
  // The stage resumes where it stopped, in the same call: the clock of the
  // question, and the event due then is on screen.
  EXPECT_EQ(FrameCounter, 401);
  EXPECT_EQ(world->enemyCount, 1);
  // The stage music was never stopped.
  EXPECT_EQ(banks_.sounds().musicPlaying[static_cast<int>(Music::Stage1)], 1);
}

TEST_F(ContinueTest, NegativeScoresRoundTowardZero) {
  DieAtClock(300);
  world->score = -7;
  world->stageScore = 3;
  Press(1);
  EXPECT_EQ(world->score, -3);
  EXPECT_EQ(world->stageScore, 1);
}

TEST_F(ContinueTest, SecondQuestionTakesTheClockAgain) {
  DieAtClock(300);
  Press(1);
  ASSERT_EQ(world->flowState, Playing);
  RunUntilClock(500);
  world->player.dead = 1;
  Frame();
  ASSERT_EQ(world->flowState, Continue);
  Press(0);
  Press(0);
  SetPad(1);
  UpdateWorld(world);
  EXPECT_EQ(world->flowState, Playing);
  EXPECT_EQ(FrameCounter, 501);
}

TEST_F(ContinueTest, PromptFadesAndBlinks) {
  DieAtClock(300);
  // continueFrames n: the fade falls by 5n each frame, the blink is
  // |255 - 5n mod 510|.
  const int fades[] = {250, 240, 225, 205, 180};
  for (int n = 1; n <= 5; ++n) {
    Press(0);
    EXPECT_EQ(world->continueFrames, n);
    EXPECT_EQ(world->fadeLevel, fades[n - 1]);
    EXPECT_EQ(world->continueBlink, 255 - 5 * n);
  }
  for (int n = 6; n <= 102; ++n) {
    Press(0);
  }
  EXPECT_EQ(world->fadeLevel, 0);
  EXPECT_EQ(world->continueBlink, 255);
  Press(0);
  EXPECT_EQ(world->continueBlink, 250);
  // A question left open for hours wraps its count instead of overflowing.
  world->continueFrames = kFrameWrap;
  Press(0);
  EXPECT_EQ(world->continueFrames, 1);
  EXPECT_EQ(world->continueBlink, 250);
}

TEST_F(ContinueTest, HoldingUpTogglesEveryTenFrames) {
  DieAtClock(300);
  for (int held = 1; held <= 21; ++held) {
    Press(0, held);
  }
  // Toggled at counts 1, 11 and 21.
  EXPECT_EQ(world->continueChoice, 1);
  EXPECT_EQ(PlaysOf(Sfx::Pi38), 3);
  EXPECT_EQ(world->continueFrames, 0);
}

TEST_F(ContinueTest, NoLeadsToGameOverAndTheTitleWithoutRankings) {
  DieAtClock(300);
  Press(0, 1);
  ASSERT_EQ(world->continueChoice, 1);
  Press(1);
  ASSERT_EQ(world->flowState, GameOver);
  EXPECT_EQ(world->gameOverFrames, 0);
  EXPECT_EQ(PlaysOf(Sfx::Cursor08), 1);

  const int timerAtStart = world->flowTimer;
  for (int i = 1; i < 390; ++i) {
    Frame();
    ASSERT_EQ(world->flowState, GameOver) << i;
  }
  EXPECT_EQ(world->gameOverFrames, 389);
  EXPECT_EQ(world->fadeLevel, 255);
  EXPECT_EQ(world->gameOverFade, 255 - 5 * 389);
  // The closing fade runs from game-over frame 300 on.
  EXPECT_EQ(world->flowTimer, timerAtStart + 90);
  EXPECT_EQ(banks_.sounds().musicPlaying[static_cast<int>(Music::Stage1)], 1);

  Frame();
  EXPECT_EQ(world->flowState, ToTitle);
  EXPECT_EQ(world->gameOverFrames, 390);
  EXPECT_EQ(banks_.sounds().musicPlaying[static_cast<int>(Music::Stage1)], 0);
  EXPECT_EQ(MusicStops(Music::Stage1), 1);
  for (int ranking = 1; ranking <= 3; ++ranking) {
    EXPECT_FALSE(std::filesystem::exists("save/stage" + std::to_string(ranking) + "_score.dat"));
  }
  EXPECT_FALSE(std::filesystem::exists("save/stageall_score.dat"));

  const int clock = FrameCounter;
  UpdateWorld(world);
  EXPECT_EQ(world->gameOverFrames, 390);
  EXPECT_EQ(FrameCounter, clock);
}

}  // namespace
