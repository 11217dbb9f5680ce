// Ordinary enemies and the mid-bosses. All face left (they fly left and fire
// left); every gun offset of the game's gun table is a visible muzzle.
// Comments give the gun points in picture coordinates (offset + half size).
#include <cmath>

#include "paint_sprites.h"
#include "paint_util.h"

namespace sprites {
namespace {

using namespace paint;

// Even cells keep both glows at full size and odd cells shrink them to 80%, so alternating cells
// flicker; with r = 6 the outer radius is 9.6 on even cells and 7.68 on odd ones. Callers that
// pass a loop index instead of a cell give neighbouring engines different sizes in one picture.
void EngineGlow(cairo_t* cr, double x, double y, double r, int cell) {
  const double k = (cell % 2 == 0) ? 1.0 : 0.8;
  Glow(cr, x, y, r * 1.6 * k, Hex(0xFF7A20), 0.7);
  Glow(cr, x, y, r * 0.7 * k, Hex(0xFFE8A0), 0.9);
}

// A glass bubble lit from the upper left: the gradient runs from the top-left corner of the
// ellipse's box to a point right of centre on its bottom edge, going bright tint, tint, then dark
// tint.
void Canopy(cairo_t* cr, double cx, double cy, double rx, double ry, Rgb tint) {
  Ellipse(cr, cx, cy, rx, ry);
  cairo_pattern_t* p = cairo_pattern_create_linear(cx - rx, cy - ry, cx + rx * 0.5, cy + ry);
  const Rgb hi = Shade(tint, 1.7), lo = Shade(tint, 0.35);
  cairo_pattern_add_color_stop_rgb(p, 0, hi.r, hi.g, hi.b);
  cairo_pattern_add_color_stop_rgb(p, 0.5, tint.r, tint.g, tint.b);
  cairo_pattern_add_color_stop_rgb(p, 1, lo.r, lo.g, lo.b);
  cairo_set_source(cr, p);
  // The path is kept so Outline can stroke the same ellipse; the pattern is destroyed right after,
  // because cairo_set_source holds its own reference.
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(p);
  Outline(cr, 1.4);
  // Clears the outlined ellipse so the glint below starts a fresh path.
  cairo_new_path(cr);
  // The glint sits up and left of centre, at 35% by 22% of the radii.
  Ellipse(cr, cx - rx * 0.3, cy - ry * 0.4, rx * 0.35, ry * 0.22);
  Source(cr, {1, 1, 1}, 0.75);
  cairo_fill(cr);
}

// A thin panel line at 45% ink; the width is set on every call because other strokes leave wider
// ones.
void Panel(cairo_t* cr, double x0, double y0, double x1, double y1) {
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
  Source(cr, kInk, 0.45);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

// Black-and-amber warning stripes clipped to the rectangle, then outlined.
void Hazard(cairo_t* cr, double x, double y, double w, double h) {
  cairo_save(cr);
  cairo_rectangle(cr, x, y, w, h);
  cairo_clip(cr);
  Source(cr, Hex(0x1A1A1A));
  cairo_paint(cr);
  // Each stripe is a parallelogram 5 wide, leaning by h across the band, repeated every 10.
  // Starting at x - h lets the leaning stripes also cover the left corner; for x = 120, w = 30 the
  // stripes start at 114, 124, 134 and 144.
  for (double s = x - h; s < x + w; s += 10) {
    const double q[] = {s, y + h, s + 5, y + h, s + 5 + h, y, s + h, y};
    Poly(cr, q, 4);
    Source(cr, kAmber);
    cairo_fill(cr);
  }
  // The clip is dropped before the outline so its stroke is not cut to the inner half.
  cairo_restore(cr);
  cairo_rectangle(cr, x, y, w, h);
  Outline(cr, 1.2);
  cairo_new_path(cr);
}

// Scorch and wreckage painted only where the sprite already is.
void Scorch(cairo_t* cr, double x, double y, double r, double alpha) {
  // ATOP keeps the destination's alpha and draws only where pixels already exist, so the scorch
  // darkens the hull and never spills onto the transparent background; save and restore put the
  // operator back.
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_ATOP);
  // Centre alpha is the given value and fades to zero at r.
  cairo_pattern_t* p = cairo_pattern_create_radial(x, y, 0, x, y, r);
  cairo_pattern_add_color_stop_rgba(p, 0, 0.06, 0.04, 0.04, alpha);
  cairo_pattern_add_color_stop_rgba(p, 1, 0.1, 0.06, 0.05, 0);
  cairo_set_source(cr, p);
  Circle(cr, x, y, r);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  cairo_restore(cr);
}

// Seven points evenly spaced round the centre, each turned by up to 0.25 rad and pulled in to
// 45%..100% of r, make a jagged hole; ATOP again keeps it on the sprite, and the orange rim reads
// as hot edges.
void Crack(cairo_t* cr, double x, double y, double r, uint32_t seed) {
  Rng rng(seed);
  double pts[14];
  for (int i = 0; i < 7; ++i) {
    const double a = i * 2 * kPi / 7 + rng.Range(-0.25, 0.25);
    const double rr = r * rng.Range(0.45, 1.0);
    pts[2 * i] = x + std::cos(a) * rr;
    pts[2 * i + 1] = y + std::sin(a) * rr;
  }
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_ATOP);
  Poly(cr, pts, 7);
  Source(cr, Hex(0x150C0C));
  cairo_fill_preserve(cr);
  Source(cr, Hex(0xFF8030));
  cairo_set_line_width(cr, 1.3);
  cairo_stroke(cr);
  cairo_restore(cr);
}

// The size factor steps with the cell: cell 0 gives 0.85, cell 1 gives 1.0, cell 2 gives 1.15, and
// cell 3 wraps back to 0.85. The outer flame is lifted by 0.3 r so the fire rises.
void Fire(cairo_t* cr, double x, double y, double r, int cell) {
  const double k = 0.85 + 0.15 * ((cell * 7) % 3);
  Glow(cr, x, y - r * 0.3, r * 1.5 * k, Hex(0xFF5010), 0.8);
  Glow(cr, x, y, r * 0.7 * k, Hex(0xFFD060), 0.9);
}

// Four puffs spaced a quarter apart in t; each cell shifts them all by a further quarter of that
// spacing, so cells show smoke drifting.
void SmokePuffs(cairo_t* cr, double x, double y, double size, int cell, uint32_t seed) {
  Rng rng(seed);
  for (int i = 0; i < 4; ++i) {
    const double t = (i + cell * 0.25) / 4.0;
    // Later puffs move right and up, grow, lighten from dark to light grey and fade; at t = 0.75
    // the alpha is 0.7 * 0.55 = 0.385. Only x gets the random jitter of up to 2.
    SoftDisc(cr, x + t * size * 1.2 + rng.Range(-2, 2), y - t * size * 1.5, size * (0.35 + t * 0.5),
             Mix(Hex(0x4A4448), Hex(0x8A8488), t), 0.7 * (1 - t * 0.6));
  }
}

// A generic winged jet facing left, in a box from (x0, y0) to (x1, y1).
void JetHull(cairo_t* cr, double x0, double y0, double x1, double y1, Rgb colour) {
  // The nose is the midpoint of the left edge and the flat tail the right edge; the top and bottom
  // curves mirror each other and reach the tail 4% in from the right and 10% in from the edge.
  const double cy = (y0 + y1) / 2, w = x1 - x0, h = y1 - y0;
  cairo_move_to(cr, x0, cy);
  cairo_curve_to(cr, x0 + w * 0.2, y0 + h * 0.05, x0 + w * 0.6, y0, x1 - w * 0.04, y0 + h * 0.1);
  cairo_line_to(cr, x1, cy);
  cairo_line_to(cr, x1 - w * 0.04, y1 - h * 0.1);
  cairo_curve_to(cr, x0 + w * 0.6, y1, x0 + w * 0.2, y1 - h * 0.05, x0, cy);
  cairo_close_path(cr);
  FillLit(cr, colour, 1.8);
}

}  // namespace

