// Drawing of stage play: the layer order of a frame, the ship and its
// options, shots and bullets, effects, the HUD and the overlays, checked on
// the recorded draw calls with stand-in pictures; and one real frame.
#include "view/world_draw.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "platform/draw.h"
#include "platform/window.h"
#include "scene_test_support.h"
#include "view/effect_draw.h"
#include "world/world.h"

namespace {

using scenetest::Named;
using scenetest::PictureName;

// Used for the bullet headings of the beam cases.
constexpr double kPi = 3.141592653589793;

// One recorded picture draw with everything the drawing rules decide.
struct Call {
  // Picture path and cell, as PictureName writes them; CallsOf and FirstIndex match on the part
  // before '#'.
  std::string name;  // "path#cell"
  DrawCallKind kind;
  int x, y;
  double scale, angle;
  // The blend mode and parameter in force when the picture was drawn.
  int mode, param;
};

// Drops the Blend entries (blend changes). Each picture entry already carries the mode that was in
// force, so the tests compare pictures only.
std::vector<Call> PictureCalls() {
  std::vector<Call> calls;
  for (const DrawCall& c : RecordedDrawCalls()) {
    if (c.kind != DrawCallKind::Blend) {
      calls.push_back(
          {PictureName(c.image), c.kind, c.x, c.y, c.scale, c.angle, c.blendMode, c.blendParam});
    }
  }
  return calls;
}

// Matches on path + "#" at the start of the name, so a path selects only its own cells and never a
// longer name that shares its beginning.
std::vector<Call> CallsOf(const std::vector<Call>& calls, const std::string& path) {
  std::vector<Call> found;
  for (const Call& c : calls) {
    if (c.name.rfind(path + "#", 0) == 0) {
      found.push_back(c);
    }
  }
  return found;
}

// List index of the first draw of a picture, -1 when it was not drawn.
int FirstIndex(const std::vector<Call>& calls, const std::string& path) {
  // Uses the same prefix rule as CallsOf.
  for (int i = 0; i < static_cast<int>(calls.size()); ++i) {
    if (calls[i].name.rfind(path + "#", 0) == 0) {
      return i;
    }
  }
  return -1;
}

// The blend mode a drawing step leaves behind.
void ExpectBlendRestored() {
  // Walks back from the end to the last blend change. A drawing step must leave kBlendNone with
  // parameter 0; a step that never set a blend fails the check.
  const std::vector<DrawCall>& all = RecordedDrawCalls();
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    if (it->kind == DrawCallKind::Blend) {
      EXPECT_EQ(it->blendMode, kBlendNone);
      EXPECT_EQ(it->blendParam, 0);
      return;
    }
  }
  ADD_FAILURE() << "no blend change recorded";
}

template <typename Step>
std::vector<Call> Recorded(Step step) {
  // Recording is on only around the step, so draws made elsewhere in a test do not reach the list.
  SetDrawCallRecording(true);
  step();
  SetDrawCallRecording(false);
  return PictureCalls();
}

// A shared World. Each test resets the pools, the player and the flow fields it draws from, and
// then adds only what it checks.
class WorldDrawTest : public ::testing::Test {
 protected:
  // The World is large; one per suite, brought back to a plain frame before
  // every test.
  static void SetUpTestSuite() { world_ = CreateWorld(); }
  static void TearDownTestSuite() {
    DestroyWorld(world_);
    world_ = nullptr;
  }

  // The fades start at 255. The warning, game-over and continue pictures are still drawn at
  // opacity 0 (255 minus the fade), which lets the layer-order test find each one.
  void SetUp() override {
    ASSERT_NE(world_, nullptr);
    InitPool(world_->enemies);
    InitPool(world_->playerShots);
    InitPool(world_->enemyBullets);
    InitPool(world_->effects);
    world_->enemyCount = 0;
    world_->shotCount = 0;
    world_->bulletCount = 0;
    world_->effectCount = 0;
    Player& p = world_->player;
    p = Player{};
    p.hp = 9;
    p.pose = kPoseNeutral;
    p.x = 200.0;
    p.y = 300.0;
    world_->flowState = Playing;
    world_->flowTimer = 0;
    world_->warningAlpha = 255;
    world_->fadeLevel = 255;
    world_->continueBlink = 0;
    world_->continueChoice = 0;
    world_->gameOverFade = 255;
    world_->hudAlpha = 255;
    world_->scoreMultiplier = 1.0;
    world_->score = 0;
    world_->backdrop = Backdrop{};
    world_->backdrop.stage = 1;
    world_->backdrop.layerCount = 2;
  }
  // Also runs after a failed assertion, so a test that stops early does not leave recording on for
  // the next test.
  void TearDown() override { SetDrawCallRecording(false); }

  std::vector<Call> DrawFrame() {
    return Recorded([&] { DrawWorld(world_); });
  }

  // ConstructEnemy runs first, and the position is set afterwards so the construction cannot
  // overwrite it.
  Enemy& AddEnemyOfType(int type, double x, double y) {
    Enemy* e = PoolAppend(world_->enemies, world_->enemyCount);
    ConstructEnemy(e, 0, 0, type);
    e->x = x;
    e->y = y;
    return *e;
  }
  Projectile& AddProjectile(bool enemy) {
    Projectile* p = enemy ? PoolAppend(world_->enemyBullets, world_->bulletCount)
                          : PoolAppend(world_->playerShots, world_->shotCount);
    *p = FreshProjectile();
    // The owner decides which drawing branch DrawProjectile takes; FreshProjectile alone does not
    // set it here.
    p->owner = enemy ? kOwnerEnemy : kOwnerPlayer;
    return *p;
  }
  Effect& AddEffectOfKind(int kind, double x, double y, int age = 0) {
    Effect* e = PoolAppend(world_->effects, world_->effectCount);
    *e = Effect{};
    e->kind = kind;
    e->x = x;
    e->y = y;
    e->age = age;
    // alive is set to 1 by hand; the pool slot was zeroed with Effect{}.
    e->alive = 1;
    return *e;
  }

