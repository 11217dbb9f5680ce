// The player's side: the fighter in its poses and damage bands, the sword
// swing, the options, the shots and the HUD gauge.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "paint_sprites.h"
#include "paint_util.h"

namespace sprites {
namespace {

using namespace paint;

// Ship coordinates: origin at the ship's position, nose to the right; the
// cockpit core, which is what enemy bullets hit, sits at (0, -10).
constexpr double kCoreY = -10.0;
constexpr Rgb kHull = Hex(0xE9F1FF);
// Exhaust length multipliers picked by cell % 4, so the flame runs through a four-cell flicker;
// with flame 1.0 at cell 2 the length is 13 × 1.12 = 14.56.
constexpr double kFlicker[4] = {1.0, 0.78, 1.12, 0.88};

// Draws the exhaust leftwards from the nozzle mouth at (-43, -4) in ship coordinates, additively
// so it only brightens what lies beneath, then adds two glows at the mouth; the white one moves a
// pixel left on odd cells.
void Flame(cairo_t* cr, double length, double width, int cell) {
  const double x = -43;
  const double y = -4;
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
  // The gradient runs from the mouth to the tip, so the alpha-0 stop at 1.0 falls exactly on the
  // flame's point however long it is.
  cairo_pattern_t* p = cairo_pattern_create_linear(x, y, x - length, y);
  cairo_pattern_add_color_stop_rgba(p, 0.0, 0.75, 0.95, 1.0, 0.95);
  cairo_pattern_add_color_stop_rgba(p, 0.4, 0.2, 0.6, 1.0, 0.7);
  cairo_pattern_add_color_stop_rgba(p, 1.0, 0.1, 0.3, 1.0, 0.0);
  cairo_move_to(cr, x, y - width);
  cairo_curve_to(cr, x - length * 0.4, y - width, x - length * 0.8, y - 1, x - length, y);
  cairo_curve_to(cr, x - length * 0.8, y + 1, x - length * 0.4, y + width, x, y + width);
  cairo_close_path(cr);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  cairo_restore(cr);
  Glow(cr, x - 1, y, width * 1.6, Hex(0x9FE4FF), 0.8);
  Glow(cr, x - 2 - (cell % 2), y, width * 0.8, {1, 1, 1}, 0.9);
}

// Builds the hull outline only, with the nose at (44, -3) and the tail flat at x -38 to -41,
// beside the nozzle rectangle that spans -43 to -37; the caller fills it.
void HullPath(cairo_t* cr) {
  cairo_move_to(cr, 44, -3);
  cairo_curve_to(cr, 26, -12, 10, -18, -8, -17);
  cairo_line_to(cr, -38, -12);
  cairo_line_to(cr, -41, -4);
  cairo_line_to(cr, -38, 4);
  cairo_curve_to(cr, -8, 8, 26, 7, 44, -3);
  cairo_close_path(cr);
}

// Scorch marks and panel damage only land on the hull already painted.
void Soot(cairo_t* cr, double x, double y, double r, double alpha) {
  // ATOP paints only where the surface already has alpha and leaves that alpha alone, so scorch
  // never spills past the hull and wings into the empty cell; it must come after the parts it
  // darkens.
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_ATOP);
  cairo_pattern_t* p = cairo_pattern_create_radial(x, y, 0, x, y, r);
  cairo_pattern_add_color_stop_rgba(p, 0.0, 0.10, 0.08, 0.08, alpha);
  cairo_pattern_add_color_stop_rgba(p, 0.6, 0.18, 0.14, 0.12, alpha * 0.6);
  cairo_pattern_add_color_stop_rgba(p, 1.0, 0.2, 0.15, 0.1, 0.0);
  cairo_set_source(cr, p);
  Circle(cr, x, y, r);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  cairo_restore(cr);
}

// A jagged eight-point hole: corners 45 degrees apart jittered by up to 0.3 rad, radius 0.5 to 1
// of r and stretched 1.3 times horizontally. A fixed seed gives the same shape in every cell.
void BrokenPanel(cairo_t* cr, double x, double y, double r, uint32_t seed) {
  Rng rng(seed);
  double pts[16];
  for (int i = 0; i < 8; ++i) {
    const double a = i * kPi / 4 + rng.Range(-0.3, 0.3);
    const double rr = r * rng.Range(0.5, 1.0);
    pts[2 * i] = x + std::cos(a) * rr * 1.3;
    pts[2 * i + 1] = y + std::sin(a) * rr;
  }
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_ATOP);
  Poly(cr, pts, 8);
  Source(cr, Hex(0x1A1010));
  // The path is kept so the orange edge is stroked around the same jagged outline.
  cairo_fill_preserve(cr);
  Source(cr, Hex(0xFF7A20), 0.9);
  cairo_set_line_width(cr, 1.2);
  cairo_stroke(cr);
  cairo_restore(cr);
}