// RED: 122 x 53, nose gun at (1, 16).
void PaintEnemy1(cairo_t* cr, int, int, int, int) {
  // Parts are painted back to front: far wing, engine glow, hull, fin, nose gun, near wing, so
  // each covers the roots of the ones before.
  const double farWing[] = {62, 14, 92, 1, 106, 2, 88, 16};
  Poly(cr, farWing, 4);
  FillLit(cr, Shade(kSteel, 0.75));
  // Cell 0 is passed on purpose of this single-picture enemy, so its engine never shrinks.
  EngineGlow(cr, 117, 24, 6, 0);
  JetHull(cr, 6, 11, 119, 35, kRed);
  const double fin[] = {96, 12, 112, 1, 120, 1, 116, 14};
  Poly(cr, fin, 4);
  FillLit(cr, Shade(kRed, 0.8));
  // The barrel's tip is the nose gun point; the canopy drawn later sits over its root.
  Barrel(cr, 34, 16, 1, 16, 4.5, kSteel);
  const double wing[] = {48, 27, 86, 50, 104, 50, 90, 28};
  Poly(cr, wing, 4);
  FillLit(cr, kSteel);
  // A red stripe along the near wing's trailing edge.
  cairo_move_to(cr, 88, 50);
  cairo_line_to(cr, 103, 50);
  Source(cr, kRed);
  cairo_set_line_width(cr, 2.5);
  cairo_stroke(cr);
  Canopy(cr, 40, 17, 13, 5, kAmber);
  Panel(cr, 70, 12, 72, 34);
  Panel(cr, 20, 24, 110, 26);
}

