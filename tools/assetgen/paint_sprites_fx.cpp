// Enemy bullets, the beam and its charge, sparks, explosions, the sword's
// slash and the pickups. Enemy bullets use magenta and crimson rims around a
// white core: colours no backdrop uses, so they read on every stage.
#include <algorithm>
#include <cmath>

#include "paint_sprites.h"
#include "paint_util.h"

namespace sprites {
namespace {

using namespace paint;

constexpr Rgb kRim = Hex(0xFF1E9A);
constexpr Rgb kRimDark = Hex(0x8A0050);

// A round bullet: dark ring (readable on light skies), coloured rim, white core.
void BulletBall(cairo_t* cr, double cx, double cy, double r, Rgb rim) {
  Circle(cr, cx, cy, r);
  Source(cr, kRimDark);
  cairo_fill(cr);
  cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, r - 0.8);
  cairo_pattern_add_color_stop_rgb(p, 0, 1, 1, 1);
  cairo_pattern_add_color_stop_rgb(p, 0.45, 1, 0.92, 0.98);
  cairo_pattern_add_color_stop_rgb(p, 0.7, rim.r, rim.g, rim.b);
  cairo_pattern_add_color_stop_rgb(p, 1, Shade(rim, 0.7).r, Shade(rim, 0.7).g, Shade(rim, 0.7).b);
  cairo_set_source(cr, p);
  Circle(cr, cx, cy, r - 0.8);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

// An elongated bullet flying left (head on the left) centred at (cx, cy).
void BulletDrop(cairo_t* cr, double cx, double cy, double len, double thick, Rgb rim) {
  auto shape = [&](double grow) {
    const double hl = len / 2 + grow, ht = thick / 2 + grow;
    cairo_move_to(cr, cx - hl, cy);
    cairo_curve_to(cr, cx - hl, cy - ht, cx - hl * 0.3, cy - ht, cx + hl * 0.2, cy - ht * 0.6);
    cairo_curve_to(cr, cx + hl * 0.7, cy - ht * 0.2, cx + hl, cy, cx + hl, cy);
    cairo_curve_to(cr, cx + hl, cy, cx + hl * 0.7, cy + ht * 0.2, cx + hl * 0.2, cy + ht * 0.6);
    cairo_curve_to(cr, cx - hl * 0.3, cy + ht, cx - hl, cy + ht, cx - hl, cy);
    cairo_close_path(cr);
  };
  shape(0);
  Source(cr, kRimDark);
  cairo_fill(cr);
  shape(-1);
  Source(cr, rim);
  cairo_fill(cr);
  Ellipse(cr, cx - len * 0.18, cy, len * 0.26, thick * 0.22);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_fill(cr);
}

// Radial fireball stage t in 0..1 with seeded lumps.
void Fireball(cairo_t* cr, double cx, double cy, double maxR, double t, uint32_t seed, Rgb hot,
              Rgb cool) {
  Rng rng(seed);
  const double grow = 1 - (1 - t) * (1 - t) * (1 - t);  // fast start, slow end
  const double fade = t < 0.45 ? 1.0 : std::max(0.0, 1 - (t - 0.45) / 0.55);
  // Smoke ring late in the life.
  if (t > 0.35) {
    for (int i = 0; i < 9; ++i) {
      const double a = rng.Range(0, 2 * kPi);
      const double d = maxR * grow * rng.Range(0.35, 0.7);
      SoftDisc(cr, cx + std::cos(a) * d, cy + std::sin(a) * d - t * 10, maxR * 0.28 * grow,
               Hex(0x3C3438), 0.55 * fade);
    }
  }
  for (int i = 0; i < 11; ++i) {
    const double a = rng.Range(0, 2 * kPi);
    const double d = maxR * grow * rng.Range(0.0, 0.5);
    const double r = maxR * grow * rng.Range(0.25, 0.5);
    const Rgb c = Mix(hot, cool, std::min(1.0, t * 1.4 + rng.Range(0, 0.3)));
    Glow(cr, cx + std::cos(a) * d, cy + std::sin(a) * d, r, c, 0.8 * fade);
  }
  Glow(cr, cx, cy, maxR * 0.45 * (1 - t * 0.6), {1, 1, 0.85}, fade * (1 - t));
}

void Debris(cairo_t* cr, double cx, double cy, double maxR, double t, int count, uint32_t seed) {
  Rng rng(seed);
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (int i = 0; i < count; ++i) {
    const double a = rng.Range(0, 2 * kPi);
    const double speed = rng.Range(0.5, 1.0);
    const double d = maxR * speed * (0.2 + t * 0.85);
    const double len = maxR * 0.12 * (1 - t);
    cairo_move_to(cr, cx + std::cos(a) * d, cy + std::sin(a) * d);
    cairo_line_to(cr, cx + std::cos(a) * (d + len), cy + std::sin(a) * (d + len));
    cairo_set_source_rgba(cr, 1, 0.8, 0.4, std::max(0.0, 1 - t));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
}

}  // namespace

void PaintEBullet1(cairo_t* cr, int, int, int w, int h) {
  BulletBall(cr, w / 2.0, h / 2.0, 5, kRim);
}

void PaintEBullet2(cairo_t* cr, int, int, int w, int h) {
  BulletDrop(cr, w / 2.0, h / 2.0, 19, 9, Hex(0xFF3060));
}

void PaintEBullet3(cairo_t* cr, int, int, int w, int h) {
  SoftDisc(cr, w / 2.0, h / 2.0, 12, Hex(0xFF40C0), 0.45);
  BulletBall(cr, w / 2.0, h / 2.0, 10, Hex(0xC040FF));
  Ellipse(cr, w / 2.0 - 4, h / 2.0, 3, 1.6);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_fill(cr);
}

// ENEMY bullet 4: 56 x 56 turning plasma star, never cancellable.
void PaintEBullet4(cairo_t* cr, int cell, int cells, int w, int h) {
  const double cx = w / 2.0, cy = h / 2.0;
  const double spin = 2 * kPi * cell / cells / 4;  // four-fold star: a quarter turn per loop
  SoftDisc(cr, cx, cy, 28, Hex(0xFF2060), 0.5);
  double star[16];
  for (int i = 0; i < 8; ++i) {
    const double r = (i % 2 == 0) ? 27 : 16;
    const double a = spin + i * kPi / 4;
    star[2 * i] = cx + std::cos(a) * r;
    star[2 * i + 1] = cy + std::sin(a) * r;
  }
  Poly(cr, star, 8);
  Source(cr, kRimDark);
  cairo_fill(cr);
  BulletBall(cr, cx, cy, 20, Hex(0xFF2050));
  Glow(cr, cx, cy, 14 + (cell % 3), {1, 0.9, 0.95}, 0.8);
}

// The beam, cell k of 41: a 100-pixel-thick band of length k x 640 / 41
// centred in the 640 x 256 cell.
void PaintEBullet5(cairo_t* cr, int cell, int cells, int w, int h) {
  const double len = double(cell) * w / cells;
  const double cx = w / 2.0, cy = h / 2.0;
  if (len < 1) {
    Glow(cr, cx, cy, 10, Hex(0xFF60C0), 0.7);
    return;
  }
  const double x0 = cx - len / 2, x1 = cx + len / 2;
  const double ripple = 1.0 + 0.06 * std::sin(cell * 1.7);
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
  struct Layer {
    double half;
    Rgb c;
    double a;
  } layers[] = {{70 * ripple, Hex(0xA0106A), 0.8},
                {54, Hex(0xFF2A9A), 0.9},
                {36, Hex(0xFF9AD8), 0.95},
                {18, {1, 1, 1}, 1.0}};
  for (const Layer& l : layers) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, cy - l.half, 0, cy + l.half);
    cairo_pattern_add_color_stop_rgba(p, 0, l.c.r, l.c.g, l.c.b, 0);
    cairo_pattern_add_color_stop_rgba(p, 0.5, l.c.r, l.c.g, l.c.b, l.a);
    cairo_pattern_add_color_stop_rgba(p, 1, l.c.r, l.c.g, l.c.b, 0);
    cairo_set_source(cr, p);
    const double cap = std::min(l.half, len / 2);
    RoundRect(cr, x0 - cap * 0.3, cy - l.half, len + cap * 0.6, 2 * l.half, cap);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
  }
  cairo_restore(cr);
  Glow(cr, x0, cy, 40, Hex(0xFF60C0), 0.6);
  Glow(cr, x1, cy, 40, Hex(0xFF60C0), 0.6);
}

