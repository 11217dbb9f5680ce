// The credits roll: one tall opaque picture (nothing else is drawn while it
// shows). It rests on its first 480 rows, scrolls up 2880 rows and stops on
// its last 480, so those two screens are composed as screens of their own.
// The sky runs from the night of the last stage to a sunrise at the end.
#include <cmath>

#include "screen_util.h"

namespace screens {

namespace {

struct CreditBlock {
  const char* role;
  const char* who;
};

constexpr CreditBlock kBlocks[] = {
    {"DIRECTION", "Korvane development team"}, {"PROGRAMMING", "Korvane development team"},
    {"ART", "Korvane development team"},       {"MUSIC", "Korvane development team"},
    {"SOUND", "Korvane development team"},     {"STAGE DESIGN", "Korvane development team"},
    {"TESTING", "Korvane development team"},   {"SPECIAL THANKS", "Everyone who flew with us"},
};

constexpr double kScreen = 480;
constexpr double kFirstBlock = 700;
constexpr double kBlockGap = 260;

TextStyle NameStyle() {
  return {Hex(0xffffff), Hex(0xd8ecff), Hex(0x0b1a44), 2.5, Hex(0x7cc8ff, 0.45), 6.0};
}

TextStyle RoleStyle() {
  return {Hex(0xfff3b0), Hex(0xf0a020), Hex(0x2a1400), 2.0, Hex(0xffd060, 0.35), 4.0};
}

void Divider(cairo_t* cr, double cx, double y, double half) {
  cairo_pattern_t* g = cairo_pattern_create_linear(cx - half, 0, cx + half, 0);
  AddStop(g, 0.0, Hex(0xffd24a, 0.0));
  AddStop(g, 0.5, Hex(0xffe9a0, 0.9));
  AddStop(g, 1.0, Hex(0xffd24a, 0.0));
  cairo_set_source(cr, g);
  cairo_rectangle(cr, cx - half, y - 1, 2 * half, 2);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  Sparkle(cr, cx, y, 7, Hex(0xffffff, 0.9));
}

}  // namespace

void PaintCredits(cairo_t* cr, int, int, int w, int h) {
  cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, h);
  AddStop(sky, 0.0, Hex(0x060a22));
  AddStop(sky, 0.3, Hex(0x141c52));
  AddStop(sky, 0.55, Hex(0x3a2f78));
  AddStop(sky, 0.75, Hex(0x9a4f8e));
  AddStop(sky, 0.88, Hex(0xf09070));
  AddStop(sky, 1.0, Hex(0xffe2a8));
  cairo_set_source(cr, sky);
  cairo_paint(cr);
  cairo_pattern_destroy(sky);

  // Stars thinning out as the dawn comes up.
  Rng rng{0x6a09e667u};
  for (int i = 0; i < 420; ++i) {
    const double y = h * 0.75 * std::pow(rng.Unit(), 1.4);
    const double x = rng.Range(0, w);
    const double fade = 1.0 - y / (h * 0.75);
    const double r = rng.Range(0.5, 1.4);
    SetColour(cr, Hex(0xffffff, rng.Range(0.3, 1.0) * fade));
    cairo_arc(cr, x, y, r, 0, 2 * M_PI);
    cairo_fill(cr);
  }

  // The rising sun on the closing screen.
  const double sunY = h - 40;
  cairo_pattern_t* glow = cairo_pattern_create_radial(w / 2.0, sunY, 0, w / 2.0, sunY, 360);
  AddStop(glow, 0.0, Hex(0xfffbe8, 0.9));
  AddStop(glow, 0.25, Hex(0xffe0a0, 0.5));
  AddStop(glow, 1.0, Hex(0xffc080, 0.0));
  cairo_set_source(cr, glow);
  cairo_rectangle(cr, 0, h - 480, w, 480);
  cairo_fill(cr);
  cairo_pattern_destroy(glow);
  SetColour(cr, Hex(0xfffbe8));
  cairo_arc(cr, w / 2.0, sunY, 70, 0, 2 * M_PI);
  cairo_fill(cr);

  // Opening screen.
  const TextStyle logo{Hex(0xffffff), Hex(0x4aa8ff), Hex(0x0b1a44), 4.0, Hex(0xd8f0ff, 0.55), 12.0};
  DrawText(cr, "Korvane", Face::DisplayItalic,
           FitSize(cr, Face::DisplayItalic, 120, "Korvane", w - 140), w / 2.0, kScreen / 2 - 30,
           logo);
  Divider(cr, w / 2.0, kScreen / 2 + 45, 200);
  DrawText(cr, "STAFF", Face::Sans, 24, w / 2.0, kScreen / 2 + 90, RoleStyle());

  // The roles, one block each.
  const int blocks = static_cast<int>(sizeof(kBlocks) / sizeof(kBlocks[0]));
  for (int i = 0; i < blocks; ++i) {
    const double y = kFirstBlock + kBlockGap * i;
    DrawText(cr, kBlocks[i].role, Face::Sans, 22, w / 2.0, y, RoleStyle());
    DrawText(cr, kBlocks[i].who, Face::Display, 30, w / 2.0, y + 48, NameStyle());
  }

  // Closing screen.
  const double end = h - kScreen;
  DrawText(cr, "THANK YOU FOR PLAYING", Face::Display,
           FitSize(cr, Face::Display, 40, "THANK YOU FOR PLAYING", w - 100), w / 2.0, end + 150,
           NameStyle());
  Divider(cr, w / 2.0, end + 200, 180);
  DrawText(cr, "Korvane development team", Face::Sans, 22, w / 2.0, end + 240, RoleStyle());
}

}  // namespace screens
