// The sprite painter table: every ship, enemy, boss, shot, bullet, effect
// and pickup picture, with the size each single picture must have and why.
#include "paint_sprites.h"
#include "assetgen.h"
#include "paint_util.h"

namespace sprites {
namespace {

// Fixes the pose and colour band at compile time, so each table entry gets its own function with
// the common painter signature (cr, cell, cells, w, h). The table's reasons tie pose 0 to moving
// right, 1 to neutral and 2 to moving left. Band is the set number 1 to 3 that SHIP_SET passes in.
template <int Pose, int Band>
void Ship(cairo_t* cr, int cell, int, int, int) {
  // Only the cell index is forwarded; cells, w and h are ignored. PaintShip decides how each cell
  // differs.
  PaintShip(cr, Pose, Band, cell);
}

// One sword painter per band, with the same signature trick as Ship so it can sit in the table
// beside the three ship poses.
template <int Band>
void Sword(cairo_t* cr, int cell, int, int, int) {
  // The cell is forwarded, since the sword sheet is cut into cells like the ship sheets.
  PaintSword(cr, Band, cell);
}

// Shots are single pictures, so every argument but the context is dropped. Type 0 to 6 follows the
// table: the straight shot, four tilted bolts, the big shot and the wave.
template <int Type>
void Shot(cairo_t* cr, int, int, int, int) {
  // The table supplies the fixed canvas per type, for example 32 x 12 for types 1 and 2.
  PaintShot(cr, Type);
}

// Hp runs 0 to 9, one instance per GAUGE entry, and each paints one whole 200 x 92 picture.
template <int Hp>
void Gauge(cairo_t* cr, int, int, int, int) {
  PaintHpGauge(cr, Hp);
}

// Piece is the boss part index. The table does not map file numbers to pieces in order: boss1_1
// uses piece 2, boss1_2 piece 1, boss1_3 piece 4, boss1_4 piece 0 and boss1_5 piece 3. The white
// files repeat that mapping.
template <int Piece>
void Boss1(cairo_t* cr, int, int, int, int) {
  PaintBoss1Piece(cr, Piece);
}

// Damage picks the state: 0 intact, 1 damaged, 2 wrecked and 3 dying. The first three are cut
// sheets, so the cell is forwarded.
template <int Damage>
void Midboss2(cairo_t* cr, int cell, int, int, int) {
  // Damage 3 is used only for the single 115 x 80 picture midboss2_4.
  PaintMidboss2(cr, Damage, cell);
}

// Unlike the other wrappers, this one forwards cell, cells, w and h. PaintExplosion can therefore
// work out where the cell falls in its sequence and how big the canvas is. Variants 0 to 4 cover
// explosion1_1 to explosion1_3, explosion2 and explosion3.
template <int Variant>
void Explosion(cairo_t* cr, int cell, int cells, int w, int h) {
  PaintExplosion(cr, Variant, cell, cells, w, h);
}

// Kind 0 is the shot power pickup, 1 the option pickup and 2 the hit point pickup. Like Explosion,
// it gets the full cell count and size.
template <int Kind>
void Pickup(cairo_t* cr, int cell, int cells, int w, int h) {
  PaintPickup(cr, Kind, cell, cells, w, h);
}

// The hit-flash variant: the normal picture, then turned white in place, so
// its silhouette is exactly the normal one.
template <PaintFn Normal>
void White(cairo_t* cr, int cell, int cells, int w, int h) {
  // Normal receives exactly the same arguments, so a cut sheet's white cell k matches its normal
  // cell k.
  Normal(cr, cell, cells, w, h);
  // This must run after Normal, because it whitens what is already on the surface. Normal can be
  // any PaintFn, including a template instance such as Midboss2<1> or Boss1<2>.
  paint::WhiteOut(cr);
}

// Expands to four entries for band B: moving right, neutral, moving left and the sword. The #B
// stringises the band into each path, so SHIP_SET(2) yields player_f2.dat, player_2.dat,
// player_b2.dat and player_sword2.dat. All four give width and height 0 and state their cut size
// in the reason.
#define SHIP_SET(B)                                                                            \
  {"image/player/player_f" #B ".dat", 0, 0,                                                    \
   "cut 100 x 67: ship moving right, drawn at "                                                \
   "(x - 50, y - 33), core 10 px above y",                                                     \
   Ship<0, B>},                                                                                \
      {"image/player/player_" #B ".dat", 0, 0,                                                 \
       "cut 90 x 80: neutral ship at (x - 45, y - 40), core 10 px above y", Ship<1, B>},       \
      {"image/player/player_b" #B ".dat", 0, 0,                                                \
       "cut 72 x 72: ship moving left at (x - 36, y - 36), core 10 px above y", Ship<2, B>},   \
  {                                                                                            \
    "image/player/player_sword" #B ".dat", 0, 0,                                               \
        "cut 200 x 150 at (x - 90, y - 110): blade arcs around the cutting circle (110, 100)", \
        Sword<B>                                                                               \
  }

// One fixed 200 x 92 entry per gauge level. GAUGE(7) gives the path hp7.dat and the painter
// Gauge<7>. The table uses it for 0 to 9, which must stay in line with the Hp levels PaintHpGauge
// draws.
#define GAUGE(N)                                                                               \
  {                                                                                            \
    "image/player/hp/hp" #N ".dat", 200, 92,                                                   \
        "200 x 92: drawn at (0, 388), fills to the bottom edge inside the HUD area (0..324), " \
        "holds "                                                                               \
        "the multiplier digits at (50..81, 438..456)",                                         \
        Gauge<N>                                                                               \
  }

// Shared by all ten boss 1 entries, normal and white, since each piece uses the same 354 x 200
// canvas and anchor.
constexpr const char* kBoss1Reason =
    "354 x 200: boss 1 canvas drawn at (x - 177, y - 100); holds one piece on its hit circle";
// Shared by the body and arm pictures of boss 3 and their white versions. The three hit circles
// are in canvas coordinates.
constexpr const char* kBoss3Reason =
    "402 x 461: boss 3 canvas drawn at (x - 201, y - 230), hit circles (251, 180), (231, 330), "
    "(81, 125)";

// Each entry gives an output path, a fixed width and height, a text giving the size and placement,
// and the painter. Entries with width and height 0 pair with a reason starting "cut W x H", so the
// cell size appears in the text. Each white "_m" entry wraps the painter of the picture beside it
// with White and repeats its size, so the flash lines up pixel for pixel.
const PainterEntry kSprites[] = {
    SHIP_SET(1),
    SHIP_SET(2),
    SHIP_SET(3),
    GAUGE(0),
    GAUGE(1),
    GAUGE(2),
    GAUGE(3),
    GAUGE(4),
    GAUGE(5),
    GAUGE(6),
    GAUGE(7),
    GAUGE(8),
    GAUGE(9),
    {"image/player/hp/score_mul.dat", 12, 18, "cut 12 x 18: digits 0..9 and the separator",
     PaintScoreMul},
    {"image/player/option.dat", 34, 38, "cut 34 x 38: 30 cells of a 60-frame spin, centred",
     PaintOption},
    {"image/player/bullet.dat", 24, 8, "24 x 8: shot type 0, top-left at the shot, flies right",
     Shot<0>},
    {"image/player/bullet15.dat", 32, 12,
     "32 x 12: drawn at (X - 16, Y - 6), bolt tilted -15 degrees", Shot<1>},
    {"image/player/bullet-15.dat", 32, 12,
     "32 x 12: drawn at (X - 16, Y - 6), bolt tilted +15 degrees", Shot<2>},
    {"image/player/bullet30.dat", 30, 20,
     "30 x 20: drawn at (X - 15, Y - 10), bolt tilted -30 degrees", Shot<3>},
    {"image/player/bullet-30.dat", 30, 20,
     "30 x 20: drawn at (X - 15, Y - 10), bolt tilted +30 degrees", Shot<4>},
    {"image/player/bulletbig.dat", 80, 20, "80 x 20: drawn at (X - 40, Y - 10), hit radius 35",
     Shot<5>},
    {"image/player/bulletwave.dat", 48, 42, "48 x 42: drawn at (X - 24, Y - 21), hit radius 40",
     Shot<6>},

    {"image/enemy/enemy1.dat", 122, 53, "122 x 53: RED type size; drawn at (X - 61, Y - 26)",
     PaintEnemy1},
    {"image/enemy/enemy1_m.dat", 122, 53, "122 x 53: white silhouette of enemy1",
     White<PaintEnemy1>},
    {"image/enemy/enemy2.dat", 0, 0, "cut 149 x 50: BLUE, cell k sloped k x 30 degrees",
     PaintEnemy2},
    {"image/enemy/enemy2_m.dat", 0, 0, "cut 149 x 50: white silhouette of enemy2",
     White<PaintEnemy2>},
    {"image/enemy/enemy3.dat", 0, 0, "cut 120 x 40: SILVER", PaintEnemy3},
    {"image/enemy/enemy3_m.dat", 0, 0, "cut 120 x 40: white silhouette of enemy3",
     White<PaintEnemy3>},
    {"image/enemy/enemy4.dat", 0, 0, "cut 70 x 49: ENEMY4, rotor over five cells", PaintEnemy4},
    {"image/enemy/enemy4_m.dat", 0, 0, "cut 70 x 49: white silhouette of enemy4",
     White<PaintEnemy4>},
    {"image/enemy/enemy5.dat", 180, 120, "180 x 120: ENEMY5 type size; drawn at (X - 90, Y - 60)",
     PaintEnemy5},
    {"image/enemy/enemy5_m.dat", 180, 120, "180 x 120: white silhouette of enemy5",
     White<PaintEnemy5>},
    {"image/enemy/enemy6.dat", 0, 0, "cut 100 x 88: ENEMY6, wings over two cells", PaintEnemy6},
    {"image/enemy/enemy6_m.dat", 0, 0, "cut 100 x 88: white silhouette of enemy6",
     White<PaintEnemy6>},
    {"image/enemy/enemy7.dat", 0, 0, "cut 180 x 130: ENEMY7 turret, barrel per direction",
     PaintEnemy7},
    {"image/enemy/enemy7_m.dat", 0, 0, "cut 180 x 130: white silhouette of enemy7",
     White<PaintEnemy7>},
    {"image/enemy/enemy8.dat", 0, 0, "cut 140 x 115: ENEMY8, legs over two cells", PaintEnemy8},
    {"image/enemy/enemy8_m.dat", 0, 0, "cut 140 x 115: white silhouette of enemy8",
     White<PaintEnemy8>},
    {"image/enemy/enemy9.dat", 275, 187,
     "275 x 187: MIDBOSS3 type size; drawn at (X - 137, Y - 93)", PaintEnemy9},
    {"image/enemy/enemy9_m.dat", 275, 187, "275 x 187: white silhouette of enemy9",
     White<PaintEnemy9>},
    {"image/enemy/enemy10.dat", 183, 88, "183 x 88: ENEMY10 type size; drawn at (X - 91, Y - 44)",
     PaintEnemy10},
    {"image/enemy/enemy10_m.dat", 183, 88, "183 x 88: white silhouette of enemy10",
     White<PaintEnemy10>},
    {"image/enemy/enemy10_burst.dat", 90, 90,
     "90 x 90: additive at (X - 75, Y - 70) and (X - 15, Y - 45); centred on the reactor "
     "(-30, -25) and the engine (+30, 0)",
     PaintEnemy10Burst},
    {"image/enemy/enemy11.dat", 81, 81, "81 x 81: ENEMY11 type size; drawn at (X - 40, Y - 40)",
     PaintEnemy11},
    {"image/enemy/enemy11_m.dat", 81, 81, "81 x 81: white silhouette of enemy11",
     White<PaintEnemy11>},
    {"image/enemy/midboss1.dat", 197, 115,
     "197 x 115: MIDBOSS1 type size; drawn at (X - 98, Y - 57)", PaintMidboss1},
    {"image/enemy/midboss1_m.dat", 197, 115, "197 x 115: white silhouette of midboss1",
     White<PaintMidboss1>},
    {"image/enemy/midboss2/midboss2_1.dat", 0, 0, "cut 115 x 80: MIDBOSS2 intact", Midboss2<0>},
    {"image/enemy/midboss2/midboss2_2.dat", 0, 0, "cut 115 x 80: MIDBOSS2 damaged", Midboss2<1>},
    {"image/enemy/midboss2/midboss2_3.dat", 0, 0, "cut 115 x 80: MIDBOSS2 wrecked", Midboss2<2>},
    {"image/enemy/midboss2/midboss2_1_m.dat", 0, 0, "cut 115 x 80: white of midboss2_1",
     White<Midboss2<0>>},
    {"image/enemy/midboss2/midboss2_2_m.dat", 0, 0, "cut 115 x 80: white of midboss2_2",
     White<Midboss2<1>>},
    {"image/enemy/midboss2/midboss2_3_m.dat", 0, 0, "cut 115 x 80: white of midboss2_3",
     White<Midboss2<2>>},
    {"image/enemy/midboss2/midboss2_4.dat", 115, 80,
     "115 x 80: dying MIDBOSS2, drawn at (X - 57, Y - 40) like its cells", Midboss2<3>},

    {"image/enemy/boss/boss1_1.dat", 354, 200, kBoss1Reason, Boss1<2>},
    {"image/enemy/boss/boss1_2.dat", 354, 200, kBoss1Reason, Boss1<1>},
    {"image/enemy/boss/boss1_3.dat", 354, 200, kBoss1Reason, Boss1<4>},
    {"image/enemy/boss/boss1_4.dat", 354, 200, kBoss1Reason, Boss1<0>},
    {"image/enemy/boss/boss1_5.dat", 354, 200, kBoss1Reason, Boss1<3>},
    {"image/enemy/boss/boss1_m_1.dat", 354, 200, kBoss1Reason, White<Boss1<2>>},
    {"image/enemy/boss/boss1_m_2.dat", 354, 200, kBoss1Reason, White<Boss1<1>>},
    {"image/enemy/boss/boss1_m_3.dat", 354, 200, kBoss1Reason, White<Boss1<4>>},
    {"image/enemy/boss/boss1_m_4.dat", 354, 200, kBoss1Reason, White<Boss1<0>>},
    {"image/enemy/boss/boss1_m_5.dat", 354, 200, kBoss1Reason, White<Boss1<3>>},
    {"image/enemy/boss2.dat", 386, 341, "386 x 341: boss 2 drawn at (X - 193, Y - 170)",
     PaintBoss2},
    {"image/enemy/boss2_m.dat", 386, 341, "386 x 341: white silhouette of boss2",
     White<PaintBoss2>},
    {"image/enemy/boss3/boss3_2.dat", 402, 461, kBoss3Reason, PaintBoss3Body},
    {"image/enemy/boss3/boss3_3.dat", 402, 461, kBoss3Reason, PaintBoss3Arm},
    {"image/enemy/boss3/boss3_2_m.dat", 402, 461, kBoss3Reason, White<PaintBoss3Body>},
    {"image/enemy/boss3/boss3_3_m.dat", 402, 461, kBoss3Reason, White<PaintBoss3Arm>},

    {"image/enemy/ebullet/ebullet1.dat", 10, 10,
     "10 x 10: top-left at the bullet, hit radius 5 around that corner", PaintEBullet1},
    {"image/enemy/ebullet/ebullet2.dat", 20, 10, "20 x 10: centred, rotated, hit radius 5",
     PaintEBullet2},
    {"image/enemy/ebullet/ebullet3.dat", 24, 24, "24 x 24: centred, rotated, hit radius 10",
     PaintEBullet3},
    {"image/enemy/ebullet/ebullet4.dat", 0, 0, "cut 56 x 56: hit radius 25", PaintEBullet4},
    {"image/enemy/ebullet/ebullet5.dat", 0, 0,
     "cut 640 x 256, one column: cell k a centred beam k x 640 / 41 long, 100 thick",
     PaintEBullet5},
    {"image/effect/ebullet5_charge.dat", 0, 0, "cut 128 x 128: one charge cycle", PaintBeamCharge},

    {"image/effect/hit.dat", 0, 0, "cut 88 x 32: additive spark at (X - 44, Y - 16)", PaintHit},
    {"image/effect/explosion1_1.dat", 0, 0, "cut 192 x 192 at (X - 96, Y - 96)", Explosion<0>},
    {"image/effect/explosion1_2.dat", 0, 0, "cut 192 x 192 at (X - 96, Y - 96)", Explosion<1>},
    {"image/effect/explosion1_3.dat", 0, 0, "cut 192 x 192 at (X - 96, Y - 96)", Explosion<2>},
    {"image/effect/explosion2.dat", 0, 0, "cut 220 x 220 at (X - 110, Y - 110)", Explosion<3>},
    {"image/effect/explosion3.dat", 0, 0, "cut 220 x 220: the boss blast, shown at 3x",
     Explosion<4>},
    {"image/effect/sword_eff.dat", 0, 0, "cut 180 x 120: rotated slash at (X + 10, Y + 5)",
     PaintSwordEffect},
    {"image/enemy/power1.dat", 0, 0, "cut 28 x 34: shot power pickup at (X - 14, Y - 17)",
     Pickup<0>},
    {"image/enemy/power2.dat", 0, 0, "cut 28 x 34: option pickup at (X - 14, Y - 17)", Pickup<1>},
    {"image/enemy/power3.dat", 0, 0, "cut 28 x 34: hit point pickup at (X - 14, Y - 17)",
     Pickup<2>},
};

#undef SHIP_SET
#undef GAUGE

}  // namespace
}  // namespace sprites

// The count is worked out from the array's size, so adding or removing an entry needs no other
// edit. count is dereferenced unconditionally and must not be null.
const PainterEntry* SpritePainters(int* count) {
  *count = static_cast<int>(sizeof(sprites::kSprites) / sizeof(sprites::kSprites[0]));
  // The array has static storage, so the returned pointer stays valid for the whole run.
  return sprites::kSprites;
}