// BLUE: 149 x 50 per cell, cell k flies along a path sloped k x 30 degrees.
void PaintEnemy2(cairo_t* cr, int cell, int, int w, int h) {
  // The dart is drawn about the picture centre with its nose at x = -23 pointing left.
  const Rgb violet = Hex(0x6B35D8);
  cairo_save(cr);
  cairo_translate(cr, w / 2.0, h / 2.0);
  // In cairo's y-down space a negative angle turns counter-clockwise on screen; for cell 1 the
  // nose moves to about (-19.9, 11.5) from the centre, pointing down and left.
  cairo_rotate(cr, -cell * kPi / 6);
  // Exhaust trail behind the dart, fading, reaching along the path.
  cairo_save(cr);
  // The trail is added to whatever is below and has its own save and restore, so the operator does
  // not reach the body fill.
  cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
  // The gradient runs along the trail ellipse, which spans x 16 to 60, fading to nothing at its
  // far end.
  cairo_pattern_t* t = cairo_pattern_create_linear(18, 0, 60, 0);
  cairo_pattern_add_color_stop_rgba(t, 0, 1.0, 0.4, 0.9, 0.6);
  cairo_pattern_add_color_stop_rgba(t, 1, 1.0, 0.4, 0.9, 0.0);
  cairo_set_source(cr, t);
  Ellipse(cr, 38, 0, 22, 3.5);
  cairo_fill(cr);
  cairo_pattern_destroy(t);
  cairo_restore(cr);
  const double body[] = {-23, 0, -8, -6, 8,  -8, 14, -11, 21, -10, 18, -3,
                         21,  0, 18, 3,  21, 10, 14, 11,  8,  8,   -8, 6};
  Poly(cr, body, 12);
  FillLit(cr, violet, 1.5);
  Panel(cr, -8, 0, 16, 0);
  Orb(cr, 0, 0, 5, kMagenta);
  Glow(cr, 0, 0, 6, Hex(0xFF80D0), 0.6);
  // Undoes the rotation and translation together.
  cairo_restore(cr);
}

// SILVER: 120 x 40, gun at (20, 15). Cells vary only the lights.
void PaintEnemy3(cairo_t* cr, int cell, int, int, int) {
  const double farWing[] = {58, 16, 88, 3, 98, 3, 84, 17};
  Poly(cr, farWing, 4);
  FillLit(cr, Shade(kSteel, 0.7));
  // The cell is passed, so this engine flickers on odd cells.
  EngineGlow(cr, 116, 21, 5, cell);
  JetHull(cr, 2, 13, 117, 30, Hex(0xC4CAD6));
  Barrel(cr, 40, 15.5, 20, 15, 4, kGunmetal);
  const double wing[] = {50, 25, 80, 38, 94, 38, 82, 25};
  Poly(cr, wing, 4);
  FillLit(cr, Hex(0xB0B6C4));
  cairo_move_to(cr, 12, 22);
  cairo_line_to(cr, 112, 20);
  Source(cr, kRed);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  Canopy(cr, 52, 17, 11, 4, kRed);
  // The tail light is bright only on cells whose number is a multiple of three, which makes it
  // blink.
  Glow(cr, 100, 14, 3, cell % 3 == 0 ? Hex(0xFF3030) : Hex(0x802020), 0.9);
}