  scenetest::FakeBanks banks_;
  static World* world_;
};

// Static, so one World lives across the whole suite; SetUpTestSuite creates it and
// TearDownTestSuite destroys it.
World* WorldDrawTest::world_ = nullptr;

// --- The frame's layers ---------------------------------------------------------

TEST_F(WorldDrawTest, LayersFollowTheFrameOrderBottomToTop) {
  AddEnemyOfType(0, 500, 100);
  AddEnemyOfType(9, 520, 150);
  AddProjectile(false).x = 300;
  Projectile& bullet = AddProjectile(true);
  // Bullet image 1 draws image/enemy/ebullet/ebullet1.dat, the picture the order list expects.
  bullet.image = 1;
  AddEffectOfKind(kEffectExplosion, 400, 200);
  AddEffectOfKind(kPickupOption, 410, 210);  // created later, still underneath
  // StageIntro with timer 45 draws the black fade at 128, so it appears as the last layer.
  world_->flowState = StageIntro;
  world_->flowTimer = 45;
  world_->score = 5;

  const std::vector<Call> calls = DrawFrame();
  // From bottom to top: the backdrop layers, enemies, the ship, player shots, enemy bullets,
  // pickups, effects, the warning, the continue words, the HUD, game over, and the black fade.
  const std::vector<std::string> order = {
      "image/etc/sky.dat",           "image/etc/cloud2.dat",
      "image/etc/cloud.dat",         "image/enemy/enemy1.dat",
      "image/enemy/enemy11.dat",     "image/player/player_1.dat",
      "image/player/bullet.dat",     "image/enemy/ebullet/ebullet1.dat",
      "image/enemy/power2.dat",      "image/effect/explosion1_1.dat",
      "image/etc/warning.dat",       "image/gameover/continue1.dat",
      "image/player/hp/hp9.dat",     "image/player/hp/score_mul.dat",
      "image/etc/hp_score.dat",      "image/etc/hp_score_num.dat",
      "image/gameover/gameover.dat", "image/etc/black.dat",
  };
  // Starts at -1, and every index must be greater than the one before, so a picture that was not
  // drawn (-1) also fails.
  int previous = -1;
  for (const std::string& path : order) {
    const int index = FirstIndex(calls, path);
    EXPECT_GT(index, previous) << path;
    previous = index;
  }
  // The black fade is the very last picture of the frame.
  EXPECT_EQ(FirstIndex(calls, "image/etc/black.dat"), static_cast<int>(calls.size()) - 1);
  // The first picture, the sky, covers the field from its top-left corner.
  EXPECT_EQ(calls[0].x, 0);
  EXPECT_EQ(calls[0].y, 0);
  ExpectBlendRestored();
}

TEST_F(WorldDrawTest, WarningAndGameOverPicturesShowAsTheirFadesFall) {
  // Opacity is 255 minus the fade: a warningAlpha of 55 draws at 200, and a gameOverFade of 250
  // draws at 5.
  world_->warningAlpha = 55;
  world_->gameOverFade = 250;
  const std::vector<Call> calls = DrawFrame();
  const std::vector<Call> warning = CallsOf(calls, "image/etc/warning.dat");
  ASSERT_EQ(warning.size(), 1u);
  EXPECT_EQ(warning[0].mode, kBlendAlpha);
  EXPECT_EQ(warning[0].param, 200);
  const std::vector<Call> gameOver = CallsOf(calls, "image/gameover/gameover.dat");
  ASSERT_EQ(gameOver.size(), 1u);
  EXPECT_EQ(gameOver[0].mode, kBlendAlpha);
  EXPECT_EQ(gameOver[0].param, 5);
  EXPECT_EQ(gameOver[0].x, 0);
  EXPECT_EQ(gameOver[0].y, 0);
}

struct FadeCase {
  int flowState;
  int flowTimer;
  int opacity;  // -1: no black fade
};
// Names each case in gtest's output by flow state and timer instead of raw bytes.
void PrintTo(const FadeCase& c, std::ostream* os) {
  *os << "flow " << c.flowState << " timer " << c.flowTimer;
}

class BlackFadeTest : public WorldDrawTest, public ::testing::WithParamInterface<FadeCase> {};

TEST_P(BlackFadeTest, BlackFadeFollowsTheFlowTimerOutsidePlayAndContinue) {
  const FadeCase c = GetParam();
  world_->flowState = c.flowState;
  world_->flowTimer = c.flowTimer;
  const std::vector<Call> black = CallsOf(DrawFrame(), "image/etc/black.dat");
  if (c.opacity < 0) {
    EXPECT_TRUE(black.empty());
    return;
  }
  ASSERT_EQ(black.size(), 1u);
  EXPECT_EQ(black[0].mode, kBlendAlpha);
  EXPECT_EQ(black[0].param, c.opacity);
}

