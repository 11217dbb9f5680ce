// Screen pictures: full-screen overlays, the title logo and menu, the ranking
// board, the HUD score frame, digit sheets, the continue question and the
// result board. Scenery is in paint_screens_backdrop.cpp, the credits roll in
// paint_screens_credits.cpp; this file holds the table for all of them.
//
// Sizes follow from where the game draws each picture, so words sit centred
// on the screen's middle column and frames enclose the digits drawn over them.
#include <cmath>
#include <cstdio>

#include "assetgen.h"
#include "screen_util.h"

namespace screens {

namespace {

// ---------------------------------------------------------------------------
// Plain fills

void PaintWhite(cairo_t* cr, int, int, int, int) {
  // Fills the whole cell; RenderPicture's clip is the only bound.
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
}

// Same as PaintWhite, in black.
void PaintBlack(cairo_t* cr, int, int, int, int) {
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
}

// A horizontal band that fades out towards its top and bottom edges, with
// bright rules just inside them.
void Band(cairo_t* cr, double y, double h, Rgba body, double fade, Rgba rule) {
  // Stops at fade / h put the body at full strength between y + fade and y + h - fade: Band(cr,
  // 170, 140, ..., 18, ...) holds it from 188 to 292. The stops stay in order only while fade is
  // at most h / 2.
  cairo_pattern_t* g = cairo_pattern_create_linear(0, y, 0, y + h);
  // Same colour as the body with alpha 0, so each edge fades from the body colour to nothing.
  Rgba clear = body;
  clear.a = 0;
  AddStop(g, 0.0, clear);
  AddStop(g, fade / h, body);
  AddStop(g, 1.0 - fade / h, body);
  AddStop(g, 1.0, clear);
  cairo_set_source(cr, g);
  // The width is the fixed 640 of the screen rather than the picture's w.
  cairo_rectangle(cr, 0, y, 640, h);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  // Rules fade out at the screen's sides.
  cairo_pattern_t* r = cairo_pattern_create_linear(0, 0, 640, 0);
  Rgba rc = rule;
  rc.a = 0;
  AddStop(r, 0.0, rc);
  AddStop(r, 0.2, rule);
  AddStop(r, 0.8, rule);
  AddStop(r, 1.0, rc);
  cairo_set_source(cr, r);
  // Both rules are 2 pixels high, centred where the body reaches full strength, y + fade and y + h
  // - fade, and filled together in one fill.
  cairo_rectangle(cr, 0, y + fade - 1, 640, 2);
  cairo_rectangle(cr, 0, y + h - fade - 1, 640, 2);
  cairo_fill(cr);
  cairo_pattern_destroy(r);
}

// ---------------------------------------------------------------------------
// Overlays

void PaintGameOver(cairo_t* cr, int, int, int w, int h) {
  // Dims the scene behind it rather than hiding it.
  cairo_set_source_rgba(cr, 0.02, 0.03, 0.08, 0.5);
  // Paints every pixel at half alpha, so the playfield stays visible through it.
  cairo_paint(cr);
  // A 140-high band centred on the screen, 170 to 310 at h 480, with its rules 18 in from each
  // edge.
  Band(cr, h / 2.0 - 70, 140, Hex(0x0a0c20, 0.6), 18, Hex(0xff8a7a, 0.8));
  const TextStyle style{Hex(0xffffff), Hex(0xffb8a8),       Hex(0x2a0508),
                        3.0,           Hex(0xff4a3a, 0.55), 10.0};
  // The size comes from FitSize starting at 76 with w - 120 as the width, leaving 60 pixels each
  // side; the words are centred on the screen's middle.
  DrawText(cr, "GAME OVER", Face::Display, FitSize(cr, Face::Display, 76, "GAME OVER", w - 120),
           w / 2.0, h / 2.0, style);
}

void PaintWarning(cairo_t* cr, int, int, int w, int h) {
  // With h 480 the band spans 185 to 295.
  const double top = h / 2.0 - 55, bandH = 110;
  // Red band with hazard stripes along both edges.
  cairo_pattern_t* g = cairo_pattern_create_linear(0, top, 0, top + bandH);
  // Darker at both edges, brightest along the middle.
  AddStop(g, 0.0, Hex(0x8a0a14, 0.8));
  AddStop(g, 0.5, Hex(0xc81e28, 0.75));
  AddStop(g, 1.0, Hex(0x8a0a14, 0.8));
  cairo_set_source(cr, g);
  cairo_rectangle(cr, 0, top, w, bandH);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  // Edge 0 is the 12-high strip just above the band (173 to 185), edge 1 the one just below (295
  // to 307).
  for (int edge = 0; edge < 2; ++edge) {
    const double y = edge == 0 ? top - 12 : top + bandH;
    cairo_save(cr);
    cairo_rectangle(cr, 0, y, w, 12);
    // The clip bounds the dark paint and the stripes to the strip, cutting the stripes at its
    // edges.
    cairo_clip(cr);
    SetColour(cr, Hex(0x1a0a00, 0.85));
    cairo_paint(cr);
    SetColour(cr, Hex(0xffc820, 0.95));
    // Each stripe is a parallelogram 12 wide leaning right, repeated every 24, so yellow and dark
    // alternate equally; starting at -24 and running past w + 24 keeps whole stripes at both ends,
    // trimmed by the clip.
    for (double x = -24; x < w + 24; x += 24) {
      cairo_move_to(cr, x, y + 12);
      cairo_line_to(cr, x + 12, y);
      cairo_line_to(cr, x + 24, y);
      cairo_line_to(cr, x + 12, y + 12);
      cairo_close_path(cr);
    }
    // One fill for all stripes of the strip.
    cairo_fill(cr);
    cairo_restore(cr);
  }
  const TextStyle style{Hex(0xffffff), Hex(0xffe0a0), Hex(0x3a0004), 3.0, Hex(0xffd0a0, 0.5), 8.0};
  // A fixed size of 70 instead of FitSize.
  DrawText(cr, "WARNING", Face::Sans, 70, w / 2.0, h / 2.0, style);
}

void PaintGameClear(cairo_t* cr, int, int, int w, int h) {
  // Lighter and less opaque than the game-over band, with no dimming paint before it.
  Band(cr, h / 2.0 - 70, 140, Hex(0xfff4d0, 0.35), 20, Hex(0xffe08a, 0.9));
  DrawText(cr, "GAME CLEAR", Face::Display, FitSize(cr, Face::Display, 72, "GAME CLEAR", w - 120),
           w / 2.0, h / 2.0, GoldStyle());
  // Sparkles at opposite ends of the words, one above and one below the middle.
  Sparkle(cr, 110, h / 2.0 - 40, 14, Hex(0xffffff, 0.9));
  Sparkle(cr, w - 100, h / 2.0 + 36, 10, Hex(0xffffff, 0.9));
}

// ---------------------------------------------------------------------------
// Title

void PaintLogo(cairo_t* cr, int, int, int w, int h) {
  // A golden sword underlines the name, hilt on the left, tip on the right.
  const double sy = h - 42;
  // For the 640 x 200 logo the sword lies on y 158, from hilt x 96 to tip x 570.
  const double hilt = 96, tip = w - 70;
  cairo_save(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  // Four strokes along the blade, 26 down to 11 wide, each at alpha 0.09; the centre lies under
  // all four, so the glow is strongest there and thins outwards.
  for (int i = 4; i >= 1; --i) {
    cairo_set_source_rgba(cr, 1.0, 0.85, 0.45, 0.09);
    cairo_set_line_width(cr, 6.0 + 5.0 * i);
    cairo_move_to(cr, hilt + 20, sy);
    cairo_line_to(cr, tip - 20, sy);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
  // Blade.
  cairo_new_path(cr);
  // Blade: 12 tall at the hilt, 8 tall 40 before the tip, closing to a point at the tip.
  cairo_move_to(cr, hilt + 12, sy - 6);
  cairo_line_to(cr, tip - 40, sy - 4);
  cairo_line_to(cr, tip, sy);
  cairo_line_to(cr, tip - 40, sy + 4);
  cairo_line_to(cr, hilt + 12, sy + 6);
  cairo_close_path(cr);
  cairo_pattern_t* blade = cairo_pattern_create_linear(0, sy - 6, 0, sy + 6);
  AddStop(blade, 0.0, Hex(0xffffff));
  AddStop(blade, 0.45, Hex(0xffe9a0));
  AddStop(blade, 1.0, Hex(0xd08a10));
  cairo_set_source(cr, blade);
  // fill_preserve keeps the path so the same outline can then be stroked dark.
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(blade);
  SetColour(cr, Hex(0x4a2600));
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
  // Crossguard, grip and pommel.
  cairo_pattern_t* gold = cairo_pattern_create_linear(0, sy - 20, 0, sy + 20);
  AddStop(gold, 0.0, Hex(0xfff0b0));
  AddStop(gold, 1.0, Hex(0xb87400));
  // Crossguard (a 9 x 40 bar), grip (32 x 8, left of the guard) and pommel circle go into one
  // path, so one gold gradient spans all three.
  RoundedRect(cr, hilt + 4, sy - 20, 9, 40, 3);
  RoundedRect(cr, hilt - 26, sy - 4, 32, 8, 3);
  // A new sub-path, so the circle does not begin with a line from the previous shape.
  cairo_new_sub_path(cr);
  cairo_arc(cr, hilt - 30, sy, 7, 0, 2 * M_PI);
  cairo_set_source(cr, gold);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(gold);
  SetColour(cr, Hex(0x4a2600));
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
  // A sparkle set on the pommel's centre.
  Sparkle(cr, hilt - 30, sy, 6, Hex(0x9fe0ff, 0.95));

  const TextStyle style{Hex(0xffffff), Hex(0x4aa8ff), Hex(0x0b1a44), 4.0, Hex(0xd8f0ff, 0.6), 12.0};
  // Starts at 132 and fits within w - 110.
  const double size = FitSize(cr, Face::DisplayItalic, 132, "Korvane", w - 110);
  // 18 above the middle, leaving the lower part of the picture to the sword.
  const double cx = w / 2.0, cy = h / 2.0 - 18;
  DrawText(cr, "Korvane", Face::DisplayItalic, size, cx, cy, style);
  // A glassy sheen over the letters' upper half.
  cairo_text_extents_t ext;
  // Measures with whatever face and size cr holds after DrawText, so the sheen lines up with the
  // drawn letters only while DrawText leaves them set.
  cairo_text_extents(cr, "Korvane", &ext);
  cairo_save(cr);
  cairo_new_path(cr);
  // Subtracting the ink box's own centre offset from (cx, cy) centres the ink box on that point.
  cairo_move_to(cr, cx - (ext.x_bearing + ext.width / 2), cy - (ext.y_bearing + ext.height / 2));
  cairo_text_path(cr, "Korvane");
  // Clipping to the letter outlines keeps the sheen on the letters only.
  cairo_clip(cr);
  // The gradient runs from the ink's top to 4 below the centre line: clear at the top edge,
  // strongest halfway down that span, fading to clear at its end, so only the upper half lightens.
  const double top = cy - ext.height / 2;
  cairo_pattern_t* sheen = cairo_pattern_create_linear(0, top, 0, cy + 4);
  AddStop(sheen, 0.0, Hex(0xffffff, 0.0));
  AddStop(sheen, 0.5, Hex(0xffffff, 0.5));
  AddStop(sheen, 0.96, Hex(0xffffff, 0.15));
  AddStop(sheen, 1.0, Hex(0xffffff, 0.0));
  cairo_set_source(cr, sheen);
  cairo_paint(cr);
  cairo_pattern_destroy(sheen);
  cairo_restore(cr);
  // The largest sparkle sits on the sword's point.
  Sparkle(cr, tip, sy, 18, Hex(0xffffff, 0.95));
  Sparkle(cr, w / 2.0 - 190, 38, 12, Hex(0xffffff, 0.9));
  Sparkle(cr, w / 2.0 + 215, 30, 8, Hex(0xfff2c0, 0.9));
}

void PaintSelectionBar(cairo_t* cr, int, int, int w, int h) {
  // A glowing band: brightest in the middle of the screen, fading to nothing
  // at the sides. It blinks under the panel on the title and over the words
  // on the continue question, so it stays light enough to read through.
  cairo_push_group(cr);
  // Drawn into the group pushed above: pale at the top and bottom rows, a bluer, more transparent
  // middle.
  cairo_pattern_t* v = cairo_pattern_create_linear(0, 0, 0, h);
  AddStop(v, 0.0, Hex(0xdff2ff, 1.0));
  AddStop(v, 0.1, Hex(0x1a64d8, 0.8));
  AddStop(v, 0.5, Hex(0x3a8ff0, 0.65));
  AddStop(v, 0.9, Hex(0x1a64d8, 0.8));
  AddStop(v, 1.0, Hex(0xdff2ff, 1.0));
  cairo_set_source(cr, v);
  cairo_paint(cr);
  cairo_pattern_destroy(v);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.95);
  // Two 1.5-high white rules, one at y 1 and one ending 1 above the bottom.
  cairo_rectangle(cr, 0, 1, w, 1.5);
  cairo_rectangle(cr, 0, h - 2.5, w, 1.5);
  cairo_fill(cr);
  // The finished group becomes the source, so the mask below decides how much of it, gradient and
  // rules alike, reaches the picture.
  cairo_pop_group_to_source(cr);
  cairo_pattern_t* mask = cairo_pattern_create_linear(0, 0, w, 0);
  cairo_pattern_add_color_stop_rgba(mask, 0.0, 0, 0, 0, 0);
  cairo_pattern_add_color_stop_rgba(mask, 0.28, 0, 0, 0, 1);
  cairo_pattern_add_color_stop_rgba(mask, 0.72, 0, 0, 0, 1);
  cairo_pattern_add_color_stop_rgba(mask, 1.0, 0, 0, 0, 0);
  // Full strength from 28% to 72% of the width, about 179 to 461 at w 640, fading to nothing at
  // both sides.
  cairo_mask(cr, mask);
  cairo_pattern_destroy(mask);
}

void PaintMenuPanel(cairo_t* cr, int, int, int w, int h) {
  // Translucent, because the selection bar is drawn beneath it.
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, h);
  // More transparent at the top, 0.3, than at the bottom, 0.5.
  AddStop(g, 0.0, Hex(0x0c1a40, 0.3));
  AddStop(g, 1.0, Hex(0x050b20, 0.5));
  cairo_set_source(cr, g);
  cairo_paint(cr);
  cairo_pattern_destroy(g);
  cairo_pattern_t* rule = cairo_pattern_create_linear(0, 0, w, 0);
  AddStop(rule, 0.0, Hex(0x9fd8ff, 0.2));
  AddStop(rule, 0.5, Hex(0xffffff, 1.0));
  AddStop(rule, 1.0, Hex(0x9fd8ff, 0.2));
  cairo_set_source(cr, rule);
  // A 2-high rule along the top edge, brightest in the middle.
  cairo_rectangle(cr, 0, 0, w, 2);
  cairo_fill(cr);
  cairo_pattern_destroy(rule);
  // Gold diamond on the rule, the sword's colour.
  cairo_move_to(cr, w / 2.0, 1);
  cairo_line_to(cr, w / 2.0 + 8, 6);
  cairo_line_to(cr, w / 2.0, 11);
  cairo_line_to(cr, w / 2.0 - 8, 6);
  cairo_close_path(cr);
  SetColour(cr, Hex(0xffd24a));
  cairo_fill_preserve(cr);
  SetColour(cr, Hex(0x4a2600));
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

void Word(cairo_t* cr, const char* text, int w, int h) {
  // Starts at 26 and fits within w - 12, 6 pixels of margin each side; the title words and the YES
  // and NO answers all use it.
  const double size = FitSize(cr, Face::Sans, 26, text, w - 12);
  DrawText(cr, text, Face::Sans, size, w / 2.0, h / 2.0, MenuWordStyle());
}

void PaintStart(cairo_t* cr, int, int, int w, int h) {
  Word(cr, "START", w, h);
}
void PaintAreaSelect(cairo_t* cr, int, int, int w, int h) {
  Word(cr, "AREA SELECT", w, h);
}
void PaintShutDown(cairo_t* cr, int, int, int w, int h) {
  Word(cr, "SHUT DOWN", w, h);
}

void Entry(cairo_t* cr, const char* text, int w, int h) {
  // The plate is inset 6 across and 4 down; the text limit, w - 36, keeps the words 12 pixels in
  // from the plate's sides.
  Plate(cr, 6, 4, w - 12, h - 8, 12, 0.7);
  const double size = FitSize(cr, Face::Sans, 24, text, w - 36);
  DrawText(cr, text, Face::Sans, size, w / 2.0, h / 2.0, MenuWordStyle());
}

void PaintArea1(cairo_t* cr, int, int, int w, int h) {
  Entry(cr, "AREA 1", w, h);
}
void PaintArea2(cairo_t* cr, int, int, int w, int h) {
  Entry(cr, "AREA 2", w, h);
}
void PaintArea3(cairo_t* cr, int, int, int w, int h) {
  Entry(cr, "AREA 3", w, h);
}
void PaintBack(cairo_t* cr, int, int, int w, int h) {
  Entry(cr, "BACK", w, h);
}
void PaintAll(cairo_t* cr, int, int, int w, int h) {
  Entry(cr, "ALL AREAS", w, h);
}

void Chevron(cairo_t* cr, int h, bool up) {
  // Placed over the left part of the selected entry (drawn at x 370), so it
  // stays clear of the unselected entries, which start at x 460.
  const double cx = 44;
  // For the 28-high picture: pointing up, the tip is at 3 and the base at 24; pointing down, the
  // tip is at 25 and the base at 4.
  const double tipY = up ? 3 : h - 3, baseY = up ? h - 4 : 4;
  // The middle of the base is pulled 8 towards the tip, notching the arrow: at y 16 pointing up, y
  // 12 pointing down.
  const double inner = up ? 8 : -8;
  cairo_new_path(cr);
  cairo_move_to(cr, cx, tipY);
  // The arrow spans x 18 to 70; with the picture at x 380 that is 398 to 450 on screen, left of
  // the unselected entries at 460.
  cairo_line_to(cr, cx + 26, baseY);
  cairo_line_to(cr, cx, baseY - inner);
  cairo_line_to(cr, cx - 26, baseY);
  cairo_close_path(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  // Three pale strokes, 11, 8 and 5 wide, each at alpha 0.12, laid beneath the outline as a glow.
  for (int i = 3; i >= 1; --i) {
    cairo_set_source_rgba(cr, 1.0, 0.85, 0.4, 0.12);
    cairo_set_line_width(cr, 3.0 * i + 2);
    cairo_stroke_preserve(cr);
  }
  SetColour(cr, Hex(0x3a1c00));
  cairo_set_line_width(cr, 3);
  // The fill comes after this 3-wide stroke and covers its inner half, leaving 1.5 pixels of dark
  // outline outside the arrow.
  cairo_stroke_preserve(cr);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, h);
  // The light end is always the tip: stop 0 at the top for up, stop 1 at the bottom for down.
  AddStop(g, up ? 0.0 : 1.0, Hex(0xfff3b0));
  AddStop(g, up ? 1.0 : 0.0, Hex(0xe8940c));
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
}

void PaintUp(cairo_t* cr, int, int, int, int h) {
  Chevron(cr, h, true);
}
void PaintDown(cairo_t* cr, int, int, int, int h) {
  Chevron(cr, h, false);
}

// Ranking frame: drawn at (20, 90); rows at screen y 97 + 55k, labels from
// x 23, nine 25-px digits from x 117. In frame coordinates: rows at 7 + 55k,
// labels from 3, digits from 97 to 322.
void PaintRankingFrame(cairo_t* cr, int, int, int w, int h) {
  // Inset by 0.75 on each side.
  Plate(cr, 0.75, 0.75, w - 1.5, h - 1.5, 14, 0.62);
  // Seven rows, k 0 to 6, at y 7 to 337.
  for (int k = 0; k < 7; ++k) {
    const double y = 7 + 55 * k;
    // Dark recess behind the digits: the additive digits glow out of it.
    RoundedRect(cr, 93, y - 3, 233, 37, 6);
    SetColour(cr, Hex(0x02050f, 0.75));
    cairo_fill(cr);
    // Six separators, only between rows, each at y + 42.5: between one recess's bottom at y + 34
    // and the next one's top at y + 52.
    if (k < 6) {
      cairo_pattern_t* line = cairo_pattern_create_linear(0, 0, w, 0);
      AddStop(line, 0.0, Hex(0x8fd0ff, 0.0));
      AddStop(line, 0.5, Hex(0x8fd0ff, 0.5));
      AddStop(line, 1.0, Hex(0x8fd0ff, 0.0));
      cairo_set_source(cr, line);
      cairo_rectangle(cr, 10, y + 42.5, w - 20, 1);
      cairo_fill(cr);
      cairo_pattern_destroy(line);
    }
  }
}

void PaintRankingHeading(cairo_t* cr, int, int, int w, int h) {
  // Left aligned at x 8, at half the picture's height.
  DrawTextLeft(cr, "RANKING", Face::Display, 40, 8, h / 2.0, HeadingStyle());
  cairo_pattern_t* rule = cairo_pattern_create_linear(0, 0, w, 0);
  AddStop(rule, 0.0, Hex(0xffd24a, 1.0));
  AddStop(rule, 1.0, Hex(0xffd24a, 0.0));
  cairo_set_source(cr, rule);
  // A 2-high rule near the bottom edge, gold on the left fading out to the right.
  cairo_rectangle(cr, 6, h - 5, w - 6, 2);
  cairo_fill(cr);
  cairo_pattern_destroy(rule);
}

// Drawn additively: the black adds nothing, so the labels glow over the frame.
void RankLabel(cairo_t* cr, const char* text, int place, int w, int h) {
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  static const Rgba kTop[] = {Hex(0xfff6c0), Hex(0xffffff), Hex(0xffe0c0), Hex(0xe8f6ff)};
  static const Rgba kBottom[] = {Hex(0xffb000), Hex(0xa8b8d0), Hex(0xd07830), Hex(0x4aa8ff)};
  static const Rgba kGlow[] = {Hex(0xffc040, 0.5), Hex(0xc0d8ff, 0.4), Hex(0xff9040, 0.45),
                               Hex(0x3a8fe8, 0.45)};
  // Places 0 to 2 have their own colours; places 3 to 6, the 4th to 7th, all share the last entry
  // of each table.
  const int tone = place < 3 ? place : 3;
  // Outline width 0 and a 3-pixel glow.
  const TextStyle style{kTop[tone], kBottom[tone], Hex(0x000000), 0.0, kGlow[tone], 3.0};
  DrawText(cr, text, Face::Sans, 24, w / 2.0, h / 2.0, style);
}

void PaintRank1(cairo_t* cr, int, int, int w, int h) {
  RankLabel(cr, "1st", 0, w, h);
}
void PaintRank2(cairo_t* cr, int, int, int w, int h) {
  RankLabel(cr, "2nd", 1, w, h);
}
void PaintRank3(cairo_t* cr, int, int, int w, int h) {
  RankLabel(cr, "3rd", 2, w, h);
}
void PaintRank4(cairo_t* cr, int, int, int w, int h) {
  RankLabel(cr, "4th", 3, w, h);
}
void PaintRank5(cairo_t* cr, int, int, int w, int h) {
  RankLabel(cr, "5th", 4, w, h);
}
void PaintRank6(cairo_t* cr, int, int, int w, int h) {
  RankLabel(cr, "6th", 5, w, h);
}
void PaintRank7(cairo_t* cr, int, int, int w, int h) {
  RankLabel(cr, "7th", 6, w, h);
}

// Digit sheets are drawn additively, so each cell is a bright digit on black.
// Every digit is centred on its cell so a column of them lines up.
void Digit(cairo_t* cr, int digit, int w, int h, double size, double glow) {
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  // One character, '0' plus the cell number, so the cells must be numbered 0 to 9.
  char text[2] = {static_cast<char>('0' + digit), 0};
  const TextStyle style{Hex(0xffffff), Hex(0x8fd0ff), Hex(0x000000), 0.0, Hex(0x3a8fe8, 0.6), glow};
  DrawText(cr, text, Face::Sans, size, w / 2.0, h / 2.0, style);
}

// The cell number is the digit shown, so cell 7 of the sheet draws 7; size 26 with a 2.5 glow.
void PaintBigDigit(cairo_t* cr, int cell, int, int w, int h) {
  Digit(cr, cell, w, h, 26, 2.5);
}
// Size 12 and no glow for the 9 x 13 cells.
void PaintSmallDigit(cairo_t* cr, int cell, int, int w, int h) {
  Digit(cr, cell, w, h, 12, 0.0);
}

// ---------------------------------------------------------------------------
// HUD

// Score frame at (210, 443); its digits run from (230, 458) to (311, 471),
// that is (20, 15) to (101, 28) here.
void PaintScoreFrame(cairo_t* cr, int, int, int w, int h) {
  Plate(cr, 0.75, 0.75, w - 1.5, h - 1.5, 7, 0.7);
  // Recess from x 17 to 105 and y 13 to 30, round the digits at 20 to 101 and 15 to 28.
  RoundedRect(cr, 17, 13, 88, 17, 3);
  SetColour(cr, Hex(0x02050f, 0.85));
  cairo_fill(cr);
  const TextStyle label{Hex(0xffe9a0), Hex(0xffc040), Hex(0x000000), 0.0, Hex(0x000000, 0.0), 0.0};
  // Size 8, left aligned at (18, 7), above the recess's top at 13.
  DrawTextLeft(cr, "SCORE", Face::Sans, 8, 18, 7, label);
}

// ---------------------------------------------------------------------------
// Continue question

void PaintContinueBand(cairo_t* cr, int, int, int w, int h) {
  // The whole 170-high picture is the band, with rules centred 14 in from its top and bottom, on
  // 14 and 156.
  Band(cr, 0, h, Hex(0x081634, 0.72), 14, Hex(0x9fd8ff, 0.9));
  (void)w;
}

void PaintContinueWord(cairo_t* cr, int, int, int w, int h) {
  // Starts at 32 and fits within w - 14, 192 for the 206-wide picture.
  DrawText(cr, "CONTINUE?", Face::Display, FitSize(cr, Face::Display, 32, "CONTINUE?", w - 14),
           w / 2.0, h / 2.0, HeadingStyle());
}

void PaintYes(cairo_t* cr, int, int, int w, int h) {
  Word(cr, "YES", w, h);
}
void PaintNo(cairo_t* cr, int, int, int w, int h) {
  Word(cr, "NO", w, h);
}

// ---------------------------------------------------------------------------
// Result board

// Heading at (95, 30); the latest score's digits are drawn at (320, 37) to
// (545, 68), which is (225, 7) to (450, 38) here.
void PaintResultHeading(cairo_t* cr, int, int, int w, int h) {
  Plate(cr, 0.75, 0.75, w - 1.5, h - 1.5, 12, 0.7);
  // Recess from x 220 to 456 and y 4 to h - 4, round the digits at 225 to 450 and 7 to 38.
  RoundedRect(cr, 220, 4, 236, h - 8, 6);
  SetColour(cr, Hex(0x02050f, 0.8));
  cairo_fill(cr);
  // Centred at x 110, left of the recess.
  DrawText(cr, "SCORE", Face::Display, 30, 110, h / 2.0, HeadingStyle());
}

// Row plate at (rowX, 106 + 55i): rank label at (0, 7), digits from (97, 7)
// to (322, 38).
void RowPlate(cairo_t* cr, int w, int h, bool gold) {
  Plate(cr, 0.75, 0.75, w - 1.5, h - 1.5, 10, 0.65);
  if (gold) {
    // The gold variant adds a 2-wide outline on the plate's own rounded edge.
    RoundedRect(cr, 0.75, 0.75, w - 1.5, h - 1.5, 10);
    SetColour(cr, Hex(0xffd24a, 0.9));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
  }
  // Recess from x 93 to 327, round the digits at 97 to 322, as in the ranking frame.
  RoundedRect(cr, 93, 4, 234, h - 8, 6);
  SetColour(cr, Hex(0x02050f, 0.8));
  cairo_fill(cr);
}

void PaintRowPlate(cairo_t* cr, int, int, int w, int h) {
  RowPlate(cr, w, h, false);
}
void PaintRowPlateGold(cairo_t* cr, int, int, int w, int h) {
  RowPlate(cr, w, h, true);
}

// The pulsing highlight over the latest score's row, drawn additively.
void PaintRowGlow(cairo_t* cr, int, int, int w, int h) {
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  // Bright at top and bottom, dark in the middle; drawn additively, each colour brightens what
  // lies under it.
  cairo_pattern_t* fill = cairo_pattern_create_linear(0, 0, 0, h);
  AddStop(fill, 0.0, Hex(0x6ab8ff, 1.0));
  AddStop(fill, 0.5, Hex(0x1a3a70, 1.0));
  AddStop(fill, 1.0, Hex(0x4a90e0, 1.0));
  // Inset 2 on each side.
  RoundedRect(cr, 2, 2, w - 4, h - 4, 10);
  cairo_set_source(cr, fill);
  cairo_fill(cr);
  cairo_pattern_destroy(fill);
  // Three strokes on the same outline, 4.5, 3 and 1.5 wide at alpha 0.35, so they overlap most
  // close to the line itself.
  for (int i = 3; i >= 1; --i) {
    RoundedRect(cr, 2, 2, w - 4, h - 4, 10);
    cairo_set_source_rgba(cr, 1.0, 0.9, 0.6, 0.35);
    cairo_set_line_width(cr, 1.5 * i);
    cairo_stroke(cr);
  }
}

}  // namespace

}  // namespace screens

using namespace screens;

namespace {

// clang-format off
const PainterEntry kScreenPainters[] = {
    {"image/etc/white.dat", 640, 480, "full screen: the boss white-out covers the whole 640 x 480 field", PaintWhite},
    {"image/etc/black.dat", 640, 480, "full screen: every fade draws it at (0, 0) over the 640 x 480 field", PaintBlack},
    {"image/etc/sky.dat", 640, 480, "full screen: the fixed sky is drawn at (0, 0) behind every layer", PaintSky},
    {"image/gameover/gameover.dat", 640, 480, "full screen: drawn at (0, 0) over the whole play frame", PaintGameOver},
    {"image/etc/warning.dat", 640, 480, "full screen: the warning banner is drawn at (0, 0)", PaintWarning},
    {"image/gameclear/gameclear.dat", 640, 480, "full screen overlay, like the game-over picture", PaintGameClear},
    {"image/etc/cloud.dat", 640, 480, "stage 1 front layer: wraps at 640, drawn in two 480-high rectangles", PaintCloudFront},
    {"image/etc/cloud2.dat", 640, 480, "stage 1 back layer: wraps at 640, drawn in two 480-high rectangles", PaintCloudBack},
    {"image/etc/city.dat", 1280, 480, "stage 2 layer: wraps at 1280, drawn in two 480-high rectangles", PaintCity},
    {"image/etc/stage3_1.dat", 640, 480, "stage 3 layer 0: wraps at 640, drawn in two 480-high rectangles", PaintStage3Ground},
    {"image/etc/stage3_2.dat", 1550, 480, "stage 3 layer 1: wraps at 1550, drawn in two 480-high rectangles", PaintStage3Ruins},
    {"image/etc/stage3_3.dat", 144, 160, "stage 3 layer 2: a 144 x 160 tile laid 6 across and 3 down", PaintStage3NearStars},
    {"image/etc/stage3_4.dat", 144, 160, "stage 3 layer 3: a 144 x 160 tile laid 6 across and 3 down", PaintStage3FarStars},
    {"image/title/1.dat", 640, 200, "title logo at (0, 95), full width, ending above the menu panel at y 316", PaintLogo},
    {"image/title/black1.dat", 640, 45, "selection bar at (0, 327/376/425), full width, one menu row high", PaintSelectionBar},
    {"image/title/black2.dat", 640, 164, "menu panel at (0, 316) down to the screen's bottom edge", PaintMenuPanel},
    {"image/title/start.dat", 118, 36, "drawn at (261, 333): 2 x (320 - 261) wide centres it on x 320", PaintStart},
    {"image/title/areaselect.dat", 274, 36, "drawn at (183, 382): 2 x (320 - 183) wide centres it on x 320", PaintAreaSelect},
    {"image/title/shutdown.dat", 226, 36, "drawn at (207, 431): 2 x (320 - 207) wide centres it on x 320", PaintShutDown},
    {"image/title/area1.dat", 180, 48, "area list entry at x 460 (370 selected), rows 60 apart; ends at the screen's right edge", PaintArea1},
    {"image/title/area2.dat", 180, 48, "area list entry at x 460 (370 selected), rows 60 apart; ends at the screen's right edge", PaintArea2},
    {"image/title/area3.dat", 180, 48, "area list entry at x 460 (370 selected), rows 60 apart; ends at the screen's right edge", PaintArea3},
    {"image/title/back.dat", 180, 48, "area list entry at x 460 (370 selected), rows 60 apart; ends at the screen's right edge", PaintBack},
    {"image/title/up.dat", 160, 28, "at (380, row - 32): above the selected entry at 370, ending above its row; arrow kept left of x 460", PaintUp},
    {"image/title/down.dat", 160, 28, "at (380, row + 59): below the selected entry's 48 rows; arrow kept left of the entries at x 460", PaintDown},
    {"image/title/score1.dat", 352, 385, "ranking frame at (20, 90): 7 rows 55 apart from y 97, digits to x 342", PaintRankingFrame},
    {"image/title/score2.dat", 352, 56, "ranking heading at (20, 25), above the frame at y 90", PaintRankingHeading},
    {"image/title/rank/1st.dat", 90, 31, "place label at (23, row): fits left of the digits at x 117, one digit high", PaintRank1},
    {"image/title/rank/2nd.dat", 90, 31, "place label at (23, row): fits left of the digits at x 117, one digit high", PaintRank2},
    {"image/title/rank/3rd.dat", 90, 31, "place label at (23, row): fits left of the digits at x 117, one digit high", PaintRank3},
    {"image/title/rank/4th.dat", 90, 31, "place label at (23, row): fits left of the digits at x 117, one digit high", PaintRank4},
    {"image/title/rank/5th.dat", 90, 31, "place label at (23, row): fits left of the digits at x 117, one digit high", PaintRank5},
    {"image/title/rank/6th.dat", 90, 31, "place label at (23, row): fits left of the digits at x 117, one digit high", PaintRank6},
    {"image/title/rank/7th.dat", 90, 31, "place label at (23, row): fits left of the digits at x 117, one digit high", PaintRank7},
    {"image/title/number.dat", 0, 0, "cut into the catalogue's 10 cells of 25 x 31", PaintBigDigit},
    {"image/etc/hp_score.dat", 114, 37, "score frame at (210, 443) round nine 9-px digits from (230, 458); ends at x 324, y 480", PaintScoreFrame},
    {"image/etc/hp_score_num.dat", 0, 0, "cut into the catalogue's 10 cells of 9 x 13", PaintSmallDigit},
    {"image/gameover/continue1.dat", 640, 170, "band at (0, 158) behind the question and both answers, down to y 328", PaintContinueBand},
    {"image/font/body.dat", 0, 0, "words of the pause, options and boards screens: 95 characters, pen box 21 high", PaintFontBody},
    {"image/font/body_gold.dat", 0, 0, "the body letters in gold, for the entry under the cursor", PaintFontBodyGold},
    {"image/font/body_red.dat", 0, 0, "the body letters in red, for conflicts and refusals", PaintFontBodyRed},
    {"image/font/caption.dat", 0, 0, "headings such as PAUSED in the continue prompt's serif: pen box 37 high", PaintFontCaption},
    {"image/gameover/continue2.dat", 206, 42, "drawn at (217, 177): 2 x (320 - 217) wide centres it on x 320", PaintContinueWord},
    {"image/gameover/yes.dat", 74, 34, "drawn at (283, 225): 2 x (320 - 283) wide, inside the bar at y 217", PaintYes},
    {"image/gameover/no.dat", 54, 34, "drawn at (293, 273): 2 x (320 - 293) wide, inside the bar at y 265", PaintNo},
    {"image/gameclear/result1.dat", 460, 46, "heading at (95, 30) framing the latest score's digits at (320..545, 37)", PaintResultHeading},
    {"image/gameclear/all.dat", 130, 48, "header at (510, 106), ending at the screen's right edge", PaintAll},
    {"image/gameclear/result3.dat", 340, 44, "row plate at (rowX, 106 + 55i): label at +0, digits from +97 to +322; rows 55 apart", PaintRowPlate},
    {"image/gameclear/result2.dat", 340, 44, "same geometry as the row plate it stands for", PaintRowPlateGold},
    {"image/gameclear/result2_m.dat", 340, 44, "highlight drawn additively over a row plate: same size", PaintRowGlow},
    {"image/gameclear/credit.dat", 640, 3360, "credits roll: rests, scrolls up 2880 px; opening and closing 480-px screens", PaintCredits},
};
// clang-format on

}  // namespace

// The count is taken from the array's size, so a row added to kScreenPainters needs no other
// change. The array has static storage, so the pointers IndexPainters keeps into it stay valid for
// the whole run; a 0 x 0 row leaves its size to the catalogue's cells, as SizeAgrees allows for
// cut pictures.
const PainterEntry* ScreenPainters(int* count) {
  *count = static_cast<int>(sizeof(kScreenPainters) / sizeof(kScreenPainters[0]));
  return kScreenPainters;
}
