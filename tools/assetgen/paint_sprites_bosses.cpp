// The stage bosses. Each picture is a full canvas centred on the boss's
// position; boss 1 is five canvases of 354 x 200, each holding one piece
// on its hit circle, so that a piece that breaks off can fade by itself.
#include <cmath>

#include "paint_sprites.h"
#include "paint_util.h"

namespace sprites {
namespace {

using namespace paint;

constexpr Rgb kBossArmour = Hex(0xB81E3A);
constexpr Rgb kBossDark = Hex(0x3A2A40);

void Rivets(cairo_t* cr, double x0, double y0, double x1, double y1, int n) {
  for (int i = 0; i <= n; ++i) {
    const double t = n == 0 ? 0 : double(i) / n;
    Circle(cr, x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, 1.6);
    Source(cr, Shade(kSteel, 1.3));
    cairo_fill(cr);
  }
}

void Vent(cairo_t* cr, double x, double y, double r) {
  Glow(cr, x, y, r * 1.8, Hex(0xFF4A20), 0.7);
  Glow(cr, x, y, r * 0.8, Hex(0xFFD080), 0.9);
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

// Boss 1, piece 0 at (77, 120): the front jaw cannon, gun A at its centre.
void Boss1Jaw(cairo_t* cr) {
  const double jaw[] = {30, 118, 52, 84, 112, 86, 126, 112, 110, 160, 50, 158};
  Poly(cr, jaw, 6);
  FillLit(cr, kBossArmour, 2.0);
  const double tooth[] = {36, 134, 60, 138, 40, 150};
  Poly(cr, tooth, 3);
  FillLit(cr, kSteel, 1.2);
  Rivets(cr, 56, 92, 108, 94, 5);
  GunPort(cr, 77, 120, 11);
}

// Piece 1 at (247, 135): the lower cannon pod, twin barrels ending at
// gun B's aimed (157, 135) and line (157, 145) points.
void Boss1Pod(cairo_t* cr) {
  Barrel(cr, 232, 135, 157, 135, 9, kGunmetal);
  Barrel(cr, 232, 145, 157, 145, 9, kGunmetal);
  RoundRect(cr, 200, 110, 94, 58, 18);
  FillLit(cr, kBossArmour, 2.0);
  RoundRect(cr, 212, 118, 60, 14, 5);
  FillLit(cr, kSteel, 1.2);
  Vent(cr, 284, 150, 8);
  Rivets(cr, 210, 158, 280, 158, 6);
}

// Piece 2, the core at (127, 100), with the main hull; guns C (137, 100),
// F (177, 100), G (197, 60), H (167, 50).
void Boss1Core(cairo_t* cr) {
  Turret(cr, 178, 70, 167, 50, 9, kSteel);
  Turret(cr, 206, 74, 197, 60, 9, kSteel);
  cairo_move_to(cr, 74, 100);
  cairo_curve_to(cr, 90, 66, 150, 60, 250, 70);
  cairo_line_to(cr, 300, 86);
  cairo_line_to(cr, 296, 100);
  cairo_curve_to(cr, 240, 104, 200, 106, 180, 110);
  cairo_curve_to(cr, 160, 132, 100, 140, 74, 100);
  cairo_close_path(cr);
  FillLit(cr, kBossDark, 2.0, 1.8);
  cairo_move_to(cr, 150, 72);
  cairo_curve_to(cr, 200, 66, 250, 72, 292, 88);
  Source(cr, kGold, 0.9);
  cairo_set_line_width(cr, 2.5);
  cairo_stroke(cr);
  Rivets(cr, 190, 82, 280, 90, 6);
  GunPort(cr, 177, 100, 5);
  // The core: armour ring and a burning eye.
  Circle(cr, 127, 100, 34);
  FillLit(cr, kSteel, 2.0);
  Orb(cr, 127, 100, 24, Hex(0xE0203A));
  Glow(cr, 127, 100, 22, Hex(0xFF6040), 0.6);
  GunPort(cr, 137, 100, 5);
}

// Piece 3 at (137, 50): the dorsal turret block, gun D at (117, 30).
void Boss1Dorsal(cairo_t* cr) {
  const double block[] = {92, 76, 104, 30, 170, 22, 186, 70};
  Poly(cr, block, 4);
  FillLit(cr, kBossArmour, 2.0);
  Rivets(cr, 108, 38, 166, 32, 5);
  Turret(cr, 140, 48, 117, 30, 13, kSteel);
}

// Piece 4 at (267, 115): the rear engine block, its cannon reaching under
// the hull to gun E at (197, 115).
void Boss1Engine(cairo_t* cr) {
  Barrel(cr, 250, 115, 197, 115, 9, kGunmetal);
  const double block[] = {226, 78, 300, 72, 334, 100, 320, 150, 238, 156, 222, 120};
  Poly(cr, block, 6);
  FillLit(cr, Shade(kBossArmour, 0.85), 2.0);
  for (int i = 0; i < 3; ++i) {
    RoundRect(cr, 318, 86 + i * 18, 20, 12, 4);
    FillLit(cr, kGunmetal, 1.2);
    Vent(cr, 340, 92 + i * 18, 6);
  }
  Rivets(cr, 240, 140, 310, 138, 6);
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

// Boss 3 body: 402 x 461 war titan, hit circles (251, 180) and (231, 330)
// of radius 100. Guns A (271, 127), C (169, 157), D (213, 173),
// E (174, 215), F (251, 240), G (191, 310), H (276, 336).
void PaintBoss3Body(cairo_t* cr, int, int, int, int) {
  const Rgb armour = Hex(0x5E2494);
  const Rgb trim = Hex(0xE0602A);
  // Shoulder joint where the detachable arm hangs.
  Barrel(cr, 200, 120, 110, 128, 16, kGunmetal);
  // Lower mass.
  cairo_move_to(cr, 140, 300);
  cairo_curve_to(cr, 150, 240, 300, 230, 330, 290);
  cairo_curve_to(cr, 350, 360, 320, 430, 240, 440);
  cairo_curve_to(cr, 170, 440, 130, 380, 140, 300);
  cairo_close_path(cr);
  FillLit(cr, Shade(armour, 0.85), 2.2);
  // Upper mass.
  cairo_move_to(cr, 150, 160);
  cairo_curve_to(cr, 160, 90, 260, 70, 330, 100);
  cairo_curve_to(cr, 370, 140, 360, 240, 300, 270);
  cairo_curve_to(cr, 230, 290, 160, 250, 150, 160);
  cairo_close_path(cr);
  FillLit(cr, armour, 2.2);
  // Crown and plates.
  const double crown[] = {220, 96, 250, 48, 266, 90, 290, 56, 300, 100};
  Poly(cr, crown, 5);
  FillLit(cr, trim, 1.8);
  cairo_move_to(cr, 160, 190);
  cairo_curve_to(cr, 200, 250, 300, 250, 350, 180);
  Source(cr, kGold, 0.9);
  cairo_set_line_width(cr, 3);
  cairo_stroke(cr);
  cairo_move_to(cr, 150, 340);
  cairo_curve_to(cr, 200, 380, 290, 380, 336, 330);
  Source(cr, kGold, 0.9);
  cairo_stroke(cr);
  Rivets(cr, 180, 120, 320, 120, 8);
  Rivets(cr, 170, 410, 300, 410, 7);
  // Reactor hearts on the two hit circles.
  Circle(cr, 251, 180, 30);
  FillLit(cr, kSteel, 2.0);
  Orb(cr, 251, 180, 20, Hex(0xFF3050));
  Glow(cr, 251, 180, 22, Hex(0xFF7060), 0.5);
  Circle(cr, 231, 330, 26);
  FillLit(cr, kSteel, 2.0);
  Orb(cr, 231, 330, 17, Hex(0xFF3050));
  Glow(cr, 231, 330, 18, Hex(0xFF7060), 0.5);
  // Guns.
  Turret(cr, 292, 132, 271, 127, 11, trim);
  GunPort(cr, 169, 157, 6);
  GunPort(cr, 213, 173, 5);
  Turret(cr, 196, 218, 174, 215, 10, trim);
  GunPort(cr, 251, 240, 6);
  Turret(cr, 212, 310, 191, 310, 10, trim);
  Turret(cr, 298, 340, 276, 336, 10, trim);
  // Thrusters below.
  Vent(cr, 200, 446, 10);
  Vent(cr, 270, 446, 10);
}

// Boss 3's detachable arm: hit circle (81, 125) radius 30, gun B at (21, 110).
void PaintBoss3Arm(cairo_t* cr, int, int, int, int) {
  const Rgb trim = Hex(0xE0602A);
  Barrel(cr, 70, 114, 21, 110, 12, kGunmetal);
  const double claw[] = {52, 100, 84, 88, 114, 104, 112, 146, 82, 158, 54, 146};
  Poly(cr, claw, 6);
  FillLit(cr, Hex(0x5E2494), 2.0);
  const double blade[] = {58, 146, 70, 176, 84, 152};
  Poly(cr, blade, 3);
  FillLit(cr, trim, 1.6);
  Orb(cr, 84, 126, 9, kAmber);
  Rivets(cr, 62, 104, 104, 100, 4);
}

}  // namespace sprites