// ENEMY4: 70 x 49, five cells of a turning rotor; gun at (25, 19).
void PaintEnemy4(cairo_t* cr, int cell, int, int, int) {
  // Each blade sits at angle a and a + pi, drawn as an ellipse whose horizontal radius is |cos| *
  // 15 + 2, so blades foreshorten; at cell 0 they centre at 22.5 and 52.5 with radius 17, at cell
  // 2 the radius drops to about 6.6.
  const double a = cell * kPi / 5;  // two blades: 180 degrees over five cells
  // Rotor mast and blades.
  cairo_rectangle(cr, 36, 7, 3, 8);
  FillLit(cr, kGunmetal, 1.0);
  for (int b = 0; b < 2; ++b) {
    const double ca = std::cos(a + b * kPi);
    Ellipse(cr, 37.5 + ca * 15, 7 + std::sin(a + b * kPi) * 1.5, std::fabs(ca) * 15 + 2, 2.2);
    FillLit(cr, kSteel, 1.0);
  }
  // A faint wide disc stands for the blur of the turning rotor.
  Ellipse(cr, 37.5, 7, 31, 3.5);
  Source(cr, Hex(0xC8D0E0), 0.18);
  cairo_fill(cr);
  // Pod.
  const double tail[] = {48, 30, 66, 24, 68, 34, 50, 38};
  Poly(cr, tail, 4);
  FillLit(cr, Shade(kOrange, 0.8));
  Circle(cr, 38, 28, 16);
  FillLit(cr, kOrange);
  // Starting a new path keeps cairo_arc from joining the arc to any leftover current point with a
  // straight line.
  cairo_new_path(cr);
  // Angles 0.3 to pi - 0.3 run across the lower part of the circle in y-down space, giving a dark
  // belly band.
  cairo_arc(cr, 38, 28, 16, 0.3, kPi - 0.3);
  Source(cr, kGunmetal, 0.55);
  cairo_set_line_width(cr, 4);
  cairo_stroke(cr);
  Muzzle(cr, 25, 19, 4);
  Glow(cr, 66, 29, 5, Hex(0xFF9030), 0.7);
  // Skids.
  cairo_move_to(cr, 26, 46);
  cairo_line_to(cr, 50, 46);
  Source(cr, kInk);
  cairo_set_line_width(cr, 2.5);
  cairo_stroke(cr);
  // The two struts reuse the ink source and 2.5 width left by the previous stroke.
  cairo_move_to(cr, 32, 40);
  cairo_line_to(cr, 30, 46);
  cairo_move_to(cr, 44, 42);
  cairo_line_to(cr, 46, 46);
  cairo_stroke(cr);
}

// ENEMY5: 180 x 120 gunship, main cannon at (30, 50).
void PaintEnemy5(cairo_t* cr, int, int, int, int) {
  const Rgb hull = Hex(0xB2262C);
  // Rear engine pods.
  for (int i = 0; i < 2; ++i) {
    // The loop index goes to EngineGlow, so the upper pod glows full size and the lower at 80%.
    const double y = 40 + i * 38;
    RoundRect(cr, 128, y - 11, 44, 22, 9);
    FillLit(cr, kGunmetal);
    EngineGlow(cr, 173, y, 9, i);
  }
  cairo_move_to(cr, 36, 62);
  cairo_curve_to(cr, 50, 30, 100, 18, 150, 24);
  cairo_line_to(cr, 162, 46);
  cairo_line_to(cr, 160, 84);
  cairo_curve_to(cr, 120, 104, 70, 102, 40, 80);
  cairo_close_path(cr);
  FillLit(cr, hull, 2.0);
  // Grey belly armour.
  cairo_move_to(cr, 44, 76);
  cairo_curve_to(cr, 80, 96, 130, 96, 158, 80);
  cairo_line_to(cr, 160, 88);
  cairo_curve_to(cr, 120, 106, 70, 104, 40, 82);
  cairo_close_path(cr);
  FillLit(cr, kSteel, 1.2);
  // Bridge tower.
  const double bridge[] = {86, 28, 96, 8, 130, 8, 138, 26};
  Poly(cr, bridge, 4);
  FillLit(cr, Shade(hull, 0.85));
  for (int i = 0; i < 4; ++i) {
    RoundRect(cr, 100 + i * 8, 14, 5, 4, 1);
    Source(cr, Hex(0xFFD070));
    cairo_fill(cr);
  }
  // The barrel is painted before its mount ring, which covers the root.
  Barrel(cr, 78, 50, 30, 50, 11, kGunmetal);
  Circle(cr, 80, 50, 10);
  FillLit(cr, kSteel, 1.4);
  Panel(cr, 60, 60, 150, 60);
  Panel(cr, 110, 30, 112, 92);
  Hazard(cr, 120, 66, 30, 6);
}

