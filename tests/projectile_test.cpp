// One projectile's update: flight, lifetime, the animated bullet and the beam
// with their sounds, and homing.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "enemies/projectile.h"
#include "platform/headless.h"
#include "scene_test_support.h"

namespace {

using scenetest::PlaysOf;

constexpr double kPi = 3.141592653589793;
// The turn limit that homingTurnDegrees = 5 should give, in radians: 5 * pi / 180, about 0.0873;
// the homing tests compare each turn against it.
constexpr double kFiveDegrees = 5.0 * kPi / 180.0;

class ProjectileTest : public ::testing::Test {
 protected:
  // Clears the recorded sound calls so PlaysOf counts start from zero in each test, since the
  // bullet and beam tests expect exact play counts.
  void SetUp() override { ClearRecordedSoundCalls(); }

  static Projectile Bullet(double x, double y, double dirX, double dirY, int speed, int image) {
    // Starting from FreshProjectile keeps every field not set below at its fresh value (alive 1,
    // age 0, moved 0); tests that need a player shot overwrite owner afterwards.
    Projectile b = FreshProjectile();
    b.owner = kOwnerEnemy;
    b.x = x;
    b.y = y;
    b.dirX = dirX;
    b.dirY = dirY;
    b.speed = speed;
    b.image = image;
    return b;
  }
  // One frame: the update, then the end-of-frame clearing of `moved`.
  static void Frame(Projectile* p) {
    UpdateProjectile(p);
    // A projectile already marked moved only ages (see MovedOrSwordProjectilesOnlyAge), so
    // clearing it here lets each Frame call move it again, as a new game frame would.
    p->moved = 0;
  }

