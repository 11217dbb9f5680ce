// The ship's step (movement, bounds, the sword swing's timing), its volleys
// by power level, the options and the sword's cutting shot.
#include <gtest/gtest.h>

#include <vector>

#include "core/input.h"
#include "core/pool.h"
#include "platform/headless.h"
#include "scene_test_support.h"
#include "world/player.h"
#include "world/world.h"

namespace {

using scenetest::PlaysOf;

// Each test gets a fresh world whose shot pool, shot count, ship and input are reset to a known
// start, so a result depends only on what the test itself sets.
class PlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world_ = CreateWorld();
    ASSERT_NE(world_, nullptr);
    // Pools and ship at their start state, whatever CreateWorld already did.
    InitPool(world_->playerShots);
    world_->shotCount = 0;
    Player& p = world_->player;
    p = Player{};
    p.hp = kMaxHp;
    p.powerLevel = 1;
    p.x = 100.0;
    p.y = 100.0;
    p.pose = kPoseNeutral;
    // The timer rests at its full length when the ship is not invincible; starting there matches
    // that rule.
    p.invincibleTimer = kInvincibleFrames;
    ResetInputState();
    // Emptied so sounds counted later come only from this test.
    ClearRecordedSoundCalls();
  }
  void TearDown() override {
    ResetInputState();
    DestroyWorld(world_);
  }

  Player& player() { return world_->player; }

  // One update with these arrows held (each flag a held key).
  void Step(bool right, bool left, bool down, bool up) {
    PadState.right = right ? 1 : 0;
    PadState.left = left ? 1 : 0;
    PadState.down = down ? 1 : 0;
    PadState.up = up ? 1 : 0;
    UpdatePlayer(world_);
  }

  // Copies pool entries 0 to shotCount-1 in index order.
  std::vector<Projectile> Shots() const {
    std::vector<Projectile> shots;
    for (int i = 0; i < world_->shotCount; ++i) {
      shots.push_back(PlayerShot(world_, i));
    }
    return shots;
  }

  scenetest::FakeBanks banks_;
  World* world_ = nullptr;
};

// --- Movement ---------------------------------------------------------------

struct MoveCase {
  const char* name;
  double x, y;
  bool right, left, down, up;
  double wantX, wantY;
  int wantPose;
};

// Each move is 5 pixels per held axis, and each axis is checked on its own against the truncated
// new position: x may reach whole pixel 595 but not 599 (594.5 + 5 = 599.5), and y may reach 440
// but not 445. On the low sides 45.2 and 40 are allowed while 44 and 39 are refused. A refused
// move still sets the pose.
TEST_F(PlayerTest, MovesFivePixelsPerHeldAxisWithinBounds) {
  const MoveCase cases[] = {
      {"idle", 100.0, 100.0, false, false, false, false, 100.0, 100.0, kPoseNeutral},
      {"right", 100.0, 100.0, true, false, false, false, 105.0, 100.0, kPoseRight},
      {"left", 100.0, 100.0, false, true, false, false, 95.0, 100.0, kPoseLeft},
      {"diagonal right down", 100.0, 100.0, true, false, true, false, 105.0, 105.0, kPoseRight},
      {"diagonal left up", 100.5, 100.5, false, true, false, true, 95.5, 95.5, kPoseLeft},
      {"right and left cancel, left's pose", 100.0, 100.0, true, true, false, false, 100.0, 100.0,
       kPoseLeft},
      {"up and down cancel", 100.0, 100.0, false, false, true, true, 100.0, 100.0, kPoseNeutral},
      // Each axis is bounded on its own: the ship slides along the edge.
      {"right edge refuses x only", 595.0, 100.0, true, false, true, false, 595.0, 105.0,
       kPoseRight},
      {"whole pixel 595 still allowed", 590.9, 100.0, true, false, false, false, 595.9, 100.0,
       kPoseRight},
      {"whole pixel 599 refused", 594.5, 100.0, true, false, false, false, 594.5, 100.0,
       kPoseRight},
      {"left edge", 49.0, 100.0, false, true, false, false, 49.0, 100.0, kPoseLeft},
      {"left edge reached", 50.2, 100.0, false, true, false, false, 45.2, 100.0, kPoseLeft},
      {"top edge refuses y only", 100.0, 44.0, true, false, false, true, 105.0, 44.0, kPoseRight},
      {"top edge reached", 100.0, 45.0, false, false, false, true, 100.0, 40.0, kPoseNeutral},
      {"bottom edge", 100.0, 440.0, false, false, true, false, 100.0, 440.0, kPoseNeutral},
      {"bottom whole pixel 440", 100.0, 435.9, false, false, true, false, 100.0, 440.9,
       kPoseNeutral},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    player().x = c.x;
    player().y = c.y;
    // Reset per case so a pose left by the previous case cannot pass for one this step failed to
    // set.
    player().pose = kPoseNeutral;
    Step(c.right, c.left, c.down, c.up);
    EXPECT_DOUBLE_EQ(player().x, c.wantX);
    EXPECT_DOUBLE_EQ(player().y, c.wantY);
    EXPECT_EQ(player().pose, c.wantPose);
  }
}

