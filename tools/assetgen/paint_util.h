// Small cairo helpers shared by the sprite painters: colours, gradients lit
// from the top-left, outlined fills, additive glows and a seeded random
// sequence (the generator must give the same bytes on every run).
#pragma once

#include <cairo.h>

#include <cstdint>

namespace paint {

constexpr double kPi = 3.14159265358979323846;

struct Rgb {
  double r, g, b;
};

constexpr Rgb Hex(uint32_t v) {
  return {((v >> 16) & 255) / 255.0, ((v >> 8) & 255) / 255.0, (v & 255) / 255.0};
}
Rgb Mix(Rgb a, Rgb b, double t);
Rgb Shade(Rgb c, double k);  // k < 1 darker, k > 1 towards white

void Source(cairo_t* cr, Rgb c, double alpha = 1.0);

// Linear gradient over the current path's extents from the top-left (light)
// to the bottom-right (shadow), as the game's light falls.
cairo_pattern_t* LitGradient(cairo_t* cr, Rgb base, double light = 1.45, double shadow = 0.55);
// Fills the current path with a lit gradient, strokes a dark outline and
// clears the path.
void FillLit(cairo_t* cr, Rgb base, double outline = 1.6, double light = 1.45,
             double shadow = 0.55);
// Fills the current path with a flat colour and an outline; clears the path.
void FillFlat(cairo_t* cr, Rgb base, double alpha = 1.0, double outline = 1.6);
// Strokes the current path with the dark outline colour, keeping the path.
void Outline(cairo_t* cr, double width);

void Ellipse(cairo_t* cr, double cx, double cy, double rx, double ry);
void Circle(cairo_t* cr, double cx, double cy, double r);
void RoundRect(cairo_t* cr, double x, double y, double w, double h, double r);
// A closed polygon through n points given as x0, y0, x1, y1, ...
void Poly(cairo_t* cr, const double* xy, int n);

// A soft round glow added onto what is there (additive light).
void Glow(cairo_t* cr, double cx, double cy, double r, Rgb c, double alpha = 1.0);
// Same, blended normally (for pictures drawn without additive blending).
void SoftDisc(cairo_t* cr, double cx, double cy, double r, Rgb c, double alpha = 1.0);
// A glossy sphere lit from the top-left.
void Orb(cairo_t* cr, double cx, double cy, double r, Rgb c);
// A gun muzzle: a dark bore with a metal rim, centred where bullets appear.
void Muzzle(cairo_t* cr, double x, double y, double r);
// A barrel from (x0, y0) to the muzzle at (x1, y1).
void Barrel(cairo_t* cr, double x0, double y0, double x1, double y1, double thickness, Rgb metal);

// Everything painted so far in the clip turns white, keeping its alpha: the
// white hit-flash variant is exactly the silhouette of the normal picture.
void WhiteOut(cairo_t* cr);

// Deterministic pseudo-random numbers for scattered detail.
struct Rng {
  uint32_t state;
  explicit Rng(uint32_t seed) : state(seed * 2654435761u + 12345u) {}
  uint32_t Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  double Unit() { return (Next() & 0xFFFFFF) / double(0x1000000); }
  double Range(double lo, double hi) { return lo + (hi - lo) * Unit(); }
};

// Palette.
constexpr Rgb kInk = Hex(0x141320);  // outline
constexpr Rgb kWhite = Hex(0xF4F8FF);
constexpr Rgb kAzure = Hex(0x2E8FEA);
constexpr Rgb kSky = Hex(0x8FD3FF);
constexpr Rgb kGold = Hex(0xF2C23A);
constexpr Rgb kSteel = Hex(0x8C93A3);
constexpr Rgb kGunmetal = Hex(0x4A4E5C);
constexpr Rgb kRed = Hex(0xD8282E);
constexpr Rgb kOrange = Hex(0xF07A1A);
constexpr Rgb kPurple = Hex(0x7A2FB8);
constexpr Rgb kMagenta = Hex(0xFF2FB4);
constexpr Rgb kAmber = Hex(0xFFB020);

}  // namespace paint