// The opacities listed match timer × 255 / 90 rounded up: for example 45 gives 127.5, shown as
// 128, and 89 gives 252.2, shown as 253. Playing, Continue and the unknown state 42 draw no fade
// at all.
INSTANTIATE_TEST_SUITE_P(EveryFlowState, BlackFadeTest,
                         ::testing::Values(FadeCase{Playing, 90, -1}, FadeCase{Continue, 90, -1},
                                           FadeCase{GameOver, 90, 255}, FadeCase{AllClear, 0, 0},
                                           FadeCase{StageIntro, 45, 128},
                                           FadeCase{StageClear, 1, 3}, FadeCase{ToTitle, 89, 253},
                                           FadeCase{PracticeClear1, 30, 85},
                                           FadeCase{PracticeClear2, 60, 170},
                                           FadeCase{PracticeClear3, 90, 255},
                                           FadeCase{42, 90, -1}));

// Both are drawn: the picture at 255 − 100 = 155, and the fade at 30 × 255 / 90 = 85.
TEST_F(WorldDrawTest, GameOverShowsItsPictureAndTheBlackFadeTogether) {
  world_->flowState = GameOver;
  world_->flowTimer = 30;
  world_->gameOverFade = 100;
  const std::vector<Call> calls = DrawFrame();
  ASSERT_EQ(CallsOf(calls, "image/gameover/gameover.dat").size(), 1u);
  EXPECT_EQ(CallsOf(calls, "image/gameover/gameover.dat")[0].param, 155);
  ASSERT_EQ(CallsOf(calls, "image/etc/black.dat").size(), 1u);
  EXPECT_EQ(CallsOf(calls, "image/etc/black.dat")[0].param, 85);
}

TEST_F(WorldDrawTest, DamagedCountsNeverWalkPastThePools) {
  // A negative count draws nothing. A count past the pool is held to kMaxEnemyBullets, and every
  // record is filled so that each slot draws exactly one bullet.
  world_->shotCount = -5;
  world_->effectCount = -1;
  world_->bulletCount = kMaxEnemyBullets + 500;
  for (int i = 0; i < kMaxEnemyBullets; ++i) {
    world_->enemyBullets.records[i] = FreshProjectile();
    world_->enemyBullets.records[i].owner = kOwnerEnemy;
    world_->enemyBullets.records[i].image = 1;
  }
  const std::vector<Call> calls = DrawFrame();
  EXPECT_EQ(CallsOf(calls, "image/enemy/ebullet/ebullet1.dat").size(),
            static_cast<std::size_t>(kMaxEnemyBullets));
  EXPECT_TRUE(CallsOf(calls, "image/player/bullet.dat").empty());
}

// --- The ship and its options ----------------------------------------------------

struct ShipCase {
  int hp;
  int pose;
  const char* picture;  // nullptr: no ship
  int dx, dy;
};
void PrintTo(const ShipCase& c, std::ostream* os) {
  *os << "hp " << c.hp << " pose " << c.pose;
}

class ShipPoseTest : public WorldDrawTest, public ::testing::WithParamInterface<ShipCase> {};

// The ship's position is truncated first, then the pose's offset is added: 200.9 becomes 200, then
// 200 − 50 = 150 for kPoseRight.
TEST_P(ShipPoseTest, BandAndPoseChooseThePictureAndPlacement) {
  const ShipCase c = GetParam();
  world_->player.hp = c.hp;
  world_->player.pose = c.pose;
  world_->player.x = 200.9;  // truncated before the offsets
  world_->player.y = 300.9;
  world_->player.frameCount = 7;
  world_->player.swordFrames = 17;
  const std::vector<Call> calls = Recorded([&] { DrawPlayer(world_); });
  ExpectBlendRestored();
  if (c.picture == nullptr) {
    EXPECT_TRUE(calls.empty());
    return;
  }
  ASSERT_EQ(calls.size(), 1u);
  // frameCount 7 shows ship cell 3; swordFrames 17 shows sword cell 5.
  EXPECT_EQ(calls[0].name, Named(c.picture, c.pose == kPoseSword ? 5 : 3));
  EXPECT_EQ(calls[0].x, 200 + c.dx);
  EXPECT_EQ(calls[0].y, 300 + c.dy);
  EXPECT_EQ(calls[0].mode, kBlendAlpha);
  EXPECT_EQ(calls[0].param, 255);
}

// The hp bands run 7–9, 4–6 and 0–3 for the plain poses, and 8, 4 and 3 reach the three sword
// pictures. hp 10, −1 and 12 draw no ship.
INSTANTIATE_TEST_SUITE_P(
    BandsAndPoses, ShipPoseTest,
    ::testing::Values(ShipCase{9, kPoseRight, "image/player/player_f1.dat", -50, -33},
                      ShipCase{7, kPoseLeft, "image/player/player_b1.dat", -36, -36},
                      ShipCase{7, kPoseNeutral, "image/player/player_1.dat", -45, -40},
                      ShipCase{6, kPoseNeutral, "image/player/player_2.dat", -45, -40},
                      ShipCase{4, kPoseRight, "image/player/player_f2.dat", -50, -33},
                      ShipCase{5, kPoseLeft, "image/player/player_b2.dat", -36, -36},
                      ShipCase{3, kPoseLeft, "image/player/player_b3.dat", -36, -36},
                      ShipCase{0, kPoseRight, "image/player/player_f3.dat", -50, -33},
                      ShipCase{1, kPoseNeutral, "image/player/player_3.dat", -45, -40},
                      ShipCase{8, kPoseSword, "image/player/player_sword1.dat", -90, -110},
                      ShipCase{4, kPoseSword, "image/player/player_sword2.dat", -90, -110},
                      ShipCase{3, kPoseSword, "image/player/player_sword3.dat", -90, -110},
                      ShipCase{10, kPoseNeutral, nullptr, 0, 0},
                      ShipCase{-1, kPoseRight, nullptr, 0, 0},
                      ShipCase{12, kPoseSword, nullptr, 0, 0}));