// The beam charging, 8 cells of one 16-frame cycle: sparks fall inwards and
// the core swells.
void PaintBeamCharge(cairo_t* cr, int cell, int cells, int w, int h) {
  const double cx = w / 2.0, cy = h / 2.0;
  const double t = double(cell) / cells;
  Glow(cr, cx, cy, 18 + 26 * t, Hex(0xFF2A9A), 0.6);
  Glow(cr, cx, cy, 6 + 12 * t, {1, 1, 1}, 0.95);
  Rng rng(42);
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (int i = 0; i < 14; ++i) {
    const double a = rng.Range(0, 2 * kPi);
    const double phase = std::fmod(rng.Unit() + t, 1.0);
    const double d = 62 * (1 - phase) + 8;
    cairo_move_to(cr, cx + std::cos(a) * d, cy + std::sin(a) * d);
    cairo_line_to(cr, cx + std::cos(a) * (d + 10), cy + std::sin(a) * (d + 10));
    cairo_set_source_rgba(cr, 1, 0.6, 0.9, 0.4 + 0.6 * phase);
    cairo_set_line_width(cr, 2.2);
    cairo_stroke(cr);
  }
  cairo_new_path(cr);
  cairo_arc(cr, cx, cy, 60 * (1 - t) + 10, 0, 2 * kPi);
  cairo_set_source_rgba(cr, 1, 0.4, 0.8, 0.25 + 0.4 * t);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  cairo_restore(cr);
}