  scenetest::FakeBanks banks_;
};

TEST_F(ProjectileTest, FreshProjectileIsAliveAndOtherwiseZero) {
  const Projectile p = FreshProjectile();
  EXPECT_EQ(p.alive, 1);
  EXPECT_EQ(p.owner, kOwnerPlayer);
  EXPECT_EQ(p.age, 0);
  EXPECT_EQ(p.dirX, 0.0);
  EXPECT_EQ(p.dirY, 0.0);
  EXPECT_EQ(p.moved, 0);
}

struct FlightCase {
  const char* name;
  int owner;
  double dirX, dirY;
  int speed;
  // Expected displacement after each single update; the loop checks 1, 2 and 3 times this.
  double wantDx, wantDy;  // per update
};

TEST_F(ProjectileTest, FliesAlongItsDirection) {
  // Enemy bullets move a unit direction times speed: (30,40) has length 50, so it becomes
  // (0.6,0.8) * 5 = (3,4). Player shots move a unit direction times 10 whatever their speed: (3,4)
  // gives (6,8) and (1,0) gives (10,0).
  const FlightCase cases[] = {
      {"bullet (3,4) at speed 5", kOwnerEnemy, 3, 4, 5, 3, 4},
      {"bullet direction length is ignored", kOwnerEnemy, 30, 40, 5, 3, 4},
      {"bullet without direction stays", kOwnerEnemy, 0, 0, 5, 0, 0},
      {"player shot ignores speed", kOwnerPlayer, 1, 0, 3, 10, 0},
      {"player shot (3,4)", kOwnerPlayer, 3, 4, 0, 6, 8},
      {"player shot without direction stays", kOwnerPlayer, 0, 0, 0, 0, 0},
  };
  for (const FlightCase& c : cases) {
    SCOPED_TRACE(c.name);
    Projectile p = Bullet(100.0, 200.0, c.dirX, c.dirY, c.speed, kBulletSmall);
    p.owner = c.owner;
    for (int i = 1; i <= 3; ++i) {
      Frame(&p);
      EXPECT_NEAR(p.x, 100.0 + i * c.wantDx, 1e-9);
      EXPECT_NEAR(p.y, 200.0 + i * c.wantDy, 1e-9);
    }
    EXPECT_EQ(p.age, 3);
  }
}

TEST_F(ProjectileTest, HeadingIsTheReversedDirectionForBulletsOnly) {
  Projectile b = Bullet(0, 0, 3, 4, 1, kBulletSmall);
  Frame(&b);
  // For a bullet flying along (3,4) the heading points back along its path: atan2(-4, -3), about
  // -2.214 radians.
  EXPECT_DOUBLE_EQ(b.heading, std::atan2(-4.0, -3.0));

  Projectile s = Bullet(0, 0, 3, 4, 1, kBulletSmall);
  s.owner = kOwnerPlayer;
  s.heading = 1.25;
  Frame(&s);
  EXPECT_EQ(s.heading, 1.25);
}

// A projectile already moved this frame stays put but still ages; a player sword also stays put
// and marks itself moved on its first update.
TEST_F(ProjectileTest, MovedOrSwordProjectilesOnlyAge) {
  Projectile moved = Bullet(50, 60, 1, 0, 5, kBulletSmall);
  moved.moved = 1;
  UpdateProjectile(&moved);
  EXPECT_EQ(moved.x, 50.0);
  EXPECT_EQ(moved.age, 1);
  EXPECT_EQ(moved.moved, 1);

  Projectile sword = Bullet(50, 60, 1, 0, 5, 0);
  sword.owner = kOwnerPlayer;
  sword.shotType = kShotSword;
  UpdateProjectile(&sword);
  EXPECT_EQ(sword.x, 50.0);
  EXPECT_EQ(sword.age, 1);
  EXPECT_EQ(sword.moved, 1);
}

TEST_F(ProjectileTest, LivesSixHundredUpdatesAndAgeWraps) {
  Projectile p = Bullet(0, 0, 0, 0, 0, kBulletSmall);
  for (int i = 0; i < 600; ++i) {
    Frame(&p);
  }
  EXPECT_EQ(p.age, 600);
  EXPECT_EQ(p.alive, 1);
  // The 601st update is the first past the lifetime, so the projectile dies with age 601.
  Frame(&p);
  EXPECT_EQ(p.age, 601);
  EXPECT_EQ(p.alive, 0);

  p.age = kFrameWrap;
  p.alive = 1;
  Frame(&p);
  EXPECT_EQ(p.age, 0);
  EXPECT_EQ(p.alive, 0) << "dies before the age restarts";
}

TEST_F(ProjectileTest, LargeBulletPlaysItsSoundOnceAndCyclesSixCells) {
  Projectile b = Bullet(100, 100, -1, 0, 2, kBulletLarge);
  std::vector<int> cells;
  // cells[i - 1] holds the cell after update i, when age is i, so the cell is (age / 5) % 6: age 4
  // gives 0, age 5 gives 1, age 25 gives 5, age 30 wraps to 0.
  for (int i = 1; i <= 31; ++i) {
    Frame(&b);
    if (i == 1) {
      EXPECT_EQ(PlaysOf(Sfx::Don21), 1);
    }
    cells.push_back(b.animFrame);
  }
  EXPECT_EQ(PlaysOf(Sfx::Don21), 1);
  // Cell steps at ages 5, 10, ..., and back to 0 after cell 5.
  EXPECT_EQ(cells[3], 0);
  EXPECT_EQ(cells[4], 1);
  EXPECT_EQ(cells[24], 5);
  EXPECT_EQ(cells[29], 0);
  EXPECT_EQ(cells[30], 0);
  // The bullet moved 2 to the left on each of the 31 updates, ending at x = 38.
  EXPECT_DOUBLE_EQ(b.x, 100.0 - 31 * 2);
}

TEST_F(ProjectileTest, BeamChargesFortyEightFramesThenFiresOneHundredTwentyThree) {
  // "EBullet5" enters the pool charging; it never moves, whatever its speed.
  Projectile b = Bullet(300, 200, -1, 0, 7, kBeamCharging);
  int updates = 0;
  int lastCharging = 0;
  std::vector<int> chargeSoundAges;
  std::vector<int> beamSoundAges;
  // The cap of 1000 updates ends the loop if the beam never dies.
  while (b.alive == 1 && updates < 1000) {
    // Sound counts taken before the update, so a change after it records the age at which that
    // update played the sound.
    const int charges = PlaysOf(Sfx::Mecha20);
    const int beams = PlaysOf(Sfx::Don04);
    Frame(&b);
    ++updates;
    if (PlaysOf(Sfx::Mecha20) != charges) {
      chargeSoundAges.push_back(b.age);
    }
    if (PlaysOf(Sfx::Don04) != beams) {
      beamSoundAges.push_back(b.age);
    }
    if (b.image == kBeamCharging) {
      lastCharging = updates;
    }
    EXPECT_EQ(b.x, 300.0);
    EXPECT_EQ(b.y, 200.0);
  }
  EXPECT_EQ(lastCharging, 47) << "the 48th update turns it into the firing beam";
  EXPECT_EQ(updates, 48 + 123);
  EXPECT_EQ(b.image, kBeamFiring);
  EXPECT_EQ(b.animFrame, kBeamCells - 1);
  EXPECT_EQ(b.beamCycles, 2);
  // The charging sound repeats every 16 ages, and the firing sound comes at age 51, three updates
  // after the beam switched to firing.
  EXPECT_EQ(chargeSoundAges, (std::vector<int>{2, 18, 34}));
  EXPECT_EQ(beamSoundAges, (std::vector<int>{51}));
}

TEST_F(ProjectileTest, FiringBeamGrowsOneStepEveryThirdUpdate) {
  Projectile b = Bullet(300, 200, 0, 0, 0, kBeamFiring);
  for (int i = 0; i < 9; ++i) {
    Frame(&b);
  }
  // Nine updates give three growth steps, one every third update, and the firing sound plays once
  // among them.
  EXPECT_EQ(b.animFrame, 3);
  EXPECT_EQ(PlaysOf(Sfx::Don04), 1);
}

// --- Homing ---------------------------------------------------------------------

double DirectionAngle(const Projectile& p) {
  // Angle of the direction vector; (1,0) gives 0.
  return std::atan2(p.dirY, p.dirX);
}

TEST_F(ProjectileTest, HomingTurnsOnlyOnItsIntervalByAtMostItsLimit) {
  // Flying right, target far above: the bullet turns up (negative angles).
  Projectile b = Bullet(100, 300, 1, 0, 0, kBulletSmall);
  b.homingInterval = 4;
  b.homingTurnDegrees = 5;
  b.targetX = 100;
  b.targetY = -1000;
  double angle = DirectionAngle(b);
  // Each turn is measured against the previous frame's angle, so only the update at ages 4, 8 and
  // 12 may change it, each time by exactly the limit because the target lies 90 degrees away.
  for (int age = 1; age <= 12; ++age) {
    Frame(&b);
    const double turned = DirectionAngle(b) - angle;
    if (age % 4 == 0) {
      EXPECT_NEAR(turned, -kFiveDegrees, 1e-12) << "age " << age;
    } else {
      EXPECT_EQ(turned, 0.0) << "age " << age;
    }
    angle = DirectionAngle(b);
  }
}

TEST_F(ProjectileTest, HomingSnapsOntoATargetWithinTheLimit) {
  // Speed 0 keeps the bullet at (100,100), so the target stays at (100,3) relative: about 1.72
  // degrees off, inside the 5 degree limit, so the second update points straight at it and dirY /
  // dirX is 3 / 100.
  Projectile b = Bullet(100, 100, 1, 0, 0, kBulletSmall);
  b.homingInterval = 2;
  b.homingTurnDegrees = -5;  // the limit's sign does not matter
  b.targetX = 200;
  b.targetY = 103;
  Frame(&b);
  Frame(&b);
  EXPECT_NEAR(b.dirY / b.dirX, 0.03, 1e-12);
}

TEST_F(ProjectileTest, NoHomingWithoutIntervalOrTurn) {
  // Interval 0 with a limit of 5, then interval 2 with a limit of 0: neither may turn, so the
  // direction stays exactly (1,0).
  for (const int interval : {0, 2}) {
    Projectile b = Bullet(100, 100, 1, 0, 0, kBulletSmall);
    b.homingInterval = interval;
    b.homingTurnDegrees = interval == 0 ? 5 : 0;
    b.targetX = 100;
    b.targetY = 0;
    for (int i = 0; i < 4; ++i) {
      Frame(&b);
    }
    EXPECT_EQ(b.dirX, 1.0);
    EXPECT_EQ(b.dirY, 0.0);
  }
}

struct BehindCase {
  const char* name;
  double dirX, dirY;
  double targetX, targetY;
  double wantTurn;
};

TEST_F(ProjectileTest, TargetStraightBehindTurnsBySignOfTheAngleDifference) {
  // Flying up, heading is +pi/2 and t comes out +pi: turn by +m. Flying
  // left, heading is atan2(-0.0, 1) = -0.0 and t comes out -pi: turn by -m.
  const BehindCase cases[] = {
      {"flying up, target below", 0, -1, 100, 300, +kFiveDegrees},
      {"flying left, target to the right", -1, 0, 300, 100, -kFiveDegrees},
  };
  for (const BehindCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Speed 0 keeps the target exactly behind the bullet on both updates.
    Projectile b = Bullet(100, 100, c.dirX, c.dirY, 0, kBulletSmall);
    b.homingInterval = 2;
    b.homingTurnDegrees = 5;
    b.targetX = c.targetX;
    b.targetY = c.targetY;
    Frame(&b);  // sets the heading
    const double before = DirectionAngle(b);
    Frame(&b);
    double turned = DirectionAngle(b) - before;
    // Wrap into (-pi, pi]: flying left sits on the atan2 seam.
    if (turned > kPi) {
      turned -= 2 * kPi;
    } else if (turned <= -kPi) {
      turned += 2 * kPi;
    }
    EXPECT_NEAR(turned, c.wantTurn, 1e-12);
  }
}

TEST_F(ProjectileTest, BeamsDoNotMoveEvenWhenHoming) {
  // Homing every update by up to 90 degrees toward a target straight above, and with speed 4, the
  // charging beam still stays at (100,100).
  Projectile b = Bullet(100, 100, 1, 0, 4, kBeamCharging);
  b.homingInterval = 1;
  b.homingTurnDegrees = 90;
  b.targetX = 100;
  b.targetY = 0;
  Frame(&b);
  EXPECT_EQ(b.x, 100.0);
  EXPECT_EQ(b.y, 100.0);
}

}  // namespace