// ENEMY6: 100 x 88, wings beating over two cells; guns (5, 56) and (25, 69).
void PaintEnemy6(cairo_t* cr, int cell, int, int, int) {
  const Rgb body = Hex(0x8A2FC0);
  // Cell 0 lifts the wing tips by 30 and cell 1 drops them by 14; the tip moves by the full lift
  // and its end point by 0.6 of it.
  const double lift = cell == 0 ? -30 : 14;
  for (int side = 0; side < 2; ++side) {
    const double x = 50 + side * 18;
    cairo_move_to(cr, x, 36);
    cairo_curve_to(cr, x + 8, 36 + lift, x + 30, 30 + lift, x + 32, 22 + lift * 0.6);
    cairo_curve_to(cr, x + 24, 38, x + 14, 42, x, 40);
    cairo_close_path(cr);
    // The far wing is more see-through than the near one, so it reads as behind.
    Source(cr, Hex(0xE060FF), side == 0 ? 0.45 : 0.6);
    cairo_fill_preserve(cr);
    Outline(cr, 1.3);
    cairo_new_path(cr);
  }
  // This lower gun goes under the body ellipse so only its muzzle end shows.
  Barrel(cr, 40, 60, 25, 69, 6, kGunmetal);
  Ellipse(cr, 62, 46, 30, 17);
  FillLit(cr, body, 1.8);
  for (int i = 0; i < 3; ++i) {
    Panel(cr, 52 + i * 10, 32, 50 + i * 10, 60);
  }
  Ellipse(cr, 30, 50, 16, 13);
  FillLit(cr, Shade(body, 0.85), 1.8);
  // The head gun is painted over the head so the whole barrel is visible.
  Barrel(cr, 26, 54, 5, 56, 6, kGunmetal);
  Glow(cr, 24, 44, 5, Hex(0xFF9020), 0.9);
  Circle(cr, 24, 44, 2.2);
  cairo_set_source_rgb(cr, 1, 0.9, 0.4);
  cairo_fill(cr);
  const double stinger[] = {90, 44, 99, 52, 88, 54};
  Poly(cr, stinger, 3);
  FillLit(cr, kAmber, 1.4);
}

// ENEMY7: 180 x 130 ground turret; pivot (95, 72), barrel tips per cell at
// (25, 32), (75, 0), (118, 0), (170, 32).
void PaintEnemy7(cairo_t* cr, int cell, int, int, int) {
  // The cell picks the barrel tip directly, so cell must be 0..3.
  static const double kTip[4][2] = {{25, 32}, {75, 0}, {118, 0}, {170, 32}};
  const double px = 95, py = 72;
  const double bunker[] = {18, 130, 34, 92, 156, 92, 172, 130};
  Poly(cr, bunker, 4);
  FillLit(cr, kGunmetal, 1.8);
  Hazard(cr, 30, 110, 130, 8);
  for (int i = 0; i < 4; ++i) {
    Circle(cr, 44 + i * 34, 100, 2.5);
    FillLit(cr, kSteel, 1.0);
  }
  // Barrel first, the dome covers its root.
  const double tx = kTip[cell][0], ty = kTip[cell][1];
  Barrel(cr, px, py, tx, ty, 11, Hex(0x5C606E));
  cairo_new_path(cr);
  // An upper half-circle in y-down space, centred 20 below the pivot; closing the path adds its
  // flat base.
  cairo_arc(cr, px, py + 20, 34, kPi, 2 * kPi);
  cairo_close_path(cr);
  FillLit(cr, kOrange, 1.8);
  Circle(cr, px, py, 11);
  FillLit(cr, kSteel, 1.5);
  Glow(cr, px - 14, py + 8, 4, Hex(0xFF4020), 0.9);
}

// ENEMY8: 140 x 115 crab walker, legs alternating over two cells. Aimed
// guns (22, 50) and (-5, 32) (the long barrel ends on the left edge), line
// gun (10, 42).
void PaintEnemy8(cairo_t* cr, int cell, int, int, int) {
  const Rgb body = Hex(0x9C2A5A);
  for (int i = 0; i < 4; ++i) {
    const double hx = 60 + i * 18;
    // Neighbouring legs swing opposite ways and every leg swaps side on the next cell.
    const double swing = ((i + cell) % 2 == 0) ? -6 : 6;
    cairo_move_to(cr, hx, 76);
    cairo_line_to(cr, hx + swing - 8, 96);
    cairo_line_to(cr, hx + swing - 2, 113);
    Source(cr, kInk);
    cairo_set_line_width(cr, 7);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // The same path is stroked twice, wide ink then narrower steel, for an outlined leg.
    cairo_stroke_preserve(cr);
    Source(cr, kSteel);
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
  }
  Barrel(cr, 72, 34, 1, 32, 8, kGunmetal);
  Ellipse(cr, 84, 58, 48, 26);
  FillLit(cr, body, 2.0);
  Ellipse(cr, 88, 46, 30, 10);
  Source(cr, Shade(body, 1.3), 0.5);
  cairo_fill(cr);
  Barrel(cr, 56, 43, 10, 42, 7, kSteel);
  Barrel(cr, 52, 52, 22, 50, 7, kSteel);
  Canopy(cr, 56, 36, 8, 5, kAmber);
  // The exhaust glow is larger on cell 0 than cell 1.
  Glow(cr, 124, 58, cell == 0 ? 7 : 5, Hex(0xFF6020), 0.8);
  Panel(cr, 70, 62, 126, 62);
}

