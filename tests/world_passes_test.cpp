// The play frame's list passes: the enemy pass with its removals and
// explosion requests, and the two projectile passes with their keep-or-remove
// rules, checked against a literal version of the restart rule.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "core/globals.h"
#include "core/pool.h"
#include "enemies/emission.h"
#include "enemies/enemy.h"
#include "enemies/movement.h"
#include "enemies/projectile.h"
#include "platform/headless.h"
#include "scene_test_support.h"
#include "world/effects.h"
#include "world/passes.h"
#include "world/world.h"

namespace {

class WorldPassesTest : public ::testing::Test {
 protected:
  // The clock, the boss flag and bossHoldFrame are globals that the passes may write, so all three
  // are saved and restored in TearDown.
  void SetUp() override {
    savedClock_ = FrameCounter;
    savedBoss_ = BossActive;
    savedHold_ = bossHoldFrame;
    world_ = CreateWorld();
    ASSERT_NE(world_, nullptr);
    // Drops whatever CreateWorld put in the lists, then places a default Player at (100, 200). The
    // passes aim at (100, 190), 10 above that point.
    EmptyLists();
    world_->player = Player{};
    world_->player.x = 100.0;
    world_->player.y = 200.0;
    world_->player.pose = kPoseNeutral;
    ClearRecordedSoundCalls();
  }
  void TearDown() override {
    DestroyWorld(world_);
    FrameCounter = savedClock_;
    BossActive = savedBoss_;
    bossHoldFrame = savedHold_;
  }

  void EmptyLists() {
    // Each pool and its count are reset separately, since the count is kept in the World apart
    // from its pool.
    InitPool(world_->enemies);
    InitPool(world_->playerShots);
    InitPool(world_->enemyBullets);
    InitPool(world_->effects);
    world_->enemyCount = 0;
    world_->shotCount = 0;
    world_->bulletCount = 0;
    world_->effectCount = 0;
  }

  // Entries placed as they are, without the rounding AddEnemyBullets does.
  Projectile& PutShot(const Projectile& p) {
    // PoolAppend takes the count, so the appended entry is counted as soon as its slot is
    // returned.
    Projectile* slot = PoolAppend(world_->playerShots, world_->shotCount);
    *slot = p;
    // Returns the pool slot itself, so a test can read the entry after a pass, as
    // BulletsHomeOnTheShipCentreAndMoveOnce does.
    return *slot;
  }
  Projectile& PutBullet(const Projectile& p) {
    Projectile* slot = PoolAppend(world_->enemyBullets, world_->bulletCount);
    *slot = p;
    return *slot;
  }

  // A live enemy of `type` waiting a long time, tagged by its score value.
  Enemy& PutEnemy(int type, int tag) {
    auto source = std::make_unique<Enemy>();
    ConstructEnemy(source.get(), 320, 240, type);
    // A 100000-frame wait keeps the enemy from ending its program during a test. moveLength 2
    // covers the step and its argument.
    source->moveProgram[0] = kStepWait;
    source->moveProgram[1] = 100000;
    source->moveLength = 2;
    // Tests tell enemies apart by this tag after removals shift the list.
    source->scoreValue = tag;
    AddEnemy(world_, *source);
    return LiveEnemy(world_, world_->enemyCount - 1);
  }

  // Copies the list in order, so results can be compared with the reference pass.
  std::vector<Projectile> Shots() const {
    std::vector<Projectile> out;
    for (int i = 0; i < world_->shotCount; ++i) {
      out.push_back(PlayerShot(world_, i));
    }
    return out;
  }
  std::vector<Projectile> Bullets() const {
    std::vector<Projectile> out;
    for (int i = 0; i < world_->bulletCount; ++i) {
      out.push_back(EnemyBullet(world_, i));
    }
    return out;
  }

