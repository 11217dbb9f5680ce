// Drawing helpers shared by the screen painters (scenery, menus, lettering,
// HUD frame, overlays, credits). Everything lives in namespace `screens` so
// it never clashes with the sprite painters' own helpers at link time.
#pragma once

#include <cairo.h>

#include <cstdint>

namespace screens {

struct Rgba {
  double r, g, b, a;
};

// 0xRRGGBB with an opacity.
constexpr Rgba Hex(uint32_t rgb, double a = 1.0) {
  return {((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0, a};
}

void SetColour(cairo_t* cr, Rgba c);
void AddStop(cairo_pattern_t* p, double offset, Rgba c);
Rgba Mix(Rgba a, Rgba b, double t);

// Small deterministic generator: every picture is the same on every run, so
// regenerated assets never show up as changed files.
struct Rng {
  uint32_t state;
  uint32_t Next();
  double Unit();                       // [0, 1)
  double Range(double lo, double hi);  // [lo, hi)
  int Int(int lo, int hi);             // [lo, hi]
};

// The two faces of the game's lettering: a serif display face for the logo
// and headings, a clean sans for words and digits.
enum class Face { Display, DisplayItalic, Sans, SansPlain };
void SelectFace(cairo_t* cr, Face face, double size);

// Largest size (not above `size`) at which `text` fits `maxWidth`.
double FitSize(cairo_t* cr, Face face, double size, const char* text, double maxWidth);

// How a word is drawn: a soft glow, a dark outline, a vertical gradient fill.
struct TextStyle {
  Rgba top;
  Rgba bottom;
  Rgba outline;
  double outlineWidth;  // visible outline thickness in pixels; 0 for none
  Rgba glow;
  double glowWidth;  // reach of the glow in pixels; 0 for none
};

// Draws `text` with its pen at (x, y) in the face already selected: the glow
// as `glowSteps` strokes, widest first, then the outline, then a vertical
// gradient fill from fillTop (style.top) to fillBottom (style.bottom).
void InkedText(cairo_t* cr, const char* text, double x, double y, const TextStyle& style,
               int glowSteps, double fillTop, double fillBottom);

// Draws `text` with its ink box centred on (cx, cy).
void DrawText(cairo_t* cr, const char* text, Face face, double size, double cx, double cy,
              const TextStyle& style);

// Draws `text` with its ink box's left edge at x and vertical centre at cy.
void DrawTextLeft(cairo_t* cr, const char* text, Face face, double size, double x, double cy,
                  const TextStyle& style);

// The game's standard word looks.
TextStyle MenuWordStyle();
TextStyle HeadingStyle();
TextStyle GoldStyle();

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r);

// A translucent navy plate with a bright rim: the shared look of panels.
void Plate(cairo_t* cr, double x, double y, double w, double h, double r, double opacity);

// A small four-pointed sparkle.
void Sparkle(cairo_t* cr, double cx, double cy, double radius, Rgba colour);

// Backdrop painters (paint_screens_backdrop.cpp).
void PaintSky(cairo_t* cr, int cell, int cells, int w, int h);
void PaintCloudFront(cairo_t* cr, int cell, int cells, int w, int h);
void PaintCloudBack(cairo_t* cr, int cell, int cells, int w, int h);
void PaintCity(cairo_t* cr, int cell, int cells, int w, int h);
void PaintStage3Ground(cairo_t* cr, int cell, int cells, int w, int h);
void PaintStage3Ruins(cairo_t* cr, int cell, int cells, int w, int h);
void PaintStage3NearStars(cairo_t* cr, int cell, int cells, int w, int h);
void PaintStage3FarStars(cairo_t* cr, int cell, int cells, int w, int h);

// Credits roll (paint_screens_credits.cpp).
void PaintCredits(cairo_t* cr, int cell, int cells, int w, int h);

// Lettering sheets, one cell per character (paint_screens_lettering.cpp).
void PaintFontBody(cairo_t* cr, int cell, int cells, int w, int h);
void PaintFontBodyGold(cairo_t* cr, int cell, int cells, int w, int h);
void PaintFontBodyRed(cairo_t* cr, int cell, int cells, int w, int h);
void PaintFontCaption(cairo_t* cr, int cell, int cells, int w, int h);

}  // namespace screens
