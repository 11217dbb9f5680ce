/*
 * Text, panel and sparkle drawing for menu screens, plus colour and random-number helpers. Text
 * goes through one pipeline: SelectFace sets the font and size, the extents are measured, DrawText
 * or DrawTextLeft turns them into a baseline origin, and InkedWord passes the ink's vertical span
 * to InkedText. InkedText strokes the glow and outline beneath a gradient fill. Plate and Sparkle
 * draw inside cairo_save/cairo_restore, so their source and line settings do not leak.
 */
#include "screen_util.h"

#include <algorithm>
#include <cmath>

namespace screens {

void SetColour(cairo_t* cr, Rgba c) {
  cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
}

void AddStop(cairo_pattern_t* p, double offset, Rgba c) {
  cairo_pattern_add_color_stop_rgba(p, offset, c.r, c.g, c.b, c.a);
}

Rgba Mix(Rgba a, Rgba b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

uint32_t Rng::Next() {
  // xorshift32: never reaches 0 from a nonzero seed.
  uint32_t x = state;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  state = x;
  return x;
}

double Rng::Unit() {
  // The top 24 bits divided by 2^24 give a value in [0, 1) that never reaches 1.
  return (Next() >> 8) / 16777216.0;
}

double Rng::Range(double lo, double hi) {
  return lo + (hi - lo) * Unit();
}

int Rng::Int(int lo, int hi) {
  // The range is inclusive: Int(1, 6) takes Next() % 6 and adds 1.
  return lo + static_cast<int>(Next() % (hi - lo + 1));
}

void SelectFace(cairo_t* cr, Face face, double size) {
  switch (face) {
    case Face::Display:
      cairo_select_font_face(cr, "DejaVu Serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
      break;
    case Face::DisplayItalic:
      cairo_select_font_face(cr, "DejaVu Serif", CAIRO_FONT_SLANT_ITALIC, CAIRO_FONT_WEIGHT_BOLD);
      break;
    case Face::Sans:
      cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
      break;
    case Face::SansPlain:
      cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
      break;
  }
  cairo_set_font_size(cr, size);
}

double FitSize(cairo_t* cr, Face face, double size, const char* text, double maxWidth) {
  SelectFace(cr, face, size);
  cairo_text_extents_t ext;
  cairo_text_extents(cr, text, &ext);
  // A zero width, as for empty text, keeps the size and avoids dividing by zero. Shrinking is
  // linear: text 300 wide at size 40 with maxWidth 240 gives size 32. The face stays selected at
  // the unshrunk size, so callers must select it again with the returned size.
  if (ext.width <= maxWidth || ext.width <= 0) {
    return size;
  }
  return size * maxWidth / ext.width;
}

void InkedText(cairo_t* cr, const char* text, double x, double y, const TextStyle& style,
               int glowSteps, double fillTop, double fillBottom) {
  cairo_save(cr);
  cairo_new_path(cr);
  cairo_move_to(cr, x, y);
  cairo_text_path(cr, text);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  if (style.glowWidth > 0 && style.glow.a > 0) {
    // Wide faint strokes first, narrower ones over them: a cheap blur.
    for (int i = glowSteps; i >= 1; --i) {
      Rgba g = style.glow;
      // Each pass adds glow.a / glowSteps of opacity, and the strokes overlap, so the glow is
      // densest near the glyphs. With outline 2, glow 4 and 5 steps, the widths are 12, 10.4, 8.8,
      // 7.2 and 5.6.
      g.a = style.glow.a / glowSteps;
      SetColour(cr, g);
      cairo_set_line_width(cr, 2.0 * (style.outlineWidth + style.glowWidth * i / glowSteps));
      cairo_stroke_preserve(cr);
    }
  }
  if (style.outlineWidth > 0) {
    SetColour(cr, style.outline);
    // The stroke is twice the outline width because half of it lies inside the glyphs, where the
    // fill painted next covers it.
    cairo_set_line_width(cr, 2.0 * style.outlineWidth);
    cairo_stroke_preserve(cr);
  }
  cairo_pattern_t* fill = cairo_pattern_create_linear(0, fillTop, 0, fillBottom);
  AddStop(fill, 0.0, style.top);
  AddStop(fill, 1.0, style.bottom);
  cairo_set_source(cr, fill);
  cairo_fill(cr);
  cairo_pattern_destroy(fill);
  cairo_restore(cr);
}

namespace {

constexpr int kWordGlowSteps = 5;

// The fill's gradient runs over the word's own ink.
void InkedWord(cairo_t* cr, const char* text, double x, double y, const cairo_text_extents_t& ext,
               const TextStyle& style) {
  // y_bearing is the negative offset from the baseline to the top of the ink, so the gradient
  // spans exactly the ink.
  const double top = y + ext.y_bearing;
  InkedText(cr, text, x, y, style, kWordGlowSteps, top, top + ext.height);
}

}  // namespace

void DrawText(cairo_t* cr, const char* text, Face face, double size, double cx, double cy,
              const TextStyle& style) {
  SelectFace(cr, face, size);
  cairo_text_extents_t ext;
  cairo_text_extents(cr, text, &ext);
  // Extents are measured from the pen origin, so subtracting the bearing plus half the size
  // centres the ink box: x_bearing 2 and width 100 at cx 200 put the origin at x = 148.
  const double x = cx - (ext.x_bearing + ext.width / 2);
  const double y = cy - (ext.y_bearing + ext.height / 2);
  InkedWord(cr, text, x, y, ext, style);
}

void DrawTextLeft(cairo_t* cr, const char* text, Face face, double size, double x, double cy,
                  const TextStyle& style) {
  SelectFace(cr, face, size);
  cairo_text_extents_t ext;
  cairo_text_extents(cr, text, &ext);
  const double y = cy - (ext.y_bearing + ext.height / 2);
  // Subtracting x_bearing makes the ink itself start at x, rather than the pen origin.
  InkedWord(cr, text, x - ext.x_bearing, y, ext, style);
}

TextStyle MenuWordStyle() {
  return {Hex(0xffffff), Hex(0xcfe9ff), Hex(0x0d1b3d), 2.0, Hex(0x58b4ff, 0.55), 4.0};
}

TextStyle HeadingStyle() {
  return {Hex(0xffffff), Hex(0x8fd0ff), Hex(0x0d1b3d), 2.5, Hex(0x7cc8ff, 0.6), 6.0};
}

TextStyle GoldStyle() {
  return {Hex(0xfff3b0), Hex(0xf0a020), Hex(0x3a1c00), 2.0, Hex(0xffd060, 0.5), 5.0};
}

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  // Clamping stops the corners from overlapping: w 40, h 20 and r 15 give r 10, so the short ends
  // become semicircles.
  r = std::min(r, std::min(w, h) / 2);
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void Plate(cairo_t* cr, double x, double y, double w, double h, double r, double opacity) {
  cairo_save(cr);
  cairo_new_path(cr);
  RoundedRect(cr, x, y, w, h, r);
  cairo_pattern_t* body = cairo_pattern_create_linear(0, y, 0, y + h);
  AddStop(body, 0.0, Hex(0x1d3a78, opacity));
  AddStop(body, 1.0, Hex(0x0a1534, opacity));
  cairo_set_source(cr, body);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(body);
  // Rim: bright along the top-left, where the light comes from.
  cairo_pattern_t* rim = cairo_pattern_create_linear(x, y, x + w * 0.3, y + h);
  AddStop(rim, 0.0, Hex(0xd8f0ff, 0.95));
  AddStop(rim, 1.0, Hex(0x4a8fd8, 0.8));
  cairo_set_source(cr, rim);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
  cairo_restore(cr);
}

void Sparkle(cairo_t* cr, double cx, double cy, double radius, Rgba colour) {
  cairo_save(cr);
  // A soft glow of 0.7 times the radius, fading to transparent, is drawn beneath the star.
  cairo_pattern_t* glow = cairo_pattern_create_radial(cx, cy, 0, cx, cy, radius * 0.7);
  AddStop(glow, 0.0, colour);
  Rgba clear = colour;
  clear.a = 0;
  AddStop(glow, 1.0, clear);
  cairo_set_source(cr, glow);
  cairo_arc(cr, cx, cy, radius * 0.7, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_pattern_destroy(glow);
  const double t = radius * 0.12;
  cairo_new_path(cr);
  cairo_move_to(cr, cx, cy - radius);
  // Each arm curves through control points only t = 0.12 of the radius away from the centre, which
  // pinches the four points into a thin star.
  cairo_curve_to(cr, cx + t, cy - t, cx + t, cy - t, cx + radius, cy);
  cairo_curve_to(cr, cx + t, cy + t, cx + t, cy + t, cx, cy + radius);
  cairo_curve_to(cr, cx - t, cy + t, cx - t, cy + t, cx - radius, cy);
  cairo_curve_to(cr, cx - t, cy - t, cx - t, cy - t, cx, cy - radius);
  cairo_close_path(cr);
  SetColour(cr, colour);
  cairo_fill(cr);
  cairo_restore(cr);
}

}  // namespace screens
