// Per-type rules: gun positions, second volleys, the turret, boss gun gates
// by part and hit-point phase, and the part hit circles.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "enemies/emission.h"
#include "enemies/enemy.h"
#include "enemies/enemy_types.h"
#include "enemies/projectile.h"

namespace {

// Lets unique_ptr hand enemies back through FreeEnemy, so each test's enemy is released when it
// goes out of scope, even when an ASSERT leaves the test early.
struct EnemyDeleter {
  void operator()(Enemy* e) const { FreeEnemy(e); }
};
using EnemyPtr = std::unique_ptr<Enemy, EnemyDeleter>;

// Every enemy from MakeEnemy is moved to this point, and the tables give gun positions relative to
// it. For example, a gun at (-60, -10) lands at (240, 190).
constexpr double kCentreX = 300.0;
constexpr double kCentreY = 200.0;

// NewEnemy gets 320, 240 and the type, and then the position is overwritten with the fixed centre.
// The expected offsets therefore never depend on where NewEnemy first places the enemy.
EnemyPtr MakeEnemy(int type) {
  EnemyPtr e(NewEnemy(320, 240, type));
  e->x = kCentreX;
  e->y = kCentreY;
  return e;
}

// Builds a slot that fires one bullet every frame, so only the kind and the owner part vary
// between cases. Every other field stays zero from the value-initialisation.
BulletDef Slot(int kind, int ownerPart) {
  BulletDef s{};
  s.kind = kind;
  s.bulletsPerVolley = 1;
  s.volleyInterval = 1;
  s.bulletSpeed = 4;
  s.damage = 1;
  s.image = 1;
  s.ownerPart = ownerPart;
  return s;
}

// Holds whole-pixel offsets so comparisons are exact. The defaulted == lets EXPECT_EQ compare
// whole vectors of them.
struct Offset {
  int dx, dy;
  bool operator==(const Offset&) const = default;
};

// Volley origins as offsets from the centre; the extra rotations go to
// `rotations` when given.
std::vector<Offset> Origins(const Enemy& e, const BulletDef& slot,
                            std::vector<double>* rotations = nullptr) {
  // Holds two origins, the most any case expects from one slot. FireOrigin returns how many of
  // them it filled.
  VolleyOrigin out[2];
  const int n = FireOrigin(e, slot, out);
  std::vector<Offset> offsets;
  for (int i = 0; i < n; ++i) {
    // lround turns origins that land a fraction off a whole pixel into the table's integers before
    // comparing.
    offsets.push_back(Offset{static_cast<int>(std::lround(out[i].x - e.x)),
                             static_cast<int>(std::lround(out[i].y - e.y))});
    // Each origin must carry the slot's kind as its aim mode. This check runs for every caller of
    // Origins.
    EXPECT_EQ(out[i].aimMode, slot.kind);
    if (rotations != nullptr) {
      // Appends rather than clears, so one vector gathers the rotations of several calls in call
      // order.
      rotations->push_back(out[i].extraRotation);
    }
  }
  return offsets;
}

// True when FireOrigin gives at least one origin. The default kind is the aimed (multi) one.
bool Fires(const Enemy& e, int ownerPart, int kind = kBulletKindMulti) {
  return !Origins(e, Slot(kind, ownerPart)).empty();
}

// gtest finds this PrintTo by argument-dependent lookup, so failed comparisons print offsets as
// (dx, dy) instead of raw bytes.
void PrintTo(const Offset& o, std::ostream* os) {
  *os << "(" << o.dx << ", " << o.dy << ")";
}

// --- Ordinary enemies -----------------------------------------------------------

TEST(EnemyGuns, OrdinaryGunsAndSecondVolleys) {
  // aimed and line are the origins expected for a multi slot and for a line slot. A second entry
  // is a second volley from another muzzle.
  struct Case {
    int type;
    std::vector<Offset> aimed;
    std::vector<Offset> line;
  };
  // Type 6 is left out here because its origin depends on animFrame; it is checked in
  // TurretFiresAlongItsBarrel.
  const Case cases[] = {
      {0, {{-60, -10}}, {{-60, -10}}},                      // RED
      {1, {{0, 0}}, {{0, 0}}},                              // BLUE
      {2, {{-40, -5}}, {{-40, -5}}},                        // SILVER
      {3, {{-10, -5}}, {{-10, -5}}},                        // ENEMY4
      {4, {{-60, -10}}, {{-60, -10}}},                      // ENEMY5
      {5, {{-45, 12}, {-25, 25}}, {{-45, 12}, {-25, 25}}},  // ENEMY6: two fans
      {7, {{-48, -7}, {-75, -25}}, {{-60, -15}}},           // ENEMY8: aimed twice, line once
      {8, {{-78, -5}, {-25, 15}}, {{-78, -5}, {-25, 15}}},  // ENEMY10: both twice
      {9, {{-5, -5}}, {{-5, -5}}},                          // ENEMY11
      {10, {{0, 0}}, {{0, 0}}},                             // a type without a gun row
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EnemyPtr e = MakeEnemy(c.type);
    // Gathers the rotations of all four calls for this type. Each must be zero, since ordinary
    // guns never turn their volleys.
    std::vector<double> rotations;
    // The owner part means nothing to an ordinary enemy.
    for (int ownerPart : {0, 103}) {
      // Owner part 103 is one of boss 101's keys. Getting the same origins for 0 and 103 shows
      // that ordinary types ignore the owner part.
      EXPECT_EQ(Origins(*e, Slot(kBulletKindMulti, ownerPart), &rotations), c.aimed);
      EXPECT_EQ(Origins(*e, Slot(kBulletKindLine, ownerPart), &rotations), c.line);
    }
    for (double r : rotations) {
      EXPECT_EQ(r, 0.0);
    }
  }
}

// Kinds 2 and -1 must give no origin for ordinary types, the turret and two bosses. For bosses 101
// and 121 the owner part is one of their own keys (102, 122), so only the kind can be what
// silences them.
TEST(EnemyGuns, UnknownKindsNeverFire) {
  for (int type : {0, 5, 6, 8, 101, 121}) {
    EnemyPtr e = MakeEnemy(type);
    // Part 0 gets hit points so that a dead part is not the reason for the silence.
    e->partHitPoints[0] = 100;
    EXPECT_FALSE(Fires(*e, type == 101 ? 102 : 122, 2)) << type;
    EXPECT_FALSE(Fires(*e, 0, -1)) << type;
  }
}

// Type 5 has two muzzles. A three-bullet, 15-degree fan should therefore come out as three bullets
// from each muzzle, six in all.
TEST(EnemyGuns, SecondVolleyIsAFullCopyOfTheFirst) {
  EnemyPtr e = MakeEnemy(5);  // ENEMY6
  BulletDef s = Slot(kBulletKindMulti, 0);
  s.bulletsPerVolley = 3;
  s.spreadDegrees = 15;
  AddBulletDef(e.get(), s);
  // Every buffer entry is reset to a fresh projectile, so entries the call does not write hold
  // known values.
  Projectile buffer[kVolleyBufferSize];
  for (Projectile& p : buffer) {
    p = FreshProjectile();
  }
  // Six is three bullets times two muzzles. The first muzzle's fan fills entries 0 to 2 and the
  // second muzzle's fills 3 to 5.
  ASSERT_EQ(FireBulletSlots(e.get(), 0, 400, buffer), 6);
  for (int i = 0; i < 3; ++i) {
    // All bullets of one fan start at their muzzle. With the centre at (300, 200), the first fan
    // starts at (255, 212) and the second at (275, 225).
    EXPECT_EQ(buffer[i].x, kCentreX - 45) << i;
    EXPECT_EQ(buffer[i].y, kCentreY + 12) << i;
    EXPECT_EQ(buffer[i + 3].x, kCentreX - 25) << i;
    EXPECT_EQ(buffer[i + 3].y, kCentreY + 25) << i;
  }
  // Each fan aims from its own muzzle: the centre bullets differ.
  EXPECT_NE(buffer[0].dirX, buffer[3].dirX);
}

TEST(EnemyGuns, TurretFiresAlongItsBarrel) {
  // cell is the animFrame, gun is the barrel tip offset, and lineRotation is the extraRotation in
  // degrees expected for a line slot.
  struct Case {
    int cell;
    Offset gun;
    double lineRotation;
  };
  // As the barrel tip moves from the far left (-65) to the far right (80), the line rotation grows
  // from 22.05 to 159.05 degrees.
  const Case cases[] = {
      {0, {-65, -33}, 22.05},
      {1, {-15, -65}, 69.05},
      {2, {28, -65}, 112.05},
      {3, {80, -33}, 159.05},
  };
  // One turret serves all cases; only animFrame changes between them.
  EnemyPtr e = MakeEnemy(6);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    e->animFrame = c.cell;
    std::vector<double> rotations;
    EXPECT_EQ(Origins(*e, Slot(kBulletKindLine, 0), &rotations), std::vector<Offset>{c.gun});
    EXPECT_EQ(Origins(*e, Slot(kBulletKindMulti, 0), &rotations), std::vector<Offset>{c.gun});
    // The line call runs first, so rotations[0] belongs to the line volley and rotations[1] to the
    // aimed one.
    ASSERT_EQ(rotations.size(), 2u);
    EXPECT_EQ(rotations[0], c.lineRotation);
    EXPECT_EQ(rotations[1], 0.0);  // aimed volleys need no turn
  }
  // Frames outside 0..3, here -1 and 4, must give no origin at all.
  for (int cell : {-1, 4}) {
    e->animFrame = cell;
    EXPECT_FALSE(Fires(*e, 0)) << cell;
  }
}

