// Bullet emission: the fan layout of one volley and the slot clocks that
// decide when volleys fall due.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "enemies/emission.h"
#include "enemies/enemy.h"
#include "enemies/enemy_types.h"
#include "enemies/projectile.h"

namespace {

// Lets std::unique_ptr free enemies through FreeEnemy when a test or case ends.
struct EnemyDeleter {
  void operator()(Enemy* e) const { FreeEnemy(e); }
};
using EnemyPtr = std::unique_ptr<Enemy, EnemyDeleter>;

constexpr double kPi = 3.141592653589793;

// A volley buffer with one guard record behind it, to catch writes past
// the end.
struct Buffer {
  // One record longer than a volley buffer; the last record is the guard and is never handed out
  // as a slot.
  Projectile records[kVolleyBufferSize + 1];
  Buffer() {
    for (Projectile& p : records) {
      p = FreshProjectile();
    }
    // The guard's damage is set to a marker value that GuardIntact looks for.
    records[kVolleyBufferSize].damage = -777;
  }
  bool GuardIntact() const {
    const Projectile& g = records[kVolleyBufferSize];
    // Checks the marker and that x, dirX and image still hold FreshProjectile's zeros; a write
    // past the end shows up as a change in one of them.
    return g.damage == -777 && g.x == 0.0 && g.dirX == 0.0 && g.image == 0;
  }
};

// Angle of a bullet's direction from (-1, 0), degrees, positive clockwise on
// the screen.
double AngleFromLeft(const Projectile& p) {
  // Screen y grows downwards, so negating both parts makes (-1, 0) read 0 degrees and straight up,
  // (0, -1), read 90.
  return std::atan2(-p.dirY, -p.dirX) * 180.0 / kPi;
}

// Value-initialises the definition, so startDelay, burstFrames, pauseFrames, rotation and homing
// stay 0 unless a test sets them.
BulletDef Slot(int kind, int perVolley, int interval) {
  BulletDef s{};
  s.kind = kind;
  s.bulletsPerVolley = perVolley;
  s.volleyInterval = interval;
  s.bulletSpeed = 4;
  s.damage = 1;
  s.image = 1;
  return s;
}

// NewEnemy's arguments are not used as the position here; x and y are written afterwards.
EnemyPtr MakeEnemy(int type, double x, double y) {
  EnemyPtr e(NewEnemy(320, 240, type));
  e->x = x;
  e->y = y;
  return e;
}

// --- One volley -------------------------------------------------------------

TEST(EnemyEmission, FanAnglesAlternateOutwards) {
  struct Case {
    int count;
    double spread;
    std::vector<double> angles;
  };
  // Odd counts put bullet 0 on the central line and then pairs at one, two, ... spreads. Even
  // counts start half a spread each side and step by a spread. The exact order is pinned per
  // count; for example, 4 at 20 gives 10, -10, -30, 30.
  const Case cases[] = {
      {1, 0, {0}},
      {2, 30, {15, -15}},
      {3, 15, {0, 15, -15}},
      {4, 20, {10, -10, -30, 30}},
      {5, 10, {0, 10, -10, 20, -20}},
      {6, 10, {5, -5, -15, 15, -25, 25}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    Buffer b;
    // EmitVolley's arguments are buffer, position, count, origin, aim mode, aim point or line
    // direction, spread, rotation, speed, damage, image and two homing values. It returns the
    // number of records written. Along the line (-1, 0), the centre bullet flies left.
    const int n = EmitVolley(b.records, 0, c.count, 300, 200, kAimAlongLine, -1, 0, c.spread, 0, 4,
                             1, 1, 0, 0);
    ASSERT_EQ(n, c.count);
    for (int i = 0; i < c.count; ++i) {
      EXPECT_NEAR(AngleFromLeft(b.records[i]), c.angles[i], 1e-9) << i;
      // Every emitted direction is a unit vector, whatever its angle.
      EXPECT_NEAR(std::hypot(b.records[i].dirX, b.records[i].dirY), 1.0, 1e-12);
    }
  }
}

TEST(EnemyEmission, CentralDirectionAimsOrFollowsTheLine) {
  struct Case {
    int mode;
    double ox, oy, px, py, rotation;
    double dirX, dirY;
  };
  // kAimAtPoint normalises the offset from origin to point, so (3, 4) from (0, 0) gives (0.6,
  // 0.8). kAimAlongLine takes (px, py) as the direction itself. A rotation of 90 turns (0.6, 0.8)
  // into (-0.8, 0.6).
  const Case cases[] = {
      {kAimAtPoint, 500, 200, 100, 200, 0, -1, 0},
      {kAimAtPoint, 0, 0, 3, 4, 0, 0.6, 0.8},
      {kAimAtPoint, 0, 0, 3, 4, 90, -0.8, 0.6},  // a turn is clockwise on screen
      {kAimAlongLine, 500, 200, -1, 0, 0, -1, 0},
      {kAimAlongLine, 500, 200, -1, 0, 90, 0, -1},  // straight up
      {kAimAlongLine, 500, 200, -1, 0, -90, 0, 1},  // straight down
  };
  for (const Case& c : cases) {
    // Only a label combining the point's x and the rotation, so a failure names its row.
    SCOPED_TRACE(c.px * 100 + c.rotation);
    Buffer b;
    ASSERT_EQ(
        EmitVolley(b.records, 0, 1, c.ox, c.oy, c.mode, c.px, c.py, 0, c.rotation, 4, 1, 1, 0, 0),
        1);
    EXPECT_NEAR(b.records[0].dirX, c.dirX, 1e-12);
    EXPECT_NEAR(b.records[0].dirY, c.dirY, 1e-12);
  }
}

TEST(EnemyEmission, AimAtTheOriginGivesBulletsThatStandStill) {
  Buffer b;
  // The aim point equals the origin, so there is no offset to normalise. Spread and rotation still
  // leave every direction at exactly zero, with no NaN.
  ASSERT_EQ(EmitVolley(b.records, 0, 3, 250, 150, kAimAtPoint, 250, 150, 20, 30, 4, 1, 1, 0, 0), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(b.records[i].dirX, 0.0) << i;
    EXPECT_EQ(b.records[i].dirY, 0.0) << i;
  }
}

TEST(EnemyEmission, BulletsCarryTheSlotValues) {
  Buffer b;
  b.records[2].age = 9;  // fields the volley does not own stay as they were
  // The volley starts at position 2, so records 1 and 3 must stay fresh. The arguments map one to
  // one onto the fields checked below.
  ASSERT_EQ(EmitVolley(b.records, 2, 1, 100.7, -3.9, kAimAtPoint, 0, 0, 0, 0, 7, 3, 2, 15, 25), 1);
  const Projectile& p = b.records[2];
  EXPECT_EQ(p.x, 100.7);  // truncated only when it enters the pool
  EXPECT_EQ(p.y, -3.9);
  EXPECT_EQ(p.speed, 7);
  EXPECT_EQ(p.damage, 3);
  EXPECT_EQ(p.image, 2);
  EXPECT_EQ(p.homingInterval, 15);
  EXPECT_EQ(p.homingTurnDegrees, 25);
  EXPECT_EQ(p.alive, 1);
  EXPECT_EQ(p.age, 9);
  // Volleys are written with owner 0.
  EXPECT_EQ(p.owner, 0);
  EXPECT_EQ(b.records[1].speed, 0);
  EXPECT_EQ(b.records[3].speed, 0);
}

TEST(EnemyEmission, TheBeamIsEmittedCharging) {
  // Only image 5 is replaced, by kBeamCharging; the other images pass through unchanged.
  for (int image : {1, 2, 3, 4, 5}) {
    Buffer b;
    EmitVolley(b.records, 0, 1, 0, 0, kAimAlongLine, -1, 0, 0, 0, 0, 1, image, 0, 0);
    EXPECT_EQ(b.records[0].image, image == 5 ? kBeamCharging : image) << image;
  }
}

TEST(EnemyEmission, VolleysStopAtTheEndOfTheBuffer) {
  struct Case {
    int position;
    int count;
    int written;
  };
  // The rows take kVolleyBufferSize as 100. From 95, ten bullets write 5; 150 from 0 write 100; at
  // 100 nothing fits; a zero or negative count writes nothing.
  for (const Case& c :
       {Case{95, 10, 5}, Case{0, 150, 100}, Case{100, 3, 0}, Case{0, 0, 0}, Case{0, -4, 0}}) {
    SCOPED_TRACE(c.position * 1000 + c.count);
    Buffer b;
    EXPECT_EQ(EmitVolley(b.records, c.position, c.count, 10, 10, kAimAlongLine, -1, 0, 5, 0, 4, 1,
                         1, 0, 0),
              c.written);
    EXPECT_TRUE(b.GuardIntact());
    if (c.written > 0) {
      // A written record carries the speed 4 passed in, while an untouched one keeps the fresh
      // speed 0.
      EXPECT_EQ(b.records[c.position + c.written - 1].speed, 4);
    } else {
      EXPECT_EQ(b.records[0].speed, 0);
    }
  }
}

// --- Slot clocks ----------------------------------------------------------------

// Firing passes (1-based) in which the enemy wrote bullets, within `passes`.
std::vector<int> FiringPasses(Enemy* e, int passes) {
  // A fresh Buffer each pass, so a pass counts only its own writes. The arguments 0 and 200 are
  // the aim point.
  std::vector<int> fired;
  for (int pass = 1; pass <= passes; ++pass) {
    Buffer b;
    if (FireBulletSlots(e, 0, 200, b.records) > 0) {
      fired.push_back(pass);
    }
  }
  return fired;
}

// After the 60-pass delay, volleys come 10 passes apart for a 30-pass burst, so there are three
// per burst. Bursts repeat every 90 passes (30 plus a 60 pause): 69, 159, 249, 339.
TEST(EnemyEmission, SlotRunsDelayBurstsAndPauses) {
  EnemyPtr e = MakeEnemy(0, 400, 200);
  BulletDef s = Slot(kBulletKindMulti, 1, 10);
  s.startDelay = 60;
  s.burstFrames = 30;
  s.pauseFrames = 60;
  AddBulletDef(e.get(), s);
  EXPECT_EQ(FiringPasses(e.get(), 360),
            (std::vector<int>{69, 79, 89, 159, 169, 179, 249, 259, 269, 339, 349, 359}));
}

TEST(EnemyEmission, SlotWithoutPauseFiresEveryIntervalForEver) {
  struct Case {
    int interval;
    int burstFrames;
    std::vector<int> passes;
  };
  // With no pause the burst length does not stop firing; interval 3 with burst 2 still fires at 3
  // and 6.
  const Case cases[] = {
      {1, 0, {1, 2, 3, 4, 5, 6, 7, 8}},
      {3, 2, {3, 6}},
      {0, 5, {}},  // a zero interval disables the slot
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interval);
    EnemyPtr e = MakeEnemy(0, 400, 200);
    BulletDef s = Slot(kBulletKindLine, 2, c.interval);
    s.burstFrames = c.burstFrames;
    AddBulletDef(e.get(), s);
    EXPECT_EQ(FiringPasses(e.get(), c.passes.empty() ? 8 : c.passes.back()), c.passes);
    // elapsedFrames counts every pass, also for the disabled slot that never fired.
    EXPECT_EQ(e->bulletSlots[0].elapsedFrames, c.passes.empty() ? 8 : c.passes.back());
  }
}

TEST(EnemyEmission, DeadDyingOrSlotlessEnemiesDoNotFire) {
  struct Case {
    int deathTimer;
    int hitPoints;
  };
  // The rows are a dying enemy with hit points left, zero or negative hit points, and dying with
  // none. In every case the slot clock does not advance.
  for (const Case& c : {Case{1, 50}, Case{0, 0}, Case{0, -3}, Case{120, 0}}) {
    SCOPED_TRACE(c.deathTimer * 1000 + c.hitPoints);
    EnemyPtr e = MakeEnemy(0, 400, 200);
    AddBulletDef(e.get(), Slot(kBulletKindMulti, 3, 1));
    e->deathTimer = c.deathTimer;
    e->hitPoints = c.hitPoints;
    Buffer b;
    EXPECT_EQ(FireBulletSlots(e.get(), 0, 200, b.records), 0);
    EXPECT_EQ(e->bulletSlots[0].elapsedFrames, 0);  // the clock stood still
    EXPECT_EQ(e->bulletSlots[0].burstCounter, 0);
  }
  EnemyPtr none = MakeEnemy(0, 400, 200);
  Buffer b;
  // An enemy with no slots writes nothing.
  EXPECT_EQ(FireBulletSlots(none.get(), 0, 200, b.records), 0);
}

TEST(EnemyEmission, ABossStopsFiringWhenItsDeathBegins) {
  EnemyPtr boss = MakeEnemy(121, 400, 200);
  BulletDef s = Slot(kBulletKindMulti, 2, 1);
  s.ownerPart = 122;
  AddBulletDef(boss.get(), s);
  Buffer first;
  // The first pass fires and advances the clock to 1. Once deathTimer is set, no later pass fires
  // or moves the clock.
  EXPECT_EQ(FireBulletSlots(boss.get(), 0, 200, first.records), 2);
  boss->deathTimer = 600;
  for (int pass = 0; pass < 5; ++pass) {
    Buffer b;
    EXPECT_EQ(FireBulletSlots(boss.get(), 0, 200, b.records), 0);
  }
  EXPECT_EQ(boss->bulletSlots[0].elapsedFrames, 1);
}

TEST(EnemyEmission, VolleysComeFromTheGunAndAimAsTheirKindSays) {
  EnemyPtr red = MakeEnemy(0, 400, 200);  // gun at (-60, -10)
  BulletDef aimed = Slot(kBulletKindMulti, 1, 1);
  BulletDef line = Slot(kBulletKindLine, 1, 1);
  line.rotationDegrees = 90;
  AddBulletDef(red.get(), aimed);
  AddBulletDef(red.get(), line);
  Buffer b;
  // The red enemy at (400, 200) fires from its gun at (340, 190). The aimed slot points at (340,
  // 290), straight below. The line slot turns (-1, 0) by 90 degrees, as in the kAimAlongLine
  // emission row.
  ASSERT_EQ(FireBulletSlots(red.get(), 340, 290, b.records), 2);
  EXPECT_EQ(b.records[0].x, 340.0);
  EXPECT_EQ(b.records[0].y, 190.0);
  EXPECT_NEAR(b.records[0].dirX, 0.0, 1e-12);  // straight down to the aim point
  EXPECT_NEAR(b.records[0].dirY, 1.0, 1e-12);
  EXPECT_EQ(b.records[1].x, 340.0);
  EXPECT_NEAR(b.records[1].dirX, 0.0, 1e-12);  // the line turned 90: up
  EXPECT_NEAR(b.records[1].dirY, -1.0, 1e-12);
}

TEST(EnemyEmission, SlotsWriteOneAfterAnother) {
  EnemyPtr e = MakeEnemy(0, 400, 200);
  BulletDef first = Slot(kBulletKindMulti, 3, 1);
  first.damage = 1;
  // A negative count writes no records and does not shift where the next slot starts.
  BulletDef broken = Slot(kBulletKindMulti, -5, 1);  // counts as no bullets
  BulletDef second = Slot(kBulletKindLine, 2, 1);
  second.damage = 2;
  AddBulletDef(e.get(), first);
  AddBulletDef(e.get(), broken);
  AddBulletDef(e.get(), second);
  Buffer b;
  ASSERT_EQ(FireBulletSlots(e.get(), 0, 200, b.records), 5);
  std::vector<int> damages;
  for (int i = 0; i < 6; ++i) {
    damages.push_back(b.records[i].damage);
  }
  // The first slot fills records 0 to 2 and the third fills 3 and 4; record 5 keeps the fresh
  // damage 0.
  EXPECT_EQ(damages, (std::vector<int>{1, 1, 1, 2, 2, 0}));
}

TEST(EnemyEmission, AFrameBeyondTheBufferIsCutShort) {
  // Two slots, each giving two volleys of 30, make 120 bullets. The total is capped at
  // kVolleyBufferSize without touching the guard.
  EnemyPtr e = MakeEnemy(8, 400, 200);  // ENEMY10: two volleys per slot
  AddBulletDef(e.get(), Slot(kBulletKindMulti, 30, 1));
  AddBulletDef(e.get(), Slot(kBulletKindLine, 30, 1));
  Buffer b;
  EXPECT_EQ(FireBulletSlots(e.get(), 0, 200, b.records), kVolleyBufferSize);
  EXPECT_TRUE(b.GuardIntact());
  // The slots still ran, and run on.
  EXPECT_EQ(e->bulletSlots[1].elapsedFrames, 1);
}

}  // namespace
