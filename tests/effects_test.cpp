// Effects and pickups: creation, ageing and removal, the pickups' drift and
// collection, the explosions of destroyed enemies and breaking parts, and the
// HUD fade over its corner.
#include "world/effects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/globals.h"
#include "enemies/enemy.h"
#include "scene_test_support.h"
#include "world/play_records.h"
#include "world/world.h"

namespace {

using scenetest::PlaysOf;

// Tests for AddEffect, UpdateEffects, CollectPickups, SpawnEnemyEffects and UpdateHudOpacity, run
// against a shared world fixture. Many cases reuse one effect pool by zeroing effectCount before
// each case. Random draws are made predictable by reseeding the shared generator and replaying the
// same draws. Frame timing is set by writing FrameCounter or an enemy's deathTimer directly.
// Sounds are checked by clearing and counting recorded sound calls.
constexpr double kPi = 3.141592653589793;

class EffectsTest : public scenetest::SharedWorldTest {
 protected:
  void SetUp() override {
    // ASSERT_NO_FATAL_FAILURE stops SetUp when the base setup failed, so the ship fields are never
    // written into an unprepared world.
    ASSERT_NO_FATAL_FAILURE(SharedWorldTest::SetUp());
    world_->player.x = 200.0;
    world_->player.y = 210.0;  // centre (200, 200)
  }

  // Replaces the current target: reset frees the previous enemy through EnemyDeleter before
  // keeping the new one. A pointer from an earlier call dangles after this. The returned raw
  // pointer stays owned by enemy_.
  Enemy* NewTarget(int type, double x, double y) {
    enemy_.reset(NewEnemy(1, 1, type));
    enemy_->x = x;
    enemy_->y = y;
    return enemy_.get();
  }

  // Kinds of the live pool entries in index order, 0 to effectCount-1. Tests compare whole vectors
  // to check which effects survive and in what order.
  std::vector<int> Kinds() const {
    std::vector<int> kinds;
    for (int i = 0; i < world_->effectCount; ++i) {
      kinds.push_back(WorldEffect(world_, i).kind);
    }
    return kinds;
  }

  // Puts BossActive back to its value from before FreeEnemy, so whatever freeing a boss-type
  // target does to that global cannot carry into later cases or tests.
  struct EnemyDeleter {
    void operator()(Enemy* e) const {
      const int saved = BossActive;
      FreeEnemy(e);
      BossActive = saved;
    }
  };