// The ship draws at 0 for timers 0–2, at 255 for 3–5, and so on, since (timer / 3) % 2 picks the
// phase. The two options stay unblended and visible in every phase.
TEST_F(WorldDrawTest, InvincibleShipBlinksThreeFramesWhileOptionsStayVisible) {
  Player& p = world_->player;
  p.invincible = 1;
  p.optionCount = 2;
  for (int timer = 0; timer < 12; ++timer) {
    p.invincibleTimer = timer;
    const std::vector<Call> calls = Recorded([&] { DrawPlayer(world_); });
    const std::vector<Call> ship = CallsOf(calls, "image/player/player_1.dat");
    ASSERT_EQ(ship.size(), 1u) << timer;
    EXPECT_EQ(ship[0].mode, kBlendAlpha);
    EXPECT_EQ(ship[0].param, (timer / 3) % 2 == 1 ? 255 : 0) << "timer " << timer;
    const std::vector<Call> options = CallsOf(calls, "image/player/option.dat");
    ASSERT_EQ(options.size(), 2u) << timer;
    for (const Call& option : options) {
      EXPECT_EQ(option.mode, kBlendNone) << timer;
    }
  }
  // Without invincibility the ship is fully opaque whatever the timer says.
  p.invincible = 0;
  p.invincibleTimer = 150;
  const std::vector<Call> calls = Recorded([&] { DrawPlayer(world_); });
  EXPECT_EQ(CallsOf(calls, "image/player/player_1.dat")[0].param, 255);
}

// The ship's position is truncated to (200, 300) before the options are placed around it. At angle
// 45 every option shows cell 22, and the circle turns with the angle.
TEST_F(WorldDrawTest, OptionsCircleTheShipAThirdOfATurnApart) {
  Player& p = world_->player;
  p.x = 200.5;
  p.y = 300.5;
  struct Expected {
    int angle;
    int count;
    int cell;
    int xy[3][2];
  };
  const Expected cases[] = {
      {0, 3, 0, {{183, 341}, {131, 251}, {235, 251}}},
      {45, 3, 22, {{225, 323}, {125, 297}, {199, 223}}},
      {45, 1, 22, {{225, 323}}},
      {0, 0, 0, {}},
      {0, 7, 0, {{183, 341}, {131, 251}, {235, 251}}},  // never more than three
  };
  for (const Expected& c : cases) {
    p.optionAngle = c.angle;
    p.optionCount = c.count;
    const std::vector<Call> options =
        CallsOf(Recorded([&] { DrawPlayer(world_); }), "image/player/option.dat");
    // A count above three is held to three, so 7 draws the same three options as 3.
    const int shown = c.count > 3 ? 3 : c.count;
    ASSERT_EQ(static_cast<int>(options.size()), shown) << c.count;
    for (int i = 0; i < shown; ++i) {
      EXPECT_EQ(options[i].name, Named("image/player/option.dat", c.cell));
      EXPECT_EQ(options[i].x, c.xy[i][0]) << c.angle << " option " << i;
      EXPECT_EQ(options[i].y, c.xy[i][1]) << c.angle << " option " << i;
    }
  }
}

// Visibility 2 is neither hidden nor shown, so the ship is drawn under the caller's additive blend
// at 77; DrawShip still resets the blend to none afterwards.
TEST_F(WorldDrawTest, ShipWithAnUnknownVisibilityLeavesTheBlendAlone) {
  const std::vector<Call> calls = Recorded([&] {
    SetBlendMode(kBlendAdd, 77);
    DrawShip(100, 100, 0, 9, kPoseNeutral, 2);
  });
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].mode, kBlendAdd);
  EXPECT_EQ(calls[0].param, 77);
  ExpectBlendRestored();
}

// --- Shots and bullets ------------------------------------------------------------

struct ShotCase {
  int shotType;
  const char* picture;  // nullptr: invisible
  int dx, dy;
};
void PrintTo(const ShotCase& c, std::ostream* os) {
  *os << "shot type " << c.shotType;
}

class PlayerShotTest : public WorldDrawTest, public ::testing::WithParamInterface<ShotCase> {};

// Each shot is placed from its truncated position (300.99 becomes 300, 200.5 becomes 200) plus its
// type's offset: type 1 lands at (284, 194). Shots are drawn unblended.
TEST_P(PlayerShotTest, ShotPicturesByTopLeftCorner) {
  const ShotCase c = GetParam();
  Projectile shot = FreshProjectile();
  shot.owner = kOwnerPlayer;
  shot.shotType = c.shotType;
  shot.x = 300.99;
  shot.y = 200.5;
  const std::vector<Call> calls = Recorded([&] { DrawProjectile(shot); });
  if (c.picture == nullptr) {
    EXPECT_TRUE(calls.empty());
    return;
  }
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].name, Named(c.picture));
  EXPECT_EQ(calls[0].kind, DrawCallKind::Image);
  EXPECT_EQ(calls[0].x, 300 + c.dx);
  EXPECT_EQ(calls[0].y, 200 + c.dy);
  EXPECT_EQ(calls[0].mode, kBlendNone);
}