// Five puffs drifting up and back from the tail. With t = (i + cell × 0.25) / 5, each puff moves a
// quarter slot per cell, so at cell 4 puff 0 reaches t 0.2, where puff 1 began at cell 0. The
// seeded jitter is drawn per puff, so it stays with i rather than with t.
void Smoke(cairo_t* cr, int cell, double scale) {
  Rng rng(77);
  for (int i = 0; i < 5; ++i) {
    const double t = (i + cell * 0.25) / 5.0;
    const double x = -30 - t * 14 * scale;
    const double y = -8 - t * 18 + rng.Range(-2, 2);
    const double r = 3 + t * 7;
    SoftDisc(cr, x, y, r * 1.3, Mix(Hex(0x2A2628), Hex(0x6A666C), t), 0.9 * (1 - t * 0.6));
  }
}

void Sparks(cairo_t* cr, double x, double y, int cell, int count, uint32_t seed) {
  // Mixing the cell into the seed makes the sparks change from cell to cell while each cell stays
  // the same on every run.
  Rng rng(seed + cell * 31);
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (int i = 0; i < count; ++i) {
    // Angles from -π to 0.2 rad point mostly upwards, because y grows downwards.
    const double a = rng.Range(-kPi, 0.2);
    const double len = rng.Range(3, 8);
    const double d = rng.Range(0, 4);
    cairo_move_to(cr, x + std::cos(a) * d, y + std::sin(a) * d);
    cairo_line_to(cr, x + std::cos(a) * (d + len), y + std::sin(a) * (d + len));
    cairo_set_source_rgba(cr, 1.0, 0.85, 0.35, 0.95);
    cairo_set_line_width(cr, 1.3);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
  Glow(cr, x, y, 5, Hex(0xFFB040), 0.8);
}

// The whole fighter in ship coordinates. `flame` scales the exhaust.
void Fighter(cairo_t* cr, int band, int cell, double flame) {
  // Painted back to front: far wing and fin, hull, stripe, nozzle and flame, near wing and cannon,
  // canopy, then damage. Bands 0 and 1 add no damage. Band 2 adds soot and one spark cluster, and
  // band 3 adds soot, a cut wing tip, broken panels, sparks and smoke.
  const double flicker = kFlicker[cell % 4];
  double f = flame * flicker;
  // At cell 1 with flame 1.0 the exhaust scale becomes 0.78 × 0.45 ≈ 0.35, so the sputter shows on
  // odd cells only.
  if (band == 3 && cell % 2 == 1) {
    f *= 0.45;  // the damaged engine sputters
  }

  // Far wing and tail fin, behind the hull.
  const double farWing[] = {-4, -15, -24, -33, -33, -32, -25, -13};
  Poly(cr, farWing, 4);
  FillLit(cr, Shade(kAzure, 0.75));
  const double fin[] = {-24, -13, -37, -27, -42, -26, -39, -10};
  Poly(cr, fin, 4);
  FillLit(cr, Shade(kAzure, 0.85));

  HullPath(cr);
  FillLit(cr, kHull, 1.8, 1.2, 0.62);

  // Azure flank stripe with a gold pinstripe: the ship's colours.
  const double stripe[] = {38, -3, -37, -8, -38, -2, 30, 1};
  Poly(cr, stripe, 4);
  FillLit(cr, kAzure, 0);
  cairo_move_to(cr, 34, -5.2);
  cairo_line_to(cr, -36, -9.6);
  Source(cr, kGold);
  cairo_set_line_width(cr, 1.1);
  cairo_stroke(cr);

  // Engine nozzle.
  cairo_rectangle(cr, -43, -8, 6, 8);
  FillLit(cr, kSteel, 1.2);
  // Drawn after the nozzle, so its mouth glows sit on top of the steel.
  Flame(cr, 13 * f, 4.2, cell);

  // Near wing, swept back, gold edge at the tip.
  const double wing[] = {10, 0, -16, 24, -31, 25, -24, 2};
  Poly(cr, wing, 4);
  FillLit(cr, kAzure);
  cairo_move_to(cr, -16, 24);
  cairo_line_to(cr, -31, 25);
  Source(cr, kGold);
  cairo_set_line_width(cr, 2.2);
  cairo_stroke(cr);
  // Wing cannon.
  cairo_rectangle(cr, -2, 8, 14, 3);
  FillLit(cr, kSteel, 1.0);

  // Canopy with the glowing core at exactly the hit point.
  Ellipse(cr, 1, kCoreY - 1, 13, 6.5);
  cairo_pattern_t* glass = cairo_pattern_create_linear(-10, kCoreY - 7, 10, kCoreY + 5);
  cairo_pattern_add_color_stop_rgb(glass, 0, 0.85, 0.97, 1.0);
  cairo_pattern_add_color_stop_rgb(glass, 0.5, 0.25, 0.62, 0.95);
  cairo_pattern_add_color_stop_rgb(glass, 1, 0.08, 0.22, 0.55);
  cairo_set_source(cr, glass);
  // The canopy path is kept for the outline stroke and then cleared, so it does not merge into the
  // core's shapes.
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(glass);
  Outline(cr, 1.5);
  cairo_new_path(cr);
  Glow(cr, 0, kCoreY, 6, Hex(0x60D8FF), 0.9);
  Circle(cr, 0, kCoreY, 2.4);
  Source(cr, {1, 1, 1});
  cairo_fill(cr);
  Ellipse(cr, -4, kCoreY - 4, 4, 1.5);
  Source(cr, {1, 1, 1}, 0.7);
  cairo_fill(cr);

  if (band >= 2) {
    Soot(cr, -22, -6, 11, 0.95);
    Soot(cr, 18, -2, 8, 0.85);
    Soot(cr, -22, 16, 9, 0.9);
    Soot(cr, -34, -20, 7, 0.9);
    if (band == 2) {
      Sparks(cr, -20, 14, cell, 4, 5);
    }
  }
  if (band == 3) {
    // A bitten-off wing tip and cracked panels leaking fire.
    cairo_save(cr);
    // CLEAR makes the pixels under the polygon transparent, cutting a notch out of the near wing
    // tip. The save and restore bring the operator back before the panels are drawn.
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    const double bite[] = {-24, 27, -20, 19, -26, 17, -30, 22, -34, 27};
    Poly(cr, bite, 5);
    cairo_fill(cr);
    cairo_restore(cr);
    BrokenPanel(cr, -18, -7, 5, 3);
    BrokenPanel(cr, 14, -1, 3.5, 9);
    BrokenPanel(cr, -14, 12, 4, 4);
    Sparks(cr, -18, -7, cell, 5, 11);
    Sparks(cr, 14, -1, cell + 2, 3, 17);
    Smoke(cr, cell, 1.0);
  }
}

void WithPose(cairo_t* cr, int pose) {
  // Every pose keeps the core at the same place: the transforms pivot on it.
  cairo_translate(cr, 0, kCoreY);
  if (pose == 0) {
    cairo_scale(cr, 0.95, 0.78);  // banking forward, flattened
  } else if (pose == 1) {
    cairo_scale(cr, 0.88, 0.88);
  } else {
    cairo_rotate(cr, -9 * kPi / 180);  // nose up, braking
    cairo_scale(cr, 0.72, 0.72);
  }
  cairo_translate(cr, 0, -kCoreY);
}

}  // namespace