TEST_F(PlayerTest, CountersAdvanceEveryUpdate) {
  player().invincible = 1;
  player().invincibleTimer = 2;
  player().optionCount = 1;
  // One below the wrap value, so the first step lands on it exactly and the second wraps to 0.
  player().optionAngle = kFrameWrap - 1;
  Step(false, false, false, false);
  EXPECT_EQ(player().frameCount, 1);
  EXPECT_EQ(player().invincible, 1);
  EXPECT_EQ(player().invincibleTimer, 1);
  EXPECT_EQ(player().optionAngle, kFrameWrap);

  Step(false, false, false, false);
  EXPECT_EQ(player().frameCount, 2);
  // Invincibility ends and the timer rests at its full length again.
  EXPECT_EQ(player().invincible, 0);
  EXPECT_EQ(player().invincibleTimer, kInvincibleFrames);
  // The option angle wraps once it passes the wrap value.
  EXPECT_EQ(player().optionAngle, 0);

  player().optionCount = 0;
  Step(false, false, false, false);
  EXPECT_EQ(player().optionAngle, 0);
  // The timer does not run while the ship is not invincible.
  EXPECT_EQ(player().invincibleTimer, kInvincibleFrames);
}

// --- The sword swing ------------------------------------------------------------

TEST_F(PlayerTest, HeldSwordSwingsEighteenUpdatesAndAgainThirtyOneFramesAfterEachStart) {
  // PadState.sword counts the frames the button has been held and is raised each step below, as a
  // held button would.
  PadState.sword = 1;
  std::vector<int> starts;
  std::vector<int> swingFrames;
  for (int frame = 1; frame <= 70; ++frame) {
    const double xBefore = player().x;
    Step(true, false, false, false);
    if (player().swordStarted == 1) {
      starts.push_back(frame);
      // The blade comes out with the ship standing still.
      EXPECT_EQ(player().x, xBefore) << "frame " << frame;
    } else {
      EXPECT_EQ(player().x, xBefore + 5.0) << "frame " << frame;
    }
    if (player().pose == kPoseSword) {
      swingFrames.push_back(frame);
    }
    PadState.sword += 1;
  }
  // Starts are 31 frames apart and each swing covers 18 updates from its start. The ship keeps
  // moving during the swing except in its start frame, and the swing sound plays once per start.
  EXPECT_EQ(starts, (std::vector<int>{1, 32, 63}));
  std::vector<int> expectedSwing;
  for (int start : {1, 32, 63}) {
    for (int f = start; f < start + 18 && f <= 70; ++f) {
      expectedSwing.push_back(f);
    }
  }
  EXPECT_EQ(swingFrames, expectedSwing);
  EXPECT_EQ(PlaysOf(Sfx::Mecha06), 3);
}