// A horizontal spark where a shot strikes: bursts, then thins out.
void PaintHit(cairo_t* cr, int cell, int cells, int w, int h) {
  const double t = double(cell) / (cells - 1);
  const double cx = w / 2.0, cy = h / 2.0;
  const double len = w / 2.0 * (0.4 + 0.6 * t);
  const double thick = 6 * (1 - t) + 1;
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
  cairo_pattern_t* p = cairo_pattern_create_linear(cx - len, 0, cx + len, 0);
  cairo_pattern_add_color_stop_rgba(p, 0, 0.4, 0.8, 1, 0);
  cairo_pattern_add_color_stop_rgba(p, 0.5, 1, 1, 1, 1 - t * 0.6);
  cairo_pattern_add_color_stop_rgba(p, 1, 0.4, 0.8, 1, 0);
  cairo_set_source(cr, p);
  Ellipse(cr, cx, cy, len, thick);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  cairo_restore(cr);
  Glow(cr, cx, cy, 14 * (1 - t) + 3, Hex(0xFFE080), 1 - t * 0.7);
  Rng rng(7);
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
  for (int i = 0; i < 6; ++i) {
    const double a = rng.Range(-0.5, 0.5) + (i % 2 ? kPi : 0);
    const double d = len * rng.Range(0.4, 0.95);
    Circle(cr, cx + std::cos(a) * d, cy + std::sin(a) * d * 0.6, 1.5 * (1 - t) + 0.6);
    cairo_set_source_rgba(cr, 1, 0.85, 0.5, 1 - t * 0.5);
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

// Explosions: variant 0..2 the three small sheets, 3 the large one, 4 the
// boss's giant blast (42 cells, shown at 3x scale).
void PaintExplosion(cairo_t* cr, int variant, int cell, int cells, int w, int h) {
  const double cx = w / 2.0, cy = h / 2.0;
  const double t = double(cell) / (cells - 1);
  static const Rgb kHot[5] = {Hex(0xFFE070), Hex(0xFFD050), Hex(0xFFF0A0), Hex(0xFFE080),
                              Hex(0xFFFFFF)};
  static const Rgb kCool[5] = {Hex(0xE03010), Hex(0xD04818), Hex(0xF06020), Hex(0xC02010),
                               Hex(0xFF5020)};
  const double maxR = w * (variant == 4 ? 0.5 : 0.46);
  if (variant >= 3) {
    // Shock ring.
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, maxR * (0.2 + 0.8 * std::sqrt(t)), 0, 2 * kPi);
    cairo_set_source_rgba(cr, 1, 0.9, 0.7, 0.6 * (1 - t));
    cairo_set_line_width(cr, 6 * (1 - t) + 1);
    cairo_stroke(cr);
    cairo_restore(cr);
  }
  Fireball(cr, cx, cy, maxR, t, 100 + variant * 17, kHot[variant], kCool[variant]);
  if (variant == 4) {
    Fireball(cr, cx - 30, cy + 20, maxR * 0.6, std::min(1.0, t * 1.3), 300, kHot[3], kCool[3]);
    Fireball(cr, cx + 34, cy - 24, maxR * 0.55, std::min(1.0, t * 1.2), 301, kHot[1], kCool[1]);
  }
  Debris(cr, cx, cy, maxR, t, variant >= 3 ? 18 : 10, 500 + variant);
}

// The sword's slash on a cut bullet; drawn rotated at a random angle.
void PaintSwordEffect(cairo_t* cr, int cell, int cells, int w, int h) {
  const double t = double(cell) / (cells - 1);
  const double cx = w / 2.0, cy = h / 2.0;
  const double reach = 80 * std::min(1.0, t * 2.5);
  const double thick = 9 * (1 - t) + 0.5;
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
  for (int layer = 0; layer < 2; ++layer) {
    const double k = layer == 0 ? 1.8 : 0.8;
    cairo_move_to(cr, cx - reach, cy + 8);
    cairo_curve_to(cr, cx - reach * 0.3, cy - thick * k, cx + reach * 0.3, cy - thick * k,
                   cx + reach, cy - 8);
    cairo_curve_to(cr, cx + reach * 0.3, cy + thick * k * 0.3, cx - reach * 0.3,
                   cy + thick * k * 0.3, cx - reach, cy + 8);
    cairo_close_path(cr);
    if (layer == 0) {
      cairo_set_source_rgba(cr, 1, 0.75, 0.25, 0.7 * (1 - t));
    } else {
      cairo_set_source_rgba(cr, 1, 1, 0.95, 1 - t * 0.8);
    }
    cairo_fill(cr);
  }
  cairo_restore(cr);
  Glow(cr, cx, cy, 24 * (1 - t) + 4, Hex(0xFFD060), 1 - t);
  Debris(cr, cx, cy, 55, t, 8, 900);
}

// Pickups, 28 x 34, 11 cells of a slow shine: kind 0 shot power ("P"),
// 1 an option (the option orb), 2 a hit point (green cross). They cross a
// sky that runs from deep blue to near white, so each capsule carries a dark
// rim (it reads on the pale sky) inside a warm white halo (it reads on the
// deep one), and the halo pulses once over the 11 cells: the game shows a
// cell for 5 frames, a pulse a little under a second. The capsule keeps its
// place in the cell; the pulse replaced the old bob, which left the halo no
// room.
void PaintPickup(cairo_t* cr, int kind, int cell, int cells, int w, int h) {
  static const Rgb kColour[3] = {Hex(0xFF8A1A), Hex(0x2E8FEA), Hex(0x2EC84A)};
  static const Rgb kHalo = Hex(0xFFF6D8);
  const Rgb c = kColour[kind];
  const double cx = w / 2.0, cy = h / 2.0;
  const double phase = 2 * kPi * cell / cells;
  const double pulse = 0.5 - 0.5 * std::cos(phase);  // 0 at cell 0, 1 half-way
  // The halo: a soft outer band under a bright inner one, both breathing.
  RoundRect(cr, cx - 13, cy - 16, 26, 32, 10);
  Source(cr, kHalo, 0.25 + 0.35 * pulse);
  cairo_set_line_width(cr, 2.0);
  cairo_stroke(cr);
  RoundRect(cr, cx - 12, cy - 15, 24, 30, 9);
  Source(cr, Mix(kHalo, c, 0.15), 0.55 + 0.45 * pulse);
  cairo_set_line_width(cr, 1.6);
  cairo_stroke(cr);
  RoundRect(cr, cx - 11, cy - 14, 22, 28, 8);
  FillLit(cr, c, 2.0, 1.6, 0.5);
  RoundRect(cr, cx - 8, cy - 11, 16, 22, 5);
  Source(cr, {1, 1, 1}, 0.9);
  cairo_fill(cr);
  if (kind == 0) {
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 16);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, "P", &ext);
    cairo_move_to(cr, cx - ext.width / 2 - ext.x_bearing, cy - ext.height / 2 - ext.y_bearing);
    Source(cr, Shade(c, 0.8));
    cairo_show_text(cr, "P");
  } else if (kind == 1) {
    Ellipse(cr, cx, cy, 7 * std::fabs(std::cos(phase)) + 1.5, 8);
    Source(cr, kGold);
    cairo_set_line_width(cr, 1.8);
    cairo_stroke(cr);
    Orb(cr, cx, cy, 4.5, c);
  } else {
    cairo_rectangle(cr, cx - 2.5, cy - 8, 5, 16);
    cairo_rectangle(cr, cx - 8, cy - 2.5, 16, 5);
    Source(cr, Shade(c, 0.85));
    cairo_fill(cr);
  }
  // A glint sweeping across the capsule.
  const double gx = cx - 14 + 28 * double(cell) / (cells - 1);
  cairo_save(cr);
  RoundRect(cr, cx - 11, cy - 14, 22, 28, 8);
  cairo_clip(cr);
  cairo_move_to(cr, gx - 3, cy - 16);
  cairo_line_to(cr, gx + 3, cy - 16);
  cairo_line_to(cr, gx - 5, cy + 16);
  cairo_line_to(cr, gx - 11, cy + 16);
  cairo_close_path(cr);
  Source(cr, {1, 1, 1}, 0.45);
  cairo_fill(cr);
  cairo_restore(cr);
}

}  // namespace sprites