TEST(EnemyGuns, TurretLineVolleyLeavesSteeplyUpAndToTheRight) {
  EnemyPtr e = MakeEnemy(6);
  e->animFrame = 2;
  // Gives the enemy this one slot, which FireBulletSlots then fires.
  AddBulletDef(e.get(), Slot(kBulletKindLine, 0));
  Projectile buffer[kVolleyBufferSize];
  for (Projectile& p : buffer) {
    p = FreshProjectile();
  }
  ASSERT_EQ(FireBulletSlots(e.get(), 0, 0, buffer), 1);
  // The bullet starts at cell 2's barrel tip: (300 + 28, 200 - 65) = (328, 135).
  EXPECT_EQ(buffer[0].x, kCentreX + 28);
  EXPECT_EQ(buffer[0].y, kCentreY - 65);
  // The rotation in radians. The expected direction (-cos, -sin) comes to about (0.375, -0.927),
  // which is rightward and steeply toward negative y.
  const double rho = 112.05 * 3.141592653589793 / 180.0;
  EXPECT_NEAR(buffer[0].dirX, -std::cos(rho), 1e-12);
  EXPECT_NEAR(buffer[0].dirY, -std::sin(rho), 1e-12);
  EXPECT_GT(buffer[0].dirX, 0.3);
  EXPECT_LT(buffer[0].dirY, -0.9);
}