// MIDBOSS3: 275 x 187 warship. Guns: aimed (197, 88), line (137, 93),
// (69, 133), (69, 43).
void PaintEnemy9(cairo_t* cr, int, int, int, int) {
  const Rgb armour = Hex(0xD0601A);
  // Three engines with the loop index as cell: the middle one is the 80% size.
  for (int i = 0; i < 3; ++i) {
    EngineGlow(cr, 266, 60 + i * 34, 10, i);
  }
  // Three layers: the dark hull, then an upper and a lower armour band over it.
  cairo_move_to(cr, 14, 93);
  cairo_curve_to(cr, 40, 40, 120, 22, 262, 34);
  cairo_line_to(cr, 268, 152);
  cairo_curve_to(cr, 120, 166, 40, 146, 14, 93);
  cairo_close_path(cr);
  FillLit(cr, kGunmetal, 2.0);
  cairo_move_to(cr, 40, 80);
  cairo_curve_to(cr, 80, 44, 150, 36, 250, 44);
  cairo_line_to(cr, 254, 84);
  cairo_curve_to(cr, 180, 78, 100, 84, 40, 96);
  cairo_close_path(cr);
  FillLit(cr, armour, 1.6);
  cairo_move_to(cr, 44, 112);
  cairo_curve_to(cr, 100, 122, 180, 126, 256, 120);
  cairo_line_to(cr, 256, 142);
  cairo_curve_to(cr, 180, 150, 100, 144, 44, 120);
  cairo_close_path(cr);
  FillLit(cr, Shade(armour, 0.85), 1.4);
  Barrel(cr, 118, 43, 69, 43, 12, kSteel);
  Barrel(cr, 118, 133, 69, 133, 12, kSteel);
  // Blocks at x 108..130 hide the roots of both long barrels.
  RoundRect(cr, 108, 32, 22, 22, 5);
  FillLit(cr, kGunmetal, 1.4);
  RoundRect(cr, 108, 122, 22, 22, 5);
  FillLit(cr, kGunmetal, 1.4);
  // Central reactor eye: the line gun.
  Circle(cr, 137, 93, 22);
  FillLit(cr, kSteel, 2.0);
  Orb(cr, 137, 93, 14, kRed);
  Glow(cr, 137, 93, 12, Hex(0xFFA040), 0.7);
  // Aimed turret behind the reactor.
  Barrel(cr, 220, 78, 197, 88, 9, kGunmetal);
  Circle(cr, 222, 78, 14);
  FillLit(cr, armour, 1.6);
  // Six vertical panel lines cross the rear half over every part below.
  for (int i = 0; i < 6; ++i) {
    Panel(cr, 160 + i * 16, 50, 158 + i * 16, 140);
  }
  Hazard(cr, 170, 100, 60, 7);
}

// ENEMY10: 183 x 88 bomber. Guns (13, 39) and (66, 59); the additive burst
// lands on the dorsal reactor (61, 19) and the engine (121, 44).
void PaintEnemy10(cairo_t* cr, int, int, int, int) {
  const Rgb hull = Hex(0xE0482A);
  const double fin[] = {146, 30, 168, 4, 180, 4, 176, 34};
  Poly(cr, fin, 4);
  FillLit(cr, Shade(hull, 0.75));
  cairo_move_to(cr, 4, 42);
  cairo_curve_to(cr, 30, 24, 90, 22, 178, 30);
  cairo_line_to(cr, 180, 54);
  cairo_curve_to(cr, 110, 66, 40, 64, 4, 42);
  cairo_close_path(cr);
  FillLit(cr, hull, 2.0);
  Barrel(cr, 34, 40, 13, 39, 6, kSteel);
  // Belly gun pod.
  RoundRect(cr, 72, 52, 44, 16, 7);
  FillLit(cr, kGunmetal, 1.5);
  Barrel(cr, 84, 60, 66, 59, 6, kSteel);
  // Dorsal reactor.
  cairo_new_path(cr);
  // The upper half of the circle makes a dome on the hull's back, with the orb set 6 above its
  // base.
  cairo_arc(cr, 61, 28, 16, kPi, 2 * kPi);
  cairo_close_path(cr);
  FillLit(cr, kSteel, 1.8);
  Orb(cr, 61, 22, 6, kAmber);
  // Turbine ring at the engine.
  Circle(cr, 121, 44, 12);
  FillLit(cr, kGunmetal, 1.8);
  Circle(cr, 121, 44, 7);
  Source(cr, Hex(0x301008));
  cairo_fill(cr);
  Glow(cr, 121, 44, 7, Hex(0xFF9030), 0.8);
  Canopy(cr, 30, 36, 10, 4, kAmber);
  Panel(cr, 20, 48, 178, 44);
}