// The sword shot, 7 and −1 draw nothing.
INSTANTIATE_TEST_SUITE_P(EveryShotType, PlayerShotTest,
                         ::testing::Values(ShotCase{0, "image/player/bullet.dat", 0, 0},
                                           ShotCase{1, "image/player/bullet15.dat", -16, -6},
                                           ShotCase{2, "image/player/bullet-15.dat", -16, -6},
                                           ShotCase{3, "image/player/bullet30.dat", -15, -10},
                                           ShotCase{4, "image/player/bullet-30.dat", -15, -10},
                                           ShotCase{5, "image/player/bulletbig.dat", -40, -10},
                                           ShotCase{6, "image/player/bulletwave.dat", -24, -21},
                                           ShotCase{kShotSword, nullptr, 0, 0},
                                           ShotCase{7, nullptr, 0, 0},
                                           ShotCase{-1, nullptr, 0, 0}));

struct BulletCase {
  int image;
  int animFrame;
  double heading;
  const char* picture;  // nullptr: nothing drawn
  int cell;
  DrawCallKind kind;
  int x, y;  // top-left for an Image draw, centre for a rotated one
  int mode;
};
void PrintTo(const BulletCase& c, std::ostream* os) {
  *os << "image " << c.image << " cell " << c.animFrame << " heading " << c.heading;
}

class EnemyBulletTest : public WorldDrawTest, public ::testing::WithParamInterface<BulletCase> {};

// The bullet stands at (600.7, 200.2).
TEST_P(EnemyBulletTest, BulletPlacementRotationAndBlend) {
  const BulletCase c = GetParam();
  Projectile bullet = FreshProjectile();
  bullet.owner = kOwnerEnemy;
  bullet.image = c.image;
  bullet.animFrame = c.animFrame;
  bullet.heading = c.heading;
  bullet.x = 600.7;
  bullet.y = 200.2;
  const std::vector<Call> calls = Recorded([&] { DrawProjectile(bullet); });
  if (c.picture == nullptr) {
    EXPECT_TRUE(calls.empty());
    return;
  }
  ASSERT_EQ(calls.size(), 1u);
  const Call& call = calls[0];
  EXPECT_EQ(call.name, Named(c.picture, c.cell));
  EXPECT_EQ(call.kind, c.kind);
  EXPECT_EQ(call.x, c.x);
  EXPECT_EQ(call.y, c.y);
  EXPECT_EQ(call.mode, c.mode);
  // Additive bullets are drawn at full strength and must reset the blend afterwards.
  if (c.mode == kBlendAdd) {
    EXPECT_EQ(call.param, 255);
    ExpectBlendRestored();
  }
  // A rotated bullet keeps scale 1 and turns by its heading exactly.
  if (c.kind == DrawCallKind::ImageRotated) {
    EXPECT_DOUBLE_EQ(call.scale, 1.0);
    EXPECT_DOUBLE_EQ(call.angle, c.heading);
  }
}

constexpr DrawCallKind kFlat = DrawCallKind::Image;
constexpr DrawCallKind kTurned = DrawCallKind::ImageRotated;

// A cell past the last one hides the bullet (image 4 cell 6, image 5 cell 41). Images 0 and 7 draw
// nothing.
INSTANTIATE_TEST_SUITE_P(
    EveryBulletImage, EnemyBulletTest,
    ::testing::Values(
        BulletCase{1, 0, 1.0, "image/enemy/ebullet/ebullet1.dat", 0, kFlat, 600, 200, 0},
        BulletCase{2, 0, 0.5, "image/enemy/ebullet/ebullet2.dat", 0, kTurned, 600, 200, 0},
        BulletCase{3, 3, -2.0, "image/enemy/ebullet/ebullet3.dat", 0, kTurned, 600, 200, 0},
        BulletCase{4, 5, 0.25, "image/enemy/ebullet/ebullet4.dat", 5, kTurned, 600, 200, 0},
        BulletCase{4, 6, 0.25, nullptr, 0, kFlat, 0, 0, 0},
        // The beam's centre trails its position: 560 / 2.1 across and 276
        // down the heading, then 5 lower, truncated after the sum.
        BulletCase{5, 12, 0.0, "image/enemy/ebullet/ebullet5.dat", 12, kTurned, 333, 205, 2},
        BulletCase{5, 40, kPi / 2, "image/enemy/ebullet/ebullet5.dat", 40, kTurned, 600, -71, 2},
        BulletCase{5, 0, kPi, "image/enemy/ebullet/ebullet5.dat", 0, kTurned, 866, 204, 2},
        BulletCase{5, 3, -kPi / 4, "image/enemy/ebullet/ebullet5.dat", 3, kTurned, 411, 400, 2},
        BulletCase{5, 41, 0.0, nullptr, 0, kFlat, 0, 0, 0},
        BulletCase{6, 7, 1.0, "image/effect/ebullet5_charge.dat", 7, kTurned, 600, 205, 2},
        BulletCase{0, 0, 0.0, nullptr, 0, kFlat, 0, 0, 0},
        BulletCase{7, 0, 0.0, nullptr, 0, kFlat, 0, 0, 0}));

// A sword shot is skipped even when it is marked as an enemy bullet with a picture; owner 2,
// neither player nor enemy, is skipped as well.
TEST_F(WorldDrawTest, SwordShotAndForeignOwnersAreNeverDrawn) {
  Projectile p = FreshProjectile();
  p.shotType = kShotSword;
  p.owner = kOwnerEnemy;
  p.image = 1;
  EXPECT_TRUE(Recorded([&] { DrawProjectile(p); }).empty());
  p.shotType = 0;
  p.owner = 2;
  EXPECT_TRUE(Recorded([&] { DrawProjectile(p); }).empty());
}

