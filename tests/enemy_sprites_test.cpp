// Enemy sprites: the picture, cell and placement of every image type, hit
// flashes, death fades, the boss pieces, and the stage bosses' white-out and
// giant explosion, checked on the recorded draw calls with stand-in pictures.
#include "view/enemy_sprites.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "enemies/enemy.h"
#include "platform/draw.h"
#include "scene_test_support.h"

namespace {

using scenetest::Named;
using scenetest::PictureName;

// A recorded draw call reduced to the fields the tests compare: picture name with cell, position,
// rotation scale and angle, blend mode and blend parameter.
struct Call {
  std::string name;  // "path#cell", or "blend" for a blend change
  DrawCallKind kind;
  int x, y;
  double scale, angle;
  int mode, param;
};

// Records only the calls made inside step. Blend changes are dropped unless withBlends is set, and
// they are named "blend" since they carry no picture.
template <typename Step>
std::vector<Call> Recorded(Step step, bool withBlends = false) {
  SetDrawCallRecording(true);
  step();
  SetDrawCallRecording(false);
  std::vector<Call> calls;
  for (const DrawCall& c : RecordedDrawCalls()) {
    if (c.kind == DrawCallKind::Blend && !withBlends) {
      continue;
    }
    const std::string name = c.kind == DrawCallKind::Blend ? "blend" : PictureName(c.image);
    calls.push_back({name, c.kind, c.x, c.y, c.scale, c.angle, c.blendMode, c.blendParam});
  }
  return calls;
}

// Picture names and blends in draw order, for compact comparisons:
// "path#cell@opacity" (mode 1), "+..." for additive, "=..." for no blend.
std::vector<std::string> Summary(const std::vector<Call>& calls) {
  // Alpha blending (mode 1) gets no prefix. For example, an additive glow at full opacity reads
  // "+image/enemy/enemy10_burst.dat#0@255".
  std::vector<std::string> out;
  for (const Call& c : calls) {
    std::string text;
    if (c.mode == kBlendAdd) {
      text += '+';
    } else if (c.mode == kBlendNone) {
      text += '=';
    }
    text += c.name;
    text += '@';
    text += std::to_string(c.param);
    out.push_back(text);
  }
  return out;
}

// Looks at the last blend change still held from the latest recording and checks that it switches
// blending off with parameter 0. A draw that left alpha or additive blending on fails here, as
// does a draw that made no blend change at all.
void ExpectBlendRestored() {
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

class EnemySpritesTest : public ::testing::Test {
 protected:
  void TearDown() override { SetDrawCallRecording(false); }

  // ConstructEnemy runs at (0, 0) and the position is set afterwards, so edge placement can't move
  // the body. Hit points start at 100 of 100, so damage-dependent pictures begin at their first
  // stage.
  Enemy& Make(int type, double x = 320.0, double y = 200.0) {
    enemy_ = std::make_unique<Enemy>();
    ConstructEnemy(enemy_.get(), 0, 0, type);
    enemy_->x = x;
    enemy_->y = y;
    enemy_->maxHitPoints = 100;
    enemy_->hitPoints = 100;
    return *enemy_;
  }
  std::vector<Call> Draw(bool withBlends = false) {
    return Recorded([&] { DrawEnemy(*enemy_); }, withBlends);
  }

  scenetest::FakeBanks banks_;
  std::unique_ptr<Enemy> enemy_;
};

// --- The sprite table ---------------------------------------------------------------

struct SpriteCase {
  int imageType;
  const char* normal;
  // Also used with the one-argument Named for overlay types, whose pictures are single.
  const char* white;  // nullptr: nothing drawn while flashing
  bool animated;      // strip picture: the cell is the animation cell
  bool overlay;       // the white picture goes over the normal one
  // Offset from the point given to DrawEnemySprite to where the picture is drawn; it is the same
  // for the normal and the white picture.
  int dx, dy;
};
// Names a failing parameter by its image type instead of letting gtest print the struct's bytes.
void PrintTo(const SpriteCase& c, std::ostream* os) {
  *os << "image type " << c.imageType;
}

class SpriteTableTest : public EnemySpritesTest,
                        public ::testing::WithParamInterface<SpriteCase> {};

// Each type is drawn at (400, 250), cell 1, three ways. Flash 0 draws the normal picture with
// alpha 77. Flash 255 draws the white picture in its place, or for overlay types the normal
// picture plus the white one at a fixed 128, or nothing when there is no white picture.
TEST_P(SpriteTableTest, NormalAndWhitePicturesAtTheirOffsets) {
  const SpriteCase c = GetParam();
  const int cell = 1;
  // Single pictures always show cell 0, so cell 1 only reaches strip pictures.
  const int shownCell = c.animated ? cell : 0;

  std::vector<Call> calls = Recorded([&] { DrawEnemySprite(400, 250, c.imageType, cell, 0, 77); });
  ExpectBlendRestored();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].name, Named(c.normal, shownCell));
  EXPECT_EQ(calls[0].x, 400 + c.dx);
  EXPECT_EQ(calls[0].y, 250 + c.dy);
  EXPECT_EQ(calls[0].mode, kBlendAlpha);
  EXPECT_EQ(calls[0].param, 77);

