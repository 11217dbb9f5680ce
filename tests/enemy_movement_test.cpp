// One enemy update: move steps (Wait, Line, Accelerate, Curve, Loop, End),
// the death countdown, timers, the boss's hold on the stage clock and the
// sprite animation rules.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <vector>

#include "core/globals.h"
#include "enemies/enemy.h"
#include "enemies/movement.h"

namespace {

// Lets std::unique_ptr free enemies through FreeEnemy when the fixture clears them.
struct EnemyDeleter {
  void operator()(Enemy* e) const { FreeEnemy(e); }
};
using EnemyPtr = std::unique_ptr<Enemy, EnemyDeleter>;

// Keeps the shared clock and boss flag as each test found them.
class EnemyMovementTest : public ::testing::Test {
 protected:
  // FrameCounter, BossActive and bossHoldFrame are globals. They are saved, then fixed at 1000, 0
  // and 0, so the clock and hold checks start from known values; TearDown frees the enemies and
  // restores all three.
  void SetUp() override {
    savedFrame = FrameCounter;
    savedBossActive = BossActive;
    savedHold = bossHoldFrame;
    FrameCounter = 1000;
    BossActive = 0;
    bossHoldFrame = 0;
  }
  void TearDown() override {
    enemies.clear();
    FrameCounter = savedFrame;
    BossActive = savedBossActive;
    bossHoldFrame = savedHold;
  }

  // A live enemy at (x, y) running `words` (the End marker is added).
  Enemy* Make(double x, double y, int type, std::initializer_list<int> words) {
    // The fixture's vector owns the enemy. The raw pointer returned stays valid until TearDown
    // clears the vector.
    enemies.emplace_back(NewEnemy(320, 240, type));
    Enemy* e = enemies.back().get();
    e->x = x;
    e->y = y;
    int n = 0;
    for (int w : words) {
      e->moveProgram[n++] = w;
    }
    // moveLength counts the given words only. The End marker sits just past them, so an empty list
    // puts End at word 0.
    e->moveLength = n;
    e->moveProgram[n] = kStepEnd;
    return e;
  }

  static void Update(Enemy* e, int times) {
    for (int i = 0; i < times; ++i) {
      UpdateEnemy(e);
    }
  }