  scenetest::FakeBanks banks_;
  World* world_ = nullptr;
  int savedClock_ = 0;
  int savedBoss_ = 0;
  int savedHold_ = 0;
};

Projectile Shot(double x, double y, double dirX = 0.0, double dirY = 0.0) {
  Projectile p = FreshProjectile();
  p.owner = kOwnerPlayer;
  p.x = x;
  p.y = y;
  p.dirX = dirX;
  p.dirY = dirY;
  return p;
}

Projectile Bullet(double x, double y, int image = kBulletSmall, double dirX = 0.0,
                  double dirY = 0.0, int speed = 0) {
  // A bullet is a shot with its owner switched to the enemy, an image and a speed.
  Projectile p = Shot(x, y, dirX, dirY);
  p.owner = kOwnerEnemy;
  p.image = image;
  p.speed = speed;
  return p;
}

// --- Area limits and keep rules ---------------------------------------------------

struct AreaCase {
  double x, y;
  bool stays;
};

// Positions are truncated toward zero, then tested against x from -64 to 704 and y from -48 to
// 528. So -64.5 becomes -64 and stays, 704.9 becomes 704 and stays, while -65.0 and 705.0 leave.
// With zero direction and speed, the update leaves the position unchanged.
TEST_F(WorldPassesTest, BothPassesKeepWhatTruncatesIntoTheArea) {
  const AreaCase cases[] = {
      {-64.5, 100, true},  {-65.0, 100, false},  {-64.0, 100, true},   {704.9, 100, true},
      {705.0, 100, false}, {100, 528.9, true},   {100, 529.0, false},  {100, -48.9, true},
      {100, -49.0, false}, {-64.9, -48.9, true}, {704.0, 528.0, true},
  };
  for (const AreaCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
    EmptyLists();
    PutShot(Shot(c.x, c.y));
    PutBullet(Bullet(c.x, c.y));
    PlayerShotPass(world_);
    EnemyBulletPass(world_);
    EXPECT_EQ(world_->shotCount, c.stays ? 1 : 0);
    EXPECT_EQ(world_->bulletCount, c.stays ? 1 : 0);
  }
}

struct KeepCase {
  const char* name;
  int image;
  int alive;
  double x;
  bool stays;
};

// Live beams, charging or firing, stay anywhere. Any other bullet leaves when it is dead or
// outside the area.
TEST_F(WorldPassesTest, LivingBeamsStayAnywhereAndDeadBulletsGo) {
  const KeepCase cases[] = {
      {"charging beam off screen", kBeamCharging, 1, -500.0, true},
      {"firing beam off screen", kBeamFiring, 1, 900.0, true},
      {"finished beam on screen", kBeamFiring, 0, 300.0, false},
      {"dead plain bullet on screen", kBulletSmall, 0, 300.0, false},
      {"dead large bullet on screen", kBulletLarge, 0, 300.0, false},
      {"plain bullet off screen", kBulletSmall, 1, 900.0, false},
  };
  for (const KeepCase& c : cases) {
    SCOPED_TRACE(c.name);
    EmptyLists();
    Projectile b = Bullet(c.x, 100.0, c.image);
    b.alive = static_cast<std::uint8_t>(c.alive);
    PutBullet(b);
    EnemyBulletPass(world_);
    EXPECT_EQ(world_->bulletCount, c.stays ? 1 : 0);
  }
}

TEST_F(WorldPassesTest, DeadPlayerShotsAreNotRemovedByTheirPass) {
  // The shot pass only tests the area, so alive 0 alone does not remove a shot.
  Projectile s = Shot(300, 100);
  s.alive = 0;
  PutShot(s);
  PlayerShotPass(world_);
  EXPECT_EQ(world_->shotCount, 1);
}

TEST_F(WorldPassesTest, BulletsHomeOnTheShipCentreAndMoveOnce) {
  // Direction (-1, 0) at speed 4 moves the bullet from x 300 to 296 in one update, after its
  // target was set to the ship centre (100, 200 - 10).
  Projectile& b = PutBullet(Bullet(300, 100, kBulletSmall, -1, 0, 4));
  PutBullet(Bullet(300, 120, kBulletSmall, -1, 0, 4)).moved = 1;
  EnemyBulletPass(world_);
  ASSERT_EQ(world_->bulletCount, 2);
  EXPECT_EQ(b.targetX, 100.0);
  EXPECT_EQ(b.targetY, 190.0);
  EXPECT_EQ(b.x, 296.0);
  EXPECT_EQ(b.moved, 1);
  // Already moved this frame: left alone.
  EXPECT_EQ(EnemyBullet(world_, 1).x, 300.0);
  EXPECT_EQ(EnemyBullet(world_, 1).age, 0);
}

TEST_F(WorldPassesTest, SwordShotIsHeldInFrontOfTheShip) {
  // The sword is placed at x + 20 and y - 10: 120.5 and 190.25. A sword shot already marked moved
  // keeps its x of 50.
  world_->player.x = 100.5;
  world_->player.y = 200.25;
  Projectile sword = Shot(0, 0);
  sword.shotType = kShotSword;
  PutShot(sword);
  Projectile movedSword = sword;
  movedSword.x = 50.0;
  movedSword.moved = 1;
  PutShot(movedSword);
  PlayerShotPass(world_);
  ASSERT_EQ(world_->shotCount, 2);
  EXPECT_EQ(PlayerShot(world_, 0).x, 120.5);
  EXPECT_EQ(PlayerShot(world_, 0).y, 190.25);
  EXPECT_EQ(PlayerShot(world_, 0).moved, 1);
  EXPECT_EQ(PlayerShot(world_, 1).x, 50.0);
}

TEST_F(WorldPassesTest, ConsecutiveDepartedShotsGoTogetherAndNoShotMovesTwice) {
  // Trace: 100 moves to 110, then -70 is removed and the walk restarts. 110 is skipped as moved,
  // 800 is removed and the walk restarts again, and 200 moves to 210.
  PutShot(Shot(100, 100, 1, 0));
  PutShot(Shot(-70, 100, 1, 0));
  PutShot(Shot(800, 100, 1, 0));
  PutShot(Shot(200, 100, 1, 0));
  PlayerShotPass(world_);
  ASSERT_EQ(world_->shotCount, 2);
  EXPECT_EQ(PlayerShot(world_, 0).x, 110.0);
  EXPECT_EQ(PlayerShot(world_, 1).x, 210.0);
}

TEST_F(WorldPassesTest, AShotLeavingInItsUpdateGoesOnlyWhenALaterShotIsRemoved) {
  // Alone, it waits for the next frame's pass.
  PutShot(Shot(700, 100, 1, 0));
  PutShot(Shot(300, 100, 1, 0));
  PlayerShotPass(world_);
  ASSERT_EQ(world_->shotCount, 2);
  EXPECT_EQ(PlayerShot(world_, 0).x, 710.0);

  // A later removal starts the walk over, and it is tested again.
  EmptyLists();
  // 700 moves to 710 and 300 moves to 310. Removing -100 restarts the walk, and 710 now leaves.
  // After the next restart 310 is skipped and 400 moves to 410.
  PutShot(Shot(700, 100, 1, 0));
  PutShot(Shot(300, 100, 1, 0));
  PutShot(Shot(-100, 100, 1, 0));
  PutShot(Shot(400, 100, 1, 0));
  PlayerShotPass(world_);
  ASSERT_EQ(world_->shotCount, 2);
  EXPECT_EQ(PlayerShot(world_, 0).x, 310.0);
  EXPECT_EQ(PlayerShot(world_, 1).x, 410.0);
}

TEST_F(WorldPassesTest, ABulletDyingOfAgeStaysUntilItIsTestedAgain) {
  Projectile old = Bullet(300, 100);
  // At the lifetime age, the update sets alive to 0 but the bullet stays, because it was tested
  // before the update.
  old.age = kProjectileLifetime;
  PutBullet(old);
  EnemyBulletPass(world_);
  ASSERT_EQ(world_->bulletCount, 1);
  EXPECT_EQ(EnemyBullet(world_, 0).alive, 0);
  // Cleared as FinishWorldFrame does between frames, so this pass runs as the next frame's would.
  EnemyBullet(world_, 0).moved = 0;
  EnemyBulletPass(world_);
  EXPECT_EQ(world_->bulletCount, 0);

  // The same pass tests it again once a later bullet is removed.
  PutBullet(old);
  // Its y of 600 is beyond 528. Removing it restarts the walk, and the aged bullet, now dead, is
  // removed. The third bullet has speed 0 and stays at y 110.
  PutBullet(Bullet(300, 600));
  PutBullet(Bullet(300, 110));
  EnemyBulletPass(world_);
  ASSERT_EQ(world_->bulletCount, 1);
  EXPECT_EQ(EnemyBullet(world_, 0).y, 110.0);
}

// --- The restart rule, literally --------------------------------------------------

// The keep rules as plain predicates, written again here.
bool ReferenceShotLeaves(const Projectile& p) {
  // Truncates toward zero, like the area test.
  const int x = static_cast<int>(p.x);
  const int y = static_cast<int>(p.y);
  return x < -64 || x > 704 || y < -48 || y > 528;
}
bool ReferenceBulletLeaves(const Projectile& p) {
  // Images 5 and 6 are the two beam images. A live beam never leaves.
  if ((p.image == 5 || p.image == 6) && p.alive == 1) {
    return false;
  }
  return ReferenceShotLeaves(p) || p.alive == 0;
}

// Walks the list from the first entry, starting over after every removal.
void ReferencePass(std::vector<Projectile>* list, bool bullets, double px, double py) {
  // Restarts at index 0 after every removal. Entries updated before the removal are tested again,
  // and their moved flag keeps them from a second update.
  size_t i = 0;
  while (i < list->size()) {
    Projectile& p = (*list)[i];
    const bool leaves = bullets ? ReferenceBulletLeaves(p) : ReferenceShotLeaves(p);
    if (leaves) {
      list->erase(list->begin() + static_cast<long>(i));
      i = 0;
      continue;
    }
    if (p.moved == 0) {
      if (bullets) {
        // The bullet's target is the ship centre, 10 above the player's y.
        p.targetX = px;
        p.targetY = py - 10.0;
      } else if (p.shotType == kShotSword) {
        p.x = px + 20.0;
        p.y = py - 10.0;
      }
      // The reference never sets moved itself, yet SameProjectile compares moved, so
      // UpdateProjectile must be what sets it here as in the real pass.
      UpdateProjectile(&p);
    }
    ++i;
  }
}

// Doubles are compared exactly, since both passes run the same UpdateProjectile on the same
// inputs.
bool SameProjectile(const Projectile& a, const Projectile& b) {
  return a.alive == b.alive && a.age == b.age && a.image == b.image && a.owner == b.owner &&
         a.shotType == b.shotType && a.beamCycles == b.beamCycles && a.x == b.x && a.y == b.y &&
         a.dirX == b.dirX && a.dirY == b.dirY && a.targetX == b.targetX && a.targetY == b.targetY &&
         a.damage == b.damage && a.moved == b.moved && a.speed == b.speed &&
         a.animFrame == b.animFrame && a.heading == b.heading &&
         a.homingInterval == b.homingInterval && a.homingTurnDegrees == b.homingTurnDegrees;
}

// Handles of Play calls in the order they were made. Comparing them checks that both passes made
// the same updates in the same order.
std::vector<int> PlayedHandles() {
  std::vector<int> handles;
  for (const SoundCall& call : RecordedSoundCalls()) {
    if (call.kind == SoundCallKind::Play) {
      handles.push_back(call.handle);
    }
  }
  return handles;
}

// Random entries crowded near the area's edges and the ends of their
// lifetimes, so that many leave at once, leave in their own update, die of
// age, or finish or switch beams in their own update.
class EntryMaker {
 public:
  // A fixed seed, so every run builds the same entries.
  explicit EntryMaker(unsigned seed) : rng_(seed) {}