  // Owns at most one test enemy; when the fixture is destroyed the last target is freed through
  // EnemyDeleter too.
  std::unique_ptr<Enemy, EnemyDeleter> enemy_;
};

// --- Creation ---------------------------------------------------------------------------

TEST_F(EffectsTest, NewEffectStartsOnWholePixels) {
  struct Case {
    int kind;
    double x, y;
    double driftX;
  };
  // The positions check truncation toward zero: -3.7 becomes -3 and -0.5 becomes 0, where negative
  // zero compares equal. Pickups start with driftX -0.5; the other kinds start at 0.
  const Case cases[] = {
      {kEffectHitSpark, 10.9, 20.2, 0.0},    {kEffectExplosion, -3.7, -0.5, 0.0},
      {kEffectSwordSlash, 639.99, 5.0, 0.0}, {kPickupPower, 100.5, 50.5, -0.5},
      {kPickupOption, 1.0, 2.0, -0.5},       {kPickupHeal, 7.9, 8.9, -0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    world_->effectCount = 0;
    // Seeding twice lets the test read the first draw and then have AddEffect consume that same
    // draw. Spin is (draw % 360) degrees in radians; for example, a draw of 725 gives 5 degrees.
    FixSharedRandomSeed(1234);
    const int draw = SharedRandom();
    FixSharedRandomSeed(1234);
    AddEffect(world_, c.kind, c.x, c.y);
    ASSERT_EQ(world_->effectCount, 1);
    const Effect& fx = WorldEffect(world_, 0);
    EXPECT_EQ(fx.kind, c.kind);
    EXPECT_EQ(fx.x, std::trunc(c.x));
    EXPECT_EQ(fx.y, std::trunc(c.y));
    EXPECT_EQ(fx.age, 0);
    EXPECT_EQ(fx.alive, 1);
    EXPECT_EQ(fx.driftX, c.driftX);
    EXPECT_DOUBLE_EQ(fx.spin, (draw % 360) * kPi / 180);
  }
}

// Nothing ages between adds, so index i holds the effect just added. Each spin must be a whole
// number of degrees in [0, 2π).
TEST_F(EffectsTest, SpinIsAWholeDegreeBelowAFullTurn) {
  for (int i = 0; i < 100; ++i) {
    AddEffect(world_, kEffectSwordSlash, 0.0, 0.0);
    const double spin = WorldEffect(world_, i).spin;
    EXPECT_GE(spin, 0.0);
    EXPECT_LT(spin, 2 * kPi);
    const double degrees = spin * 180 / kPi;
    // The 1e-9 tolerance absorbs rounding from the radian conversion and back.
    EXPECT_NEAR(degrees, std::round(degrees), 1e-9);
  }
}

TEST_F(EffectsTest, FullPoolDropsTheNewEffectWithoutADraw) {
  // Records what the draw after kMaxEffects adds would be. If the dropped add consumed a draw, the
  // final SharedRandom call would return a later value.
  FixSharedRandomSeed(99);
  for (int i = 0; i < kMaxEffects; ++i) {
    SharedRandom();
  }
  const int nextDraw = SharedRandom();

  FixSharedRandomSeed(99);
  for (int i = 0; i < kMaxEffects; ++i) {
    // x = i tags each slot, so the last check shows the final slot still holds the last accepted
    // effect and not the dropped one.
    AddEffect(world_, kEffectExplosion, i, 0.0);
  }
  // A "POWER2" dropped now is lost.
  AddEffect(world_, kPickupOption, 300.0, 200.0);
  EXPECT_EQ(world_->effectCount, kMaxEffects);
  for (int kind : Kinds()) {
    EXPECT_EQ(kind, kEffectExplosion);
  }
  EXPECT_EQ(WorldEffect(world_, kMaxEffects - 1).x, kMaxEffects - 1);
  EXPECT_EQ(SharedRandom(), nextDraw);
}

// --- Ageing, drift and removal ---------------------------------------------------------------

TEST_F(EffectsTest, EachKindLivesItsFrames) {
  struct Case {
    int kind;
    int frames;  // the update in which it expires
  };
  const Case cases[] = {
      {kEffectHitSpark, 12},
      {kEffectExplosion, 32},
      {kEffectLargeExplosion, 32},
      {kEffectSwordSlash, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    world_->effectCount = 0;
    AddEffect(world_, c.kind, 300.0, 200.0);
    // After frames-1 updates the effect is still there at age frames-1; the next update removes
    // it. For example, a hit spark survives 11 updates at age 11 and is gone on the 12th.
    for (int i = 1; i < c.frames; ++i) {
      UpdateEffects(world_);
    }
    ASSERT_EQ(world_->effectCount, 1);
    EXPECT_EQ(WorldEffect(world_, 0).age, c.frames - 1);
    // Non-pickup effects do not move while ageing.
    EXPECT_EQ(WorldEffect(world_, 0).x, 300.0);
    UpdateEffects(world_);
    EXPECT_EQ(world_->effectCount, 0);
  }
}

TEST_F(EffectsTest, PickupDriftsRightThenLeftUpToTwoPixels) {
  AddEffect(world_, kPickupPower, 300.0, 200.0);
  // p refers into the pool. It keeps pointing at the same pickup because the count check shows
  // nothing was removed or shifted.
  const Effect& p = WorldEffect(world_, 0);
  std::vector<double> xs = {p.x};
  for (int frame = 1; frame <= 150; ++frame) {
    UpdateEffects(world_);
    ASSERT_EQ(world_->effectCount, 1);
    xs.push_back(p.x);
    EXPECT_EQ(p.y, 200.0);
  }
  // First step: a little under half a pixel to the right.
  EXPECT_NEAR(xs[1] - xs[0], 0.5 - 1.0 / 45, 1e-12);
  // It stands still between frames 22 and 23, the furthest right it goes.
  for (int frame = 1; frame <= 22; ++frame) {
    EXPECT_GT(xs[frame], xs[frame - 1]) << frame;
  }
  for (int frame = 23; frame <= 150; ++frame) {
    EXPECT_LT(xs[frame], xs[frame - 1]) << frame;
  }
  // Still speeding up in frame 112, at 2 pixels per frame from 113 on.
  EXPECT_LT(xs[111] - xs[112], 2.0);
  // After n updates the drift is -0.5 + n/45, which is 1.989 at n=112 and 2.011 at n=113. So the
  // cap of 2 first applies at frame 113.
  for (int frame = 113; frame <= 150; ++frame) {
    EXPECT_EQ(xs[frame - 1] - xs[frame], 2.0) << frame;
  }
  // The stored driftX itself is capped, not only the step it produces.
  EXPECT_EQ(p.driftX, 2.0);
}

TEST_F(EffectsTest, RemovedMoreThanTheMarginBeyondTheScreen) {
  struct Case {
    double x, y;
    bool kept;
  };
  // Each pair sits just inside and just outside a margin. Truncated x must stay within -64..704
  // and truncated y within -48..528. For example, -64.5 truncates to -64 and stays, while -65
  // goes.
  const Case cases[] = {
      {-64.5, 200.0, true}, {-65.0, 200.0, false}, {704.9, 200.0, true},  {705.0, 200.0, false},
      {300.0, -48.9, true}, {300.0, -49.0, false}, {300.0, 528.9, true},  {300.0, 529.0, false},
      {-64.0, -48.0, true}, {1e12, 200.0, false},  {300.0, -1e12, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
    world_->effectCount = 0;
    // The position is written after AddEffect so the fractional values escape creation-time
    // truncation. A fresh explosion neither moves nor expires in one update, so only its position
    // decides removal.
    AddEffect(world_, kEffectExplosion, 0.0, 0.0);
    WorldEffect(world_, 0).x = c.x;
    WorldEffect(world_, 0).y = c.y;
    UpdateEffects(world_);
    EXPECT_EQ(world_->effectCount, c.kept ? 1 : 0);
  }
}

TEST_F(EffectsTest, PickupLeavesOnceItsTruncatedXFallsBelowMinus64) {
  AddEffect(world_, kPickupHeal, 10.0, 200.0);
  int frames = 0;
  double nextX = 0.0;
  // The 1000-frame cap ends the loop even if the pickup never leaves.
  while (world_->effectCount == 1 && frames < 1000) {
    const Effect& p = WorldEffect(world_, 0);
    // Predicts this update's position with the same capped step, so after removal the test can
    // show the position that triggered it truncates below -64.
    nextX = p.x - std::fmin(p.driftX + 1.0 / 45, 2.0);
    UpdateEffects(world_);
    ++frames;
    if (world_->effectCount == 1) {
      ASSERT_GE(std::trunc(WorldEffect(world_, 0).x), -64.0) << "frame " << frames;
    }
  }
  ASSERT_EQ(world_->effectCount, 0);
  EXPECT_LT(std::trunc(nextX), -64.0);
  // From x=10 the pickup first drifts right and only slowly builds leftward speed, so more than
  // 100 updates pass before it leaves.
  EXPECT_GT(frames, 100);
}

TEST_F(EffectsTest, RemovalKeepsTheRestInCreationOrder) {
  AddEffect(world_, kEffectSwordSlash, 100.0, 100.0);
  AddEffect(world_, kEffectHitSpark, 100.0, 100.0);
  AddEffect(world_, kEffectExplosion, 100.0, 100.0);
  AddEffect(world_, kEffectSwordSlash, 100.0, 100.0);
  AddEffect(world_, kPickupPower, 100.0, 100.0);
  // An effect at age 10 is removed by the next update, as the sword slash's 11-frame life shows.
  // Slots 0 and 3 therefore go, and the survivors close up in their original order.
  WorldEffect(world_, 0).age = 10;
  WorldEffect(world_, 3).age = 10;
  UpdateEffects(world_);
  EXPECT_EQ(Kinds(), (std::vector<int>{kEffectHitSpark, kEffectExplosion, kPickupPower}));
  // New effects go after the survivors.
  AddEffect(world_, kEffectLargeExplosion, 100.0, 100.0);
  EXPECT_EQ(Kinds().back(), kEffectLargeExplosion);
  EXPECT_EQ(world_->effectCount, 4);
}

// --- Collection ------------------------------------------------------------------------

TEST_F(EffectsTest, CollectedStrictlyWithin30PixelsOfTheShipCentre) {
  struct Case {
    double x, y;
    double shipY;
    bool collected;
  };
  // The ship's centre is 10 above player.y. With shipY 210 the centre is (200, 200): x=230 is
  // exactly 30 away and stays, while (218, 224) is 18 by 24, also exactly 30. With shipY 210.9,
  // (200, 230) is still not collected, so the centre's y is truncated to 200.
  const Case cases[] = {
      {230.0, 200.0, 210.0, false}, {229.0, 200.0, 210.0, true}, {218.0, 224.0, 210.0, false},
      {217.0, 224.0, 210.0, true},  {200.0, 200.0, 210.0, true}, {170.0, 200.0, 210.0, false},
      {200.0, 230.0, 210.9, false}, {200.0, 229.0, 210.9, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
    world_->effectCount = 0;
    world_->player.powerLevel = 1;
    world_->player.y = c.shipY;
    AddEffect(world_, kPickupPower, c.x, c.y);
    CollectPickups(world_);
    EXPECT_EQ(world_->effectCount, c.collected ? 0 : 1);
    EXPECT_EQ(world_->player.powerLevel, c.collected ? 2 : 1);
  }
}

TEST_F(EffectsTest, PickupRewardsAndTheBonusAtTheCap) {
  struct Case {
    const char* what;
    int kind;
    int power, options, hp;
    int powerAfter, optionsAfter, hpAfter, bonus;
  };
  // Power caps at 6, options at 3 and hp at 9. At the power or option cap the reward becomes a
  // flat 1000 added to both score and stageScore. Heal at full hp gives nothing, yet it is still
  // collected with its sound.
  const Case cases[] = {
      {"POWER1 at 5", kPickupPower, 5, 0, 9, 6, 0, 9, 0},
      {"POWER1 at 6", kPickupPower, 6, 0, 9, 6, 0, 9, 1000},
      {"POWER2 at 2", kPickupOption, 1, 2, 9, 1, 3, 9, 0},
      {"POWER2 at 3", kPickupOption, 1, 3, 9, 1, 3, 9, 1000},
      {"POWER3 at 8", kPickupHeal, 1, 0, 8, 1, 0, 9, 0},
      {"POWER3 at 9", kPickupHeal, 1, 0, 9, 1, 0, 9, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearRecordedSoundCalls();
    world_->effectCount = 0;
    world_->score = 50;
    world_->stageScore = 20;
    world_->scoreMultiplier = 3.0;  // the bonus is not multiplied
    Player& ship = world_->player;
    ship.powerLevel = c.power;
    ship.optionCount = c.options;
    ship.hp = c.hp;
    // (210, 195) is about 11.2 pixels from the centre (200, 200), so it is always collected.
    AddEffect(world_, c.kind, 210.0, 195.0);
    CollectPickups(world_);
    EXPECT_EQ(world_->effectCount, 0);
    EXPECT_EQ(ship.powerLevel, c.powerAfter);
    EXPECT_EQ(ship.optionCount, c.optionsAfter);
    EXPECT_EQ(ship.hp, c.hpAfter);
    EXPECT_EQ(world_->score, 50 + c.bonus);
    EXPECT_EQ(world_->stageScore, 20 + c.bonus);
    EXPECT_EQ(PlaysOf(Sfx::Power14), 1);
  }
}

TEST_F(EffectsTest, EveryTouchingPickupIsCollectedAndOthersStay) {
  // The spark and explosion share the ship's spot but are not pickups. The heal at x=400 is out of
  // reach. Each collected pickup plays Power14 once.
  AddEffect(world_, kEffectHitSpark, 200.0, 200.0);
  AddEffect(world_, kPickupPower, 200.0, 200.0);
  AddEffect(world_, kPickupOption, 201.0, 200.0);
  AddEffect(world_, kPickupHeal, 400.0, 200.0);
  AddEffect(world_, kEffectExplosion, 200.0, 200.0);
  CollectPickups(world_);
  EXPECT_EQ(Kinds(), (std::vector<int>{kEffectHitSpark, kPickupHeal, kEffectExplosion}));
  EXPECT_EQ(world_->player.powerLevel, 2);
  EXPECT_EQ(world_->player.optionCount, 1);
  EXPECT_EQ(PlaysOf(Sfx::Power14), 2);
}

// --- Explosions of enemies and parts ---------------------------------------------------------

TEST_F(EffectsTest, DeathExplosionByType) {
  struct Case {
    int type;
    int kind;
  };
  // Types 4, 6 and 8 get the large blast; the other listed types get the normal one. A part and
  // counter of -1 ask for the whole enemy's explosion, placed at the truncated enemy position
  // (300.9 becomes 300).
  const Case cases[] = {
      {4, kEffectLargeExplosion}, {6, kEffectLargeExplosion}, {8, kEffectLargeExplosion},
      {0, kEffectExplosion},      {5, kEffectExplosion},      {9, kEffectExplosion},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    world_->effectCount = 0;
    SpawnEnemyEffects(world_, *NewTarget(c.type, 300.9, 200.9), -1, -1);
    ASSERT_EQ(world_->effectCount, 1);
    EXPECT_EQ(WorldEffect(world_, 0).kind, c.kind);
    EXPECT_EQ(WorldEffect(world_, 0).x, 300.0);
    EXPECT_EQ(WorldEffect(world_, 0).y, 200.0);
  }
}

TEST_F(EffectsTest, ExplosionSoundFollowsTheFrameClock) {
  struct Case {
    const char* what;
    int type, deathTimer, clock;
    int plays;
  };
  // At the same clock of 21, a deathTimer of 180 plays the sound and 179 does not. For that type,
  // the timer as well as the clock decides.
  const Case cases[] = {
      {"RED on 11", 0, 0, 11, 1},        {"RED on 12", 0, 0, 12, 0},
      {"RED on -9", 0, 0, -9, 0},        {"BOSS2 at 180", 121, 180, 21, 1},
      {"BOSS2 at 179", 121, 179, 21, 0}, {"BOSS1 at 600", 101, 600, 1, 1},
      {"MIDBOSS1 at 5", 111, 5, 31, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearRecordedSoundCalls();
    Enemy* e = NewTarget(c.type, 300.0, 200.0);
    e->deathTimer = c.deathTimer;
    FrameCounter = c.clock;
    SpawnEnemyEffects(world_, *e, -1, -1);
    EXPECT_EQ(PlaysOf(Sfx::Bom06), c.plays);
  }
}

TEST_F(EffectsTest, StageBossScattersEveryFifthFrameWhileAbove180) {
  Enemy* boss = NewTarget(121, 320.0, 240.0);
  std::vector<int> framesWithBlast;
  // The timer counts down from 600 while the clock counts up from 0. Blasts come on clock
  // multiples of 5 only while the timer is above 180, which is clocks 0..419: 84 frames from 0 to
  // 415.
  for (int timer = 600; timer >= 1; --timer) {
    FrameCounter = 600 - timer;
    boss->deathTimer = timer;
    world_->effectCount = 0;
    SpawnEnemyEffects(world_, *boss, -1, -1);
    if (world_->effectCount == 0) {
      continue;
    }
    ASSERT_EQ(world_->effectCount, 1);
    framesWithBlast.push_back(FrameCounter);
    const Effect& fx = WorldEffect(world_, 0);
    EXPECT_EQ(fx.kind, kEffectExplosion);
    // Truncation may move a blast by less than a pixel past the edge.
    EXPECT_LT(std::fabs(fx.x - 320.0), 386 / 2.0 + 1.0);
    // The y offset is bounded by half of 341 plus a pixel for truncation.
    EXPECT_LT(std::fabs(fx.y - 240.0), 341 / 2.0 + 1.0);
  }
  ASSERT_EQ(framesWithBlast.size(), 84u);
  for (std::size_t i = 0; i < framesWithBlast.size(); ++i) {
    EXPECT_EQ(framesWithBlast[i], static_cast<int>(5 * i));
  }
}

TEST_F(EffectsTest, MidbossScattersThroughItsWholeDeath) {
  Enemy* boss = NewTarget(111, 320.0, 240.0);
  int blasts = 0;
  for (int timer = 120; timer >= 1; --timer) {
    FrameCounter = 120 - timer;
    boss->deathTimer = timer;
    world_->effectCount = 0;
    SpawnEnemyEffects(world_, *boss, -1, -1);
    blasts += world_->effectCount;
  }
  // 120 frames with a blast every 5th clock give 24, with no cutoff as there is for type 121.
  EXPECT_EQ(blasts, 24);
}

TEST_F(EffectsTest, ScatteredBlastDrawsXThenYThenSpin) {
  Enemy* boss = NewTarget(101, 400.5, 200.0);
  boss->deathTimer = 500;
  FrameCounter = 10;
  FixSharedRandomSeed(4242);
  // The first draw sets x, the second y and the third the spin. Offset (1 - r/1000) lies in (-1,
  // 1] and is scaled by half of 354 for x and half of 200 for y. For example, r1=0 gives
  // 400.5+177=577.5, truncated to 577.
  const int r1 = SharedRandom() % 2000;
  const int r2 = SharedRandom() % 2000;
  const int r3 = SharedRandom() % 360;
  FixSharedRandomSeed(4242);
  SpawnEnemyEffects(world_, *boss, -1, -1);
  ASSERT_EQ(world_->effectCount, 1);
  const Effect& fx = WorldEffect(world_, 0);
  EXPECT_EQ(fx.x, std::trunc(400.5 + (1 - r1 / 1000.0) * 354 * 0.5));
  EXPECT_EQ(fx.y, std::trunc(200.0 + (1 - r2 / 1000.0) * 200 * 0.5));
  EXPECT_DOUBLE_EQ(fx.spin, r3 * kPi / 180);
}

TEST_F(EffectsTest, BreakingPartExplodesAt58And29) {
  struct Case {
    const char* what;
    int type;
    int part;
    int timer;
    int x, y;  // where it explodes
    std::vector<int> counters;
  };
  // With the enemy at (400, 200), part 1 of type 101 blows up at offset (70, 35) and part 2 of
  // type 151 at offset (-120, -105). Counter 30 only reaches 29, so the type 141 cue fires once.
  // Each blast plays Bom06 once.
  const Case cases[] = {
      {"BOSS1 part 1", 101, 1, 60, 470, 235, {58, 29}},
      {"BOSS3 part 2", 151, 2, 60, 280, 95, {58, 29}},
      {"MIDBOSS2 phase cue", 141, 0, 30, 400, 200, {29}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearRecordedSoundCalls();
    Enemy* boss = NewTarget(c.type, 400.0, 200.0);
    std::vector<int> seen;
    for (int counter = c.timer; counter >= 1; --counter) {
      world_->effectCount = 0;
      SpawnEnemyEffects(world_, *boss, c.part, counter);
      if (world_->effectCount == 0) {
        continue;
      }
      seen.push_back(counter);
      EXPECT_EQ(WorldEffect(world_, 0).kind, kEffectLargeExplosion);
      EXPECT_EQ(WorldEffect(world_, 0).x, c.x);
      EXPECT_EQ(WorldEffect(world_, 0).y, c.y);
    }
    EXPECT_EQ(seen, c.counters);
    EXPECT_EQ(PlaysOf(Sfx::Bom06), static_cast<int>(c.counters.size()));
  }
}

TEST_F(EffectsTest, PartWithoutACircleSetsNothingOff) {
  struct Case {
    int type, part;
  };
  // Part numbers with no circle for their type, and types with none at all, give neither an effect
  // nor a sound even at counter 29.
  const Case cases[] = {{101, 5}, {101, 99}, {151, 3}, {0, 0}, {121, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " part " << c.part);
    ClearRecordedSoundCalls();
    SpawnEnemyEffects(world_, *NewTarget(c.type, 400.0, 200.0), c.part, 29);
    EXPECT_EQ(world_->effectCount, 0);
    EXPECT_EQ(PlaysOf(Sfx::Bom06), 0);
  }
}

// --- HUD opacity -------------------------------------------------------------------------

TEST_F(EffectsTest, HudFadesOverItsCornerOnly) {
  struct Case {
    double x, y;  // ship position; its centre is 10 above y
    int before, after;
  };
  // The corner holds centres with 0 < x < 324 and 388 < centre y < 480, with the edges shown
  // excluded. Inside it, alpha falls by 20 per update down to 64; outside, it rises by 20 up to
  // 255. For example, 80 becomes 64 and 240 becomes 255.
  const Case cases[] = {
      {100.0, 430.0, 255, 235}, {100.0, 430.0, 80, 64},   {100.0, 430.0, 64, 64},
      {0.5, 398.5, 255, 235},   {323.9, 489.9, 255, 235}, {0.0, 430.0, 200, 220},
      {324.0, 430.0, 200, 220}, {100.0, 398.0, 200, 220}, {100.0, 490.0, 200, 220},
      {500.0, 200.0, 240, 255}, {500.0, 200.0, 255, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ") from " << c.before);
    world_->player.x = c.x;
    world_->player.y = c.y;
    world_->hudAlpha = c.before;
    UpdateHudOpacity(world_);
    EXPECT_EQ(world_->hudAlpha, c.after);
  }
}

}  // namespace