  calls = Recorded([&] { DrawEnemySprite(400, 250, c.imageType, cell, 255, 77); });
  ExpectBlendRestored();
  std::vector<std::string> expected;
  if (c.overlay) {
    expected = {Named(c.normal) + "@77", Named(c.white) + "@128"};
  } else if (c.white != nullptr) {
    expected = {Named(c.white, shownCell) + "@77"};
  }
  EXPECT_EQ(Summary(calls), expected);
  for (const Call& call : calls) {
    EXPECT_EQ(call.x, 400 + c.dx);
    EXPECT_EQ(call.y, 250 + c.dy);
  }

  // Any other flash value is no flash.
  calls = Recorded([&] { DrawEnemySprite(400, 250, c.imageType, cell, 1, 255); });
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].name, Named(c.normal, shownCell));
}

INSTANTIATE_TEST_SUITE_P(
    EveryImageType, SpriteTableTest,
    ::testing::Values(
        SpriteCase{0, "image/enemy/enemy1.dat", "image/enemy/enemy1_m.dat", false, false, -61, -26},
        SpriteCase{1, "image/enemy/enemy2.dat", "image/enemy/enemy2_m.dat", true, false, -74, -25},
        SpriteCase{2, "image/enemy/enemy3.dat", "image/enemy/enemy3_m.dat", true, false, -60, -20},
        SpriteCase{3, "image/enemy/enemy4.dat", "image/enemy/enemy4_m.dat", true, false, -35, -24},
        SpriteCase{4, "image/enemy/enemy5.dat", "image/enemy/enemy5_m.dat", false, false, -90, -60},
        SpriteCase{5, "image/enemy/enemy6.dat", "image/enemy/enemy6_m.dat", true, false, -50, -44},
        SpriteCase{6, "image/enemy/enemy7.dat", "image/enemy/enemy7_m.dat", true, false, -90, -65},
        SpriteCase{7, "image/enemy/enemy8.dat", "image/enemy/enemy8_m.dat", true, false, -70, -57},
        SpriteCase{8, "image/enemy/enemy10.dat", "image/enemy/enemy10_m.dat", false, false, -91,
                   -44},
        SpriteCase{9, "image/enemy/enemy11.dat", "image/enemy/enemy11_m.dat", false, false, -40,
                   -40},
        SpriteCase{111, "image/enemy/midboss1.dat", "image/enemy/midboss1_m.dat", false, false, -98,
                   -57},
        SpriteCase{142, "image/enemy/midboss2/midboss2_1.dat",
                   "image/enemy/midboss2/midboss2_1_m.dat", true, false, -57, -40},
        SpriteCase{143, "image/enemy/midboss2/midboss2_2.dat",
                   "image/enemy/midboss2/midboss2_2_m.dat", true, false, -57, -40},
        SpriteCase{144, "image/enemy/midboss2/midboss2_3.dat",
                   "image/enemy/midboss2/midboss2_3_m.dat", true, false, -57, -40},
        SpriteCase{145, "image/enemy/midboss2/midboss2_4.dat", nullptr, false, false, -57, -40},
        SpriteCase{181, "image/enemy/enemy9.dat", "image/enemy/enemy9_m.dat", false, false, -137,
                   -93},
        SpriteCase{102, "image/enemy/boss/boss1_4.dat", "image/enemy/boss/boss1_m_4.dat", false,
                   true, -177, -100},
        SpriteCase{103, "image/enemy/boss/boss1_2.dat", "image/enemy/boss/boss1_m_2.dat", false,
                   true, -177, -100},
        SpriteCase{104, "image/enemy/boss/boss1_1.dat", "image/enemy/boss/boss1_m_1.dat", false,
                   true, -177, -100},
        SpriteCase{105, "image/enemy/boss/boss1_5.dat", "image/enemy/boss/boss1_m_5.dat", false,
                   true, -177, -100},
        SpriteCase{106, "image/enemy/boss/boss1_3.dat", "image/enemy/boss/boss1_m_3.dat", false,
                   true, -177, -100},
        SpriteCase{121, "image/enemy/boss2.dat", "image/enemy/boss2_m.dat", false, true, -193,
                   -170},
        SpriteCase{176, "image/enemy/boss3/boss3_2.dat", "image/enemy/boss3/boss3_2_m.dat", false,
                   true, -201, -230},
        SpriteCase{177, "image/enemy/boss3/boss3_3.dat", "image/enemy/boss3/boss3_3_m.dat", false,
                   true, -201, -230}));