  // Uniform over 0 to n - 1. n must be at least 1.
  int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  double Between(double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(rng_);
  }

  // Two cases in three fall within 15 of an edge, so truncation and the limits are hit often.
  double Coordinate(int low, int high) {
    switch (Below(3)) {
      case 0:
        return low + Between(-15.0, 15.0);
      case 1:
        return high + Between(-15.0, 15.0);
      default:
        return Between(low, high);
    }
  }

  Projectile Entry(bool bullet) {
    // Includes a zero direction and a diagonal (3, -4).
    static const double kDirs[][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {0, 0}, {3, -4}};
    const int d = Below(6);
    Projectile p = FreshProjectile();
    p.x = Coordinate(-64, 704);
    p.y = Coordinate(-48, 528);
    p.dirX = kDirs[d][0];
    p.dirY = kDirs[d][1];
    // About one entry in six is already moved, and one in eight is dead.
    p.moved = Below(6) == 0 ? 1 : 0;
    p.alive = Below(8) == 0 ? 0 : 1;
    // Ages cluster at both ends, so some entries die of age in their own update.
    const int ages[] = {0, 1, 2, 598, 599, 600, 601};
    p.age = ages[Below(7)];
    p.heading = Between(-3.2, 3.2);
    if (!bullet) {
      p.owner = kOwnerPlayer;
      p.shotType = Below(8) == 0 ? kShotSword : Below(7);
      return p;
    }
    p.owner = kOwnerEnemy;
    // Images 1 to 6 take in both beam images.
    p.image = 1 + Below(6);
    p.speed = Below(13);
    p.homingInterval = Below(4);
    p.homingTurnDegrees = Below(11);
    p.targetX = Between(0, 640);
    p.targetY = Between(0, 480);
    // Half of the beams sit on their last cell, or charging on cell 7, so that they finish or
    // switch in their own update.
    if (p.image == kBeamFiring) {
      p.animFrame = Below(2) == 0 ? kBeamCells - 1 : Below(kBeamCells);
    } else if (p.image == kBeamCharging) {
      p.animFrame = Below(2) == 0 ? 7 : Below(8);
      p.beamCycles = Below(3);
    } else if (p.image == kBulletLarge) {
      p.animFrame = Below(6);
    }
    return p;
  }

