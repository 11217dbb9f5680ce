// The Enemy record: construction, reset, bullet slots, spawn preparation,
// boss events and the lifetime rule around BossActive.
#include <gtest/gtest.h>

#include <memory>

#include "core/globals.h"
#include "enemies/enemy.h"
#include "enemies/enemy_holder.h"

namespace {

// Lets unique_ptr release an Enemy through FreeEnemy, the same call the tests check for clearing
// BossActive when a boss-class record is freed.
struct EnemyDeleter {
  void operator()(Enemy* e) const { FreeEnemy(e); }
};
using EnemyPtr = std::unique_ptr<Enemy, EnemyDeleter>;

// Wraps NewEnemy so each record is freed when it leaves scope, including after a failed ASSERT
// ends the test early.
EnemyPtr Make(int x, int y, int type) {
  return EnemyPtr(NewEnemy(x, y, type));
}

// The run-state counters get nonzero values (77, 66, 55, 44) so a test can see which of them
// AddBulletDef restarts; volleyInterval is fixed at 5.
BulletDef Def(int perVolley, int burstFrames) {
  BulletDef d{};
  d.bulletsPerVolley = perVolley;
  d.burstFrames = burstFrames;
  d.volleyInterval = 5;
  d.elapsedFrames = 77;
  d.burstCounter = 66;
  d.burstLeft = 55;
  d.pauseLeft = 44;
  return d;
}

// Keeps EnemyHolder and BossActive as each test found them.
class EnemyRecordTest : public ::testing::Test {
 protected:
  // Swaps in a fresh holder and a cleared BossActive; the saved values go back in TearDown so
  // fixture tests leave both globals as they found them.
  void SetUp() override {
    savedHolder = EnemyHolder;
    savedBossActive = BossActive;
    EnemyHolder = CreateEnemyHolder();
    BossActive = 0;
  }
  // The saved BossActive is restored only after DestroyEnemyHolder, because destroying a holder
  // whose scratch record is boss-class clears BossActive (see HolderLifetime).
  void TearDown() override {
    BossActive = 0;
    DestroyEnemyHolder(EnemyHolder);
    EnemyHolder = savedHolder;
    BossActive = savedBossActive;
  }
  EnemyCell* savedHolder = nullptr;
  int savedBossActive = 0;
};

TEST(EnemyTypes, ClassesAndOwners) {
  for (int type : {101, 111, 121, 141, 151, 181}) {
    EXPECT_TRUE(IsBossClass(type)) << type;
    EXPECT_EQ(OwningBossType(type), -1) << type;
  }
  struct Case {
    int type;
    int owner;
  };
  const Case cases[] = {{102, 101}, {109, 101}, {110, -1},  {112, 111}, {114, 111}, {115, -1},
                        {122, 121}, {131, 121}, {132, -1},  {142, 141}, {144, 141}, {145, -1},
                        {152, 151}, {161, 151}, {175, 151}, {176, -1},  {182, 181}, {184, 181},
                        {185, -1},  {0, -1},    {9, -1},    {100, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(OwningBossType(c.type), c.owner) << c.type;
    // A type is a part exactly when it has an owner, and no part or ordinary type counts as a boss
    // class.
    EXPECT_EQ(IsPartType(c.type), c.owner != -1) << c.type;
    EXPECT_FALSE(IsBossClass(c.type)) << c.type;
  }
}

// NewEnemy moves some types off the given point at the edges. Type 0 at (640, 0) lands at (762,
// -53), type 181 at (640, 480) at (915, 667), and type 2 at (0, 480) at (-120, 520). Interior
// points, type 101 and (639, 1) keep the given position.
TEST(EnemyConstruct, EdgePlacement) {
  struct Case {
    int x, y, type;
    double wantX, wantY;
  };
  const Case cases[] = {
      {640, 0, 0, 762.0, -53.0},  {640, 480, 181, 915.0, 667.0}, {320, 240, 3, 320.0, 240.0},
      {0, 480, 2, -120.0, 520.0}, {640, 480, 101, 640.0, 480.0}, {639, 1, 2, 639.0, 1.0},
  };
  for (const Case& c : cases) {
    EnemyPtr e = Make(c.x, c.y, c.type);
    EXPECT_DOUBLE_EQ(e->x, c.wantX) << c.type;
    EXPECT_DOUBLE_EQ(e->y, c.wantY) << c.type;
  }
}

// A new record is not in use and has 100 hit points, radius 30, an empty program ending in
// kStepEnd, no drop item and a type-dependent size (180x120 for type 4). maxHitPoints stays 0
// until PrepareSpawn sets it.
TEST(EnemyConstruct, Defaults) {
  EnemyPtr e = Make(100, 100, 4);
  EXPECT_EQ(e->inUse, 0);
  EXPECT_EQ(e->hitPoints, 100);
  EXPECT_EQ(e->stepState, kStepNotStarted);
  EXPECT_EQ(e->hitRadius, 30.0);
  EXPECT_EQ(e->moveLength, 0);
  EXPECT_EQ(e->moveProgram[0], kStepEnd);
  EXPECT_EQ(e->active, 1);
  EXPECT_EQ(e->dropItem, -1);
  EXPECT_EQ(e->width, 180);
  EXPECT_EQ(e->height, 120);
  EXPECT_EQ(e->bulletSlotCount, 0);
  EXPECT_EQ(e->maxHitPoints, 0);
}

// ResetEnemy restores run state, including hit points, radius, program, slots, death timer and the
// size for the type (width 70 for type 3). It keeps position, type, score, max hit points, drop
// item, spawn frame, defeated and part hit points.
TEST(EnemyReset, KeepsLoadedValuesAndClearsRunState) {
  EnemyPtr e = Make(300, 200, 3);
  e->inUse = 1;
  e->scoreValue = 700;
  e->maxHitPoints = 50;
  e->dropItem = 11;
  e->spawnFrame = 900;
  e->defeated = 1;
  e->partHitPoints[2] = 40;
  e->hitPoints = 3;
  e->hitRadius = 12;
  e->moveLength = 8;
  e->moveIndex = 4;
  e->moveProgram[0] = kStepLine;
  e->bulletSlotCount = 9;
  e->active = 0;
  e->deathTimer = 20;
  e->width = 1;
  ResetEnemy(e.get());
  EXPECT_EQ(e->inUse, 0);
  EXPECT_EQ(e->hitPoints, 100);
  EXPECT_EQ(e->hitRadius, 30.0);
  EXPECT_EQ(e->moveLength, 0);
  EXPECT_EQ(e->moveIndex, 0);
  EXPECT_EQ(e->moveProgram[0], kStepEnd);
  EXPECT_EQ(e->bulletSlotCount, 0);
  EXPECT_EQ(e->active, 1);
  EXPECT_EQ(e->deathTimer, 0);
  EXPECT_EQ(e->width, 70);
  EXPECT_DOUBLE_EQ(e->x, 300.0);
  EXPECT_EQ(e->type, 3);
  EXPECT_EQ(e->scoreValue, 700);
  EXPECT_EQ(e->maxHitPoints, 50);
  EXPECT_EQ(e->dropItem, 11);
  EXPECT_EQ(e->spawnFrame, 900);
  EXPECT_EQ(e->defeated, 1);
  EXPECT_EQ(e->partHitPoints[2], 40);
}

// Adding a slot zeroes elapsedFrames, burstCounter and pauseLeft and sets burstLeft to burstFrames
// (40 here), whatever the incoming def held; ownerPart is copied as given.
TEST(EnemySlots, AddStartsCountersAfreshAndStopsAtCapacity) {
  EnemyPtr e = Make(0, 0, 101);
  BulletDef d = Def(3, 40);
  d.ownerPart = 104;
  ASSERT_TRUE(AddBulletDef(e.get(), d));
  const BulletDef& s = e->bulletSlots[0];
  EXPECT_EQ(s.elapsedFrames, 0);
  EXPECT_EQ(s.burstCounter, 0);
  EXPECT_EQ(s.burstLeft, 40);
  EXPECT_EQ(s.pauseLeft, 0);
  EXPECT_EQ(s.ownerPart, 104);
  // Fills the remaining slots. The next add returns false and leaves the count and the last slot
  // untouched.
  for (int i = 1; i < kMaxBulletSlots; ++i) {
    ASSERT_TRUE(AddBulletDef(e.get(), Def(i, 1)));
  }
  EXPECT_FALSE(AddBulletDef(e.get(), Def(999, 1)));
  EXPECT_EQ(e->bulletSlotCount, kMaxBulletSlots);
  EXPECT_EQ(e->bulletSlots[kMaxBulletSlots - 1].bulletsPerVolley, kMaxBulletSlots - 1);
}

// The index is clamped into [0, count-1]: with three slots, -4 reads slot 0 and 1000 reads slot 2.
TEST(EnemySlots, GetClampsTheIndex) {
  EnemyPtr e = Make(0, 0, 0);
  EXPECT_EQ(GetBulletSlot(*e, 5).bulletsPerVolley, 0);  // no slots: slot 0, no read past it
  AddBulletDef(e.get(), Def(1, 1));
  AddBulletDef(e.get(), Def(2, 1));
  AddBulletDef(e.get(), Def(3, 1));
  EXPECT_EQ(GetBulletSlot(*e, -4).bulletsPerVolley, 1);
  EXPECT_EQ(GetBulletSlot(*e, 1).bulletsPerVolley, 2);
  EXPECT_EQ(GetBulletSlot(*e, 3).bulletsPerVolley, 3);
  EXPECT_EQ(GetBulletSlot(*e, 1000).bulletsPerVolley, 3);
}

// PrepareSpawn rebuilds the holder's scratch record from the event. It truncates position and
// radius (640.9 to 640, -3.7 to -3, 12.8 to 12), copies hitPoints into maxHitPoints and re-adds
// each bullet slot so its counters restart.
TEST_F(EnemyRecordTest, PrepareSpawnRebuildsTheScratchRecord) {
  EnemyPtr event = Make(0, 0, 0);
  event->type = 2;
  event->x = 640.9;
  event->y = -3.7;
  event->hitPoints = 45;
  event->hitRadius = 12.8;
  event->scoreValue = 250;
  event->dropItem = 12;
  event->moveProgram[0] = kStepWait;
  event->moveProgram[1] = 30;
  event->moveProgram[2] = kStepEnd;
  event->moveLength = 2;
  for (int i = 0; i < 3; ++i) {
    AddBulletDef(event.get(), Def(i + 1, 20));
    event->bulletSlots[i].elapsedFrames = 9;
    event->bulletSlots[i].burstLeft = 1;
    event->bulletSlots[i].pauseLeft = 5;
    event->bulletSlots[i].burstCounter = 4;
  }
  Enemy* s = PrepareSpawn(*event);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s, EnemyHolder->enemy);
  EXPECT_EQ(s->type, 2);
  EXPECT_DOUBLE_EQ(s->x, 640.0);  // no edge placement here
  EXPECT_DOUBLE_EQ(s->y, -3.0);
  EXPECT_EQ(s->hitPoints, 45);
  EXPECT_EQ(s->maxHitPoints, 45);
  EXPECT_DOUBLE_EQ(s->hitRadius, 12.0);
  EXPECT_EQ(s->scoreValue, 250);
  EXPECT_EQ(s->dropItem, 12);
  EXPECT_EQ(s->moveLength, 2);
  EXPECT_EQ(s->moveProgram[1], 30);
  EXPECT_EQ(s->moveProgram[2], kStepEnd);
  ASSERT_EQ(s->bulletSlotCount, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(s->bulletSlots[i].bulletsPerVolley, i + 1);
    EXPECT_EQ(s->bulletSlots[i].elapsedFrames, 0);
    EXPECT_EQ(s->bulletSlots[i].burstCounter, 0);
    EXPECT_EQ(s->bulletSlots[i].pauseLeft, 0);
    EXPECT_EQ(s->bulletSlots[i].burstLeft, 20);
  }
}

// A radius that truncates to 0 (0.0 or 0.9) spawns with the default 30.
TEST_F(EnemyRecordTest, ZeroRadiusSpawnsWithTheDefault) {
  EnemyPtr event = Make(0, 0, 0);
  event->hitRadius = 0.0;
  EXPECT_DOUBLE_EQ(PrepareSpawn(*event)->hitRadius, 30.0);
  event->hitRadius = 0.9;
  EXPECT_DOUBLE_EQ(PrepareSpawn(*event)->hitRadius, 30.0);
}

// Only moveLength program words are copied. With length 0 the spawned program starts on kStepEnd,
// even though the event holds a stale first word.
TEST_F(EnemyRecordTest, EmptyProgramSpawnsOnTheEndMarker) {
  EnemyPtr event = Make(0, 0, 0);
  event->moveProgram[0] = kStepLine;  // stale word beyond moveLength
  EXPECT_EQ(PrepareSpawn(*event)->moveProgram[0], kStepEnd);
}

// BossActive is cleared when either the discarded event copy or the replaced scratch record is
// boss-class. The second call replaces the type-111 scratch record left by the first call.
TEST_F(EnemyRecordTest, DiscardingABossRecordClearsBossActive) {
  EnemyPtr event = Make(0, 0, 111);
  BossActive = 1;
  PrepareSpawn(*event);  // the discarded event copy is boss-class
  EXPECT_EQ(BossActive, 0);

  BossActive = 1;
  event->type = 0;
  PrepareSpawn(*event);  // the replaced scratch record was the MIDBOSS1 one
  EXPECT_EQ(BossActive, 0);

  BossActive = 1;
  PrepareSpawn(*event);  // neither record is boss-class
  EXPECT_EQ(BossActive, 1);

  // Freeing an ordinary record leaves BossActive set; freeing a type-111 record clears it.
  FreeEnemy(NewEnemy(0, 0, 0));
  EXPECT_EQ(BossActive, 1);
  FreeEnemy(NewEnemy(0, 0, 111));
  EXPECT_EQ(BossActive, 0);
}

// The holder starts with a type-0 scratch record. Destroying it while that record is type 151
// clears BossActive, and destroying a null holder is accepted.
TEST_F(EnemyRecordTest, HolderLifetime) {
  ASSERT_NE(EnemyHolder->enemy, nullptr);
  EXPECT_EQ(EnemyHolder->enemy->type, 0);
  EnemyPtr boss = Make(0, 0, 151);
  boss->type = 151;
  PrepareSpawn(*boss);
  BossActive = 1;
  DestroyEnemyHolder(EnemyHolder);
  EnemyHolder = nullptr;
  EXPECT_EQ(BossActive, 0);
  DestroyEnemyHolder(nullptr);
}

// The part index is 0 for 102, 1 for 103, 2 for 104 and 161, 3 for 105 and 4 for 106; 108, 160 and
// 142 set no part. ApplyBossEvent writes the event's 400 hit points into that part and appends
// both event slots after the boss's own slot, tagged with the event type.
TEST(EnemyBossEvents, PartHitPointsAndOwnedSlots) {
  struct Case {
    int type;
    int part;  // -1: no part changes
  };
  const Case cases[] = {{102, 0}, {103, 1},  {104, 2},  {161, 2}, {105, 3},
                        {106, 4}, {108, -1}, {160, -1}, {142, -1}};
  for (const Case& c : cases) {
    EnemyPtr boss = Make(0, 0, OwningBossType(c.type));
    AddBulletDef(boss.get(), Def(1, 1));
    EnemyPtr event = Make(0, 0, c.type);
    event->hitPoints = 400;
    AddBulletDef(event.get(), Def(5, 8));
    AddBulletDef(event.get(), Def(6, 8));
    ApplyBossEvent(boss.get(), *event);
    for (int p = 0; p < 5; ++p) {
      EXPECT_EQ(boss->partHitPoints[p], p == c.part ? 400 : 0) << c.type << " part " << p;
    }
    ASSERT_EQ(boss->bulletSlotCount, 3) << c.type;
    EXPECT_EQ(boss->bulletSlots[0].ownerPart, 0);
    EXPECT_EQ(boss->bulletSlots[1].ownerPart, c.type);
    EXPECT_EQ(boss->bulletSlots[2].bulletsPerVolley, 6);
    EXPECT_EQ(boss->bulletSlots[2].ownerPart, c.type);
  }
}

// Six events of 100 slots each would far exceed capacity; ApplyBossEvent stops adding at
// kMaxBulletSlots.
TEST(EnemyBossEvents, RepeatedEventsStopAtTheSlotCapacity) {
  EnemyPtr boss = Make(0, 0, 101);
  EnemyPtr event = Make(0, 0, 103);
  for (int i = 0; i < 100; ++i) {
    AddBulletDef(event.get(), Def(1, 1));
  }
  for (int i = 0; i < 6; ++i) {
    ApplyBossEvent(boss.get(), *event);
  }
  EXPECT_EQ(boss->bulletSlotCount, kMaxBulletSlots);
}

}  // namespace