// The boss classes 101, 141 and 151 have no picture of their own here. Like 10, 107, 146, 175, 178
// and out-of-range types, they draw nothing with or without a flash.
TEST_F(EnemySpritesTest, UnknownTypesAndUnloadedCellsDrawNothing) {
  for (int type : {-1, 10, 100, 101, 107, 141, 146, 151, 175, 178, 999}) {
    EXPECT_TRUE(Recorded([&] { DrawEnemySprite(100, 100, type, 0, 255, 255); }).empty()) << type;
    EXPECT_TRUE(Recorded([&] { DrawEnemySprite(100, 100, type, 0, 0, 255); }).empty()) << type;
  }
  // enemy2 has 7 cells, enemy7 4: a cell past the strip is never looked up.
  const struct { int type, cell; } beyond[] = {{1, 7}, {1, -1}, {6, 4}, {142, 4}, {3, 5}};
  // Cells outside a strip, negative ones included, draw nothing in either the normal or the
  // flashing case.
  for (const auto& b : beyond) {
    EXPECT_TRUE(Recorded([&] { DrawEnemySprite(100, 100, b.type, b.cell, 0, 255); }).empty())
        << b.type << " cell " << b.cell;
    EXPECT_TRUE(Recorded([&] { DrawEnemySprite(100, 100, b.type, b.cell, 255, 255); }).empty())
        << b.type << " cell " << b.cell;
  }
  // A single picture ignores the cell altogether.
  const std::vector<Call> calls = Recorded([&] { DrawEnemySprite(100, 100, 0, 99, 0, 255); });
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].name, Named("image/enemy/enemy1.dat"));
}

// Type 8 flashing at (300, 200) with opacity 0 draws two additive glows at full opacity, at (225,
// 130) and (285, 155). The white picture comes last, at the requested opacity 0. Cell 1 draws only
// the plain single picture, with no glow.
TEST_F(EnemySpritesTest, BurstCraftGlowsAdditivelyUnderItsFirstCell) {
  std::vector<Call> calls = Recorded([&] { DrawEnemySprite(300, 200, 8, 0, 255, 0); });
  const std::vector<std::string> expected = {
      "+image/enemy/enemy10_burst.dat#0@255",
      "+image/enemy/enemy10_burst.dat#0@255",
      "image/enemy/enemy10_m.dat#0@0",
  };
  EXPECT_EQ(Summary(calls), expected);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].x, 225);
  EXPECT_EQ(calls[0].y, 130);
  EXPECT_EQ(calls[1].x, 285);
  EXPECT_EQ(calls[1].y, 155);
  ExpectBlendRestored();

  calls = Recorded([&] { DrawEnemySprite(300, 200, 8, 1, 0, 255); });
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].name, Named("image/enemy/enemy10.dat"));
}

// --- Ordinary enemies and mid-bosses -------------------------------------------------

