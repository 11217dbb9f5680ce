// The lettering sheets: every printable ASCII character in the game's two
// faces, drawn in the same inked look as the menu words and headings, so a
// screen made of words sits beside the title's pictures without a seam.
#include <cairo.h>

#include <cmath>

#include "assets/image_catalogue.h"
#include "screen_util.h"

namespace screens {

namespace {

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
  const TextStyle& style = look.style;

  cairo_save(cr);
  cairo_new_path(cr);
  cairo_move_to(cr, x, baseline);
  cairo_text_path(cr, text);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  if (style.glowWidth > 0 && style.glow.a > 0) {
    const int steps = 4;
    for (int i = steps; i >= 1; --i) {
      Rgba g = style.glow;
      g.a = style.glow.a / steps;
      SetColour(cr, g);
      cairo_set_line_width(cr, 2.0 * (style.outlineWidth + style.glowWidth * i / steps));
      cairo_stroke_preserve(cr);
    }
  }
  if (style.outlineWidth > 0) {
    SetColour(cr, style.outline);
    cairo_set_line_width(cr, 2.0 * style.outlineWidth);
    cairo_stroke_preserve(cr);
  }
  const double capTop = baseline - m.ascent * 0.75;
  cairo_pattern_t* fill = cairo_pattern_create_linear(0, capTop, 0, baseline);
  AddStop(fill, 0.0, style.top);
  AddStop(fill, 1.0, style.bottom);
  cairo_set_source(cr, fill);
  cairo_fill(cr);
  cairo_pattern_destroy(fill);
  cairo_restore(cr);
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