  std::vector<EnemyPtr> enemies;
  int savedFrame = 0;
  int savedBossActive = 0;
  int savedHold = 0;
};

// Long enough that a Wait never finishes within any test.
constexpr int kLongWait = 100000;

// --- Wait and End --------------------------------------------------------------

TEST_F(EnemyMovementTest, WaitTakesOneUpdateMoreThanItsFrames) {
  struct Case {
    int frames;
    int updates;  // updates the Wait occupies
  };
  // A Wait of n frames holds moveIndex for n updates. On update n + 1 it moves two words on, past
  // the opcode and its operand, without moving the enemy and with stepState reset. The Line toward
  // x 0 at speed 10 then moves 10 px in the next update.
  for (const Case& c : {Case{3, 4}, Case{0, 1}, Case{10, 11}}) {
    SCOPED_TRACE(c.frames);
    Enemy* e = Make(300, 200, 0, {kStepWait, c.frames, kStepLine, 0, 200, 10});
    Update(e, c.updates - 1);
    EXPECT_EQ(e->moveIndex, 0);
    Update(e, 1);
    EXPECT_EQ(e->moveIndex, 2);
    EXPECT_EQ(e->x, 300.0);
    EXPECT_EQ(e->stepState, kStepNotStarted);
    Update(e, 1);  // the Line starts in the very next update
    EXPECT_DOUBLE_EQ(e->x, 290.0);
  }
}

TEST_F(EnemyMovementTest, ProgramEndsOnItsEndMarkerOrABrokenWord) {
  // With End at word 0 the first update deactivates the enemy.
  Enemy* empty = Make(300, 200, 0, {});
  Update(empty, 1);
  EXPECT_EQ(empty->active, 0);

  // Word 77 is no known step. The Wait of 1 spends two updates, and the third update meets 77 and
  // deactivates without moving.
  Enemy* unknown = Make(300, 200, 0, {kStepWait, 1, 77, 1, 2, 3});
  Update(unknown, 2);
  EXPECT_EQ(unknown->active, 1);
  Update(unknown, 1);
  EXPECT_EQ(unknown->active, 0);
  EXPECT_EQ(unknown->x, 300.0);
}

TEST_F(EnemyMovementTest, StepsThatDoNotFitTheProgramEndIt) {
  // A Line whose operands would run past the last program word.
  Enemy* e = Make(300, 200, 0, {});
  // Word 99 is the program's last word, so the Line at 98 has only one operand inside the array.
  e->moveProgram[98] = kStepLine;
  e->moveProgram[99] = 0;
  e->moveIndex = 98;
  Update(e, 1);
  EXPECT_EQ(e->active, 0);
  EXPECT_EQ(e->x, 300.0);

  Enemy* outside = Make(300, 200, 0, {kStepWait, 5});
  // An index equal to the program size is past the end and deactivates on the next update.
  outside->moveIndex = kMoveProgramWords;
  Update(outside, 1);
  EXPECT_EQ(outside->active, 0);
}

TEST_F(EnemyMovementTest, NoHitPointsMeansGoneAfterTheFirstUpdate) {
  // Zero or negative hit points deactivate the enemy in its first update even mid-Wait, while 1
  // hit point keeps it running.
  for (int hp : {0, -5}) {
    Enemy* e = Make(300, 200, 0, {kStepWait, kLongWait});
    e->hitPoints = hp;
    Update(e, 1);
    EXPECT_EQ(e->active, 0) << hp;
  }
  Enemy* alive = Make(300, 200, 0, {kStepWait, kLongWait});
  alive->hitPoints = 1;
  Update(alive, 1);
  EXPECT_EQ(alive->active, 1);
}

// --- Line -----------------------------------------------------------------------

TEST_F(EnemyMovementTest, LineOvershootsByOneFrameAndTheNextStepStartsThere) {
  // From 700 toward 500 at 8 px per update, 24 updates reach 508. The 25th moves a full 8 to 492
  // rather than stopping at 500, then advances to the Wait at word 4, which keeps 492.
  Enemy* e = Make(700, 200, 0, {kStepLine, 500, 200, 8, kStepWait, kLongWait});
  Update(e, 24);
  EXPECT_DOUBLE_EQ(e->x, 508.0);
  EXPECT_EQ(e->moveIndex, 0);
  Update(e, 1);
  EXPECT_DOUBLE_EQ(e->x, 492.0);
  EXPECT_DOUBLE_EQ(e->y, 200.0);
  EXPECT_EQ(e->moveIndex, 4);
  Update(e, 1);  // the Wait holds it where the overshoot left it
  EXPECT_DOUBLE_EQ(e->x, 492.0);
}

TEST_F(EnemyMovementTest, LineMovesItsSpeedAlongTheDiagonal) {
  // The offset (300, 400) has length 500, so speed 5 moves (3, 4) per update.
  Enemy* e = Make(100, 100, 0, {kStepLine, 400, 500, 5});
  Update(e, 1);
  EXPECT_DOUBLE_EQ(e->x, 103.0);
  EXPECT_DOUBLE_EQ(e->y, 104.0);
}

TEST_F(EnemyMovementTest, LineToWhereTheEnemyStandsEndsWithoutMoving) {
  // With no distance to cover, the Line ends in its first update and neither coordinate changes.
  Enemy* e = Make(300, 200, 0, {kStepLine, 300, 200, 6, kStepWait, kLongWait});
  Update(e, 1);
  EXPECT_EQ(e->moveIndex, 4);
  EXPECT_EQ(e->x, 300.0);
  EXPECT_EQ(e->y, 200.0);
}

// --- Accelerate -----------------------------------------------------------------

TEST_F(EnemyMovementTest, AccelerateModesShapeTheSpeed) {
  // 700 -> 500 with acceleration 60 (1 px/frame²): half the step is 100, so
  // the peak speed is 14.
  struct Case {
    int mode;
    std::vector<double> firstSpeeds;  // stepSpeed after updates 1, 2, ...
    double speedAtUpdate15;
    int arrivalUpdate;
  };
  // Speeds are sampled after updates 1 to arrival - 1, and speeds[14] is update 15. Each mode
  // lands exactly on 500 in its arrival update, unlike Line, and resets stepState for the Wait.
  const Case cases[] = {
      {kAccelAll, {1, 2, 3, 4}, 13, 23},
      {kAccelBefore, {1, 2, 3, 4}, 14, 20},
      {kAccelAfter, {14, 14, 14, 14}, 7, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Enemy* e = Make(700, 200, 0, {kStepAccelerate, 500, 200, 60, c.mode, kStepWait, kLongWait});
    std::vector<double> speeds;
    for (int i = 1; i < c.arrivalUpdate; ++i) {
      UpdateEnemy(e);
      speeds.push_back(e->stepSpeed);
    }
    EXPECT_EQ(std::vector<double>(speeds.begin(), speeds.begin() + 4), c.firstSpeeds);
    EXPECT_EQ(speeds[14], c.speedAtUpdate15);
    EXPECT_EQ(e->moveIndex, 0);
    Update(e, 1);
    EXPECT_EQ(e->moveIndex, 5);
    EXPECT_EQ(e->x, 500.0);
    EXPECT_EQ(e->y, 200.0);
    EXPECT_EQ(e->stepState, kStepNotStarted);
  }
}

// Speeds 1 to 14 add up to 105, so update 14 ends at 595. The next updates slow to 13 and 12,
// which gives 582 and then 570.
TEST_F(EnemyMovementTest, AccelerateAllSlowsDownOverTheSecondHalf) {
  Enemy* e = Make(700, 200, 0, {kStepAccelerate, 500, 200, 60, kAccelAll});
  std::vector<double> speeds;
  for (int i = 0; i < 16; ++i) {
    Update(e, 1);
    speeds.push_back(e->stepSpeed);
  }
  EXPECT_EQ(speeds[13], 14.0);  // x 595: past the middle
  EXPECT_EQ(speeds[14], 13.0);
  EXPECT_EQ(speeds[15], 12.0);
  EXPECT_DOUBLE_EQ(e->x, 570.0);
}

// As before, 14 updates reach 595; the 15th keeps speed 14 and lands at 581.
TEST_F(EnemyMovementTest, AccelerateBeforeKeepsThePeakAfterTheMiddle) {
  Enemy* e = Make(700, 200, 0, {kStepAccelerate, 500, 200, 60, kAccelBefore});
  Update(e, 15);
  EXPECT_EQ(e->stepSpeed, 14.0);
  EXPECT_DOUBLE_EQ(e->x, 581.0);
}

TEST_F(EnemyMovementTest, AccelerateArrivesOnADiagonalTarget) {
  // Acceleration 30 is half a pixel per frame², on a 3-4-5 diagonal. Arrival comes on update 46,
  // exactly on the target.
  Enemy* e = Make(300, 100, 0, {kStepAccelerate, 500, 400, 30, kAccelAll, kStepWait, kLongWait});
  Update(e, 45);
  EXPECT_EQ(e->moveIndex, 0);
  Update(e, 1);
  EXPECT_EQ(e->moveIndex, 5);
  EXPECT_EQ(e->x, 500.0);
  EXPECT_EQ(e->y, 400.0);
}

TEST_F(EnemyMovementTest, AccelerateWithoutAccelerationEndsWhereItStands) {
  // Zero or negative acceleration ends the step in its first update without moving.
  for (int accel : {0, -60}) {
    SCOPED_TRACE(accel);
    Enemy* e = Make(700, 200, 0, {kStepAccelerate, 500, 200, accel, kAccelAll, kStepWait, 5});
    Update(e, 1);
    EXPECT_EQ(e->moveIndex, 5);
    EXPECT_EQ(e->x, 700.0);
    EXPECT_EQ(e->stepState, kStepNotStarted);
  }
}

TEST_F(EnemyMovementTest, AccelerateToWhereTheEnemyStandsEndsAtOnce) {
  // With zero distance there is no direction to take; the step ends at once and y stays a number.
  Enemy* e = Make(500, 200, 0, {kStepAccelerate, 500, 200, 60, kAccelAll, kStepWait, 5});
  Update(e, 1);
  EXPECT_EQ(e->moveIndex, 5);
  EXPECT_EQ(e->x, 500.0);
  EXPECT_FALSE(std::isnan(e->y));
}

TEST_F(EnemyMovementTest, AccelerateWithATinyAccelerationOverALongStepStillArrives) {
  // Half the step is 50000 px at 1/60 px per frame². In kAccelAfter mode the first update already
  // runs at the peak, checked against the formula below.
  Enemy* e = Make(0, 0, 0, {kStepAccelerate, 100000, 0, 1, kAccelAfter, kStepWait, 5});
  Update(e, 1);
  // Peak: the first n with n(n-1)/120 - 1 >= 50000 is 2451.
  EXPECT_NEAR(e->stepSpeed, 2450.0 / 60.0, 1e-9);
}

// --- Curve ------------------------------------------------------------------------

TEST_F(EnemyMovementTest, CurvePassesItsApexAndArrivesOnThe101stUpdate) {
  // stepState reads -98 after the first update, which leaves the enemy on the start point. After
  // 51 updates it is at the apex, the midpoint raised 50 px. Update 101 snaps the enemy to the
  // target and moves on to word 5.
  Enemy* e = Make(600, 240, 0, {kStepCurve, 400, 240, 7, 50, kStepWait, kLongWait});
  Update(e, 1);
  EXPECT_NEAR(e->x, 600.0, 1e-9);
  EXPECT_NEAR(e->y, 240.0, 1e-9);
  EXPECT_DOUBLE_EQ(e->stepState, -98.0);
  Update(e, 50);  // t = 0: the apex, bend pixels to the right of the flight
  EXPECT_NEAR(e->x, 500.0, 1e-9);
  EXPECT_NEAR(e->y, 190.0, 1e-9);
  Update(e, 49);
  EXPECT_EQ(e->moveIndex, 0);
  EXPECT_NEAR(e->x, 402.0, 1e-9);
  Update(e, 1);
  EXPECT_EQ(e->moveIndex, 5);
  EXPECT_EQ(e->x, 400.0);
  EXPECT_EQ(e->y, 240.0);
  EXPECT_EQ(e->stepState, kStepNotStarted);
}

TEST_F(EnemyMovementTest, CurveBulgesToTheRightOfTheFlight) {
  struct Case {
    int fromX, fromY, toX, toY, bend;
    double apexX, apexY;
  };
  // A leftward flight with a positive bend bulges up, and a negative bend below. Each other
  // direction shows on which screen side a positive bend lands.
  const Case cases[] = {
      {600, 240, 400, 240, -50, 500, 290},  // leftward, negative bend: below
      {100, 240, 300, 240, 50, 200, 290},   // rightward: below
      {300, 100, 300, 300, 50, 250, 200},   // downward: screen left
      {300, 300, 300, 100, 50, 350, 200},   // upward: screen right
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.toX * 1000 + c.toY);
    Enemy* e = Make(c.fromX, c.fromY, 0, {kStepCurve, c.toX, c.toY, 0, c.bend});
    Update(e, 51);
    EXPECT_NEAR(e->x, c.apexX, 1e-9);
    EXPECT_NEAR(e->y, c.apexY, 1e-9);
  }
}

TEST_F(EnemyMovementTest, CurveArrivalFrameSkipsTheHitPointTest) {
  // The third update finishes the Curve and advances to word 5. Although hit points are 0, the
  // enemy stays active until the following update.
  Enemy* e = Make(600, 240, 0, {kStepCurve, 596, 240, 0, 10, kStepWait, kLongWait});
  Update(e, 2);
  EXPECT_EQ(e->moveIndex, 0);
  e->hitPoints = 0;
  Update(e, 1);
  EXPECT_EQ(e->moveIndex, 5);
  EXPECT_EQ(e->active, 1);
  Update(e, 1);
  EXPECT_EQ(e->active, 0);
}

TEST_F(EnemyMovementTest, CurveOfNoLengthEndsInTheSecondUpdate) {
  // A Curve that starts and ends on the same point still takes two updates, then ends on that
  // point.
  Enemy* e = Make(300, 200, 0, {kStepCurve, 300, 200, 0, 40, kStepWait, kLongWait});
  Update(e, 1);
  EXPECT_EQ(e->moveIndex, 0);
  Update(e, 1);
  EXPECT_EQ(e->moveIndex, 5);
  EXPECT_EQ(e->x, 300.0);
  EXPECT_EQ(e->y, 200.0);
}

TEST_F(EnemyMovementTest, BlueBanksAlongItsCurve) {
  // Sprite cell k shows a path sloped about k × 30 degrees.
  Enemy* blue = Make(600, 240, 1, {kStepCurve, 400, 240, 0, 50});
  // Type 1 picks its cell from the path's slope at each update; type 0 keeps cell 0 on the same
  // curve.
  Update(blue, 1);
  EXPECT_EQ(blue->animFrame, 4);  // leaving upwards to the left
  Update(blue, 50);
  EXPECT_EQ(blue->animFrame, 0);  // level at the apex
  Update(blue, 49);
  EXPECT_EQ(blue->animFrame, 1);  // settling down to the left

  // A straight vertical path gives no slope to read: the cell stays.
  Enemy* vertical = Make(300, 100, 1, {kStepCurve, 300, 300, 0, 0});
  // Cell 5 is preset to show that a vertical path leaves the cell alone.
  vertical->animFrame = 5;
  Update(vertical, 3);
  EXPECT_EQ(vertical->animFrame, 5);

  Enemy* red = Make(600, 240, 0, {kStepCurve, 400, 240, 0, 50});
  Update(red, 1);
  EXPECT_EQ(red->animFrame, 0);
}

// --- Loop ---------------------------------------------------------------------------

TEST_F(EnemyMovementTest, SingleLoopMarkerRestartsTheWholeProgram) {
  // Speed 10 from 700 reaches 490 on update 20, past 500. The marker at word 4 takes an update of
  // its own and jumps back to word 0. The Line then swings the enemy back and forth around 500,
  // within 10 px, and it stays active.
  Enemy* e = Make(700, 200, 0, {kStepLine, 500, 200, 10, kStepLoop});
  Update(e, 20);
  EXPECT_EQ(e->moveIndex, 4);
  EXPECT_DOUBLE_EQ(e->x, 490.0);
  Update(e, 1);  // the marker itself: no movement
  EXPECT_EQ(e->moveIndex, 0);
  EXPECT_DOUBLE_EQ(e->x, 490.0);
  Update(e, 500);
  EXPECT_EQ(e->active, 1);
  EXPECT_NEAR(e->x, 500.0, 10.0);
}

TEST_F(EnemyMovementTest, TwoLoopMarkersRepeatTheBodyAfterTheIntro) {
  // Line to A, marker, Line to B, Wait 10, marker.
  Enemy* e =
      Make(700, 200, 0,
           {kStepLine, 500, 200, 10, kStepLoop, kStepLine, 500, 300, 10, kStepWait, 10, kStepLoop});
  // Every change of moveIndex is recorded. The intro Line and the first marker run once (4, 5);
  // after that the last marker at word 11 always jumps to word 5, just past the first marker, and
  // word 0 never comes back.
  std::vector<int> visited;
  for (int i = 0; i < 600; ++i) {
    const int before = e->moveIndex;
    UpdateEnemy(e);
    if (e->moveIndex != before) {
      visited.push_back(e->moveIndex);
    }
  }
  EXPECT_EQ(e->active, 1);
  ASSERT_GE(visited.size(), 8u);
  const std::vector<int> start(visited.begin(), visited.begin() + 8);
  EXPECT_EQ(start, (std::vector<int>{4, 5, 9, 11, 5, 9, 11, 5}));
  for (int index : visited) {
    EXPECT_NE(index, 0);
  }
}

TEST_F(EnemyMovementTest, MarkersBetweenTheFirstAndTheLastAreSteppedOver) {
  Enemy* e = Make(300, 200, 0,
                  {kStepLoop, kStepWait, 0, kStepLoop, kStepWait, 0, kStepLoop, kStepWait, 0});
  std::vector<int> indexes;
  for (int i = 0; i < 8; ++i) {
    UpdateEnemy(e);
    indexes.push_back(e->moveIndex);
  }
  EXPECT_EQ(indexes, (std::vector<int>{1, 3, 4, 6, 1, 3, 4, 6}));
}

TEST_F(EnemyMovementTest, LoopScansStayInsideTheProgram) {
  // A record claiming more words than it holds, every one a marker.
  Enemy* e = Make(300, 200, 0, {});
  for (int& word : e->moveProgram) {
    word = kStepLoop;
  }
  // A length larger than the array and an index on its last word. The update must still land
  // inside the program, at word 1 just past the first marker.
  e->moveLength = 150;
  e->moveIndex = kMoveProgramWords - 1;
  Update(e, 1);
  EXPECT_EQ(e->moveIndex, 1);
  EXPECT_EQ(e->active, 1);

  // A broken word before the marker stops the scan: the program restarts.
  Enemy* broken = Make(300, 200, 0, {kStepWait, 0, 55, kStepLoop});
  // Starting on the marker itself, so the first update runs it.
  broken->moveIndex = 3;
  Update(broken, 1);
  EXPECT_EQ(broken->moveIndex, 0);
}

// --- Death countdown and timers ------------------------------------------------------

TEST_F(EnemyMovementTest, DeathCountdownStopsEverythingElse) {
  struct Case {
    int type;
    double xAfter;  // MIDBOSS2 drifts right 1 px every 4 frames
  };
  // The death timer counts 8 down to 0 and the enemy goes on the last update. Meanwhile the Line
  // does not move it, though MIDBOSS2 drifts 2 px over 8 updates. hitFlash is put out with its
  // timer frozen at 3, part timers keep running, part flash and cell stay, and a held clock is
  // left alone.
  for (const Case& c : {Case{141, 302.0}, Case{0, 300.0}, Case{101, 300.0}}) {
    SCOPED_TRACE(c.type);
    Enemy* e = Make(300, 200, c.type, {kStepLine, 0, 200, 5});
    e->deathTimer = 8;
    e->hitFlash = 1;
    e->hitFlashTimer = 3;
    e->partTimers[7] = 5;
    e->partFlash[0] = 4;
    e->animFrame = 1;
    BossActive = 1;
    bossHoldFrame = 42;
    Update(e, 7);
    EXPECT_EQ(e->active, 1);
    EXPECT_EQ(e->deathTimer, 1);
    Update(e, 1);
    EXPECT_EQ(e->active, 0);
    EXPECT_EQ(e->deathTimer, 0);
    EXPECT_EQ(e->x, c.xAfter);
    EXPECT_EQ(e->y, 200.0);
    EXPECT_EQ(e->hitFlash, 0);
    EXPECT_EQ(e->hitFlashTimer, 3);
    EXPECT_EQ(e->partTimers[7], 0);  // break timers still run
    EXPECT_EQ(e->partFlash[0], 4);
    EXPECT_EQ(e->animFrame, 1);
    EXPECT_EQ(FrameCounter, 1000);  // a dying enemy does not hold the clock
    // Cleared per row, so the next row starts without a boss flag.
    BossActive = 0;
  }
}

TEST_F(EnemyMovementTest, FlashAndBreakTimersCountDown) {
  Enemy* e = Make(300, 200, 0, {kStepWait, kLongWait});
  // hitFlash and its timer count down together: timer 2 gives one update still lit, then both
  // reach 0. Part timers run on their own, down to 0 and no further.
  e->hitFlash = 1;
  e->hitFlashTimer = 2;
  e->partTimers[0] = 2;
  e->partTimers[kPartSlots - 1] = 1;
  Update(e, 1);
  EXPECT_EQ(e->hitFlash, 1);
  EXPECT_EQ(e->hitFlashTimer, 1);
  EXPECT_EQ(e->partTimers[kPartSlots - 1], 0);
  Update(e, 1);
  EXPECT_EQ(e->hitFlash, 0);
  EXPECT_EQ(e->hitFlashTimer, 0);
  Update(e, 1);
  EXPECT_EQ(e->partTimers[0], 0);

  // A timer left without the flash set does not run.
  Enemy* idle = Make(300, 200, 0, {kStepWait, kLongWait});
  idle->hitFlashTimer = 3;
  Update(idle, 1);
  EXPECT_EQ(idle->hitFlashTimer, 3);
}

TEST_F(EnemyMovementTest, PartFlashesCountDownOnTheBossesWithParts) {
  struct Case {
    int type;
    int partsCounted;
  };
  // Only type 101 counts down parts 0 to 4 and type 151 parts 0 to 2; the other flashes stay at 3.
  for (const Case& c : {Case{101, 5}, Case{151, 3}, Case{141, 0}, Case{0, 0}}) {
    SCOPED_TRACE(c.type);
    Enemy* e = Make(300, 200, c.type, {kStepWait, kLongWait});
    for (int k = 0; k < 6; ++k) {
      e->partFlash[k] = 3;
    }
    Update(e, 1);
    for (int k = 0; k < 6; ++k) {
      EXPECT_EQ(e->partFlash[k], k < c.partsCounted ? 2 : 3) << k;
    }
    // Boss types may take the hold, so the flag is cleared before the next row.
    BossActive = 0;
  }
}

// --- Boss hold on the stage clock -------------------------------------------------

TEST_F(EnemyMovementTest, BossHoldsTheStageClock) {
  Enemy* boss = Make(500, 200, 121, {kStepWait, kLongWait});
  Enemy* fighter = Make(300, 200, 0, {kStepWait, kLongWait});
  // A non-boss update with no hold leaves the flag and clock alone.
  Update(fighter, 1);
  EXPECT_EQ(BossActive, 0);
  EXPECT_EQ(FrameCounter, 1000);

  // The boss's first update sets BossActive and saves the current FrameCounter, 1000, as the hold
  // frame.
  Update(boss, 1);  // takes hold without writing the clock
  EXPECT_EQ(BossActive, 1);
  EXPECT_EQ(bossHoldFrame, 1000);

  FrameCounter = 1001;  // the main loop's increment
  // While BossActive is set, any enemy's update writes bossHoldFrame back into FrameCounter, which
  // cancels the main loop's increment.
  Update(fighter, 1);   // any enemy's update undoes it
  EXPECT_EQ(FrameCounter, 1000);

  FrameCounter = 1001;
  Update(boss, 1);
  EXPECT_EQ(FrameCounter, 1000);
  EXPECT_EQ(bossHoldFrame, 1000);
}

TEST_F(EnemyMovementTest, ANewBossTakesANewHoldOnceTheFlagIsClear) {
  // The hold frame is taken again whenever a boss updates with BossActive clear, so clearing the
  // flag and moving the clock to 1234 gives a new hold at 1234.
  Enemy* boss = Make(500, 200, 151, {kStepWait, kLongWait});
  Update(boss, 1);
  EXPECT_EQ(bossHoldFrame, 1000);
  BossActive = 0;  // the scratch copy of a boss was freed
  FrameCounter = 1234;
  Update(boss, 1);
  EXPECT_EQ(BossActive, 1);
  EXPECT_EQ(bossHoldFrame, 1234);
}

// --- Animation ------------------------------------------------------------------------

TEST_F(EnemyMovementTest, SpriteCellsFollowTheTypeRhythm) {
  struct Case {
    int type;
    std::vector<int> cells;  // animFrame after updates 1, 2, ...
  };
  // Type 3 shows cells 0 to 1 to 2 at updates 5 and 10, consistent with the counter divided by 5.
  // MIDBOSS2 (type 141) changes cell every second update through four cells.
  const Case cases[] = {
      {3, {0, 0, 0, 0, 1, 1, 1, 1, 1, 2}},  // ENEMY4: five frames a cell
      {5, {0, 1, 1, 0, 0, 1}},              // ENEMY6: toggles on even counts
      {7, {0, 1, 1, 0, 0, 1}},              // ENEMY8
      {8, {1, 0, 1, 0}},                    // ENEMY10: every frame
      {141, {0, 1, 1, 2, 2, 3, 3, 0, 0, 1}},
      {0, {0, 0, 0}},  // RED: one cell
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Enemy* e = Make(300, 200, c.type, {kStepWait, kLongWait});
    std::vector<int> cells;
    for (size_t i = 0; i < c.cells.size(); ++i) {
      UpdateEnemy(e);
      cells.push_back(e->animFrame);
    }
    EXPECT_EQ(cells, c.cells);
    // Type 141 may take the boss hold, so the flag is cleared per row.
    BossActive = 0;
  }
}

TEST_F(EnemyMovementTest, Enemy4CyclesThroughFiveCells) {
  Enemy* e = Make(300, 200, 3, {kStepWait, kLongWait});
  // 24 updates give cell 4 and the 25th wraps to cell 0, so a full cycle is 25 updates.
  Update(e, 24);
  EXPECT_EQ(e->animFrame, 4);
  Update(e, 1);
  EXPECT_EQ(e->animFrame, 0);
}

TEST_F(EnemyMovementTest, AnimationCounterWrapsAndUntickedTypesKeepIt) {
  Enemy* e = Make(300, 200, 8, {kStepWait, kLongWait});
  // A counter at kFrameWrap wraps to 1 instead of growing. Types 0, 1 and 6 do not advance the
  // counter at all.
  e->animCounter = kFrameWrap;
  Update(e, 1);
  EXPECT_EQ(e->animCounter, 1);

  for (int type : {0, 1, 6}) {
    Enemy* still = Make(300, 200, type, {kStepWait, kLongWait});
    still->animCounter = 17;
    Update(still, 3);
    EXPECT_EQ(still->animCounter, 17) << type;
  }
}

TEST_F(EnemyMovementTest, TurretTurnsTowardsTheAimPoint) {
  struct Case {
    double aimX, aimY;
    int cell;
  };
  // The turret at (300, 300) starts on cell 3. Aim points above it pick cells 0 to 3 from left to
  // right. Level or below gives cell 0.
  const Case cases[] = {
      {100, 290, 0},  // far left, barely above
      {250, 100, 1},  // steeply up-left
      {300, 100, 2},  // straight above
      {310, 100, 2},  // just right of straight above
      {500, 100, 3},  // up-right
      {600, 299, 3},  // far right, barely above
      {100, 300, 0},  // level
      {500, 400, 0},  // below
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.aimX * 1000 + c.aimY);
    Enemy* e = Make(300, 300, 6, {kStepWait, kLongWait});
    e->animFrame = 3;
    e->aimX = c.aimX;
    e->aimY = c.aimY;
    Update(e, 1);
    EXPECT_EQ(e->animFrame, c.cell);
  }
}

}  // namespace