struct BodyCase {
  int type;
  int hitFlash;
  // Set together with defeated in each case; the cases with killHandled 0 vary only deathTimer.
  int killHandled;
  int deathTimer;
  std::vector<std::string> expected;
};
void PrintTo(const BodyCase& c, std::ostream* os) {
  *os << "type " << c.type << " flash " << c.hitFlash << " kill " << c.killHandled << " timer "
      << c.deathTimer;
}

class BodyTest : public EnemySpritesTest, public ::testing::WithParamInterface<BodyCase> {};

// The fractional centre (320.9, 200.9) shows that ordinary bodies are drawn as plain image calls,
// never rotated or blend-only.
TEST_P(BodyTest, FlashAndDeathFadeByType) {
  const BodyCase& c = GetParam();
  Enemy& e = Make(c.type, 320.9, 200.9);
  e.hitFlash = static_cast<std::uint8_t>(c.hitFlash);
  e.killHandled = static_cast<std::uint8_t>(c.killHandled);
  e.defeated = static_cast<std::uint8_t>(c.killHandled);
  e.deathTimer = c.deathTimer;
  const std::vector<Call> calls = Draw();
  EXPECT_EQ(Summary(calls), c.expected);
  for (const Call& call : calls) {
    EXPECT_EQ(call.kind, DrawCallKind::Image);
  }
}

// After the kill the white picture fades with deathTimer. Type 4 uses a 16-frame fade: 8 gives
// 8/16*255 = 127, and 1 gives 15. Type 111 at 60 gives 127, type 141 at 30 gives 63 and type 181
// at 10 gives 4. Only flash value 1 flashes ordinary types, and type 50 draws nothing.
INSTANTIATE_TEST_SUITE_P(
    Bodies, BodyTest,
    ::testing::Values(BodyCase{0, 0, 0, 0, {"image/enemy/enemy1.dat#0@255"}},
                      BodyCase{0, 1, 0, 0, {"image/enemy/enemy1_m.dat#0@255"}},
                      BodyCase{0, 2, 0, 0, {"image/enemy/enemy1.dat#0@255"}},  // only 1 flashes
                      // After the kill: white, fading out over 16 frames.
                      BodyCase{4, 0, 1, 16, {"image/enemy/enemy5_m.dat#0@255"}},
                      BodyCase{4, 0, 1, 8, {"image/enemy/enemy5_m.dat#0@127"}},
                      BodyCase{4, 0, 1, 1, {"image/enemy/enemy5_m.dat#0@15"}},
                      BodyCase{4, 0, 1, 0, {"image/enemy/enemy5_m.dat#0@0"}},
                      // Defeated but not yet awarded: still the normal sprite.
                      BodyCase{9, 0, 0, 16, {"image/enemy/enemy11.dat#0@255"}},
                      BodyCase{111, 1, 0, 0, {"image/enemy/midboss1_m.dat#0@255"}},
                      BodyCase{111, 0, 1, 60, {"image/enemy/midboss1_m.dat#0@127"}},
                      BodyCase{181, 0, 1, 300, {"image/enemy/enemy9_m.dat#0@127"}},
                      BodyCase{
                          181, 0, 1, 10, {"image/enemy/enemy9_m.dat#0@4"}},  // no white-out for 181
                      BodyCase{141, 0, 1, 120, {"image/enemy/midboss2/midboss2_4.dat#0@255"}},
                      BodyCase{141, 1, 1, 30, {"image/enemy/midboss2/midboss2_4.dat#0@63"}},
                      BodyCase{50, 1, 0, 0, {}}));

// The centre is truncated to (100, 50), and enemy4's offset (-35, -24) puts the picture at (65,
// 26). animFrame 4 picks cell 4 of the strip.
TEST_F(EnemySpritesTest, BodyIsPlacedByItsTruncatedCentre) {
  Make(3, 100.99, 50.5).animFrame = 4;
  const std::vector<Call> calls = Draw();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].name, Named("image/enemy/enemy4.dat", 4));
  EXPECT_EQ(calls[0].x, 65);
  EXPECT_EQ(calls[0].y, 26);
}