void PaintShip(cairo_t* cr, int pose, int band, int cell) {
  // Picture origins put the ship's position at (50, 33), (45, 40), (36, 36).
  static const double kOrigin[3][2] = {{50, 33}, {45, 40}, {36, 36}};
  static const double kFlame[3] = {1.0, 0.6, 0.35};
  cairo_save(cr);
  cairo_translate(cr, kOrigin[pose][0], kOrigin[pose][1]);
  WithPose(cr, pose);
  if (pose == 0) {
    // Speed streaks behind the fighter when it pushes forward.
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
    for (int i = 0; i < 3; ++i) {
      // Streak heights are -20, -4 and 12, shifted 2 px on odd cells, and their lengths shrink
      // from 28 to 20.
      const double y = -20 + i * 16 + (cell % 2) * 2;
      cairo_pattern_t* p = cairo_pattern_create_linear(-20, y, -48, y);
      cairo_pattern_add_color_stop_rgba(p, 0, 0.7, 0.9, 1, 0.5);
      cairo_pattern_add_color_stop_rgba(p, 1, 0.7, 0.9, 1, 0);
      cairo_set_source(cr, p);
      cairo_rectangle(cr, -48, y - 0.7, 28 - i * 4, 1.4);
      cairo_fill(cr);
      cairo_pattern_destroy(p);
    }
    cairo_restore(cr);
  }
  Fighter(cr, band, cell, kFlame[pose]);
  cairo_restore(cr);
}