TEST_F(PlayerTest, SwingStartSetsItsCountersAndEndSetsTheLockout) {
  PadState.sword = 1;
  Step(false, false, false, false);
  EXPECT_EQ(player().pose, kPoseSword);
  EXPECT_EQ(player().swordFrames, 0);
  EXPECT_EQ(player().swordCooldown, 30);
  // Released from here on; the swing runs on without the button.
  PadState.sword = 0;
  for (int i = 0; i < 17; ++i) {
    Step(false, false, false, false);
  }
  EXPECT_EQ(player().pose, kPoseSword);
  EXPECT_EQ(player().swordStarted, 0);
  EXPECT_EQ(player().swordFrames, 17);
  // The swing has now covered 18 updates; the 19th returns the pose to neutral and sets the
  // lockout.
  Step(false, false, false, false);
  EXPECT_EQ(player().pose, kPoseNeutral);
  EXPECT_EQ(player().swordLockout, 1);
}

TEST_F(PlayerTest, LockoutHoldsBackASwingForOneFrame) {
  // Cooldown already run out (it can be carried over), only the lockout left.
  player().swordLockout = 1;
  PadState.sword = 1;
  Step(false, false, false, false);
  EXPECT_EQ(player().swordStarted, 1) << "the lockout is lowered before the start test";

  // A fresh Player has no cooldown and PadState.sword is still 1, so only the lockout of 2 can
  // delay the start: the first update lowers it to 1 and holds back, the second lowers it to 0 and
  // starts.
  player() = Player{};
  player().x = player().y = 100.0;
  player().pose = kPoseNeutral;
  player().swordLockout = 2;
  Step(false, false, false, false);
  EXPECT_EQ(player().swordStarted, 0);
  Step(false, false, false, false);
  EXPECT_EQ(player().swordStarted, 1);
}

// --- Volleys --------------------------------------------------------------------

struct ExpectedShot {
  // Expected fields of one shot; positions are whole pixels.
  int x, y;
  double dirX, dirY;
  int shotType;
  int damage;
};

// The doubles that cosine and sine of 30 and 15 degrees evaluate to; sine of 30 degrees lands just
// below 0.5.
constexpr double kCos30 = 0.8660254037844387;
constexpr double kSin30 = 0.49999999999999994;
constexpr double kCos15 = 0.9659258262890683;
constexpr double kSin15 = 0.25881904510252074;