// --- Effects ---------------------------------------------------------------------------

TEST_F(WorldDrawTest, PickupsLieUnderEveryOtherEffectWhateverTheirAge) {
  // Creation order is mixed on purpose: the pickups come 3rd, 5th and 7th but must be drawn first,
  // in the order they were made, and then the other effects in theirs.
  AddEffectOfKind(kEffectExplosion, 400, 200, 5);
  AddEffectOfKind(kEffectHitSpark, 300.8, 100.2, 5);
  AddEffectOfKind(kPickupOption, 250, 150, 27);
  Effect& slash = AddEffectOfKind(kEffectSwordSlash, 350, 250, 13);
  slash.spin = 1.5;
  AddEffectOfKind(kPickupPower, 260.5, 160.5, 3);
  AddEffectOfKind(kEffectLargeExplosion, 320, 240, 31);
  AddEffectOfKind(kPickupHeal, 270, 170, 60);
  AddEffectOfKind(99, 100, 100);  // unknown kinds show nothing

  const std::vector<Call> calls = DrawFrame();
  std::vector<Call> effects;
  for (const Call& c : calls) {
    if (c.name.rfind("image/effect/", 0) == 0 || c.name.rfind("image/enemy/power", 0) == 0) {
      effects.push_back(c);
    }
  }
  struct Expected {
    std::string name;
    int x, y, mode;
  };
  // The pickups share one offset from the truncated position: 260.5 becomes 260 − 14 = 246, and
  // 160.5 becomes 160 − 17 = 143. The hit spark at (300.8, 100.2) becomes (256, 84).
  const std::vector<Expected> expected = {
      {Named("image/enemy/power2.dat", 5), 236, 133, 0},  // age 27: cell 5
      {Named("image/enemy/power1.dat", 0), 246, 143, 0},
      {Named("image/enemy/power3.dat", 1), 256, 153, 0},  // age 60: cell 12 mod 11
      {Named("image/effect/explosion1_1.dat", 2), 304, 104, 0},
      {Named("image/effect/hit.dat", 2), 256, 84, 2},
      {Named("image/effect/sword_eff.dat", 2), 360, 255, 0},  // centred, age 13 mod 11
      {Named("image/effect/explosion2.dat", 15), 210, 130, 0},
  };
  ASSERT_EQ(effects.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(effects[i].name, expected[i].name) << i;
    EXPECT_EQ(effects[i].x, expected[i].x) << i;
    EXPECT_EQ(effects[i].y, expected[i].y) << i;
    EXPECT_EQ(effects[i].mode, expected[i].mode) << i;
  }
  // Only the slash is rotated, by its spin of 1.5 at scale 1; the hit spark is the one additive
  // effect, drawn at full strength.
  EXPECT_EQ(effects[5].kind, DrawCallKind::ImageRotated);
  EXPECT_DOUBLE_EQ(effects[5].angle, 1.5);
  EXPECT_DOUBLE_EQ(effects[5].scale, 1.0);
  EXPECT_EQ(effects[4].param, 255);
}

TEST_F(WorldDrawTest, ExplosionsTakeTheThreeSheetsInTurn) {
  // The turn starts at the first sheet so the expected sequence is fixed.
  TheImageBank->explosionSheet = 0;
  AddEffectOfKind(kEffectExplosion, 100, 100);
  AddEffectOfKind(kEffectLargeExplosion, 150, 150);  // no sheet of its own
  AddEffectOfKind(kEffectExplosion, 200, 200);
  const std::string sheets[3] = {"image/effect/explosion1_1.dat", "image/effect/explosion1_2.dat",
                                 "image/effect/explosion1_3.dat"};
  // Two explosions on screen: always two different sheets, each changing
  // every frame.
  const int expected[3][2] = {{0, 1}, {2, 0}, {1, 2}};
  for (const auto& frame : expected) {
    const std::vector<Call> calls = DrawFrame();
    std::vector<std::string> drawn;
    for (const Call& c : calls) {
      if (c.name.rfind("image/effect/explosion1_", 0) == 0) {
        drawn.push_back(c.name.substr(0, c.name.find('#')));
      }
    }
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0], sheets[frame[0]]);
    EXPECT_EQ(drawn[1], sheets[frame[1]]);
  }
  // Six plain explosions drawn in three frames bring the turn back to 0.
  EXPECT_EQ(TheImageBank->explosionSheet, 0);
}

TEST_F(WorldDrawTest, ExplosionSheetOutOfRangeStartsAgainAtTheFirst) {
  Effect e{};
  e.kind = kEffectExplosion;
  e.x = 100;
  e.y = 100;
  // Any value outside 0..2 draws the first sheet and leaves the turn at 1, as a draw from 0 would.
  for (int damaged : {3, -1, INT_MAX}) {
    TheImageBank->explosionSheet = damaged;
    const std::vector<Call> calls = Recorded([&] { DrawEffect(e); });
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, Named("image/effect/explosion1_1.dat", 0)) << damaged;
    EXPECT_EQ(TheImageBank->explosionSheet, 1);
  }
  // Other kinds leave the turn where it is.
  e.kind = kEffectLargeExplosion;
  Recorded([&] { DrawEffect(e); });
  e.kind = 4;
  EXPECT_TRUE(Recorded([&] { DrawEffect(e); }).empty());
  EXPECT_EQ(TheImageBank->explosionSheet, 1);
}

// --- HUD ----------------------------------------------------------------------------------

