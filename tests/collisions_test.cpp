// Collisions and scoring: shots and the sword against enemies and boss parts,
// bullets, beams and bodies against the ship, the sword against bullets, and
// the multiplier the sword builds.
#include "world/collisions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "core/globals.h"
#include "enemies/enemy.h"
#include "enemies/projectile.h"
#include "scene_test_support.h"
#include "world/play_records.h"
#include "world/world.h"

namespace {

using scenetest::PlaysOf;

// Enemy type numbers passed to ConstructEnemy, under the names the tests use for them.
constexpr int kRed = 0;
constexpr int kBoss1 = 101;
constexpr int kBoss2 = 121;
constexpr int kBoss3 = 151;
constexpr int kMidboss2 = 141;

// The shared world is set up so the ship's collision point is (100, 100), 10 pixels above its y.
// The ship starts neutral with kInvincibleFrames on its timer. TearDown sets the global BossActive
// to savedBossActive_, which nothing here changes from 0.
class CollisionTest : public scenetest::SharedWorldTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SharedWorldTest::SetUp());
    Player& ship = world_->player;
    ship.x = 100.0;
    ship.y = 110.0;  // collision point (100, 100)
    ship.pose = kPoseNeutral;
    ship.invincibleTimer = kInvincibleFrames;
  }
  void TearDown() override {
    SharedWorldTest::TearDown();
    BossActive = savedBossActive_;
  }

  // Appends an enemy to the world pool at full health (hitPoints equals maxHitPoints) with score
  // value 100. The caller may still change any field through the returned reference.
  Enemy& AddTarget(int type, double x, double y, int hp, double radius = 30.0) {
    Enemy* e = PoolAppend(world_->enemies, world_->enemyCount);
    ConstructEnemy(e, 1, 1, type);
    e->x = x;
    e->y = y;
    e->hitPoints = hp;
    e->maxHitPoints = hp;
    e->hitRadius = radius;
    e->scoreValue = 100;
    return *e;
  }

  // Adds a player shot moving right through AddPlayerShot and fails the test if the pool refuses
  // it. The ASSERT only returns from this helper, so the test body goes on after a failure.
  void AddShot(int shotType, double x, double y, int damage = 10) {
    Projectile shot = FreshProjectile();
    shot.owner = kOwnerPlayer;
    shot.shotType = shotType;
    shot.x = x;
    shot.y = y;
    shot.dirX = 1.0;
    shot.damage = damage;
    ASSERT_TRUE(AddPlayerShot(world_, shot));
  }

  // Writes straight into the enemy bullet pool and returns the slot, so a test can overwrite it
  // (as the beam test does) without going through a spawner.
  Projectile& AddBullet(int image, double x, double y, int damage = 1) {
    Projectile* b = PoolAppend(world_->enemyBullets, world_->bulletCount);
    *b = FreshProjectile();
    b->owner = kOwnerEnemy;
    b->image = image;
    b->x = x;
    b->y = y;
    b->dirX = -1.0;
    b->damage = damage;
    return *b;
  }

  // Places the ship so that its collision point is (x, y).
  void ShipPointAt(int x, int y) {
    world_->player.x = x;
    world_->player.y = y + 10.0;
  }

  // Counts effects of one kind across the whole effect list, whatever order they were added in.
  int EffectsOfKind(int kind) const {
    int n = 0;
    for (int i = 0; i < world_->effectCount; ++i) {
      n += WorldEffect(world_, i).kind == kind ? 1 : 0;
    }
    return n;
  }

  int savedBossActive_ = 0;
};

// --- Shots and the sword against enemies ----------------------------------------