void PaintSword(cairo_t* cr, int band, int cell) {
  // The ship's position is (90, 110) in the picture; the blade pivots on
  // the cutting circle's centre, (110, 100), radius 50.
  const double cx = 110, cy = 100;
  // Blade angle per cell (screen degrees, clockwise): wind-up, cut, follow-through.
  static const double kAngle[6] = {-125, -80, -25, 20, 32, 12};
  static const double kTrailFrom[6] = {-125, -135, -135, -100, -30, 30};
  static const double kTrailAlpha[6] = {0.0, 0.55, 0.85, 0.9, 0.55, 0.2};
  const double a = kAngle[cell] * kPi / 180;

  cairo_save(cr);
  cairo_translate(cr, 90, 110);
  WithPose(cr, 1);
  // cell % 4 keeps the flicker table index and the smoke cycle in range for all six sword cells.
  Fighter(cr, band, cell % 4, 0.6);
  cairo_restore(cr);

  // The slash trail: thin slices behind the blade, fading towards where
  // the swing came from.
  if (kTrailAlpha[cell] > 0) {
    const double a0 = kTrailFrom[cell] * kPi / 180;
    const int slices = 16;
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
    for (int i = 0; i < slices; ++i) {
      // Slice 0 sits at the blade and slice 15 ends at the trail's start angle. As fade drops, the
      // inner radius grows from 58 towards 82, so the trail narrows away from the blade.
      const double s0 = a + (a0 - a) * i / slices;
      const double s1 = a + (a0 - a) * (i + 1) / slices;
      const double fade = 1.0 - double(i) / slices;
      const double inner = 58 + 24 * (1 - fade);
      cairo_new_path(cr);
      // The bounds are ordered because the start angle can lie on either side of the blade; at
      // cell 5 the blade is at 12 degrees and the start at 30. The outward arc and the inward
      // negative arc close each slice as a ring segment.
      cairo_arc(cr, cx, cy, 93, std::min(s0, s1), std::max(s0, s1));
      cairo_arc_negative(cr, cx, cy, inner, std::max(s0, s1), std::min(s0, s1));
      cairo_close_path(cr);
      cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, inner, cx, cy, 93);
      // Alpha falls as fade to the power 1.5; at cell 3, slice 8 has fade 0.5 and alpha 0.9 ×
      // 0.354 ≈ 0.32.
      const double alpha = kTrailAlpha[cell] * fade * std::sqrt(fade);
      cairo_pattern_add_color_stop_rgba(p, 0, 1.0, 0.75, 0.2, 0);
      cairo_pattern_add_color_stop_rgba(p, 0.75, 1.0, 0.9, 0.55, alpha * 0.7);
      cairo_pattern_add_color_stop_rgba(p, 1, 1.0, 1.0, 0.95, alpha);
      cairo_set_source(cr, p);
      cairo_fill(cr);
      cairo_pattern_destroy(p);
    }
    cairo_restore(cr);
  }

  // The blade itself: gold guard and hilt, a long white-gold edge.
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  // After the rotation the blade lies along +x from the pivot, so its tip at 92 sweeps a circle of
  // radius 92 around (110, 100).
  cairo_rotate(cr, a);
  cairo_move_to(cr, 24, -4.5);
  cairo_line_to(cr, 82, -2.5);
  cairo_line_to(cr, 92, 0);
  cairo_line_to(cr, 82, 2.5);
  cairo_line_to(cr, 24, 4.5);
  cairo_close_path(cr);
  cairo_pattern_t* edge = cairo_pattern_create_linear(0, -5, 0, 5);
  cairo_pattern_add_color_stop_rgb(edge, 0, 1, 1, 1);
  cairo_pattern_add_color_stop_rgb(edge, 0.45, 1.0, 0.95, 0.7);
  cairo_pattern_add_color_stop_rgb(edge, 1, 0.85, 0.6, 0.15);
  cairo_set_source(cr, edge);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(edge);
  Outline(cr, 1.4);
  cairo_new_path(cr);
  cairo_move_to(cr, 28, 0);
  cairo_line_to(cr, 84, 0);
  Source(cr, Hex(0xC89020), 0.8);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  RoundRect(cr, 19, -10, 6, 20, 2.5);  // guard
  FillLit(cr, kGold, 1.4);
  RoundRect(cr, 8, -2.5, 12, 5, 2);  // grip
  FillLit(cr, Hex(0x7A4A18), 1.2);
  Orb(cr, 7, 0, 3.2, kAzure);  // pommel gem
  cairo_restore(cr);
  // Only cells 1 to 4 have trail alpha above 0.5, so only they get the glow near the tip.
  if (kTrailAlpha[cell] > 0.5) {
    Glow(cr, cx + std::cos(a) * 88, cy + std::sin(a) * 88, 12, {1, 1, 0.85}, 0.8);
  }
}