struct MultiplierCase {
  double multiplier;
  int ones, tenths;
};
void PrintTo(const MultiplierCase& c, std::ostream* os) {
  *os << "multiplier " << c.multiplier;
}

class MultiplierTest : public WorldDrawTest,
                       public ::testing::WithParamInterface<MultiplierCase> {};

// DrawHudGauges is given hp 5, opacity 180 and the case's multiplier. The ones digit, the
// separator (cell 10) and the tenths digit sit at x 50, 62 and 69 on y 438, drawn additively at
// that opacity.
TEST_P(MultiplierTest, TwoDigitsAroundTheSeparator) {
  const MultiplierCase c = GetParam();
  const std::vector<Call> calls = Recorded([&] { DrawHudGauges(5, 180, c.multiplier); });
  ExpectBlendRestored();
  const std::vector<Call> digits = CallsOf(calls, "image/player/hp/score_mul.dat");
  ASSERT_EQ(digits.size(), 3u);
  const int cells[3] = {c.ones, 10, c.tenths};
  const int xs[3] = {50, 62, 69};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(digits[i].name, Named("image/player/hp/score_mul.dat", cells[i])) << i;
    EXPECT_EQ(digits[i].x, xs[i]);
    EXPECT_EQ(digits[i].y, 438);
    EXPECT_EQ(digits[i].mode, kBlendAdd);
    EXPECT_EQ(digits[i].param, 180);
  }
}

// The tenths are truncated, not rounded. Values past 9.9 show 9.9, values below zero and NaN show
// 0.0, and infinity shows 9.9.
INSTANTIATE_TEST_SUITE_P(
    Multipliers, MultiplierTest,
    ::testing::Values(MultiplierCase{1.0, 1, 0}, MultiplierCase{2.5, 2, 5},
                      // Just below 1.3 the tenths are truncated to 2.
                      MultiplierCase{std::nextafter(1.3, 0.0), 1, 2}, MultiplierCase{1.3, 1, 3},
                      MultiplierCase{9.9, 9, 9},
                      // Out of range: held to what two digits can show.
                      MultiplierCase{25.0, 9, 9}, MultiplierCase{-3.0, 0, 0},
                      MultiplierCase{std::numeric_limits<double>::quiet_NaN(), 0, 0},
                      MultiplierCase{std::numeric_limits<double>::infinity(), 9, 9}));

TEST_F(WorldDrawTest, HitPointGaugeByHpHeldToTheGaugesThereAre) {
  // The gauge picture is hp held to 0..9: 10 and 1000 show hp9, while −1 and INT_MIN show hp0.
  const int hps[] = {0, 1, 4, 8, 9, 10, 1000, -1, INT_MIN};
  const int gauges[] = {0, 1, 4, 8, 9, 9, 9, 0, 0};
  for (int i = 0; i < 9; ++i) {
    const std::vector<Call> calls = Recorded([&] { DrawHudGauges(hps[i], 64, 1.0); });
    ASSERT_GE(calls.size(), 1u);
    const std::string expected = "image/player/hp/hp" + std::to_string(gauges[i]) + ".dat#0";
    EXPECT_EQ(calls[0].name, expected) << "hp " << hps[i];
    EXPECT_EQ(calls[0].x, 0);
    EXPECT_EQ(calls[0].y, 388);
    EXPECT_EQ(calls[0].mode, kBlendAlpha);
    EXPECT_EQ(calls[0].param, 64);
  }
}

// The score is held to 0..999999999 and padded to nine digits: 1000 shows as "000001000". Digit k
// sits at x = 230 + 9k.
TEST_F(WorldDrawTest, ScoreShowsNineDigitsInsideItsFrame) {
  const struct {
    int score;
    const char* digits;
  } cases[] = {
      {123456789, "123456789"}, {0, "000000000"},          {1000, "000001000"},
      {999999999, "999999999"}, {1000000000, "999999999"}, {INT_MAX, "999999999"},
      {-5, "000000000"},        {INT_MIN, "000000000"},
  };
  world_->hudAlpha = 120;
  for (const auto& c : cases) {
    world_->score = c.score;
    const std::vector<Call> calls = DrawFrame();
    const std::vector<Call> frame = CallsOf(calls, "image/etc/hp_score.dat");
    ASSERT_EQ(frame.size(), 1u);
    EXPECT_EQ(frame[0].x, 210);
    EXPECT_EQ(frame[0].y, 443);
    EXPECT_EQ(frame[0].mode, kBlendAlpha);
    EXPECT_EQ(frame[0].param, 120);
    const std::vector<Call> digits = CallsOf(calls, "image/etc/hp_score_num.dat");
    ASSERT_EQ(digits.size(), 9u);
    for (int k = 0; k < 9; ++k) {
      EXPECT_EQ(digits[k].name, Named("image/etc/hp_score_num.dat", c.digits[k] - '0'))
          << c.score << " digit " << k;
      EXPECT_EQ(digits[k].x, 230 + 9 * k);
      EXPECT_EQ(digits[k].y, 458);
      EXPECT_EQ(digits[k].mode, kBlendAdd);
      EXPECT_EQ(digits[k].param, 120);
    }
  }
}

// --- Continue question --------------------------------------------------------------