TEST_F(CollisionTest, ShotCirclesAreStrictAndTruncated) {
  // Across the cases, a hit needs the truncated distance to be strictly less than the truncated
  // reach. For example, an offset of 29.9 becomes 29, which is under 30 and hits. A shot at 270.5
  // truncates to 270, which is exactly 30 away and misses. A radius of 30.9 counts as 30, and one
  // below 1 counts as 0, so nothing can hit it. The big, wave and sword shots reach further and
  // deal a fixed 30, 35 and 120 instead of the shot's damage of 10.
  struct Case {
    const char* what;
    int shotType;
    double offsetX;  // shot position relative to the enemy's centre
    double radius;
    int damage;  // body hit points lost, 0 for a miss
  };
  const Case cases[] = {
      {"exact centre", kShotStraight, 0.0, 30.0, 10},
      {"29.9 truncates to 29", kShotStraight, 29.9, 30.0, 10},
      {"30 is not less than 30", kShotStraight, 30.0, 30.0, 0},
      {"-29.5 truncates to 30 away", kShotStraight, -29.5, 30.0, 0},
      {"radius 30.9 counts as 30", kShotStraight, 30.0, 30.9, 0},
      {"radius below 1, exact centre", kShotStraight, 0.0, 0.9, 0},
      {"big shot, radius below 1", kShotBig, 0.0, 0.9, 0},
      {"angled shot", kShotAngledUp30, 29.0, 30.0, 10},
      {"big shot reach 64", kShotBig, 64.0, 30.0, 30},
      {"big shot reach 65", kShotBig, 65.0, 30.0, 0},
      {"wave shot reach 69", kShotWave, -69.0, 30.0, 35},
      {"wave shot reach 70", kShotWave, 70.0, 30.0, 0},
      {"sword reach 79", kShotSword, 79.0, 30.0, 120},
      {"sword reach 80", kShotSword, 80.0, 30.0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    world_->enemyCount = 0;
    world_->shotCount = 0;
    world_->effectCount = 0;
    // The sword only counts while the ship holds the sword pose, so the pose is set before each
    // sword case.
    world_->player.pose = c.shotType == kShotSword ? kPoseSword : kPoseNeutral;
    Enemy& e = AddTarget(kRed, 300.0, 200.0, 1000, c.radius);
    AddShot(c.shotType, 300.0 + c.offsetX, 200.0, 10);
    HitEnemies(world_);
    EXPECT_EQ(e.hitPoints, 1000 - c.damage);
    const bool hit = c.damage != 0;
    // A shot that hits is removed; the sword stays after it cuts.
    const bool shotStays = !hit || c.shotType == kShotSword;
    EXPECT_EQ(world_->shotCount, shotStays ? 1 : 0);
    // A spark where a shot strikes; the sword leaves none.
    EXPECT_EQ(EffectsOfKind(kEffectHitSpark), hit && c.shotType != kShotSword ? 1 : 0);
  }
}

// The enemy is at (300, 200) with radius 30, so the shot at (310.7, 195.2) hits. The spark lands
// at (310, 195): the shot's position truncated, not the enemy's centre.
TEST_F(CollisionTest, SparkMarksTheTruncatedShotPosition) {
  AddTarget(kRed, 300.0, 200.0, 1000);
  AddShot(kShotStraight, 310.7, 195.2);
  HitEnemies(world_);
  ASSERT_EQ(world_->effectCount, 1);
  EXPECT_EQ(WorldEffect(world_, 0).x, 310.0);
  EXPECT_EQ(WorldEffect(world_, 0).y, 195.0);
}

// The enemy has 10 hit points, so the first shot kills it. The second shot finds it dying, loses
// itself and makes a spark, but adds no score. This leaves one explosion, one sound, and the score
// at 100 rather than 200.
TEST_F(CollisionTest, KillIsAwardedOnceWhenTwoShotsHitTogether) {
  Enemy& e = AddTarget(kRed, 300.0, 200.0, 10);
  AddShot(kShotStraight, 300.0, 200.0, 10);
  AddShot(kShotStraight, 301.0, 200.0, 10);
  HitEnemies(world_);
  EXPECT_EQ(world_->score, 100);
  EXPECT_EQ(world_->stageScore, 100);
  EXPECT_EQ(e.killHandled, 1);
  EXPECT_EQ(e.deathTimer, 16);
  // The second shot still strikes the dying enemy but deals nothing.
  EXPECT_EQ(e.hitPoints, 0);
  EXPECT_EQ(world_->shotCount, 0);
  EXPECT_EQ(EffectsOfKind(kEffectHitSpark), 2);
  EXPECT_EQ(EffectsOfKind(kEffectExplosion), 1);
  EXPECT_EQ(PlaysOf(Sfx::Bom06), 1);
}

TEST_F(CollisionTest, KillAwardByWeaponMultiplierAndBossBonus) {
  struct Case {
    const char* what;
    int type;
    bool sword;
    int scoreValue;
    double multiplier;
    int hp;
    int startScore;
    int expected;
  };
  // Worked numbers: a sword kill at ×1.5 gives 100 × 1.5 × 2 = 300, and a shot kill 150. 333 × 1.1
  // = 366.3 truncates to 366. The boss rows show a different rule from the sword doubling: BOSS1
  // gains 280 by a shot and 380 by the sword, while BOSS2 gains only its 100.
  const Case cases[] = {
      {"sword kill at x1.5", kRed, true, 100, 1.5, 9, 0, 300},
      {"shot kill at x1.5", kRed, false, 100, 1.5, 9, 0, 150},
      {"BOSS1 by a shot", kBoss1, false, 100, 1.0, 9, 0, 280},
      {"BOSS1 by the sword", kBoss1, true, 100, 1.0, 9, 0, 380},
      {"BOSS3 by a shot, 1 hp left", kBoss3, false, 100, 2.0, 1, 0, 220},
      {"BOSS2 has no part bonus", kBoss2, false, 100, 1.0, 9, 0, 100},
      {"truncated in double precision", kRed, false, 333, 1.1, 9, 0, 366},
      {"added to the running score", kRed, false, 100, 1.5, 9, 1000, 1150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    world_->enemyCount = 0;
    world_->shotCount = 0;
    world_->effectCount = 0;
    world_->score = c.startScore;
    world_->stageScore = c.startScore;
    world_->scoreMultiplier = c.multiplier;
    world_->player.hp = c.hp;
    world_->player.pose = c.sword ? kPoseSword : kPoseNeutral;
    const int damage = c.sword ? 120 : 10;
    // The enemy's hit points equal the weapon's damage, so every case kills with one strike.
    Enemy& e = AddTarget(c.type, 400.0, 200.0, damage);
    e.scoreValue = c.scoreValue;
    // BOSS1's core and BOSS3's part 0 are always there to be hit.
    double x = 400.0;
    double y = 200.0;
    if (c.type == kBoss1) {
      x -= 50.0;
    } else if (c.type == kBoss3) {
      x += 50.0;
      y -= 50.0;
    }
    AddShot(c.sword ? kShotSword : kShotStraight, x, y, damage);
    HitEnemies(world_);
    EXPECT_EQ(e.killHandled, 1);
    EXPECT_EQ(world_->score, c.expected);
    EXPECT_EQ(world_->stageScore, c.expected);
  }
}

// A kill refreshes the multiplier timer to 120 only while the timer is already running. At 0 it
// stays 0. The multiplier itself is never raised by a kill.
TEST_F(CollisionTest, KillKeepsARunningMultiplierButStartsNone) {
  for (int timer : {0, 7}) {
    SCOPED_TRACE(timer);
    world_->enemyCount = 0;
    world_->multiplierTimer = timer;
    world_->scoreMultiplier = 1.5;
    AddTarget(kRed, 300.0, 200.0, 10);
    AddShot(kShotStraight, 300.0, 200.0, 10);
    HitEnemies(world_);
    EXPECT_EQ(world_->multiplierTimer, timer == 0 ? 0 : 120);
    EXPECT_EQ(world_->scoreMultiplier, 1.5);
  }
}

// A heal drop appears only for a sword kill. Other drops appear either way, and kNoDrop never
// makes a pickup. The enemy sits at (300.7, 200.2) and the pickup at (300, 200), its position
// truncated.
TEST_F(CollisionTest, DropsAndTheSwordOnlyHeal) {
  struct Case {
    int drop;
    bool sword;
    int dropped;  // pickup kind, or -1
  };
  const Case cases[] = {
      {kPickupHeal, false, -1},
      {kPickupHeal, true, kPickupHeal},
      {kPickupPower, false, kPickupPower},
      {kPickupOption, true, kPickupOption},
      {kNoDrop, true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "drop " << c.drop << (c.sword ? " by sword" : " by shot"));
    world_->enemyCount = 0;
    world_->shotCount = 0;
    world_->effectCount = 0;
    world_->player.pose = c.sword ? kPoseSword : kPoseNeutral;
    Enemy& e = AddTarget(kRed, 300.7, 200.2, 10);
    e.dropItem = c.drop;
    AddShot(c.sword ? kShotSword : kShotStraight, 300.0, 200.0, 10);
    HitEnemies(world_);
    ASSERT_EQ(e.killHandled, 1);
    int pickups = 0;
    for (int i = 0; i < world_->effectCount; ++i) {
      const Effect& fx = WorldEffect(world_, i);
      if (IsPickup(fx.kind)) {
        ++pickups;
        EXPECT_EQ(fx.kind, c.dropped);
        EXPECT_EQ(fx.x, 300.0);
        EXPECT_EQ(fx.y, 200.0);
      }
    }
    EXPECT_EQ(pickups, c.dropped == -1 ? 0 : 1);
  }
}

// Parts 0, 1, 3 and 4 get 100 hit points. A part's hit also takes the same 10 from the boss's own
// hit points and sets that part's flash to 4.
TEST_F(CollisionTest, Boss1IsHitOnlyThroughItsParts) {
  Enemy& boss = AddTarget(kBoss1, 400.0, 200.0, 5000, 30.0);
  for (int k : {0, 1, 3, 4}) {
    boss.partHitPoints[k] = 100;
  }
  // The body circle is not used: the centre lies outside every part.
  AddShot(kShotStraight, 400.0, 200.0);
  HitEnemies(world_);
  EXPECT_EQ(boss.hitPoints, 5000);
  EXPECT_EQ(world_->shotCount, 1);

  // Where parts 0 and 2 overlap, the first part in order takes the hit.
  world_->shotCount = 0;
  AddShot(kShotStraight, 325.0, 210.0);
  HitEnemies(world_);
  EXPECT_EQ(boss.hitPoints, 4990);
  EXPECT_EQ(boss.partHitPoints[0], 90);
  EXPECT_EQ(boss.partFlash[0], 4);
  EXPECT_EQ(boss.partFlash[2], 0);
}

// A part is hittable only while it has hit points. One at 0 is skipped whether its timer still
// runs (breaking) or not (gone), and the shot then flies on.
TEST_F(CollisionTest, BreakingOrBrokenPartCannotBeHit) {
  struct Case {
    const char* what;
    int partHp, partTimer;
    bool hit;
  };
  const Case cases[] = {
      {"intact", 100, 0, true},
      {"breaking", 0, 30, false},
      {"gone", 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    world_->enemyCount = 0;
    world_->shotCount = 0;
    Enemy& boss = AddTarget(kBoss1, 400.0, 200.0, 5000);
    boss.partHitPoints[1] = c.partHp;
    boss.partTimers[1] = c.partTimer;
    AddShot(kShotStraight, 470.0, 235.0);  // part 1's centre
    HitEnemies(world_);
    EXPECT_EQ(boss.hitPoints, c.hit ? 4990 : 5000);
    EXPECT_EQ(world_->shotCount, c.hit ? 0 : 1);
  }
}

// At 410 of 1000 hit points the boss is in the phase the test name gives. A shot on part 2's
// centre takes 10 from both the part and the boss.
TEST_F(CollisionTest, Boss3Part2TakesDamageOnlyInItsMiddlePhase) {
  Enemy& boss = AddTarget(kBoss3, 400.0, 300.0, 1000);
  boss.hitPoints = 410;
  boss.partHitPoints[2] = 100;
  AddShot(kShotStraight, 280.0, 195.0);  // part 2's centre
  HitEnemies(world_);
  EXPECT_EQ(boss.hitPoints, 400);
  EXPECT_EQ(boss.partHitPoints[2], 90);
}

// The first pass cuts 120 and sets swordHit. The second pass finds the mark and deals nothing. The
// sword leaves no effect. A shot then still takes 10, giving 870.
TEST_F(CollisionTest, SwordCutsEachEnemyOncePerSwing) {
  world_->player.pose = kPoseSword;
  Enemy& e = AddTarget(kMidboss2, 300.0, 200.0, 1000);
  AddShot(kShotSword, 300.0, 200.0);
  HitEnemies(world_);
  HitEnemies(world_);
  EXPECT_EQ(e.hitPoints, 880);
  EXPECT_EQ(e.swordHit, 1);
  EXPECT_EQ(world_->shotCount, 1);
  EXPECT_EQ(world_->effectCount, 0);
  // A shot is not held back by the sword mark.
  AddShot(kShotStraight, 300.0, 200.0);
  HitEnemies(world_);
  EXPECT_EQ(e.hitPoints, 870);
}

// Pool order: a miss, the sword, a 7-damage shot, and a 2-damage miss marked not alive. With the
// neutral pose the swing is over, so the sword is removed. The shot that moves into its place is
// still tested and hits (1000 - 7 = 993). The misses keep their order, including the one no longer
// alive.
TEST_F(CollisionTest, FinishedSwingRemovesTheSwordAndGoesOnWithTheNextShot) {
  Enemy& e = AddTarget(kRed, 300.0, 200.0, 1000);
  AddShot(kShotStraight, 600.0, 50.0, 1);  // misses
  AddShot(kShotSword, 300.0, 200.0);
  AddShot(kShotStraight, 300.0, 200.0, 7);  // takes the sword's place
  AddShot(kShotStraight, 600.0, 60.0, 2);   // misses
  // A shot past its lifetime is still a shot here.
  PlayerShot(world_, 3).alive = 0;
  world_->player.pose = kPoseNeutral;
  HitEnemies(world_);
  EXPECT_EQ(e.hitPoints, 993);
  EXPECT_EQ(e.swordHit, 0);
  ASSERT_EQ(world_->shotCount, 2);
  EXPECT_EQ(PlayerShot(world_, 0).damage, 1);
  EXPECT_EQ(PlayerShot(world_, 1).damage, 2);
}

// With no enemy to test, the finished sword is not removed here.
TEST_F(CollisionTest, WithoutEnemiesTheFinishedSwordWaitsForTheFrameEnd) {
  AddShot(kShotSword, 300.0, 200.0);
  world_->player.pose = kPoseNeutral;
  HitEnemies(world_);
  EXPECT_EQ(world_->shotCount, 1);
}

// A dying enemy with a kill already handled still stops a shot and shows a spark, but loses no hit
// points and adds no score.
TEST_F(CollisionTest, DyingEnemyStopsShotsWithoutTakingDamage) {
  Enemy& e = AddTarget(kRed, 300.0, 200.0, 0);
  e.deathTimer = 10;
  e.killHandled = 1;
  AddShot(kShotStraight, 300.0, 200.0);
  HitEnemies(world_);
  EXPECT_EQ(e.hitPoints, 0);
  EXPECT_EQ(world_->shotCount, 0);
  EXPECT_EQ(EffectsOfKind(kEffectHitSpark), 1);
  EXPECT_EQ(world_->score, 0);
}

// The expected counts, 334 misses and 666 hits of 1 damage each, add up to a full pool of 1000.
// The surviving misses must be packed to the front in their old order.
TEST_F(CollisionTest, FullPoolOfShotsKeepsTheMissesInOrder) {
  Enemy& far = AddTarget(kRed, 550.0, 400.0, 1000000);
  Enemy& near = AddTarget(kRed, 300.0, 200.0, 1000000);
  for (int i = 0; i < kMaxPlayerShots; ++i) {
    // Every third shot misses; its damage field remembers its place.
    if (i % 3 == 0) {
      // Misses are spread along y at 100 + i × 0.1, away from both enemies. Their damage records
      // their pool index, so survivor i must carry 3 × i.
      AddShot(kShotStraight, 100.0, 100.0 + i * 0.1, i);
    } else {
      AddShot(kShotStraight, 300.0, 200.0, 1);
    }
  }
  HitEnemies(world_);
  EXPECT_EQ(far.hitPoints, 1000000);
  EXPECT_EQ(near.hitPoints, 1000000 - 666);
  ASSERT_EQ(world_->shotCount, 334);
  for (int i = 0; i < world_->shotCount; ++i) {
    EXPECT_EQ(PlayerShot(world_, i).damage, 3 * i);
  }
  // The freed places take new shots again.
  for (int i = 0; i < kMaxPlayerShots - 334; ++i) {
    AddShot(kShotStraight, 1.0, 1.0);
  }
  EXPECT_EQ(world_->shotCount, kMaxPlayerShots);
}

// --- Bullets against the ship ---------------------------------------------------------

TEST_F(CollisionTest, BulletHitCostsTheShip) {
  struct Case {
    const char* what;
    int hp, damage, options;
    bool invincible;
    int hpAfter, optionsAfter;
    bool dead;
    int shootPlays, crashPlays;
  };
  // The alarm sounds when the new hit points are a multiple of 3: 4 - 1 = 3 and 3 - 3 = 0 sound
  // it, 1 - 2 = -1 does not, and 9 - 1 = 8 does not. A hit also costs one option and sets
  // invincibility. Even an invincible ship removes the bullet that touches it, but loses nothing
  // and plays no sound.
  const Case cases[] = {
      {"2 on 1 hp: dead, -1 is no multiple of 3", 1, 2, 0, false, 0, 0, true, 1, 0},
      {"down to 3 sounds the alarm", 4, 1, 0, false, 3, 0, false, 1, 1},
      {"down to exactly 0 sounds it too", 3, 3, 0, false, 0, 0, true, 1, 1},
      {"an option is lost", 9, 1, 2, false, 8, 1, false, 1, 0},
      {"an invincible ship absorbs it", 9, 5, 2, true, 9, 2, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearRecordedSoundCalls();
    world_->bulletCount = 0;
    Player& ship = world_->player;
    ship.hp = c.hp;
    ship.optionCount = c.options;
    ship.invincible = c.invincible ? 1 : 0;
    ship.dead = 0;
    AddBullet(kBulletSmall, 100.0, 100.0, c.damage);
    HitShipByBullets(world_);
    EXPECT_EQ(ship.hp, c.hpAfter);
    EXPECT_EQ(ship.optionCount, c.optionsAfter);
    EXPECT_EQ(ship.dead, c.dead ? 1 : 0);
    EXPECT_EQ(ship.invincible, 1);
    EXPECT_EQ(world_->bulletCount, 0);
    EXPECT_EQ(PlaysOf(Sfx::Shoot07), c.shootPlays);
    EXPECT_EQ(PlaysOf(Sfx::Crash16C), c.crashPlays);
  }
}

TEST_F(CollisionTest, BulletRadiusByImage) {
  struct Case {
    int image;
    int reach;  // the farthest distance that still hits
  };
  // Reach in pixels by image: 14 for images 1, 2, 7 and the charging beam, 19 for 3, and 34 for 4.
  // Each is tested at its reach and one pixel beyond, straight above the ship.
  const Case cases[] = {{1, 14}, {2, 14}, {3, 19}, {4, 34}, {kBeamCharging, 14}, {7, 14}};
  for (const Case& c : cases) {
    for (int extra : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "image " << c.image << " at " << c.reach + extra);
      world_->bulletCount = 0;
      world_->player.hp = 9;
      world_->player.invincible = 0;
      AddBullet(c.image, 100.0, 100.0 - c.reach - extra);
      HitShipByBullets(world_);
      EXPECT_EQ(world_->player.hp, extra == 0 ? 8 : 9);
    }
  }
}

// Bullets 1 and 2 both touch the ship, but only bullet 1, the first in pool order, hits and is
// removed. The far bullet and the large one stay, in their order.
TEST_F(CollisionTest, OnlyTheFirstTouchingBulletHits) {
  AddBullet(kBulletSmall, 300.0, 300.0, 1);  // far away
  AddBullet(kBulletSmall, 105.0, 100.0, 1);
  AddBullet(kBulletLarge, 100.0, 100.0, 1);
  HitShipByBullets(world_);
  EXPECT_EQ(world_->player.hp, 8);
  ASSERT_EQ(world_->bulletCount, 2);
  EXPECT_EQ(EnemyBullet(world_, 0).x, 300.0);
  EXPECT_EQ(EnemyBullet(world_, 1).image, kBulletLarge);
}

// Where the firing beam's rectangle lies, worked out geometrically: centre
// ahead of the bullet, axis along its direction, 50 pixels either side, L
// pixels before and behind the centre.
struct BeamFrame {
  double cx, cy;  // centre
  double ux, uy;  // unit axis
  int halfLength;
};

// Follows the beam's own numbers: the centre is 560 / 2.1 back along the heading in x, and 276
// back plus 5 in y. The half length uses integer arithmetic: at animFrame 40, 40 × 640 = 25600, /
// 41 = 624, / 2 = 312. At frame 1 it is 15 / 2 = 7.
BeamFrame FrameOf(const Projectile& beam) {
  const double heading = std::atan2(-beam.dirY, -beam.dirX);
  const double length = std::hypot(beam.dirX, beam.dirY);
  return {beam.x - std::cos(heading) * 560.0 / 2.1, beam.y - std::sin(heading) * 276.0 + 5.0,
          beam.dirX / length, beam.dirY / length, beam.animFrame * 640 / 41 / 2};
}

TEST_F(CollisionTest, BeamHitsInsideItsRectangle) {
  struct Direction {
    const char* what;
    double dirX, dirY;
  };
  // Straight left is the beam's usual direction; its ends are vertical
  // lines, which are measured along x.
  const Direction directions[] = {
      {"straight left", -1.0, 0.0},
      {"straight right", 1.0, 0.0},
      {"down-left", -1.0, 0.5},
      {"steeply up-right", 1.0, -2.0},
  };
  struct Offset {
    double along, across;
    bool hit;
  };
  for (const Direction& d : directions) {
    Projectile beam = FreshProjectile();
    beam.owner = kOwnerEnemy;
    beam.image = kBeamFiring;
    beam.x = 600.0;
    beam.y = 240.0;
    beam.dirX = d.dirX;
    beam.dirY = d.dirY;
    beam.heading = std::atan2(-d.dirY, -d.dirX);
    beam.animFrame = 40;
    beam.damage = 1;
    const BeamFrame f = FrameOf(beam);
    ASSERT_EQ(f.halfLength, 312);
    const double L = f.halfLength;
    // Points 3 pixels inside or outside each end of the 312 half length and each side of the 50
    // half width, plus corners, for each of the four directions.
    const Offset offsets[] = {
        {0, 0, true},          {L - 3, 0, true},  {-(L - 3), 0, true},   {L + 3, 0, false},
        {-(L + 3), 0, false},  {0, 47, true},     {0, -47, true},        {0, 53, false},
        {0, -53, false},       {L - 3, 47, true}, {-(L - 3), -47, true}, {L + 3, 47, false},
        {-(L - 3), 53, false},
    };
    for (const Offset& o : offsets) {
      // The ship point is whole pixels; the expectation is taken from the
      // rounded point, so rounding cannot cross the rectangle's edge.
      const int px = static_cast<int>(std::lround(f.cx + o.along * f.ux - o.across * f.uy));
      const int py = static_cast<int>(std::lround(f.cy + o.along * f.uy + o.across * f.ux));
      // Along and across are recomputed from the rounded pixel. The ASSERT then checks the fixture
      // itself, so a rounding that crossed an edge would fail here rather than blame the game
      // code.
      const double along = (px - f.cx) * f.ux + (py - f.cy) * f.uy;
      const double across = -(px - f.cx) * f.uy + (py - f.cy) * f.ux;
      SCOPED_TRACE(testing::Message()
                   << d.what << ": along " << o.along << ", across " << o.across);
      ASSERT_EQ(std::fabs(along) <= L && std::fabs(across) <= 50.0, o.hit);
      world_->bulletCount = 0;
      // Appending through the pool and then copying the beam over the slot keeps bulletCount at 1
      // with the exact beam under test.
      Projectile& b = AddBullet(kBeamFiring, 0.0, 0.0);
      b = beam;
      ShipPointAt(px, py);
      world_->player.hp = 9;
      world_->player.invincible = 0;
      HitShipByBullets(world_);
      EXPECT_EQ(world_->player.hp, o.hit ? 8 : 9);
      // A beam keeps firing after a hit.
      EXPECT_EQ(world_->bulletCount, 1);
    }
  }
}

TEST_F(CollisionTest, BeamNotYetGrownIsAThinLine) {
  Projectile& beam = AddBullet(kBeamFiring, 600.0, 240.0);
  // A heading of 0 gives the centre (600 - 266.67, 240 + 5) = (333.33, 245). At animFrame 0 the
  // half length is 0, so a whole-pixel ship point cannot be inside.
  beam.heading = std::atan2(-0.0, 1.0);
  beam.animFrame = 0;
  // Centre (333.33, 245): only x 333.33 exactly would be inside.
  ShipPointAt(333, 245);
  HitShipByBullets(world_);
  EXPECT_EQ(world_->player.hp, 9);
  beam.animFrame = 1;  // half length 7
  HitShipByBullets(world_);
  EXPECT_EQ(world_->player.hp, 8);
}

// --- Bodies against the ship ---------------------------------------------------------------

TEST_F(CollisionTest, OnlyContactTypesHurtTheShip) {
  // Types from the test's own lists. Only the first list's bodies cost a hit point and set
  // invincibility on contact.
  const int hurting[] = {0, 1, 2, 3, 4, 5, 9, kMidboss2};
  const int harmless[] = {6, 7, 8, 10, 111, kBoss1, kBoss2, kBoss3, 181};
  for (bool hurts : {true, false}) {
    for (int type : hurts ? std::vector<int>(std::begin(hurting), std::end(hurting))
                          : std::vector<int>(std::begin(harmless), std::end(harmless))) {
      SCOPED_TRACE(type);
      world_->enemyCount = 0;
      world_->player.hp = 9;
      world_->player.invincible = 0;
      AddTarget(type, 100.0, 100.0, 100);
      HitShipByBodies(world_);
      EXPECT_EQ(world_->player.hp, hurts ? 8 : 9);
      EXPECT_EQ(world_->player.invincible, hurts ? 1 : 0);
    }
  }
}

TEST_F(CollisionTest, BodyContactRules) {
  struct Case {
    const char* what;
    double offsetX, radius;
    bool killHandled, invincible;
    int hp, hpAfter, shootPlays, crashPlays;
    bool dead;
  };
  // Contact reaches 39 pixels with radius 30, but not 40. A radius below 1 never touches. An enemy
  // whose kill is already handled is harmless. Unlike a bullet, a body hit clears every option,
  // and the alarm follows the same multiple-of-3 rule (7 - 1 = 6, 1 - 1 = 0).
  const Case cases[] = {
      {"touching at 39", 39.0, 30.0, false, false, 9, 8, 1, 0, false},
      {"apart at 40", 40.0, 30.0, false, false, 9, 9, 0, 0, false},
      {"radius below 1", 0.0, 0.5, false, false, 9, 9, 0, 0, false},
      {"kill already awarded", 0.0, 30.0, true, false, 9, 9, 0, 0, false},
      {"invincible: nothing at all", 0.0, 30.0, false, true, 9, 9, 0, 0, false},
      {"down to 6", 0.0, 30.0, false, false, 7, 6, 1, 1, false},
      {"last hit point", 0.0, 30.0, false, false, 1, 0, 1, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearRecordedSoundCalls();
    world_->enemyCount = 0;
    Player& ship = world_->player;
    ship.hp = c.hp;
    ship.invincible = c.invincible ? 1 : 0;
    ship.dead = 0;
    ship.optionCount = 1;
    Enemy& e = AddTarget(kRed, 100.0 + c.offsetX, 100.0, 100, c.radius);
    e.killHandled = c.killHandled ? 1 : 0;
    HitShipByBodies(world_);
    EXPECT_EQ(ship.hp, c.hpAfter);
    EXPECT_EQ(ship.dead, c.dead ? 1 : 0);
    EXPECT_EQ(ship.optionCount, c.hpAfter < c.hp ? 0 : 1);
    EXPECT_EQ(PlaysOf(Sfx::Shoot07), c.shootPlays);
    EXPECT_EQ(PlaysOf(Sfx::Crash16C), c.crashPlays);
    // Contact never harms the enemy.
    EXPECT_EQ(e.hitPoints, 100);
  }
}

// --- The sword against bullets, and the multiplier --------------------------------------------

TEST_F(CollisionTest, SwordCancelsSmallAndMediumBulletsOnly) {
  struct Case {
    int image;
    int distance;
    bool cancelled;
  };
  // The sword cancels a small bullet up to 54 pixels away and a medium one up to 59. The large
  // bullet, image 2, and both beam states are never cancelled, even at distance 0. Each cancel
  // adds 0.1 to the multiplier and restarts its timer at 120.
  const Case cases[] = {
      {kBulletSmall, 54, true},   {kBulletSmall, 55, false}, {kBulletMedium, 59, true},
      {kBulletMedium, 60, false}, {kBulletLarge, 0, false},  {2, 0, false},
      {kBeamFiring, 0, false},    {kBeamCharging, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "image " << c.image << " at " << c.distance);
    world_->shotCount = 0;
    world_->bulletCount = 0;
    world_->effectCount = 0;
    world_->scoreMultiplier = 1.0;
    world_->multiplierTimer = 0;
    AddShot(kShotSword, 200.0, 200.0);
    AddBullet(c.image, 200.0, 200.0 + c.distance);
    SwordCancelsBullets(world_);
    EXPECT_EQ(world_->bulletCount, c.cancelled ? 0 : 1);
    EXPECT_EQ(world_->multiplierTimer, c.cancelled ? 120 : 0);
    EXPECT_DOUBLE_EQ(world_->scoreMultiplier, c.cancelled ? 1.1 : 1.0);
    EXPECT_EQ(EffectsOfKind(kEffectSwordSlash), c.cancelled ? 1 : 0);
  }
}

TEST_F(CollisionTest, CancelledBulletsLeaveSlashesAndTheRestInOrder) {
  // Only the sword cuts: of the five bullets, the small, medium and centre ones within reach go.
  // Their slashes are added in bullet order at truncated positions, for example (210.9, 190.5)
  // gives (210, 190). The large bullet and the distant small one stay in order.
  AddShot(kShotStraight, 200.0, 200.0);  // not the sword: cuts nothing
  AddShot(kShotSword, 200.0, 200.0);
  AddBullet(kBulletSmall, 210.9, 190.5);
  AddBullet(kBulletLarge, 200.0, 200.0);
  AddBullet(kBulletMedium, 230.0, 230.0);
  AddBullet(kBulletSmall, 400.0, 400.0);
  AddBullet(kBulletSmall, 200.0, 200.0);
  SwordCancelsBullets(world_);
  ASSERT_EQ(world_->bulletCount, 2);
  EXPECT_EQ(EnemyBullet(world_, 0).image, kBulletLarge);
  EXPECT_EQ(EnemyBullet(world_, 1).x, 400.0);
  ASSERT_EQ(world_->effectCount, 3);
  EXPECT_EQ(WorldEffect(world_, 0).kind, kEffectSwordSlash);
  EXPECT_EQ(WorldEffect(world_, 0).x, 210.0);
  EXPECT_EQ(WorldEffect(world_, 0).y, 190.0);
  EXPECT_EQ(WorldEffect(world_, 1).x, 230.0);
  EXPECT_EQ(WorldEffect(world_, 2).x, 200.0);
}

// Eleven additions of 0.1 to 1.0 in double arithmetic end a tiny amount above 2.1. The test pins
// this value and checks that one decimal place still prints "2.1".
TEST_F(CollisionTest, ElevenCancelsMakeAHairAbove2Point1) {
  AddShot(kShotSword, 200.0, 200.0);
  for (int i = 0; i < 11; ++i) {
    AddBullet(kBulletSmall, 200.0 + i, 200.0);
  }
  SwordCancelsBullets(world_);
  EXPECT_EQ(world_->bulletCount, 0);
  EXPECT_GT(world_->scoreMultiplier, 2.1);
  EXPECT_LT(world_->scoreMultiplier, 2.1 + 1e-12);
  char shown[16];
  std::snprintf(shown, sizeof shown, "%.1f", world_->scoreMultiplier);
  EXPECT_EQ(std::string(shown), "2.1");
}

// 9.85 plus five cancels of 0.1 would pass the cap, so the multiplier stops at kMaxMultiplier.
TEST_F(CollisionTest, MultiplierStopsAt9Point9) {
  world_->scoreMultiplier = 9.85;
  AddShot(kShotSword, 200.0, 200.0);
  for (int i = 0; i < 5; ++i) {
    AddBullet(kBulletMedium, 200.0, 200.0);
  }
  SwordCancelsBullets(world_);
  EXPECT_EQ(world_->scoreMultiplier, kMaxMultiplier);
}

// The cancel sets the timer to 120. Updates 1 to 120 count it down to 0 while holding 1.1. Only
// the next update, with the timer already at 0, resets the multiplier to 1.0.
TEST_F(CollisionTest, MultiplierFallsBack121FramesAfterTheLastRefresh) {
  AddShot(kShotSword, 200.0, 200.0);
  AddBullet(kBulletSmall, 200.0, 200.0);
  SwordCancelsBullets(world_);
  for (int frame = 1; frame <= 120; ++frame) {
    UpdateMultiplierTimer(world_);
    ASSERT_DOUBLE_EQ(world_->scoreMultiplier, 1.1) << "frame " << frame;
  }
  EXPECT_EQ(world_->multiplierTimer, 0);
  UpdateMultiplierTimer(world_);
  EXPECT_EQ(world_->scoreMultiplier, 1.0);
  EXPECT_EQ(world_->multiplierTimer, 0);
}

}  // namespace