 private:
  std::mt19937 rng_;
};

TEST_F(WorldPassesTest, LinearPassesMatchTheLiteralRestartRule) {
  EntryMaker maker(20260613u);
  int removedSomewhere = 0;
  int retestedRemovals = 0;
  for (int round = 0; round < 4000; ++round) {
    // Odd rounds test bullets, even rounds test shots.
    const bool bullets = round % 2 == 1;
    // Mostly small lists, now and then a long one.
    const int n = round % 97 == 0 ? 300 : maker.Below(13);
    // The ship is placed between 45 and 595 across and 40 and 440 down.
    const double px = 45 + maker.Below(551);
    const double py = 40 + maker.Below(401);
    SCOPED_TRACE(testing::Message() << "round " << round << (bullets ? " bullets" : " shots"));

    std::vector<Projectile> reference;
    for (int i = 0; i < n; ++i) {
      reference.push_back(maker.Entry(bullets));
    }
    EmptyLists();
    for (const Projectile& p : reference) {
      if (bullets) {
        PutBullet(p);
      } else {
        PutShot(p);
      }
    }
    world_->player.x = px;
    world_->player.y = py;

    // Counts the entries that would leave on their first test with their starting values. Any
    // removal beyond this count happened on a retest after an update.
    int firstTestRemovals = 0;
    for (const Projectile& p : reference) {
      firstTestRemovals += (bullets ? ReferenceBulletLeaves(p) : ReferenceShotLeaves(p)) ? 1 : 0;
    }

    ClearRecordedSoundCalls();
    // The reference vector and the pool hold the same starting entries, and the sounds of each
    // pass are recorded separately.
    ReferencePass(&reference, bullets, px, py);
    const std::vector<int> referenceSounds = PlayedHandles();

    ClearRecordedSoundCalls();
    if (bullets) {
      EnemyBulletPass(world_);
    } else {
      PlayerShotPass(world_);
    }
    const std::vector<int> passSounds = PlayedHandles();
    const std::vector<Projectile> result = bullets ? Bullets() : Shots();

    // ASSERT ends the test at the first round that differs, so the trace names that round.
    ASSERT_EQ(result.size(), reference.size());
    for (size_t i = 0; i < result.size(); ++i) {
      ASSERT_TRUE(SameProjectile(result[i], reference[i])) << "entry " << i;
    }
    ASSERT_EQ(passSounds, referenceSounds);
    removedSomewhere += n != static_cast<int>(result.size()) ? 1 : 0;
    // Counts the rounds where more entries went than the first test alone would remove.
    retestedRemovals += n - static_cast<int>(result.size()) > firstTestRemovals ? 1 : 0;
  }
  // The cases did exercise removals, including entries that left in their
  // own update and were caught by a later restart.
  EXPECT_GT(removedSomewhere, 1000);
  EXPECT_GT(retestedRemovals, 100);
}

// --- Firing pass ------------------------------------------------------------------

TEST_F(WorldPassesTest, FiringPassAppendsEachEnemysVolleyInListOrder) {
  // Three bullets per volley with a long burst and a volley every frame, so each enemy that fires
  // adds exactly three.
  BulletDef slot{};
  slot.kind = kBulletKindMulti;
  slot.bulletsPerVolley = 3;
  slot.spreadDegrees = 10.0;
  slot.volleyInterval = 1;
  slot.burstFrames = 100;
  slot.bulletSpeed = 4;
  slot.damage = 2;
  slot.image = kBeamFiring;  // "EBullet5" enters the pool charging
  {
    // A probe enemy fires this slot once. If FireBulletSlots returns 0, the test is skipped.
    auto probe = std::make_unique<Enemy>();
    ConstructEnemy(probe.get(), 320, 240, 1);
    AddBulletDef(probe.get(), slot);
    Projectile buffer[kVolleyBufferSize];
    for (Projectile& p : buffer) {
      p = FreshProjectile();
    }
    if (FireBulletSlots(probe.get(), 0.0, 0.0, buffer) == 0) {
      GTEST_SKIP() << "bullet emission not built in this tree";
    }
  }
  // "BLUE" (type 1) fires from its centre.
  Enemy& first = PutEnemy(1, 1);
  // Its x of 300.7 is truncated to 300 in the bullets, while the aim uses 300.7.
  first.x = 300.7;
  first.y = 150.0;
  AddBulletDef(&first, slot);
  Enemy& dying = PutEnemy(1, 2);
  // An enemy with a death timer running fires nothing, so only the first and last enemies add
  // bullets.
  dying.deathTimer = 5;
  AddBulletDef(&dying, slot);
  Enemy& last = PutEnemy(1, 3);
  last.x = 500.0;
  last.y = 250.2;
  AddBulletDef(&last, slot);

  EnemyFiringPass(world_);
  // Six bullets: three from the first enemy, then three from the last, in list order.
  ASSERT_EQ(world_->bulletCount, 6);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const Projectile& b = EnemyBullet(world_, i);
    EXPECT_EQ(b.x, i < 3 ? 300.0 : 500.0);
    EXPECT_EQ(b.y, i < 3 ? 150.0 : 250.0);
    EXPECT_EQ(b.owner, kOwnerEnemy);
    EXPECT_EQ(b.image, kBeamCharging);
    EXPECT_EQ(b.damage, 2);
    EXPECT_EQ(b.speed, 4);
    EXPECT_EQ(b.age, 0);
    EXPECT_EQ(b.alive, 1);
  }
  // The centre of the first fan points at the ship's centre (100, 190).
  const Projectile& centre = EnemyBullet(world_, 0);
  EXPECT_LT(centre.dirX, 0.0);
  // A zero cross product with the vector (100 - 300.7, 190 - 150) means the bullet runs along that
  // line. dirX < 0 rules out the opposite direction.
  EXPECT_NEAR(centre.dirX * (190.0 - 150.0) - centre.dirY * (100.0 - 300.7), 0.0, 1e-9);
}