TEST_F(EnemySpritesTest, Midboss2DamageStagesAtIntegerDivisionThresholds) {
  // 1003 / 2 = 501 and 1003 / 5 = 200.
  const struct {
    int hp;
    const char* picture;
  } cases[] = {
      {1003, "image/enemy/midboss2/midboss2_1.dat"}, {501, "image/enemy/midboss2/midboss2_1.dat"},
      {500, "image/enemy/midboss2/midboss2_2.dat"},  {200, "image/enemy/midboss2/midboss2_2.dat"},
      {199, "image/enemy/midboss2/midboss2_3.dat"},  {0, "image/enemy/midboss2/midboss2_3.dat"},
  };
  for (const auto& c : cases) {
    Enemy& e = Make(141);
    // At the default centre (320, 200) the stage offset (-57, -40) gives (263, 160) for every
    // stage.
    e.maxHitPoints = 1003;
    e.hitPoints = c.hp;
    e.animFrame = 2;
    std::vector<Call> calls = Draw();
    ASSERT_EQ(calls.size(), 1u) << c.hp;
    EXPECT_EQ(calls[0].name, Named(c.picture, 2)) << c.hp;
    EXPECT_EQ(calls[0].x, 263);
    EXPECT_EQ(calls[0].y, 160);
    EXPECT_EQ(calls[0].param, 255);
    // Any nonzero hitFlash shows the white picture of the same stage.
    e.hitFlash = 3;
    calls = Draw();
    ASSERT_EQ(calls.size(), 1u);
    std::string white = c.picture;
    white.replace(white.find(".dat"), 4, "_m.dat");
    EXPECT_EQ(calls[0].name, Named(white.c_str(), 2)) << c.hp;
  }
}

// --- Boss 1 -------------------------------------------------------------------------------

TEST_F(EnemySpritesTest, Boss1DestroyedPiecesFadeUnderTheFlashingSurvivors) {
  // Pieces 0..4 use boss1_4, boss1_2, boss1_1, boss1_5 and boss1_3. Destroyed pieces come first,
  // from 4 down, at partTimers/60*255: 60 gives 255 and 30 gives 127. Survivors follow in the same
  // descending order, each adding its white picture at 128 when its partFlash is nonzero.
  Enemy& e = Make(101);
  const int hp[5] = {10, 0, 0, 10, 0};  // pieces 1 and 4 destroyed; the core's hp is ignored
  const int timers[5] = {0, 30, 50, 0, 60};
  const int flash[5] = {0, 0, 1, 4, 0};
  for (int k = 0; k < 5; ++k) {
    e.partHitPoints[k] = hp[k];
    e.partTimers[k] = timers[k];
    e.partFlash[k] = flash[k];
  }
  const std::vector<Call> calls = Draw();
  const std::vector<std::string> expected = {
      // The white-out, drawn but invisible while the boss lives.
      "image/etc/white.dat#0@0",
      // Remains, pieces 4 and 1, by their own 60-frame fades.
      "image/enemy/boss/boss1_3.dat#0@255",
      "image/enemy/boss/boss1_2.dat#0@127",
      // Survivors 3, 2 (the core), 0, each flashing on its own.
      "image/enemy/boss/boss1_5.dat#0@255",
      "image/enemy/boss/boss1_m_5.dat#0@128",
      "image/enemy/boss/boss1_1.dat#0@255",
      "image/enemy/boss/boss1_m_1.dat#0@128",
      "image/enemy/boss/boss1_4.dat#0@255",
  };
  EXPECT_EQ(Summary(calls), expected);
  // Starts at 1 because calls[0] is the white-out, which is not placed by the boss centre.
  for (std::size_t i = 1; i < calls.size(); ++i) {
    const Call& call = calls[i];
    EXPECT_EQ(call.x, 320 - 177);
    EXPECT_EQ(call.y, 200 - 100);
  }
}