// From ship pixel (100, 100), level 1 fires two straight 10-damage shots at y offsets -12 and -4,
// and level 2 fires three 8-damage shots with the middle one 3 pixels further forward. Level 3
// adds a pair angled 30 degrees from (110, 92), level 4 replaces the straights with one big shot,
// level 5 adds a 15-degree pair and level 6 turns the big shot into a wave.
TEST_F(PlayerTest, EachPowerLevelFiresItsVolley) {
  // The ship at (100.7, 100.9): the volley starts from whole pixels (100, 100).
  const std::vector<ExpectedShot> volleys[6] = {
      {{110, 88, 1, 0, kShotStraight, 10}, {110, 96, 1, 0, kShotStraight, 10}},
      {{110, 84, 1, 0, kShotStraight, 8},
       {113, 92, 1, 0, kShotStraight, 8},
       {110, 100, 1, 0, kShotStraight, 8}},
      {{110, 84, 1, 0, kShotStraight, 8},
       {113, 92, 1, 0, kShotStraight, 8},
       {110, 100, 1, 0, kShotStraight, 8},
       {110, 92, kCos30, kSin30, kShotAngledDown30, 5},
       {110, 92, kCos30, -kSin30, kShotAngledUp30, 5}},
      {{110, 92, 1, 0, kShotBig, 1},
       {110, 92, kCos30, kSin30, kShotAngledDown30, 5},
       {110, 92, kCos30, -kSin30, kShotAngledUp30, 5}},
      {{110, 92, 1, 0, kShotBig, 1},
       {110, 92, kCos30, kSin30, kShotAngledDown30, 5},
       {110, 92, kCos30, -kSin30, kShotAngledUp30, 5},
       {110, 92, kCos15, kSin15, kShotAngledDown15, 5},
       {110, 92, kCos15, -kSin15, kShotAngledUp15, 5}},
      {{110, 92, 1, 0, kShotWave, 1},
       {110, 92, kCos30, kSin30, kShotAngledDown30, 5},
       {110, 92, kCos30, -kSin30, kShotAngledUp30, 5},
       {110, 92, kCos15, kSin15, kShotAngledDown15, 5},
       {110, 92, kCos15, -kSin15, kShotAngledUp15, 5}},
  };
  // A first held frame, which fires a volley per the held-shot test below.
  PadState.shot = 1;
  for (int level = 1; level <= 6; ++level) {
    SCOPED_TRACE(level);
    // Emptied per level so Shots returns only this level's volley.
    world_->shotCount = 0;
    player().x = 100.7;
    player().y = 100.9;
    player().powerLevel = level;
    FirePlayerShots(world_);
    const std::vector<Projectile> shots = Shots();
    const std::vector<ExpectedShot>& want = volleys[level - 1];
    ASSERT_EQ(shots.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(shots[i].x, want[i].x);
      EXPECT_EQ(shots[i].y, want[i].y);
      EXPECT_NEAR(shots[i].dirX, want[i].dirX, 1e-12);
      EXPECT_NEAR(shots[i].dirY, want[i].dirY, 1e-12);
      EXPECT_EQ(shots[i].shotType, want[i].shotType);
      EXPECT_EQ(shots[i].damage, want[i].damage);
      EXPECT_EQ(shots[i].owner, kOwnerPlayer);
      EXPECT_EQ(shots[i].alive, 1);
      EXPECT_EQ(shots[i].moved, 0);
      EXPECT_EQ(shots[i].age, 0);
    }
  }
}

TEST_F(PlayerTest, ThreeOptionsAtAngleZeroSitBelowUpperLeftAndUpperRight) {
  player().x = 200.0;
  player().y = 200.0;
  player().optionCount = 3;
  player().optionAngle = 0;
  // Filled with -1 so any entry OptionPositions left unwritten shows as a mismatch.
  int ox[3] = {-1, -1, -1};
  int oy[3] = {-1, -1, -1};
  OptionPositions(player(), ox, oy);
  EXPECT_EQ(ox[0], 200);  // 90 degrees: straight below
  EXPECT_EQ(oy[0], 260);
  EXPECT_EQ(ox[1], 148);  // 210 degrees: upper left
  EXPECT_EQ(oy[1], 170);
  EXPECT_EQ(ox[2], 251);  // 330 degrees: upper right; sin comes out a hair
  EXPECT_EQ(oy[2], 169);  // above -0.5, and truncation keeps that

  // One degree later they have turned counter-clockwise on the screen: the
  // option below the ship has moved right.
  player().optionAngle = 1;
  OptionPositions(player(), ox, oy);
  EXPECT_EQ(ox[0], 201);
  EXPECT_EQ(oy[0], 259);
}