// --- Enemy pass -------------------------------------------------------------------

TEST_F(WorldPassesTest, EnemyPassRemovesInactiveEnemiesAndExaminesTheSameIndexAgain) {
  // After a removal, the same index is examined again, so the inactive enemies at 2 and 3 both go.
  // Tags 2 and 5 remain.
  const int active[] = {0, 1, 0, 0, 1, 0};
  for (int i = 0; i < 6; ++i) {
    PutEnemy(3, i + 1).active = static_cast<std::uint8_t>(active[i]);
  }
  EnemyPass(world_);
  ASSERT_EQ(world_->enemyCount, 2);
  EXPECT_EQ(LiveEnemy(world_, 0).scoreValue, 2);
  EXPECT_EQ(LiveEnemy(world_, 1).scoreValue, 5);
}

TEST_F(WorldPassesTest, TurretsAimAtTheShipCentreOthersKeepTheirAim) {
  world_->player.x = 250.5;
  world_->player.y = 300.25;
  // Type 6 aims at the ship centre (250.5, 300.25 - 10). Type 3 keeps the 7 and 8 set by hand.
  Enemy& turret = PutEnemy(6, 1);
  Enemy& other = PutEnemy(3, 2);
  other.aimX = 7.0;
  other.aimY = 8.0;
  EnemyPass(world_);
  EXPECT_EQ(turret.aimX, 250.5);
  EXPECT_EQ(turret.aimY, 290.25);
  EXPECT_EQ(other.aimX, 7.0);
  EXPECT_EQ(other.aimY, 8.0);
}