// Piece 0 is destroyed with no fade time left, so it is not drawn. The four survivors fade at
// deathTimer/600*255: 300 gives 127. Their partFlash of 9 is ignored once the kill is handled.
TEST_F(EnemySpritesTest, Boss1AfterTheKillFadesItsSurvivorsWithoutFlash) {
  Enemy& e = Make(101);
  for (int k = 0; k < 5; ++k) {
    e.partHitPoints[k] = k == 0 ? 0 : 5;
    e.partFlash[k] = 9;
  }
  e.defeated = 1;
  e.killHandled = 1;
  e.deathTimer = 300;
  std::vector<Call> calls = Draw();
  // Too early for the white-out and the giant explosion.
  const std::vector<std::string> expected = {
      "image/enemy/boss/boss1_3.dat#0@127", "image/enemy/boss/boss1_5.dat#0@127",
      "image/enemy/boss/boss1_1.dat#0@127", "image/enemy/boss/boss1_2.dat#0@127"};
  EXPECT_EQ(Summary(calls), expected);

  // Past the white-out's peak the defeated body is gone; 90 still shows it.
  e.deathTimer = 90;
  // At 90 there are five calls: the white-out plus the four pieces.
  calls = Draw();
  EXPECT_EQ(calls.size(), 5u);
  e.deathTimer = 89;
  calls = Draw();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].name, Named("image/etc/white.dat"));
}

// --- Boss 3 -------------------------------------------------------------------------------

TEST_F(EnemySpritesTest, Boss3BodyAnswersOnlyOuterPartsInItsMiddlePhase) {
  // The piece's white picture appears whenever any partFlash is nonzero. The body flashes for
  // piece 0 or 1 at any hit points, but for piece 2 only outside the middle phase: 50 and 19
  // flash, while 49 and 20 don't.
  const struct {
    int hp;  // of 100
    int flash[3];
    bool pieceFlashes, bodyFlashes;
  } cases[] = {
      {100, {0, 0, 1}, true, true}, {50, {0, 0, 1}, true, true},   {49, {0, 0, 1}, true, false},
      {20, {0, 0, 1}, true, false}, {19, {0, 0, 1}, true, true},   {40, {1, 0, 0}, true, true},
      {40, {0, 2, 0}, true, true},  {40, {0, 0, 0}, false, false},
  };
  for (const auto& c : cases) {
    Enemy& e = Make(151);
    e.hitPoints = c.hp;
    e.partHitPoints[2] = 10;
    for (int k = 0; k < 3; ++k) {
      e.partFlash[k] = c.flash[k];
    }
    std::vector<std::string> expected = {"image/etc/white.dat#0@0",
                                         "image/enemy/boss3/boss3_3.dat#0@255"};
    if (c.pieceFlashes) {
      expected.push_back("image/enemy/boss3/boss3_3_m.dat#0@128");
    }
    expected.push_back("image/enemy/boss3/boss3_2.dat#0@255");
    if (c.bodyFlashes) {
      expected.push_back("image/enemy/boss3/boss3_2_m.dat#0@128");
    }
    EXPECT_EQ(Summary(Draw()), expected) << "hp " << c.hp;
  }
}

// The lost piece fades at 45/60*255 = 191 and ignores its flash, while piece 2's flash still
// lights the body at full hit points. After the kill at timer 450, both pictures read 450/600*255
// = 191, and no white-out is drawn yet.
TEST_F(EnemySpritesTest, Boss3LostPieceFadesAndTheKillFadesWhatRemains) {
  Enemy& e = Make(151);
  e.partHitPoints[2] = 0;
  e.partTimers[2] = 45;
  e.partFlash[2] = 3;
  EXPECT_EQ(Summary(Draw()),
            (std::vector<std::string>{
                "image/etc/white.dat#0@0", "image/enemy/boss3/boss3_3.dat#0@191",
                "image/enemy/boss3/boss3_2.dat#0@255", "image/enemy/boss3/boss3_2_m.dat#0@128"}));

  e.partHitPoints[2] = 10;
  e.partTimers[2] = 0;
  e.defeated = 1;
  e.killHandled = 1;
  e.deathTimer = 450;
  EXPECT_EQ(Summary(Draw()), (std::vector<std::string>{"image/enemy/boss3/boss3_3.dat#0@191",
                                                       "image/enemy/boss3/boss3_2.dat#0@191"}));
}

// --- The stage bosses' finale -----------------------------------------------------------