void PaintOption(cairo_t* cr, int cell, int cells, int w, int h) {
  const double cx = w / 2.0, cy = h / 2.0;
  // One full turn over the cells. rx runs from 2 (edge-on) to 16.
  const double spin = 2 * kPi * cell / cells;
  SoftDisc(cr, cx, cy, 16, Hex(0x7FD0FF), 0.35);
  // The ring turns edge-on and back as the option spins.
  const double rx = 14 * std::fabs(std::cos(spin)) + 2;
  // The ring is stroked twice, a 4 px dark band under a 2.2 px gold one, which leaves a dark
  // outline. The gold dims while cos(spin) ≤ 0.
  Ellipse(cr, cx, cy, rx, 16);
  Source(cr, kInk, 0.9);
  cairo_set_line_width(cr, 4);
  cairo_stroke(cr);
  Ellipse(cr, cx, cy, rx, 16);
  Source(cr, std::cos(spin) > 0 ? kGold : Shade(kGold, 0.7));
  cairo_set_line_width(cr, 2.2);
  cairo_stroke(cr);
  Orb(cr, cx, cy, 8.5, kAzure);
  Glow(cr, cx, cy, 6, Hex(0xB0F0FF), 0.8);
  // A bead running around the ring makes the spin readable.
  const double bx = cx + std::sin(spin) * rx;
  // The bead bobs ±3 px at twice the spin rate.
  const double by = cy - std::cos(spin * 2) * 3;
  Circle(cr, bx, by, 2.2);
  FillFlat(cr, {1, 1, 1}, 1.0, 1.0);
}