void PaintEnemy10Burst(cairo_t* cr, int, int, int w, int h) {
  // The burst is centred in whatever cell size it is given, not at fixed picture points.
  const double cx = w / 2.0, cy = h / 2.0;
  Glow(cr, cx, cy, 44, Hex(0xFF5A10), 0.7);
  Glow(cr, cx, cy, 22, Hex(0xFFC050), 0.9);
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
  // Eight spokes 45 degrees apart turned by 0.2 rad; even spokes reach 42 and odd ones 26. Each is
  // a thin triangle whose base spans plus or minus 0.08 rad at radius 4, added so overlaps
  // brighten.
  for (int i = 0; i < 8; ++i) {
    const double a = i * kPi / 4 + 0.2;
    const double len = (i % 2 == 0) ? 42 : 26;
    cairo_move_to(cr, cx + std::cos(a + 0.08) * 4, cy + std::sin(a + 0.08) * 4);
    cairo_line_to(cr, cx + std::cos(a) * len, cy + std::sin(a) * len);
    cairo_line_to(cr, cx + std::cos(a - 0.08) * 4, cy + std::sin(a - 0.08) * 4);
    cairo_close_path(cr);
    cairo_set_source_rgba(cr, 1.0, 0.85, 0.5, 0.8);
    cairo_fill(cr);
  }
  cairo_restore(cr);
  // The white core is painted last so it stays on top of the spokes.
  Glow(cr, cx, cy, 8, {1, 1, 0.9}, 1.0);
}

// ENEMY11: 81 x 81 spiked mine, the eye at (35, 35) is its gun.
void PaintEnemy11(cairo_t* cr, int, int, int, int) {
  const double cx = 40, cy = 40;
  // Eight spikes offset by pi/8, each a triangle with its base at radius 22 spanning plus or minus
  // 0.22 rad and its tip at 38; the orb of radius 24 then covers the bases.
  for (int i = 0; i < 8; ++i) {
    const double a = i * kPi / 4 + kPi / 8;
    const double s[] = {cx + std::cos(a - 0.22) * 22, cy + std::sin(a - 0.22) * 22,
                        cx + std::cos(a) * 38,        cy + std::sin(a) * 38,
                        cx + std::cos(a + 0.22) * 22, cy + std::sin(a + 0.22) * 22};
    Poly(cr, s, 3);
    FillLit(cr, kSteel, 1.4);
  }
  Orb(cr, cx, cy, 24, Hex(0xD8402A));
  // The eye sits 5 up and left of the mine's centre (40, 40), at the gun point.
  Circle(cr, 35, 35, 9);
  FillLit(cr, kGunmetal, 1.5);
  Circle(cr, 35, 35, 5.5);
  Source(cr, Hex(0xFFE070));
  cairo_fill(cr);
  Circle(cr, 35, 35, 2.5);
  Source(cr, Hex(0x200808));
  cairo_fill(cr);
  Glow(cr, 35, 35, 9, Hex(0xFFB030), 0.6);
}

// MIDBOSS1: 197 x 115. Guns (98, 57) the eye, (-2, 27) and (-2, 87) at the
// tips of the long cannons, which run off the left edge.
void PaintMidboss1(cairo_t* cr, int, int, int, int) {
  const Rgb armour = Hex(0xC8321E);
  for (int i = 0; i < 2; ++i) {
    EngineGlow(cr, 190, 38 + i * 40, 9, i);
  }
  // Both cannons run to x = 0 and are painted before the hull, whose polygon and the blocks at x
  // 56..80 cover their roots.
  Barrel(cr, 70, 27, 0, 27, 12, kGunmetal);
  Barrel(cr, 70, 87, 0, 87, 12, kGunmetal);
  const double hull[] = {30, 57, 60, 16, 150, 8, 192, 24, 192, 92, 150, 106, 60, 98};
  Poly(cr, hull, 7);
  FillLit(cr, armour, 2.0);
  const double plate[] = {62, 20, 148, 12, 180, 26, 120, 34};
  Poly(cr, plate, 4);
  FillLit(cr, kSteel, 1.2);
  const double plate2[] = {62, 94, 148, 102, 180, 88, 120, 80};
  Poly(cr, plate2, 4);
  FillLit(cr, kSteel, 1.2);
  RoundRect(cr, 56, 18, 24, 18, 4);
  FillLit(cr, kGunmetal, 1.4);
  RoundRect(cr, 56, 78, 24, 18, 4);
  FillLit(cr, kGunmetal, 1.4);
  Circle(cr, 98, 57, 24);
  FillLit(cr, kGunmetal, 2.0);
  Orb(cr, 98, 57, 16, kAmber);
  Circle(cr, 98, 57, 5);
  Source(cr, Hex(0x200A04));
  cairo_fill(cr);
  Glow(cr, 98, 57, 14, Hex(0xFF8020), 0.55);
  Hazard(cr, 140, 54, 40, 7);
}