// These need the real enemy update and the real explosions; in a tree where
// those steps are not built yet they are skipped.
bool MovementBuilt() {
  // Returns true only when UpdateEnemy lowers partTimers[0] from 5 to 4.
  auto e = std::make_unique<Enemy>();
  ConstructEnemy(e.get(), 320, 240, 3);
  e->partTimers[0] = 5;
  UpdateEnemy(e.get());
  return e->partTimers[0] == 4;
}

// Adds one explosion and then restores the count, which drops the probe entry again.
bool EffectsBuilt(World* world) {
  const int before = world->effectCount;
  AddEffect(world, kEffectExplosion, 10, 10);
  const bool built = world->effectCount > before;
  world->effectCount = before;
  return built;
}

TEST_F(WorldPassesTest, AnEnemyEndingInItsUpdateGoesInTheNextPass) {
  if (!MovementBuilt()) {
    GTEST_SKIP() << "enemy update not built in this tree";
  }
  Enemy& e = PutEnemy(3, 1);
  // The update ends the program and marks the enemy inactive, but the pass that ran the update
  // keeps it. The next pass removes it.
  e.moveProgram[0] = kStepEnd;
  EnemyPass(world_);
  ASSERT_EQ(world_->enemyCount, 1);
  EXPECT_EQ(LiveEnemy(world_, 0).active, 0);
  EnemyPass(world_);
  EXPECT_EQ(world_->enemyCount, 0);
}

