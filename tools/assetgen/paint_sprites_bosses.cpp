// The stage bosses. Each picture is a full canvas centred on the boss's
// position; boss 1 is five canvases of 354 x 200, each holding one piece
// on its hit circle, so that a piece that breaks off can fade by itself.
#include <algorithm>
#include <cmath>

#include "paint_sprites.h"
#include "paint_util.h"

namespace sprites {
namespace {

using namespace paint;

constexpr Rgb kBossDark = Hex(0x3A2A40);

void Rivets(cairo_t* cr, double x0, double y0, double x1, double y1, int n) {
  for (int i = 0; i <= n; ++i) {
    const double t = n == 0 ? 0 : double(i) / n;
    Circle(cr, x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, 1.6);
    Source(cr, Shade(kSteel, 1.3));
    cairo_fill(cr);
  }
}

// A turret dome with a barrel whose muzzle is exactly at (mx, my).
void Turret(cairo_t* cr, double bx, double by, double mx, double my, double size, Rgb dome) {
  Barrel(cr, bx, by, mx, my, size * 0.55, kGunmetal);
  Circle(cr, bx, by, size);
  FillLit(cr, dome, 1.6);
  Circle(cr, bx - size * 0.3, by - size * 0.3, size * 0.3);
  Source(cr, {1, 1, 1}, 0.25);
  cairo_fill(cr);
}

// An eye-like gun port whose bore is the gun point.
void GunPort(cairo_t* cr, double x, double y, double r) {
  Circle(cr, x, y, r + 3);
  FillLit(cr, kSteel, 1.4);
  Circle(cr, x, y, r);
  Source(cr, Hex(0x140808));
  cairo_fill(cr);
  Glow(cr, x, y, r * 1.1, Hex(0xFF6030), 0.8);
}

void Studs(cairo_t* cr, double x0, double y0, double x1, double y1, int n) {
  for (int i = 0; i <= n; ++i) {
    const double t = n == 0 ? 0 : double(i) / n;
    const double x = x0 + (x1 - x0) * t, y = y0 + (y1 - y0) * t;
    Circle(cr, x + 0.5, y + 0.6, 1.7);
    Source(cr, kInk, 0.45);
    cairo_fill(cr);
    Circle(cr, x, y, 1.5);
    Source(cr, Shade(kSteel, 1.35));
    cairo_fill(cr);
  }
}

void Vent(cairo_t* cr, double x, double y, double r) {
  Glow(cr, x, y, r * 1.8, Hex(0xFF4A20), 0.7);
  Glow(cr, x, y, r * 0.8, Hex(0xFFD080), 0.9);
}

// An armour mass: lit fill, a bright bevel inside its top-left rim and a
// shadowed one inside its bottom-right rim, then the dark outline. The path
// is rebuilt by `path` each time, so any shape gets the same treatment.
template <class PathFn>
void Armour(cairo_t* cr, PathFn path, Rgb base, double outline = 2.0, double bevel = 3.0) {
  path();
  cairo_pattern_t* p = LitGradient(cr, base, 1.5, 0.5);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  cairo_save(cr);
  path();
  cairo_clip(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_width(cr, bevel * 1.6);
  cairo_save(cr);
  cairo_translate(cr, bevel, bevel);
  path();
  Source(cr, Shade(base, 1.7), 0.55);
  cairo_stroke(cr);
  cairo_restore(cr);
  cairo_translate(cr, -bevel, -bevel);
  path();
  Source(cr, Shade(base, 0.35), 0.6);
  cairo_stroke(cr);
  cairo_restore(cr);
  path();
  Outline(cr, outline);
  cairo_new_path(cr);
}

void PolyArmour(cairo_t* cr, const double* xy, int n, Rgb base, double outline = 2.0,
                double bevel = 2.5) {
  Armour(
      cr, [&] { Poly(cr, xy, n); }, base, outline, bevel);
}

// An engraved seam: a dark groove with a lit lip below it.
void Seam(cairo_t* cr, const double* xy, int n, double alpha = 0.7) {
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  for (int pass = 0; pass < 2; ++pass) {
    const double d = pass == 0 ? 1.0 : 0.0;
    cairo_move_to(cr, xy[0] + d * 0.5, xy[1] + d);
    for (int i = 1; i < n; ++i) {
      cairo_line_to(cr, xy[2 * i] + d * 0.5, xy[2 * i + 1] + d);
    }
    if (pass == 0) {
      Source(cr, {1, 1, 1}, alpha * 0.35);
    } else {
      Source(cr, kInk, alpha);
    }
    cairo_set_line_width(cr, 1.3);
    cairo_stroke(cr);
  }
}

void Seam2(cairo_t* cr, double x0, double y0, double x1, double y1, double alpha = 0.7) {
  const double xy[] = {x0, y0, x1, y1};
  Seam(cr, xy, 2, alpha);
}

// A slotted heat grille glowing from inside.
void Grille(cairo_t* cr, double x, double y, double w, double h, int slots, Rgb heat) {
  RoundRect(cr, x, y, w, h, 2.5);
  FillFlat(cr, Hex(0x1A1420), 1.0, 1.4);
  const double step = w / slots;
  for (int i = 0; i < slots; ++i) {
    RoundRect(cr, x + step * i + step * 0.25, y + 2, step * 0.5, h - 4, 1);
    Source(cr, heat, 0.9);
    cairo_fill(cr);
  }
  Glow(cr, x + w / 2, y + h / 2, std::max(w, h) * 0.7, heat, 0.35);
}

// A row of lit portholes.
void Windows(cairo_t* cr, double x0, double y0, double x1, double y1, int n, Rgb light) {
  for (int i = 0; i < n; ++i) {
    const double t = n == 1 ? 0.5 : double(i) / (n - 1);
    const double x = x0 + (x1 - x0) * t, y = y0 + (y1 - y0) * t;
    RoundRect(cr, x - 3, y - 2, 6, 4, 1.5);
    FillFlat(cr, light, 1.0, 1.0);
    Glow(cr, x, y, 6, light, 0.35);
  }
}

// A turret on its own base ring; the muzzle is exactly at (mx, my).
void HeavyTurret(cairo_t* cr, double bx, double by, double mx, double my, double size, Rgb dome) {
  Barrel(cr, bx, by, mx, my, size * 0.6, kSteel);
  Ellipse(cr, bx + 1, by + size * 0.45, size * 1.25, size * 0.5);
  FillLit(cr, kGunmetal, 1.5);
  Circle(cr, bx, by, size);
  FillLit(cr, dome, 1.6);
  Circle(cr, bx - size * 0.35, by - size * 0.35, size * 0.3);
  Source(cr, {1, 1, 1}, 0.3);
  cairo_fill(cr);
}

// A recessed gun port in a steel collar; the bore is the gun point.
void Port(cairo_t* cr, double x, double y, double r) {
  Circle(cr, x, y, r + 4);
  FillLit(cr, kSteel, 1.5);
  Circle(cr, x, y, r + 1);
  FillLit(cr, kGunmetal, 1.0, 0.6, 1.4);
  Circle(cr, x, y, r * 0.7);
  Source(cr, Hex(0x140808));
  cairo_fill(cr);
  Glow(cr, x, y, r * 1.4, Hex(0xFF6030), 0.8);
}

// A reactor heart: armoured ring, glowing lens and its halo.
void Reactor(cairo_t* cr, double x, double y, double r, Rgb lens, Rgb halo) {
  Circle(cr, x, y, r * 1.45);
  FillLit(cr, kSteel, 2.0);
  for (int i = 0; i < 8; ++i) {
    const double a = kPi / 8 + i * kPi / 4;
    Circle(cr, x + std::cos(a) * r * 1.25, y + std::sin(a) * r * 1.25, 1.6);
    Source(cr, Shade(kSteel, 1.4));
    cairo_fill(cr);
  }
  Circle(cr, x, y, r * 1.1);
  FillLit(cr, Hex(0x24202E), 1.2, 0.7, 1.5);
  Glow(cr, x, y, r * 1.9, halo, 0.55);
  Orb(cr, x, y, r, lens);
  Glow(cr, x - r * 0.1, y - r * 0.1, r * 0.9, Shade(halo, 1.5), 0.6);
}

// Boss 1 is one crimson gunship cut into five canvases. All share a palette
// so that, drawn together, the seams read as armour joints.
constexpr Rgb kB1Hull = Hex(0xC42A34);
constexpr Rgb kB1Plate = Hex(0xE0542A);
constexpr Rgb kB1Steel = Hex(0x9AA0B0);
constexpr Rgb kB1Heat = Hex(0xFF8A2A);

// Piece 0 at (77, 120): the armoured ram under the prow, its great cannon
// mouth (gun A) at the centre of the piece.
void Boss1Jaw(cairo_t* cr) {
  // Ram blade forward and down, under the mouth.
  const double blade[] = {14, 128, 46, 134, 70, 150, 40, 148};
  PolyArmour(cr, blade, 4, kB1Steel, 1.8, 2.0);
  Armour(
      cr,
      [&] {
        cairo_move_to(cr, 26, 118);
        cairo_curve_to(cr, 34, 98, 52, 86, 82, 84);
        cairo_line_to(cr, 106, 88);
        cairo_curve_to(cr, 120, 98, 124, 130, 114, 146);
        cairo_curve_to(cr, 102, 160, 80, 164, 56, 156);
        cairo_curve_to(cr, 40, 150, 28, 136, 26, 118);
        cairo_close_path(cr);
      },
      kB1Hull, 2.2, 3.0);
  // Upper brow plate and lower chin plate.
  const double brow[] = {40, 100, 58, 88, 104, 90, 114, 102, 92, 100, 66, 104};
  PolyArmour(cr, brow, 6, kB1Plate, 1.6, 2.0);
  const double chin[] = {48, 146, 70, 140, 104, 142, 110, 150, 92, 158, 62, 156};
  PolyArmour(cr, chin, 6, kB1Steel, 1.5, 1.5);
  Seam2(cr, 100, 106, 106, 138);
  Seam2(cr, 38, 126, 52, 130);
  Studs(cr, 64, 95, 100, 95, 3);
  Studs(cr, 70, 150, 98, 150, 2);
  // The cannon mouth.
  Circle(cr, 77, 120, 19);
  FillLit(cr, kB1Steel, 2.0);
  Circle(cr, 77, 120, 13);
  FillLit(cr, kGunmetal, 1.4, 0.6, 1.4);
  Circle(cr, 77, 120, 8);
  Source(cr, Hex(0x160A0A));
  cairo_fill(cr);
  Glow(cr, 77, 120, 16, Hex(0xFF5A20), 0.9);
  Glow(cr, 77, 120, 6, Hex(0xFFE0A0), 0.8);
}

// Piece 1 at (247, 135): the belly cannon pod, its twin barrels ending at
// gun B's aimed (157, 135) and line (157, 145) points.
void Boss1Pod(cairo_t* cr) {
  // Pylon up into the hull.
  const double pylon[] = {236, 122, 248, 100, 284, 100, 290, 124};
  PolyArmour(cr, pylon, 4, Shade(kB1Steel, 0.8), 1.6, 2.0);
  Barrel(cr, 214, 135, 157, 135, 9, kB1Steel);
  Barrel(cr, 214, 145, 157, 145, 9, kB1Steel);
  // Barrel clamp.
  RoundRect(cr, 182, 128, 10, 24, 3);
  FillLit(cr, kGunmetal, 1.4);
  Armour(
      cr,
      [&] {
        cairo_move_to(cr, 204, 126);
        cairo_curve_to(cr, 214, 116, 270, 114, 296, 122);
        cairo_curve_to(cr, 310, 130, 310, 150, 296, 158);
        cairo_curve_to(cr, 266, 166, 220, 166, 204, 154);
        cairo_curve_to(cr, 196, 146, 196, 134, 204, 126);
        cairo_close_path(cr);
      },
      kB1Hull, 2.0, 2.5);
  const double cap[] = {206, 128, 226, 122, 230, 158, 208, 154};
  PolyArmour(cr, cap, 4, kB1Plate, 1.4, 1.5);
  Grille(cr, 240, 128, 40, 10, 5, kB1Heat);
  Seam2(cr, 236, 145, 298, 145);
  Studs(cr, 242, 152, 290, 152, 5);
  Vent(cr, 304, 140, 7);
}

// Piece 2, the core at (127, 100): the main hull that carries everything
// else; guns C (137, 100), F (177, 100), G (197, 60) and H (167, 50).
void Boss1Core(cairo_t* cr) {
  const auto hull = [&] {
    cairo_move_to(cr, 44, 104);
    cairo_curve_to(cr, 54, 80, 86, 62, 130, 58);
    cairo_curve_to(cr, 180, 54, 240, 60, 302, 70);
    cairo_curve_to(cr, 324, 76, 328, 104, 316, 110);
    cairo_curve_to(cr, 280, 114, 230, 106, 200, 107);
    cairo_curve_to(cr, 184, 134, 160, 150, 120, 150);
    cairo_curve_to(cr, 82, 150, 52, 132, 44, 104);
    cairo_close_path(cr);
  };
  // Bridge tower behind the gun deck.
  const double bridge[] = {150, 62, 160, 44, 222, 46, 240, 64};
  PolyArmour(cr, bridge, 4, kB1Steel, 1.8, 2.0);
  Windows(cr, 168, 52, 216, 53, 5, Hex(0xFFD36A));
  Armour(cr, hull, kB1Hull, 2.4, 3.5);
  // Upper armour deck and the dark keel band.
  Armour(
      cr,
      [&] {
        cairo_move_to(cr, 74, 78);
        cairo_curve_to(cr, 110, 62, 200, 58, 300, 72);
        cairo_curve_to(cr, 310, 76, 312, 84, 306, 86);
        cairo_curve_to(cr, 230, 78, 150, 78, 96, 90);
        cairo_close_path(cr);
      },
      kB1Plate, 1.4, 2.0);
  cairo_save(cr);
  hull();
  cairo_clip(cr);
  cairo_move_to(cr, 40, 120);
  cairo_curve_to(cr, 100, 136, 170, 124, 210, 100);
  cairo_line_to(cr, 330, 98);
  cairo_line_to(cr, 330, 160);
  cairo_line_to(cr, 40, 160);
  cairo_close_path(cr);
  FillLit(cr, Hex(0x4A3848), 1.4, 1.2, 0.6);
  cairo_restore(cr);
  // Gold stripe along the flank.
  cairo_move_to(cr, 160, 90);
  cairo_curve_to(cr, 210, 84, 260, 86, 314, 92);
  Source(cr, kInk, 0.8);
  cairo_set_line_width(cr, 4.5);
  cairo_stroke(cr);
  cairo_move_to(cr, 160, 90);
  cairo_curve_to(cr, 210, 84, 260, 86, 314, 92);
  Source(cr, kGold);
  cairo_set_line_width(cr, 2.5);
  cairo_stroke(cr);
  const double seams[] = {236, 74, 232, 104};
  Seam(cr, seams, 2);
  Seam2(cr, 276, 76, 274, 104);
  Seam2(cr, 62, 96, 88, 84);
  Grille(cr, 244, 94, 26, 8, 4, kB1Heat);
  Windows(cr, 76, 134, 112, 142, 4, Hex(0xFFB040));
  Studs(cr, 190, 70, 290, 76, 7);
  Studs(cr, 150, 128, 190, 106, 3);
  Port(cr, 177, 100, 5);
  // The core: an armoured reactor whose bore is gun C.
  Reactor(cr, 134, 100, 19, Hex(0xE8203A), Hex(0xFF5A3A));
  Port(cr, 137, 100, 4);
  HeavyTurret(cr, 186, 61, 167, 50, 9, kB1Steel);
  HeavyTurret(cr, 217, 65, 197, 60, 9, kB1Steel);
}

// Piece 3 at (137, 50): the dorsal gun tower rising from behind the hull,
// gun D at (117, 30).
void Boss1Dorsal(cairo_t* cr) {
  const double fin[] = {150, 80, 170, 16, 184, 14, 192, 80};
  PolyArmour(cr, fin, 4, kB1Plate, 1.8, 2.0);
  Armour(
      cr,
      [&] {
        cairo_move_to(cr, 92, 80);
        cairo_line_to(cr, 100, 44);
        cairo_curve_to(cr, 108, 30, 130, 22, 156, 24);
        cairo_curve_to(cr, 172, 28, 178, 44, 180, 80);
        cairo_close_path(cr);
      },
      kB1Hull, 2.0, 3.0);
  const double collar[] = {102, 58, 176, 56, 178, 68, 100, 70};
  PolyArmour(cr, collar, 4, kB1Steel, 1.5, 1.5);
  Studs(cr, 108, 63, 170, 62, 6);
  Seam2(cr, 160, 30, 166, 56);
  HeavyTurret(cr, 142, 46, 117, 30, 13, kB1Steel);
}

// Piece 4 at (267, 115): the engine block behind and under the hull, its
// cannon reaching forward to gun E at (197, 115).
void Boss1Engine(cairo_t* cr) {
  for (int i = 0; i < 3; ++i) {
    const double y = 94 + i * 20;
    Glow(cr, 350, y + 6, 16, Hex(0xFF6A20), 0.6);
    RoundRect(cr, 326, y, 22, 13, 4);
    FillLit(cr, kGunmetal, 1.5);
    Circle(cr, 348, y + 6.5, 4.5);
    Source(cr, Hex(0xFFE0A0));
    cairo_fill(cr);
  }
  Barrel(cr, 236, 115, 197, 115, 10, kB1Steel);
  Armour(
      cr,
      [&] {
        cairo_move_to(cr, 214, 110);
        cairo_curve_to(cr, 220, 90, 250, 82, 296, 82);
        cairo_line_to(cr, 330, 90);
        cairo_curve_to(cr, 340, 110, 340, 136, 330, 150);
        cairo_line_to(cr, 290, 160);
        cairo_curve_to(cr, 254, 162, 226, 150, 214, 110);
        cairo_close_path(cr);
      },
      Shade(kB1Hull, 0.85), 2.0, 3.0);
  Grille(cr, 300, 104, 20, 38, 3, kB1Heat);
  const double fin[] = {290, 150, 332, 146, 344, 172, 312, 168};
  PolyArmour(cr, fin, 4, kB1Plate, 1.6, 1.5);
  Seam2(cr, 226, 132, 296, 138);
  Studs(cr, 240, 144, 290, 150, 5);
}

}  // namespace

void PaintBoss1Piece(cairo_t* cr, int piece) {
  switch (piece) {
    case 0:
      Boss1Jaw(cr);
      break;
    case 1:
      Boss1Pod(cr);
      break;
    case 2:
      Boss1Core(cr);
      break;
    case 3:
      Boss1Dorsal(cr);
      break;
    default:
      Boss1Engine(cr);
      break;
  }
}

// Boss 2: 386 x 341 flying fortress with ten turrets. Gun points (picture):
// (53, 87), (90, 163), (133, 190), (83, 191), (130, 224), (198, 127),
// (250, 162), (243, 33), (343, 100), (303, 111).
void PaintBoss2(cairo_t* cr, int, int, int, int) {
  const Rgb armour = Hex(0xA0222E);
  // Engines at the back.
  for (int i = 0; i < 3; ++i) {
    Vent(cr, 376, 150 + i * 50, 12);
  }
  // Upper mast for the (243, 33) gun.
  const double mast[] = {232, 96, 250, 40, 272, 40, 280, 100};
  Poly(cr, mast, 4);
  FillLit(cr, kBossDark, 1.8);
  // Main hull.
  cairo_move_to(cr, 40, 150);
  cairo_curve_to(cr, 80, 90, 200, 80, 340, 90);
  cairo_line_to(cr, 372, 130);
  cairo_line_to(cr, 372, 270);
  cairo_curve_to(cr, 280, 320, 160, 320, 90, 260);
  cairo_curve_to(cr, 60, 230, 40, 190, 40, 150);
  cairo_close_path(cr);
  FillLit(cr, armour, 2.2);
  // Dark keel and deck plating.
  cairo_move_to(cr, 100, 250);
  cairo_curve_to(cr, 170, 300, 280, 300, 366, 262);
  cairo_line_to(cr, 368, 280);
  cairo_curve_to(cr, 280, 326, 160, 320, 96, 262);
  cairo_close_path(cr);
  FillLit(cr, kGunmetal, 1.4);
  const double deck[] = {150, 100, 330, 96, 360, 130, 170, 134};
  Poly(cr, deck, 4);
  FillLit(cr, kSteel, 1.2);
  for (int i = 0; i < 8; ++i) {
    RoundRect(cr, 190 + i * 18, 240, 8, 6, 2);
    Source(cr, Hex(0xFFD070));
    cairo_fill(cr);
  }
  Rivets(cr, 120, 200, 360, 200, 16);
  cairo_move_to(cr, 60, 160);
  cairo_curve_to(cr, 140, 120, 260, 118, 368, 128);
  Source(cr, kGold, 0.85);
  cairo_set_line_width(cr, 3);
  cairo_stroke(cr);
  // Forward prow gun (53, 87) on a raised arm.
  const double prow[] = {60, 140, 64, 96, 110, 92, 120, 130};
  Poly(cr, prow, 4);
  FillLit(cr, kBossDark, 1.6);
  Turret(cr, 82, 100, 53, 87, 12, kSteel);
  // Hull guns.
  GunPort(cr, 90, 163, 6);
  Turret(cr, 150, 196, 133, 190, 9, kSteel);
  GunPort(cr, 83, 191, 6);
  Turret(cr, 150, 226, 130, 224, 9, kSteel);
  Turret(cr, 218, 130, 198, 127, 11, Hex(0xD04030));
  Turret(cr, 270, 166, 250, 162, 11, Hex(0xD04030));
  Turret(cr, 262, 44, 243, 33, 10, kSteel);
  Turret(cr, 358, 112, 343, 100, 9, kSteel);
  Turret(cr, 318, 118, 303, 111, 9, kSteel);
  // Bridge eye.
  Orb(cr, 300, 190, 16, kAmber);
  Glow(cr, 300, 190, 14, Hex(0xFF9040), 0.5);
}

namespace {

// Boss 3 is one tall violet war-keep, prow to the left. Both hit circles,
// (251, 180) and (231, 330) of radius 100, lie inside a single hull whose
// upper and lower decks are tied together by an armoured spine.
constexpr Rgb kB3Hull = Hex(0x6A2AA8);
constexpr Rgb kB3Deep = Hex(0x3E1C66);
constexpr Rgb kB3Trim = Hex(0xE8662A);
constexpr Rgb kB3Steel = Hex(0x9A9CB4);
constexpr Rgb kB3Glow = Hex(0xFF3C78);

// The hull outline: a tall keep with two prows jutting towards the player
// and chamfered corners; no waist, so the decks read as one mass.
void Boss3Hull(cairo_t* cr) {
  const double xy[] = {184, 66,  236, 54,  318, 58,  356, 84,  372, 130, 370, 236,
                       358, 270, 366, 300, 362, 378, 332, 424, 270, 444, 200, 440,
                       156, 414, 122, 344, 148, 276, 130, 204, 148, 116};
  Poly(cr, xy, 17);
}

}  // namespace

// Boss 3 body: guns A (271, 127), C (169, 157), D (213, 173), E (174, 215),
// F (251, 240), G (191, 310), H (276, 336).
void PaintBoss3Body(cairo_t* cr, int, int, int, int) {
  // Rear fins and the spires of the crown stand behind the hull.
  const double finHi[] = {344, 120, 396, 96, 392, 130, 362, 176};
  PolyArmour(cr, finHi, 4, kB3Trim, 1.8, 2.0);
  const double finLo[] = {340, 330, 398, 344, 394, 376, 334, 390};
  PolyArmour(cr, finLo, 4, kB3Trim, 1.8, 2.0);
  const double spireA[] = {214, 70, 226, 22, 236, 66};
  PolyArmour(cr, spireA, 3, kB3Steel, 1.6, 1.5);
  const double spireB[] = {262, 64, 290, 12, 300, 70};
  PolyArmour(cr, spireB, 3, kB3Trim, 1.8, 2.0);
  const double spireC[] = {310, 76, 336, 40, 336, 92};
  PolyArmour(cr, spireC, 3, kB3Steel, 1.6, 1.5);
  Glow(cr, 290, 16, 8, Hex(0xFF7040), 0.8);
  // Thrusters under the keel.
  for (int i = 0; i < 3; ++i) {
    const double x = 212 + i * 38;
    Glow(cr, x, 452, 16, Hex(0xFF5020), 0.7);
    RoundRect(cr, x - 11, 424, 22, 26, 5);
    FillLit(cr, kGunmetal, 1.6);
    Ellipse(cr, x, 449, 8, 3);
    Source(cr, Hex(0xFFE0A0));
    cairo_fill(cr);
  }
  Armour(
      cr, [&] { Boss3Hull(cr); }, kB3Hull, 2.6, 4.0);
  cairo_save(cr);
  Boss3Hull(cr);
  cairo_clip(cr);
  // Crown deck.
  Armour(
      cr,
      [&] {
        cairo_move_to(cr, 170, 100);
        cairo_curve_to(cr, 210, 70, 300, 66, 350, 100);
        cairo_line_to(cr, 340, 118);
        cairo_curve_to(cr, 290, 96, 220, 98, 176, 122);
        cairo_close_path(cr);
      },
      kB3Steel, 1.6, 2.0);
  Windows(cr, 200, 104, 320, 102, 7, Hex(0xFFC860));
  // One prow shield runs down the whole front, over both decks.
  const double prow[] = {148, 116, 178, 108, 198, 140, 200, 214, 180, 262, 206, 300,
                         208, 384, 180, 424, 156, 414, 122, 344, 148, 276, 130, 204};
  PolyArmour(cr, prow, 12, Shade(kB3Trim, 0.9), 1.8, 2.5);
  Seam2(cr, 150, 270, 190, 282);
  Seam2(cr, 142, 200, 182, 196);
  Seam2(cr, 138, 350, 194, 350);
  Studs(cr, 186, 140, 188, 206, 5);
  Studs(cr, 196, 306, 196, 376, 5);
  // The waist belt between the decks.
  Armour(
      cr,
      [&] {
        cairo_move_to(cr, 150, 250);
        cairo_curve_to(cr, 220, 262, 290, 262, 356, 246);
        cairo_line_to(cr, 352, 280);
        cairo_curve_to(cr, 290, 292, 210, 292, 150, 276);
        cairo_close_path(cr);
      },
      Shade(kB3Hull, 0.7), 1.8, 2.0);
  Grille(cr, 196, 266, 60, 14, 6, Hex(0xFF5A8A));
  Studs(cr, 160, 258, 340, 256, 12);
  // The spine: a steel girder from crown to keel that makes one ship of
  // the two decks.
  Armour(
      cr,
      [&] {
        cairo_move_to(cr, 286, 118);
        cairo_line_to(cr, 316, 126);
        cairo_curve_to(cr, 330, 220, 330, 320, 300, 420);
        cairo_line_to(cr, 266, 432);
        cairo_curve_to(cr, 292, 330, 296, 220, 286, 118);
        cairo_close_path(cr);
      },
      kB3Steel, 1.8, 2.0);
  Studs(cr, 306, 140, 316, 400, 16);
  // Keel plate.
  Armour(
      cr,
      [&] {
        cairo_move_to(cr, 150, 400);
        cairo_curve_to(cr, 210, 420, 290, 420, 340, 390);
        cairo_line_to(cr, 330, 460);
        cairo_line_to(cr, 150, 460);
        cairo_close_path(cr);
      },
      kB3Deep, 1.8, 2.0);
  Studs(cr, 180, 420, 300, 416, 7);
  cairo_restore(cr);
  // Panel seams and heat vents.
  const double seamHi[] = {196, 210, 236, 226, 282, 224};
  Seam(cr, seamHi, 3);
  const double seamLo[] = {210, 376, 250, 384, 296, 372};
  Seam(cr, seamLo, 3);
  Seam2(cr, 340, 140, 344, 230);
  Seam2(cr, 330, 300, 326, 380);
  Grille(cr, 334, 150, 14, 56, 1, Hex(0xFF6A30));
  Grille(cr, 326, 300, 14, 50, 1, Hex(0xFF6A30));
  // Shoulder socket that the detachable arm plugs into.
  Circle(cr, 156, 124, 14);
  FillLit(cr, kB3Steel, 1.8);
  Circle(cr, 156, 124, 8);
  FillLit(cr, Hex(0x1E1828), 1.2, 0.6, 1.5);
  // Reactor hearts on the two hit circles.
  Reactor(cr, 251, 180, 22, Hex(0xFF2A60), kB3Glow);
  Reactor(cr, 231, 330, 18, Hex(0xFF2A60), kB3Glow);
  // Guns.
  HeavyTurret(cr, 294, 134, 271, 127, 12, kB3Trim);
  Port(cr, 169, 157, 5);
  Port(cr, 213, 173, 5);
  HeavyTurret(cr, 196, 220, 174, 215, 10, kB3Steel);
  Port(cr, 251, 240, 6);
  HeavyTurret(cr, 214, 312, 191, 310, 10, kB3Steel);
  HeavyTurret(cr, 298, 340, 276, 336, 11, kB3Trim);
}

// Boss 3's detachable arm: a jointed strut out of the shoulder socket to a
// cannon pod on the hit circle (81, 125), gun B at (21, 110). It is drawn
// before the body, so the strut's root disappears into the socket.
void PaintBoss3Arm(cairo_t* cr, int, int, int, int) {
  // Hydraulic ram under the strut.
  Barrel(cr, 176, 142, 104, 132, 6, kB3Steel);
  // Forearm girder from the elbow down to the pod.
  Barrel(cr, 124, 86, 96, 112, 13, kGunmetal);
  // Armoured upper arm out of the shoulder socket.
  const double upper[] = {174, 116, 130, 78, 118, 94, 162, 134};
  PolyArmour(cr, upper, 4, kB3Hull, 1.8, 2.0);
  Seam2(cr, 134, 90, 160, 114);
  Studs(cr, 140, 90, 164, 112, 3);
  Circle(cr, 124, 86, 11);
  FillLit(cr, kB3Steel, 1.8);
  Circle(cr, 124, 86, 4);
  Source(cr, Hex(0x1E1828));
  cairo_fill(cr);
  // The cannon pod on the hit circle.
  Barrel(cr, 70, 112, 21, 110, 12, kB3Steel);
  Armour(
      cr,
      [&] {
        cairo_move_to(cr, 48, 106);
        cairo_curve_to(cr, 58, 94, 94, 92, 112, 104);
        cairo_curve_to(cr, 120, 116, 118, 140, 106, 150);
        cairo_curve_to(cr, 88, 158, 62, 156, 50, 146);
        cairo_curve_to(cr, 42, 134, 42, 116, 48, 106);
        cairo_close_path(cr);
      },
      kB3Hull, 2.2, 3.0);
  const double brow[] = {50, 106, 68, 96, 106, 100, 100, 112, 58, 114};
  PolyArmour(cr, brow, 5, kB3Trim, 1.5, 1.5);
  const double claw[] = {60, 146, 70, 176, 86, 150};
  PolyArmour(cr, claw, 3, kB3Steel, 1.6, 1.5);
  Grille(cr, 66, 122, 34, 10, 4, Hex(0xFF5A8A));
  Seam2(cr, 52, 138, 112, 138);
  Studs(cr, 60, 144, 102, 144, 4);
}

}  // namespace sprites