// MIDBOSS2: 115 x 80, four cells of a spinning rotor; gun (-10, 30) ahead
// of the nose cannon on the left edge. damage: 0 intact, 1 damaged,
// 2 wrecked, 3 dying (single picture).
void PaintMidboss2(cairo_t* cr, int damage, int cell) {
  // Only the dying state changes the body to a dark, burnt colour.
  const Rgb body = damage >= 3 ? Hex(0x4A2A40) : Hex(0x7C2CB0);
  // Four cells turn the rotor by 45 degrees each; with two blades 180 degrees apart, 180 degrees
  // is a full cycle.
  const double a = cell * kPi / 4;
  // Rotor on top.
  cairo_rectangle(cr, 62, 6, 4, 10);
  FillLit(cr, kGunmetal, 1.0);
  // Below damage 3 the blades spin; the dying picture shows a broken stub instead and ignores the
  // rotor angle.
  if (damage < 3) {
    for (int b = 0; b < 2; ++b) {
      const double ca = std::cos(a + b * kPi);
      Ellipse(cr, 64 + ca * 22, 6, std::fabs(ca) * 22 + 2, 2.4);
      FillLit(cr, kSteel, 1.0);
    }
  } else {
    const double stub[] = {56, 4, 76, 7, 75, 9, 55, 7};
    Poly(cr, stub, 4);
    FillLit(cr, kGunmetal, 1.0);
  }
  Barrel(cr, 34, 31, 0, 30, 8, kGunmetal);
  const double tail[] = {90, 34, 114, 22, 114, 40, 92, 48};
  Poly(cr, tail, 4);
  FillLit(cr, Shade(body, 0.8));
  Ellipse(cr, 60, 42, 36, 24);
  FillLit(cr, body, 2.0);
  // From damage 2 the canopy goes dark.
  Canopy(cr, 38, 36, 10, 8, damage >= 2 ? Hex(0x603010) : kAmber);
  cairo_move_to(cr, 30, 56);
  cairo_curve_to(cr, 50, 66, 80, 66, 92, 54);
  Source(cr, kGold, 0.9);
  cairo_set_line_width(cr, 2.5);
  cairo_stroke(cr);
  // Skids.
  cairo_move_to(cr, 34, 76);
  cairo_line_to(cr, 86, 76);
  Source(cr, kInk);
  cairo_set_line_width(cr, 3);
  cairo_stroke(cr);
  cairo_move_to(cr, 46, 64);
  cairo_line_to(cr, 42, 76);
  cairo_move_to(cr, 76, 64);
  cairo_line_to(cr, 80, 76);
  cairo_stroke(cr);
  // The tail light blinks, bright on even cells, only while intact.
  if (damage == 0) {
    Glow(cr, 100, 34, 4, (cell % 2 == 0) ? Hex(0xFF4040) : Hex(0x802020), 0.9);
  }
  // Damage marks build up: each level's tests use >=, so level 2 repeats level 1's marks and level
  // 3 repeats both. The crack seed becomes 4, 5 or 6 and the fire radius 5, 6 or 7 for damage 1, 2
  // or 3.
  if (damage >= 1) {
    // Scorch comes before the crack and fire so they are drawn over the darkened hull.
    Scorch(cr, 70, 34, 12, 0.8);
    Crack(cr, 74, 44, 6, 3 + damage);
    Fire(cr, 74, 44, 4 + damage, cell);
  }
  if (damage >= 2) {
    Scorch(cr, 48, 52, 12, 0.8);
    Scorch(cr, 100, 32, 8, 0.8);
    Crack(cr, 52, 48, 7, 9);
    Fire(cr, 52, 46, 6, cell + 1);
    SmokePuffs(cr, 78, 26, 12, cell, 21);
  }
  // The dying marks use fixed cells 2 and 1 for fire and smoke, so they do not change with the
  // cell passed.
  if (damage >= 3) {
    Crack(cr, 86, 40, 8, 13);
    Fire(cr, 86, 38, 9, 2);
    Fire(cr, 40, 52, 7, 1);
    SmokePuffs(cr, 60, 24, 14, 1, 33);
  }
}

}  // namespace sprites