TEST_F(EnemySpritesTest, Boss2WhiteOverlayStaysAtHalfThroughItsFade) {
  // The normal picture fades with deathTimer/600*255 while the white overlay stays at 128. The
  // filter keeps only boss2 pictures, dropping the white-out and the explosion.
  Enemy& e = Make(121);
  e.defeated = 1;
  e.killHandled = 1;
  for (int timer : {600, 400, 200, 91}) {
    e.deathTimer = timer;
    std::vector<Call> calls = Draw();
    std::vector<Call> body;
    for (const Call& c : calls) {
      if (c.name.rfind("image/enemy/boss2", 0) == 0) {
        body.push_back(c);
      }
    }
    ASSERT_EQ(body.size(), 2u) << timer;
    EXPECT_EQ(body[0].name, Named("image/enemy/boss2.dat"));
    EXPECT_EQ(body[0].param, static_cast<int>(timer / 600.0 * 255.0));
    EXPECT_EQ(body[1].name, Named("image/enemy/boss2_m.dat"));
    EXPECT_EQ(body[1].param, 128);
  }
}

struct FinaleCase {
  int type;
  int deathTimer;
  int white;      // opacity of the white-out, -1 when not drawn
  int explosion;  // giant explosion cell, -1 when not drawn
};
void PrintTo(const FinaleCase& c, std::ostream* os) {
  *os << "type " << c.type << " timer " << c.deathTimer;
}

class FinaleTest : public EnemySpritesTest, public ::testing::WithParamInterface<FinaleCase> {};

TEST_P(FinaleTest, WhiteOutBelowAndGiantExplosionAboveTheBoss) {
  // The centre (320.5, 200.25) truncates to (320, 200) for the explosion. The white-out sits at
  // the origin with alpha blending and is drawn first; the explosion is drawn last.
  const FinaleCase c = GetParam();
  Enemy& e = Make(c.type, 320.5, 200.25);
  e.partHitPoints[2] = 10;
  if (c.deathTimer > 0) {
    e.defeated = 1;
    e.killHandled = 1;
  }
  e.deathTimer = c.deathTimer;
  const std::vector<Call> calls = Draw();
  ASSERT_FALSE(calls.empty());
  const Call& first = calls.front();
  if (c.white >= 0) {
    EXPECT_EQ(first.name, Named("image/etc/white.dat"));
    EXPECT_EQ(first.x, 0);
    EXPECT_EQ(first.y, 0);
    EXPECT_EQ(first.mode, kBlendAlpha);
    EXPECT_EQ(first.param, c.white);
  } else {
    EXPECT_NE(first.name, Named("image/etc/white.dat"));
  }
  const Call& last = calls.back();
  if (c.explosion >= 0) {
    EXPECT_EQ(last.name, Named("image/effect/explosion3.dat", c.explosion));
    EXPECT_EQ(last.kind, DrawCallKind::ImageRotated);
    EXPECT_EQ(last.x, 320);
    EXPECT_EQ(last.y, 200);
    EXPECT_DOUBLE_EQ(last.scale, 3.0);
    EXPECT_DOUBLE_EQ(last.angle, 0.0);
    EXPECT_EQ(last.mode, kBlendNone);
  } else {
    EXPECT_EQ(last.name.rfind("image/effect/explosion3.dat", 0), std::string::npos);
  }
  ExpectBlendRestored();
}

// Alive bosses draw the white-out at 0. After the kill nothing appears until the timer drops below
// 180, then opacity climbs by 255/90 per frame: 165 gives 42, 150 gives 85 and 90 gives 255. The
// explosion shows at 179 to 151 and is gone by 150.
INSTANTIATE_TEST_SUITE_P(
    StageBosses, FinaleTest,
    ::testing::Values(FinaleCase{101, 0, 0, -1},  // alive: a = 180, opacity 0
                      FinaleCase{121, 600, -1, -1}, FinaleCase{151, 181, -1, -1},
                      FinaleCase{101, 180, -1, -1},  // a = 0: not yet
                      FinaleCase{121, 179, 2, 1}, FinaleCase{151, 165, 42, 21},
                      FinaleCase{101, 151, 82, 41}, FinaleCase{121, 150, 85, -1},
                      FinaleCase{151, 90, 255, -1}, FinaleCase{101, 1, 3, -1},
                      // Mid-bosses never white out.
                      FinaleCase{111, 100, -1, -1}, FinaleCase{181, 100, -1, -1},
                      FinaleCase{141, 100, -1, -1}));

}  // namespace