void PaintShot(cairo_t* cr, int shotType) {
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  // Types 0 to 4 are bolts, 5 is the lance, and any higher value draws the wave.
  if (shotType <= 4) {
    // A bolt centred in its picture; types 1..4 tilted (y down: negative up).
    static const double kSize[5][2] = {{24, 8}, {32, 12}, {32, 12}, {30, 20}, {30, 20}};
    static const double kTilt[5] = {0, -15, 15, -30, 30};
    // Type 0 is the 24 × 8 bolt and the tilted types use a smaller 22 × 6 one. Each is centred in
    // its picture size from kSize.
    const double len = shotType == 0 ? 24 : 22, thick = shotType == 0 ? 8 : 6;
    cairo_translate(cr, kSize[shotType][0] / 2, kSize[shotType][1] / 2);
    cairo_rotate(cr, kTilt[shotType] * kPi / 180);
    // Transparent at the tail (-len/2) and opaque at the head, so bolts point right.
    cairo_pattern_t* p = cairo_pattern_create_linear(-len / 2, 0, len / 2, 0);
    cairo_pattern_add_color_stop_rgba(p, 0, 0.2, 0.6, 1.0, 0.0);
    cairo_pattern_add_color_stop_rgba(p, 0.55, 0.35, 0.8, 1.0, 0.85);
    cairo_pattern_add_color_stop_rgba(p, 1, 0.6, 0.95, 1.0, 1.0);
    cairo_set_source(cr, p);
    Ellipse(cr, 0, 0, len / 2, thick / 2);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    Ellipse(cr, len * 0.12, 0, len * 0.34, thick * 0.22);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill(cr);
  } else if (shotType == 5) {
    // The big lance: 80 x 20 around its centre.
    cairo_translate(cr, 40, 10);
    cairo_pattern_t* p = cairo_pattern_create_linear(-40, 0, 40, 0);
    cairo_pattern_add_color_stop_rgba(p, 0, 0.1, 0.5, 1.0, 0.0);
    cairo_pattern_add_color_stop_rgba(p, 0.4, 0.3, 0.75, 1.0, 0.7);
    cairo_pattern_add_color_stop_rgba(p, 1, 0.75, 0.95, 1.0, 1.0);
    cairo_set_source(cr, p);
    Ellipse(cr, 0, 0, 40, 9.5);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    Ellipse(cr, 6, 0, 30, 4.5);
    Source(cr, Hex(0xD8F6FF));
    cairo_fill(cr);
    Ellipse(cr, 12, 0, 22, 2);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill(cr);
    cairo_move_to(cr, -30, -6);
    cairo_line_to(cr, 30, -6.5);
    Source(cr, kGold, 0.8);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  } else {
    // The wave: a crescent bulging forward, 48 x 42 around its centre.
    cairo_translate(cr, 24, 21);
    for (int layer = 0; layer < 3; ++layer) {
      const double r = 20 - layer * 1.5;
      const double t = 7 - layer * 2.5;
      cairo_new_path(cr);
      // The outer arc is centred at (-6, 0) and the inner arc is set back by t, making the
      // crescent t thick in the middle: 7, 4.5 and 2 px for layers 0 to 2. Layer 2 is opaque white
      // and the outer layers have alpha 0.45 and 0.72.
      cairo_arc(cr, -6, 0, r, -1.25, 1.25);
      cairo_arc_negative(cr, -6 - t, 0, r - t * 0.2, 1.15, -1.15);
      cairo_close_path(cr);
      const double alpha = 0.45 + layer * 0.27;
      if (layer == 2) {
        cairo_set_source_rgba(cr, 1, 1, 1, 1);
      } else {
        cairo_set_source_rgba(cr, 0.35 + layer * 0.3, 0.8 + layer * 0.1, 1.0, alpha);
      }
      cairo_fill(cr);
    }
  }
  cairo_restore(cr);
}