TEST_F(PlayerTest, OptionsAddOneStraightShotEachAfterTheVolley) {
  player().x = 200.0;
  player().y = 200.0;
  player().optionCount = 3;
  PadState.shot = 1;
  FirePlayerShots(world_);
  const std::vector<Projectile> shots = Shots();
  ASSERT_EQ(shots.size(), 5u);
  // The same option positions as the placement test above; the two level-1 shots come first, at
  // indexes 0 and 1.
  const int wantX[3] = {200, 148, 251};
  const int wantY[3] = {260, 170, 169};
  for (int i = 0; i < 3; ++i) {
    const Projectile& s = shots[2 + i];
    EXPECT_EQ(s.x, wantX[i]);
    EXPECT_EQ(s.y, wantY[i]);
    EXPECT_EQ(s.dirX, 1.0);
    EXPECT_EQ(s.dirY, 0.0);
    EXPECT_EQ(s.shotType, kShotStraight);
    // Option shots do 8 damage, below the 10 of the level-1 volley beside them.
    EXPECT_EQ(s.damage, 8);
  }
}

TEST_F(PlayerTest, HeldShotFiresOnFirstFrameThenEveryTenth) {
  std::vector<int> firing;
  // PadState.shot stands for how many frames the button has been held; volleys come at held counts
  // 1, 11, 21 and 31, two shots each at level 1.
  for (int held = 1; held <= 35; ++held) {
    PadState.shot = held;
    const int before = world_->shotCount;
    FirePlayerShots(world_);
    if (world_->shotCount != before) {
      EXPECT_EQ(world_->shotCount - before, 2);
      firing.push_back(held);
    }
  }
  EXPECT_EQ(firing, (std::vector<int>{1, 11, 21, 31}));
}

TEST_F(PlayerTest, NoVolleyDuringASwing) {
  PadState.shot = 1;
  player().pose = kPoseSword;
  FirePlayerShots(world_);
  EXPECT_EQ(world_->shotCount, 0);
  // Any pose but the sword allows the volley.
  player().pose = kPoseLeft;
  FirePlayerShots(world_);
  EXPECT_EQ(world_->shotCount, 2);
}

TEST_F(PlayerTest, FullPoolDropsTheRestOfTheVolley) {
  Projectile filler = FreshProjectile();
  filler.x = -1000.0;
  // Leaves room for exactly two shots; AddPlayerShot reports true while there is room.
  while (world_->shotCount < kMaxPlayerShots - 2) {
    ASSERT_TRUE(AddPlayerShot(world_, filler));
  }
  // Level 3 fires five shots and two options add two more, seven in all, so five are dropped.
  player().powerLevel = 3;
  player().optionCount = 2;
  PadState.shot = 1;
  FirePlayerShots(world_);
  ASSERT_EQ(world_->shotCount, kMaxPlayerShots);
  // The first two shots of the volley made it, in order.
  EXPECT_EQ(PlayerShot(world_, kMaxPlayerShots - 2).y, 84);
  EXPECT_EQ(PlayerShot(world_, kMaxPlayerShots - 1).x, 113);
}

TEST_F(PlayerTest, SwordShotAppearsInFrontOfTheShipOnlyInTheStartFrame) {
  player().x = 100.6;
  player().y = 100.7;
  // Before any swing there is no start frame, so nothing is added.
  AddSwordShot(world_);
  EXPECT_EQ(world_->shotCount, 0);

  PadState.sword = 1;
  UpdatePlayer(world_);
  AddSwordShot(world_);
  ASSERT_EQ(world_->shotCount, 1);
  const Projectile& sword = PlayerShot(world_, 0);
  EXPECT_EQ(sword.shotType, kShotSword);
  EXPECT_EQ(sword.owner, kOwnerPlayer);
  EXPECT_EQ(sword.alive, 1);
  // Placed 20 pixels ahead of and 10 above the ship's whole pixel (100, 100), standing still.
  EXPECT_EQ(sword.x, 120.0);
  EXPECT_EQ(sword.y, 90.0);
  EXPECT_EQ(sword.dirX, 0.0);
  EXPECT_EQ(sword.dirY, 0.0);

  // Second held frame: the swing goes on but is no longer in its start frame, so no second sword
  // shot appears.
  PadState.sword = 2;
  UpdatePlayer(world_);
  AddSwordShot(world_);
  EXPECT_EQ(world_->shotCount, 1);
}

}  // namespace