// --- Bosses ----------------------------------------------------------------------

TEST(EnemyBossGuns, EveryPartKeyHasExactlyOneGunOnItsOwnBoss) {
  // Scans keys 100 to 199. A key has a gun on its owning boss exactly when IsPartType calls it a
  // part. When OwningBossType gives -1 there is no owner, and no lookup is made.
  for (int type = 100; type < 200; ++type) {
    const int boss = OwningBossType(type);
    const BossGun* gun = boss == -1 ? nullptr : FindBossGun(boss, type);
    EXPECT_EQ(gun != nullptr, IsPartType(type)) << type;
  }
  // Checks the other direction: each table row's owner part maps back to that row's boss.
  // FindBossGun must return that very row, by pointer, so no key is listed twice for one boss.
  for (int i = 0; i < BossGunCount(); ++i) {
    const BossGun& gun = BossGunAt(i);
    EXPECT_EQ(OwningBossType(gun.ownerPart), gun.bossType) << gun.ownerPart;
    EXPECT_EQ(FindBossGun(gun.bossType, gun.ownerPart), &gun) << gun.ownerPart;
  }
}

TEST(EnemyBossGuns, GunPositions) {
  struct Case {
    int boss;
    int ownerPart;
    Offset aimed;
    Offset line;
  };
  // Most keys fire from the same point for both kinds. Key 103 aims from y 35 but fires lines from
  // y 45, key 182 aims from (60, -5) but fires lines from the centre, and keys 112 and 107 use the
  // centre for both.
  const Case cases[] = {
      {111, 112, {0, 0}, {0, 0}},           {111, 113, {-100, -30}, {-100, -30}},
      {111, 114, {-100, 30}, {-100, 30}},   {101, 102, {-100, 20}, {-100, 20}},
      {101, 103, {-20, 35}, {-20, 45}},     {101, 104, {-40, 0}, {-40, 0}},
      {101, 105, {-60, -70}, {-60, -70}},   {101, 106, {20, 15}, {20, 15}},
      {101, 107, {0, 0}, {0, 0}},           {101, 108, {20, -40}, {20, -40}},
      {101, 109, {-10, -50}, {-10, -50}},   {141, 142, {-67, -10}, {-67, -10}},
      {121, 122, {-140, -83}, {-140, -83}}, {121, 123, {-103, -7}, {-103, -7}},
      {121, 124, {-60, 20}, {-60, 20}},     {121, 125, {-110, 21}, {-110, 21}},
      {121, 126, {-63, 54}, {-63, 54}},     {121, 127, {5, -43}, {5, -43}},
      {121, 128, {57, -8}, {57, -8}},       {121, 129, {50, -137}, {50, -137}},
      {121, 130, {150, -70}, {150, -70}},   {121, 131, {110, -59}, {110, -59}},
      {181, 182, {60, -5}, {0, 0}},         {181, 183, {-68, 40}, {-68, 40}},
      {181, 184, {-68, -50}, {-68, -50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ownerPart);
    EnemyPtr e = MakeEnemy(c.boss);
    // Full hit points and all five parts alive, so neither a hit-point phase nor a part gate can
    // silence a gun.
    e->maxHitPoints = 1000;
    e->hitPoints = 1000;
    for (int k = 0; k < 5; ++k) {
      e->partHitPoints[k] = 100;
    }
    EXPECT_EQ(Origins(*e, Slot(kBulletKindMulti, c.ownerPart)), std::vector<Offset>{c.aimed});
    EXPECT_EQ(Origins(*e, Slot(kBulletKindLine, c.ownerPart)), std::vector<Offset>{c.line});
  }
}

TEST(EnemyBossGuns, Boss3GunsSitWhereTheirPhaseKeysSay) {
  // One muzzle offset per gun, in key order. Each phase has eight keys starting at firstKey, and
  // all three phases share these positions.
  const Offset guns[8] = {{70, -103}, {-180, -120}, {-32, -73}, {12, -57},
                          {-27, -15}, {50, 10},     {-10, 80},  {75, 106}};
  struct Phase {
    int firstKey;
    int hitPoints;  // of 1000
  };
  // 1000, 300 and 100 of 1000 fall in the high, middle and low bands that
  // PhasesFollowTheHitPointFraction pins down.
  for (const Phase& phase : {Phase{152, 1000}, Phase{160, 300}, Phase{168, 100}}) {
    EnemyPtr e = MakeEnemy(151);
    e->maxHitPoints = 1000;
    e->hitPoints = phase.hitPoints;
    // Keeps part 2 alive, so the gun that also needs that piece is not silenced.
    e->partHitPoints[2] = 50;
    for (int g = 0; g < 8; ++g) {
      // Traces the key itself. For example, the fourth gun of the middle phase is 160 + 3 = 163.
      SCOPED_TRACE(phase.firstKey + g);
      EXPECT_EQ(Origins(*e, Slot(kBulletKindLine, phase.firstKey + g)),
                std::vector<Offset>{guns[g]});
    }
  }
}

// Owner part 0 is a slot without a part key. No boss may fire it, nor a key that belongs to
// another boss.
TEST(EnemyBossGuns, PrototypeAndForeignSlotsNeverFire) {
  for (int boss : {101, 111, 121, 141, 151, 181}) {
    EnemyPtr e = MakeEnemy(boss);
    e->maxHitPoints = 1000;
    e->hitPoints = 1000;
    for (int k = 0; k < 5; ++k) {
      e->partHitPoints[k] = 100;
    }
    EXPECT_FALSE(Fires(*e, 0)) << boss;
    EXPECT_FALSE(Fires(*e, 0, kBulletKindLine)) << boss;
    // A key of another boss.
    EXPECT_FALSE(Fires(*e, boss == 121 ? 102 : 122)) << boss;
  }
}

// part is the partHitPoints index whose loss silences the gun. Guns marked -1 keep firing with
// every part at zero.
TEST(EnemyBossGuns, Boss1GunsFallSilentWithTheirPart) {
  struct Case {
    int ownerPart;
    int part;  // -1: no gate
  };
  // Keys 102, 103, 105 and 106 are gated by parts 0, 1, 3 and 4. No key in this table is gated by
  // part 2.
  const Case cases[] = {{102, 0}, {103, 1},  {104, -1}, {105, 3},
                        {106, 4}, {107, -1}, {108, -1}, {109, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ownerPart);
    EnemyPtr e = MakeEnemy(101);
    for (int k = 0; k < 5; ++k) {
      e->partHitPoints[k] = 100;
    }
    EXPECT_TRUE(Fires(*e, c.ownerPart));
    for (int k = 0; k < 5; ++k) {
      // With every part at zero and its timer running, only the ungated guns may still fire, for
      // both kinds.
      e->partHitPoints[k] = 0;
      e->partTimers[k] = 30;  // a breaking part's guns are already silent
    }
    EXPECT_EQ(Fires(*e, c.ownerPart), c.part == -1);
    EXPECT_EQ(Fires(*e, c.ownerPart, kBulletKindLine), c.part == -1);
  }
}

// A silenced slot keeps counting frames. elapsedFrames reaches 9 after nine passes, including the
// four passes while part 1 was dead. With interval 3 the slot fires only on passes 6 and 9.
TEST(EnemyBossGuns, SilencedSlotsKeepTheirRhythm) {
  EnemyPtr boss = MakeEnemy(101);
  BulletDef s = Slot(kBulletKindMulti, 103);
  s.volleyInterval = 3;
  AddBulletDef(boss.get(), s);
  std::vector<int> fired;
  for (int pass = 1; pass <= 9; ++pass) {
    // Part 1 gates key 103. It is dead for passes 1 to 4 and alive from pass 5.
    boss->partHitPoints[1] = pass > 4 ? 100 : 0;  // the part is restored after pass 4
    Projectile buffer[kVolleyBufferSize];
    if (FireBulletSlots(boss.get(), 0, 200, buffer) > 0) {
      fired.push_back(pass);
    }
  }
  EXPECT_EQ(fired, (std::vector<int>{6, 9}));
  EXPECT_EQ(boss->bulletSlots[0].elapsedFrames, 9);
}

TEST(EnemyBossGuns, PhasesFollowTheHitPointFraction) {
  struct Case {
    int boss;
    int hitPoints;  // of 1000
    int firing;     // the one key of the gun that fires
    int silent[2];  // its other phase keys
  };
  // Exactly 50% still counts as high, exactly 20% is still middle, and anything lower is low, down
  // to negative hit points. Boss 141 has one gun per phase at keys 142 to 144, and boss 151's
  // phases start at keys 152, 160 and 168.
  const Case cases[] = {
      {151, 600, 152, {160, 168}},  // 60 %: HIGH
      {151, 500, 152, {160, 168}},  // exactly 50 %: still HIGH
      {151, 490, 160, {152, 168}},  // 49 %: MID
      {151, 200, 160, {152, 168}},  // exactly 20 %: MID
      {151, 190, 168, {152, 160}},  // 19 %: LOW
      {141, 500, 142, {143, 144}},
      {141, 200, 143, {142, 144}},  // MIDBOSS2 at 200 of 1000 fires MID
      {141, 199, 144, {142, 143}},
      {141, -5, 144, {142, 143}},
  };
  for (const Case& c : cases) {
    // Packs boss and hit points into one trace number. For example, 151 * 10000 + 490 = 1510490,
    // and 141 * 10000 - 5 = 1409995.
    SCOPED_TRACE(c.boss * 10000 + c.hitPoints);
    EnemyPtr e = MakeEnemy(c.boss);
    e->maxHitPoints = 1000;
    e->hitPoints = c.hitPoints;
    EXPECT_TRUE(Fires(*e, c.firing));
    EXPECT_FALSE(Fires(*e, c.silent[0]));
    EXPECT_FALSE(Fires(*e, c.silent[1]));
  }
}

// Key 161 is the middle phase's second gun. It needs part 2 alive as well as the phase, while key
// 162 needs only the phase.
TEST(EnemyBossGuns, Boss3GunBNeedsItsPieceAsWell) {
  EnemyPtr e = MakeEnemy(151);
  e->maxHitPoints = 1000;
  e->hitPoints = 300;  // MID
  e->partHitPoints[2] = 40;
  EXPECT_TRUE(Fires(*e, 161));
  e->partHitPoints[2] = 0;
  EXPECT_FALSE(Fires(*e, 161));
  EXPECT_TRUE(Fires(*e, 162));  // gun C has no piece to lose
}

// --- Part circles ------------------------------------------------------------------

TEST(EnemyParts, CentresTruncateTheSums) {
  struct Case {
    int type;
    double x, y;
    std::vector<Offset> centres;
  };
  // Each centre is the position plus a per-part offset, truncated toward zero. For boss 101 at x
  // 50.5, the first centre is 50.5 - 100 = -49.5, which becomes -49, not -50. Likewise y -10.5 +
  // 20 = 9.5 becomes 9.
  const Case cases[] = {
      {101, 400.9, 200.5, {{300, 220}, {470, 235}, {350, 200}, {360, 150}, {490, 215}}},
      {101, 50.5, -10.5, {{-49, 9}, {120, 24}, {0, -10}, {10, -60}, {140, 4}}},
      {151, 300.5, 200.5, {{350, 150}, {330, 300}, {180, 95}}},
      {141, -0.5, 99.9, {{0, 99}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EnemyPtr e = MakeEnemy(c.type);
    e->x = c.x;
    e->y = c.y;
    // Zeroed arrays; only the first n entries are compared.
    int xs[kMaxBossParts] = {};
    int ys[kMaxBossParts] = {};
    const int n = GetPartCentres(*e, xs, ys);
    std::vector<Offset> centres;
    for (int k = 0; k < n; ++k) {
      centres.push_back(Offset{xs[k], ys[k]});
    }
    EXPECT_EQ(centres, c.centres);
  }
}

TEST(EnemyParts, RadiiFollowPartHitPointsAndBreakTimers) {
  struct Case {
    int type;
    int hitPoints[5];
    int timers[5];
    std::vector<int> radii;
  };
  // For boss 101, a part's radius is 50 while it has hit points or a running timer, and 0
  // otherwise, except index 2, which keeps 50 at zero. For boss 151, parts 0 and 1 always have
  // 100, and part 2 has 30 only while alive or timing. Boss 141's single part keeps 50.
  const Case cases[] = {
      {101, {1, 0, 0, 0, 5}, {0, 0, 0, 10, 0}, {50, 0, 50, 50, 50}},
      {101, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 50, 0, 0}},  // the core stays
      {151, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {100, 100, 0}},
      {151, {0, 0, 0, 0, 0}, {0, 0, 1, 0, 0}, {100, 100, 30}},
      {151, {0, 0, 8, 0, 0}, {0, 0, 0, 0, 0}, {100, 100, 30}},
      {141, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EnemyPtr e = MakeEnemy(c.type);
    for (int k = 0; k < 5; ++k) {
      e->partHitPoints[k] = c.hitPoints[k];
      e->partTimers[k] = c.timers[k];
    }
    int radii[kMaxBossParts] = {};
    // The return value is the number of parts; radii past it are not compared.
    const int n = GetPartRadii(*e, radii);
    EXPECT_EQ(std::vector<int>(radii, radii + n), c.radii);
  }
}

// Types without part circles, bosses 111, 121 and 181 among them, must return 0 and leave the
// arrays alone. Every entry starts at 7, so x + y + radius must still be 21.
TEST(EnemyParts, OtherTypesLeaveTheArraysAlone) {
  for (int type : {0, 6, 111, 121, 181}) {
    EnemyPtr e = MakeEnemy(type);
    int xs[kMaxBossParts] = {7, 7, 7, 7, 7};
    int ys[kMaxBossParts] = {7, 7, 7, 7, 7};
    int radii[kMaxBossParts] = {7, 7, 7, 7, 7};
    EXPECT_EQ(GetPartCentres(*e, xs, ys), 0) << type;
    EXPECT_EQ(GetPartRadii(*e, radii), 0) << type;
    for (int k = 0; k < kMaxBossParts; ++k) {
      EXPECT_EQ(xs[k] + ys[k] + radii[k], 21) << type;
    }
  }
}

// --- Destruction facts ---------------------------------------------------------------

TEST(EnemyDeathFacts, SequenceLengthsAreasAndContactBodies) {
  struct Case {
    int type;
    int deathFrames;
    // The zero start also covers types without an area: ExplosionArea returns false and w and h
    // must still read 0.
    int areaWidth, areaHeight;  // 0: no explosion area
    bool hurtsOnContact;
  };
  // Ordinary types take 16 frames, bosses 111, 141 and 181 take 120, and bosses 101, 121 and 151
  // take 600. Only types 0, 3, 9 and 141 hurt the ship on contact.
  const Case cases[] = {
      {0, 16, 0, 0, true},         {3, 16, 0, 0, true},         {6, 16, 0, 0, false},
      {7, 16, 0, 0, false},        {8, 16, 0, 0, false},        {9, 16, 0, 0, true},
      {111, 120, 197, 115, false}, {141, 120, 115, 80, true},   {181, 120, 275, 187, false},
      {101, 600, 354, 200, false}, {121, 600, 386, 341, false}, {151, 600, 402, 461, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(DeathSequenceFrames(c.type), c.deathFrames);
    int w = 0;
    int h = 0;
    EXPECT_EQ(ExplosionArea(c.type, &w, &h), c.areaWidth != 0);
    EXPECT_EQ(w, c.areaWidth);
    EXPECT_EQ(h, c.areaHeight);
    EXPECT_EQ(BodyHurtsShip(c.type), c.hurtsOnContact);
  }
}

}  // namespace