void PaintHpGauge(cairo_t* cr, int hp) {
  // Panel 200 x 92 at (0, 388): nine pips on top, the multiplier window
  // (digits at (50..81, 50..68) in the picture) below.
  const Rgb band = hp >= 7 ? Hex(0x48C8FF) : hp >= 4 ? Hex(0xFFC030) : Hex(0xFF4050);
  RoundRect(cr, 4, 10, 192, 78, 10);
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 10, 0, 88);
  cairo_pattern_add_color_stop_rgba(p, 0, 0.10, 0.14, 0.26, 0.82);
  cairo_pattern_add_color_stop_rgba(p, 1, 0.03, 0.05, 0.10, 0.88);
  cairo_set_source(cr, p);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(p);
  Source(cr, kGold, 0.9);
  cairo_set_line_width(cr, 1.6);
  cairo_stroke(cr);
  RoundRect(cr, 7, 13, 186, 72, 8);
  Source(cr, kAzure, 0.5);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);

  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, 14);
  Source(cr, Hex(0xDDEBFF));
  cairo_move_to(cr, 14, 37);
  cairo_show_text(cr, "HP");

  for (int i = 0; i < 9; ++i) {
    // Pips stand 16.5 px apart from x 44, so the ninth spans 176 to 190, inside the panel's right
    // edge at 196. Each pip is a slanted four-point shape.
    const double x = 44 + i * 16.5;
    const double y = 22;
    const double pip[] = {x + 4, y, x + 14, y, x + 10, y + 17, x, y + 17};
    Poly(cr, pip, 4);
    // Pips below hp get a gradient from a lighter to a darker shade of the band colour. The rest
    // are dark slots, and both get the ink outline.
    if (i < hp) {
      cairo_pattern_t* g = cairo_pattern_create_linear(x, y, x, y + 17);
      const Rgb hi = Shade(band, 1.5), lo = Shade(band, 0.6);
      cairo_pattern_add_color_stop_rgb(g, 0, hi.r, hi.g, hi.b);
      cairo_pattern_add_color_stop_rgb(g, 1, lo.r, lo.g, lo.b);
      cairo_set_source(cr, g);
      cairo_fill_preserve(cr);
      cairo_pattern_destroy(g);
    } else {
      Source(cr, Hex(0x20263A), 0.9);
      cairo_fill_preserve(cr);
    }
    Source(cr, kInk);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
  }
  if (hp > 0) {
    // A soft disc marks the last filled pip; at hp 9 it sits at x 44 + 8 × 16.5 + 7 = 183. With hp
    // 0 there is none.
    SoftDisc(cr, 44 + (hp - 1) * 16.5 + 7, 30, 12, band, 0.35);
  }

  // The multiplier window.
  cairo_set_font_size(cr, 13);
  Source(cr, Hex(0xDDEBFF));
  cairo_move_to(cr, 14, 65);
  cairo_show_text(cr, "x");
  // The box spans 44 to 88 by 46 to 72, which encloses the digit area given in the comment above.
  RoundRect(cr, 44, 46, 44, 26, 5);
  Source(cr, Hex(0x000000), 0.9);
  cairo_fill_preserve(cr);
  Source(cr, kGold, 0.7);
  cairo_set_line_width(cr, 1.2);
  cairo_stroke(cr);
  cairo_set_font_size(cr, 10);
  Source(cr, Hex(0x9FB4D8));
  cairo_move_to(cr, 98, 64);
  cairo_show_text(cr, "MULTIPLIER");
}

void PaintScoreMul(cairo_t* cr, int cell, int, int w, int h) {
  // Drawn additively: bright gold digits on nothing.
  if (cell == 10) {
    Glow(cr, 3.5, h - 4, 4, Hex(0xFFD060), 0.8);
    Circle(cr, 3.5, h - 4, 1.7);
    cairo_set_source_rgb(cr, 1, 0.95, 0.8);
    cairo_fill(cr);
    return;
  }
  char text[2] = {static_cast<char>('0' + cell), 0};
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, 17);
  cairo_text_extents_t ext;
  cairo_text_extents(cr, text, &ext);
  // Subtracting the bearings centres the digit's ink box itself in the picture, not its pen
  // origin.
  const double x = (w - ext.width) / 2 - ext.x_bearing;
  const double y = (h - ext.height) / 2 - ext.y_bearing;
  cairo_move_to(cr, x, y);
  cairo_text_path(cr, text);
  // The gradient runs over the full picture height, pale at the top and gold at the bottom, and
  // fills the text path.
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h);
  cairo_pattern_add_color_stop_rgb(p, 0, 1, 1, 0.85);
  cairo_pattern_add_color_stop_rgb(p, 1, 1, 0.7, 0.15);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

}  // namespace sprites
