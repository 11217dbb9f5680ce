// The lettering sheets: every printable ASCII character in the game's two
// faces, drawn in the same inked look as the menu words and headings, so a
// screen made of words sits beside the title's pictures without a seam.
#include <cairo.h>

#include <cmath>

#include "assets/image_catalogue.h"
#include "screen_util.h"

namespace screens {

namespace {

// One stroke fewer than the words' glow: the sheets have been drawn so from
// the start, and a fifth stroke would change every glyph.
constexpr int kGlyphGlowSteps = 4;

struct GlyphLook {
  Face face;
  const LetteringFace* metrics;
  TextStyle style;
};

// One glyph with its pen at (padding + centring, padding + ascent). The fill
// gradient runs over the face's cap height rather than the glyph's own ink,
// so every letter of a word is shaded alike.
void PaintGlyph(cairo_t* cr, int cell, const GlyphLook& look) {
  const LetteringFace& m = *look.metrics;
  if (cell < 0 || cell >= kLetteringGlyphs) {
    return;
  }
  const char text[2] = {static_cast<char>(kLetteringFirstChar + cell), '\0'};
  if (text[0] == ' ') {
    return;
  }
  SelectFace(cr, look.face, m.fontSize);
  cairo_text_extents_t ext;
  cairo_text_extents(cr, text, &ext);
  // Should the installed font measure otherwise than the table, the glyph
  // stays centred on the advance the game lays words out with.
  const double x = m.padding + (m.advance[cell] - ext.x_advance) / 2.0;
  const double baseline = m.padding + m.ascent;
  InkedText(cr, text, x, baseline, look.style, kGlyphGlowSteps, baseline - m.ascent * 0.75,
            baseline);
}

// The menu words' look, thinned for small letters: a 2 px outline and a wide
// glow would close up the counters of a 17 px 'e'.
TextStyle BodyStyle(TextStyle base) {
  base.outlineWidth = 1.5;
  base.glowWidth = 2.5;
  return base;
}

}  // namespace

void PaintFontBody(cairo_t* cr, int cell, int, int, int) {
  PaintGlyph(cr, cell, {Face::Sans, &kLetteringFaces[0], BodyStyle(MenuWordStyle())});
}

void PaintFontBodyGold(cairo_t* cr, int cell, int, int, int) {
  PaintGlyph(cr, cell, {Face::Sans, &kLetteringFaces[0], BodyStyle(GoldStyle())});
}

// Warnings (a key bound twice, a refused key): warm red, still outlined dark
// so it reads over the sky.
void PaintFontBodyRed(cairo_t* cr, int cell, int, int, int) {
  const TextStyle red{Hex(0xffe0d8), Hex(0xff5a40), Hex(0x3a0800), 1.5, Hex(0xff7050, 0.5), 2.5};
  PaintGlyph(cr, cell, {Face::Sans, &kLetteringFaces[0], red});
}

void PaintFontCaption(cairo_t* cr, int cell, int, int, int) {
  PaintGlyph(cr, cell, {Face::Display, &kLetteringFaces[1], HeadingStyle()});
}

}  // namespace screens
