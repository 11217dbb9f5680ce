/*
 * Colour arithmetic and cairo path-and-fill helpers for drawing sprites. Shape functions such as
 * Ellipse, Circle, RoundRect and Poly only add sub-paths. The fill functions then use up the
 * current path: they paint a gradient or flat colour, stroke the outline over it and clear the
 * path, so callers build a shape first and fill it second. Orb, Muzzle and Barrel chain these
 * steps themselves. Outline changes the source, line width and join without restoring them, so
 * later drawing inherits those settings.
 */
#include "paint_util.h"

#include <algorithm>
#include <cmath>

namespace paint {

Rgb Mix(Rgb a, Rgb b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb Shade(Rgb c, double k) {
  // Up to 1 the colour is scaled towards black. Above 1 it is mixed towards white by k - 1, capped
  // at 1: k = 1.45 goes 45% of the way to white, and any k of 2 or more gives pure white.
  if (k <= 1.0) {
    return {c.r * k, c.g * k, c.b * k};
  }
  return Mix(c, {1, 1, 1}, std::min(1.0, k - 1.0));
}

void Source(cairo_t* cr, Rgb c, double alpha) {
  cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

cairo_pattern_t* LitGradient(cairo_t* cr, Rgb base, double light, double shadow) {
  double x0, y0, x1, y1;
  cairo_path_extents(cr, &x0, &y0, &x1, &y1);
  // The end point lies 35% of the way across at the bottom edge, so the gradient runs mostly
  // downwards with a slight rightward lean: for extents 0..100 it ends at x = 35. The extents come
  // from the current path, so the path must be built before this call, and the caller owns the
  // returned pattern.
  cairo_pattern_t* p = cairo_pattern_create_linear(x0, y0, x1 * 0.35 + x0 * 0.65, y1);
  const Rgb hi = Shade(base, light);
  const Rgb lo = Shade(base, shadow);
  cairo_pattern_add_color_stop_rgb(p, 0.0, hi.r, hi.g, hi.b);
  cairo_pattern_add_color_stop_rgb(p, 0.45, base.r, base.g, base.b);
  cairo_pattern_add_color_stop_rgb(p, 1.0, lo.r, lo.g, lo.b);
  return p;
}

void Outline(cairo_t* cr, double width) {
  if (width <= 0) {
    return;
  }
  Source(cr, kInk, 0.95);
  cairo_set_line_width(cr, width);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke_preserve(cr);
}

void FillLit(cairo_t* cr, Rgb base, double outline, double light, double shadow) {
  cairo_pattern_t* p = LitGradient(cr, base, light, shadow);
  cairo_set_source(cr, p);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(p);
  Outline(cr, outline);
  // Clearing the path keeps the next shape from being filled together with this one.
  cairo_new_path(cr);
}

void FillFlat(cairo_t* cr, Rgb base, double alpha, double outline) {
  Source(cr, base, alpha);
  cairo_fill_preserve(cr);
  Outline(cr, outline);
  cairo_new_path(cr);
}

void Ellipse(cairo_t* cr, double cx, double cy, double rx, double ry) {
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  // The unit circle is scaled into the ellipse. The path stays in place after cairo_restore
  // because cairo fixes path coordinates as they are added, and later stroke widths are not
  // stretched by the scale.
  cairo_scale(cr, rx, ry);
  // Starting a new sub-path stops cairo_arc from joining the ellipse to an earlier current point
  // with a straight line.
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
  cairo_restore(cr);
}

void Circle(cairo_t* cr, double cx, double cy, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
}

void RoundRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
  cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
  cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
  cairo_close_path(cr);
}

void Poly(cairo_t* cr, const double* xy, int n) {
  cairo_move_to(cr, xy[0], xy[1]);
  for (int i = 1; i < n; ++i) {
    cairo_line_to(cr, xy[2 * i], xy[2 * i + 1]);
  }
  cairo_close_path(cr);
}

static void RadialDisc(cairo_t* cr, double cx, double cy, double r, Rgb c, double alpha,
                       cairo_operator_t op) {
  if (r <= 0 || alpha <= 0) {
    return;
  }
  cairo_save(cr);
  cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, r);
  // Opacity falls from full at the centre to 55% at 35% of the radius, and to zero at the rim.
  cairo_pattern_add_color_stop_rgba(p, 0.0, c.r, c.g, c.b, alpha);
  cairo_pattern_add_color_stop_rgba(p, 0.35, c.r, c.g, c.b, alpha * 0.55);
  cairo_pattern_add_color_stop_rgba(p, 1.0, c.r, c.g, c.b, 0.0);
  cairo_set_operator(cr, op);
  cairo_set_source(cr, p);
  Circle(cr, cx, cy, r);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  cairo_restore(cr);
}

void Glow(cairo_t* cr, double cx, double cy, double r, Rgb c, double alpha) {
  RadialDisc(cr, cx, cy, r, c, alpha, CAIRO_OPERATOR_ADD);
}

void SoftDisc(cairo_t* cr, double cx, double cy, double r, Rgb c, double alpha) {
  RadialDisc(cr, cx, cy, r, c, alpha, CAIRO_OPERATOR_OVER);
}

void Orb(cairo_t* cr, double cx, double cy, double r, Rgb c) {
  cairo_pattern_t* p =
      cairo_pattern_create_radial(cx - r * 0.35, cy - r * 0.4, r * 0.05, cx, cy, r);
  const Rgb hi = Shade(c, 1.8);
  const Rgb lo = Shade(c, 0.45);
  cairo_pattern_add_color_stop_rgb(p, 0.0, hi.r, hi.g, hi.b);
  cairo_pattern_add_color_stop_rgb(p, 0.4, c.r, c.g, c.b);
  cairo_pattern_add_color_stop_rgb(p, 1.0, lo.r, lo.g, lo.b);
  Circle(cr, cx, cy, r);
  cairo_set_source(cr, p);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(p);
  Outline(cr, r > 6 ? 1.5 : 1.0);
  cairo_new_path(cr);
}

void Muzzle(cairo_t* cr, double x, double y, double r) {
  Circle(cr, x, y, r + 1.5);
  FillLit(cr, kSteel, 1.2);
  Circle(cr, x, y, r * 0.62);
  Source(cr, Hex(0x0A0A10));
  cairo_fill(cr);
  Glow(cr, x, y, r * 0.8, kAmber, 0.5);
}

void Barrel(cairo_t* cr, double x0, double y0, double x1, double y1, double thickness, Rgb metal) {
  const double dx = x1 - x0, dy = y1 - y0;
  const double len = std::sqrt(dx * dx + dy * dy);
  // A zero-length barrel has no direction, and the code below divides by len.
  if (len < 1e-6) {
    return;
  }
  cairo_save(cr);
  cairo_translate(cr, x0, y0);
  cairo_rotate(cr, std::atan2(dy, dx));
  const double h = thickness / 2;
  // The body stops 2 units short of the muzzle point. Example: from (0,0) to (30,0) with thickness
  // 8, the body spans x 0..28 and y -4..4, the ring spans x 24..29 and y -5.2..5.2, and the bore
  // is centred at (28.5, 0) with radius 2.2.
  cairo_rectangle(cr, 0, -h, len - 2, thickness);
  cairo_pattern_t* p = cairo_pattern_create_linear(0, -h, 0, h);
  const Rgb hi = Shade(metal, 1.5), lo = Shade(metal, 0.45);
  cairo_pattern_add_color_stop_rgb(p, 0.0, hi.r, hi.g, hi.b);
  cairo_pattern_add_color_stop_rgb(p, 0.35, metal.r, metal.g, metal.b);
  cairo_pattern_add_color_stop_rgb(p, 1.0, lo.r, lo.g, lo.b);
  cairo_set_source(cr, p);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(p);
  Outline(cr, 1.3);
  cairo_new_path(cr);
  // Reinforced muzzle ring.
  cairo_rectangle(cr, len - 6, -h - 1.2, 5, thickness + 2.4);
  FillLit(cr, Shade(metal, 0.8), 1.2);
  cairo_restore(cr);
  // The bore is placed after cairo_restore, in the caller's coordinates, 1.5 units back from (x1,
  // y1) along the barrel's unit direction.
  Circle(cr, x1 - dx / len * 1.5, y1 - dy / len * 1.5, h * 0.55);
  Source(cr, Hex(0x0A0A10));
  cairo_fill(cr);
}

void WhiteOut(cairo_t* cr) {
  cairo_save(cr);
  // IN keeps the source only where the destination has alpha, scaled by that alpha. Painting
  // opaque white therefore replaces every colour while keeping each pixel's coverage.
  cairo_set_operator(cr, CAIRO_OPERATOR_IN);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_restore(cr);
}

}  // namespace paint