struct ExplosionCase {
  const char* name;
  int type;
  int deathTimer;
  int killHandled;
  int partTimer0;  // before the update, which lowers it by one
  int wantExplosions;
  int wantLargeExplosions;
};

TEST_F(WorldPassesTest, EnemyPassRequestsDeathAndPartBreakExplosions) {
  if (!MovementBuilt() || !EffectsBuilt(world_)) {
    GTEST_SKIP() << "enemy update or effects not built in this tree";
  }
  // A dying boss type gives one explosion only once killHandled is set, and an ordinary enemy
  // gives none. A type-141 part timer going from 30 to 29 gives one large explosion; from 31 to 30
  // gives none.
  const ExplosionCase cases[] = {
      {"dying BOSS1 after its kill award", 101, 300, 1, 0, 1, 0},
      {"dying BOSS1 before its kill award", 101, 300, 0, 0, 0, 0},
      {"dying MIDBOSS2", 141, 100, 1, 0, 1, 0},
      {"dying ordinary enemy", 3, 10, 1, 0, 0, 0},
      {"MIDBOSS2 part timer reaching 29", 141, 0, 0, 30, 0, 1},
      {"MIDBOSS2 part timer at 30", 141, 0, 0, 31, 0, 0},
  };
  for (const ExplosionCase& c : cases) {
    SCOPED_TRACE(c.name);
    EmptyLists();
    // Cleared each case so a flag from the previous case cannot change this one.
    BossActive = 0;
    FrameCounter = 10;  // explosions fall on every fifth frame
    Enemy& e = PutEnemy(c.type, 1);
    e.deathTimer = c.deathTimer;
    // Only the dying cases are marked defeated.
    e.defeated = c.deathTimer > 0 ? 1 : 0;
    e.killHandled = static_cast<std::uint8_t>(c.killHandled);
    e.partTimers[0] = c.partTimer0;
    EnemyPass(world_);
    int explosions = 0;
    int large = 0;
    // Effects are counted by kind, because the pass may add effects of other kinds as well.
    for (int i = 0; i < world_->effectCount; ++i) {
      explosions += WorldEffect(world_, i).kind == kEffectExplosion ? 1 : 0;
      large += WorldEffect(world_, i).kind == kEffectLargeExplosion ? 1 : 0;
    }
    EXPECT_EQ(explosions, c.wantExplosions);
    EXPECT_EQ(large, c.wantLargeExplosions);
  }
}

}  // namespace