TEST_F(WorldDrawTest, ContinueWordsFadeInAndTheBarMarksTheChoiceOnceFullyShown) {
  // The bar appears only once fadeLevel reaches 0 or less, at y 217 for choice 0 and 265 for
  // choice 1; choice 2 draws no bar. The bar's opacity is the blink value.
  const struct {
    int fadeLevel, blink, choice;
    int barY;  // -1: no bar
  } cases[] = {
      {255, 90, 0, -1}, {10, 90, 0, -1},    {0, 90, 0, 217},
      {0, 30, 1, 265},  {-20, 200, 1, 265}, {0, 30, 2, -1},
  };
  for (const auto& c : cases) {
    const std::vector<Call> calls =
        Recorded([&] { DrawContinuePrompt(c.fadeLevel, c.blink, c.choice); });
    ExpectBlendRestored();
    // The words are drawn at 255 minus fadeLevel, and a negative fade still shows them at 255: −20
    // gives 255, not 275.
    const int words = c.fadeLevel < 0 ? 255 : 255 - c.fadeLevel;
    const struct {
      const char* path;
      int x, y;
    } placed[] = {{"image/gameover/continue1.dat", 0, 158},
                  {"image/gameover/continue2.dat", 217, 177},
                  {"image/gameover/yes.dat", 283, 225},
                  {"image/gameover/no.dat", 293, 273}};
    ASSERT_EQ(calls.size(), c.barY < 0 ? 4u : 5u) << c.fadeLevel;
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(calls[i].name, Named(placed[i].path));
      EXPECT_EQ(calls[i].x, placed[i].x);
      EXPECT_EQ(calls[i].y, placed[i].y);
      EXPECT_EQ(calls[i].mode, kBlendAlpha);
      EXPECT_EQ(calls[i].param, words);
    }
    if (c.barY >= 0) {
      EXPECT_EQ(calls[4].name, Named("image/title/black1.dat"));
      EXPECT_EQ(calls[4].x, 0);
      EXPECT_EQ(calls[4].y, c.barY);
      EXPECT_EQ(calls[4].param, c.blink);
    }
  }
}

// In the Continue state DrawWorld draws the prompt itself, with the bar after the last word, and
// without the black fade.
TEST_F(WorldDrawTest, ContinuePromptIsPartOfEveryFrame) {
  world_->flowState = Continue;
  world_->fadeLevel = 0;
  world_->continueChoice = 1;
  world_->continueBlink = 140;
  const std::vector<Call> calls = DrawFrame();
  const std::vector<Call> bar = CallsOf(calls, "image/title/black1.dat");
  ASSERT_EQ(bar.size(), 1u);
  EXPECT_EQ(bar[0].y, 265);
  EXPECT_GT(FirstIndex(calls, "image/title/black1.dat"),
            FirstIndex(calls, "image/gameover/no.dat"));
  EXPECT_TRUE(CallsOf(calls, "image/etc/black.dat").empty());
}

// --- A real frame -----------------------------------------------------------------------

TEST(WorldDrawPixels, RealFrameShowsSkyHudAndFadesToBlack) {
  scenetest::HeadlessGame game;
  if (game.app == nullptr) {
    GTEST_SKIP() << "no pictures in " << KORVANE_GAME_DIR;
  }
  World* world = game.app->world;
  // The game's own world is brought to the same plain frame as the fixture's, with real pictures
  // behind the draw calls.
  InitPool(world->enemies);
  InitPool(world->playerShots);
  InitPool(world->enemyBullets);
  InitPool(world->effects);
  world->enemyCount = 0;
  world->shotCount = 0;
  world->bulletCount = 0;
  world->effectCount = 0;
  world->player.hp = 9;
  world->player.x = 500;
  world->player.y = 100;
  world->flowState = Playing;
  world->warningAlpha = 255;
  world->fadeLevel = 255;
  world->gameOverFade = 255;
  world->hudAlpha = 255;
  world->scoreMultiplier = 1.0;
  world->score = 888888888;
  world->backdrop.stage = 1;

  ClearDrawTarget();
  DrawWorld(world);
  // Daylight sky at the top; the lit digits of the score in the HUD.
  EXPECT_GT(scenetest::Brightness(0, 0, 200, 60), 200LL * 60 * 60);
  // A strip 81 pixels wide: nine digits 9 pixels apart starting at x 230, on the digit row at y
  // 458.
  const long long digitsLit = scenetest::Brightness(230, 458, 81, 13);

  // A spark drawn additively over the sky brightens it where it lands.
  Effect* spark = PoolAppend(world->effects, world->effectCount);
  *spark = Effect{};
  spark->kind = kEffectHitSpark;
  spark->x = 320;
  spark->y = 200;
  spark->age = 4;
  // Measured on the frame already drawn, before the spark is. The spark at (320, 200) lands at
  // (276, 184) with the hit spark's offset, overlapping this region.
  const long long skyOnly = scenetest::Brightness(290, 190, 60, 20);
  ClearDrawTarget();
  DrawWorld(world);
  EXPECT_GT(scenetest::Brightness(290, 190, 60, 20), skyOnly);

  // Eights light more of the digit cells than ones do.
  world->score = 111111111;
  ClearDrawTarget();
  DrawWorld(world);
  EXPECT_LT(scenetest::Brightness(230, 458, 81, 13), digitsLit);

  // The stage intro's first frame: all black.
  world->flowState = StageIntro;
  world->flowTimer = 90;
  ClearDrawTarget();
  DrawWorld(world);
  for (const auto& [x, y] : {std::pair{5, 5}, std::pair{320, 240}, std::pair{100, 450}}) {
    // Allows a few levels of rounding above pure black.
    EXPECT_LE(scenetest::BrightestChannel(x, y), 4) << x << "," << y;
  }
}

}  // namespace
