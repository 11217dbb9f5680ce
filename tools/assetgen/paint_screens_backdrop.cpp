// Scenery: the daylight sky, the two cloud layers of stage 1, the dusk city of
// stage 2 and the four night layers of stage 3.
//
// Every scrolling layer is drawn periodically: whatever crosses an edge is
// drawn again one width away, so the left and right edges join invisibly when
// the backdrop wraps. The stage 3 tiles repeat both ways and get the same
// treatment vertically.
#include <cmath>

#include "screen_util.h"

namespace screens {

namespace {

// Calls draw() once per copy of a layer that repeats every `period` pixels
// horizontally (and every `vperiod` pixels vertically when nonzero), so shapes
// that straddle an edge come back on the opposite side.
template <typename Draw>
void Periodic(cairo_t* cr, double period, double vperiod, Draw draw) {
  for (int j = (vperiod > 0 ? -1 : 0); j <= (vperiod > 0 ? 1 : 0); ++j) {
    for (int i = -1; i <= 1; ++i) {
      cairo_save(cr);
      cairo_translate(cr, i * period, j * vperiod);
      draw();
      cairo_restore(cr);
    }
  }
}

// ---------------------------------------------------------------------------
// Clouds

constexpr int kMaxPuffs = 48;

struct Puff {
  double x, y, r;
};

struct Cloud {
  Puff puffs[kMaxPuffs];
  int count;
  double left, right, top, base;
};

// A cumulus: a dome of big puffs along a flat base with smaller puffs
// bubbling on top of them.
Cloud MakeCloud(Rng& rng, double cx, double base, double width, double height) {
  Cloud c{};
  c.left = cx - width / 2;
  c.right = cx + width / 2;
  c.base = base;
  c.top = base - height;
  const int big = static_cast<int>(width / (height * 0.45)) + 2;
  for (int i = 0; i < big && c.count < kMaxPuffs; ++i) {
    const double t = (i + 0.5) / big;
    const double dome = std::sin(M_PI * t);
    const double r = height * (0.28 + 0.34 * dome) * rng.Range(0.85, 1.1);
    const double x = c.left + width * t + rng.Range(-0.2, 0.2) * r;
    c.puffs[c.count++] = {x, base - r * 0.55, r};
  }
  const int bigCount = c.count;
  for (int i = 0; i < bigCount && c.count < kMaxPuffs; ++i) {
    const Puff& p = c.puffs[i];
    if (rng.Unit() < 0.75) {
      const double r = p.r * rng.Range(0.5, 0.75);
      const double a = rng.Range(-2.4, -0.7);
      c.puffs[c.count++] = {p.x + std::cos(a) * p.r * 0.55, p.y + std::sin(a) * p.r * 0.55, r};
    }
  }
  return c;
}

struct CloudLook {
  Rgba light;  // sunlit tops
  Rgba shade;  // undersides and the creases between puffs
  double opacity;
};

void CloudPath(cairo_t* cr, const Cloud& c) {
  cairo_new_path(cr);
  for (int i = 0; i < c.count; ++i) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, c.puffs[i].x, c.puffs[i].y, c.puffs[i].r, 0, 2 * M_PI);
  }
}

void DrawCloud(cairo_t* cr, const Cloud& c, const CloudLook& look) {
  cairo_save(cr);
  // The base is flat: nothing below it.
  cairo_rectangle(cr, c.left - 200, c.top - 200, c.right - c.left + 400, c.base - c.top + 200);
  cairo_clip(cr);
  cairo_push_group(cr);

  // Soft fringe: a few faint widening strokes round the silhouette.
  CloudPath(cr, c);
  for (int i = 3; i >= 1; --i) {
    Rgba f = look.light;
    f.a = 0.12;
    SetColour(cr, f);
    cairo_set_line_width(cr, 3.0 * i);
    cairo_stroke_preserve(cr);
  }
  cairo_new_path(cr);

  // Base shading: light on top, shade towards the flat base.
  CloudPath(cr, c);
  cairo_pattern_t* body = cairo_pattern_create_linear(0, c.top, 0, c.base);
  AddStop(body, 0.0, look.light);
  AddStop(body, 1.0, look.shade);
  cairo_set_source(cr, body);
  cairo_fill(cr);
  cairo_pattern_destroy(body);

  // Each puff gets a soft highlight towards the top-left, where the light
  // comes from; overlapping highlights model the bulges without hard rims.
  for (int i = 0; i < c.count; ++i) {
    const Puff& p = c.puffs[i];
    cairo_pattern_t* g =
        cairo_pattern_create_radial(p.x - p.r * 0.3, p.y - p.r * 0.35, 0, p.x, p.y, p.r);
    Rgba l0 = look.light, l1 = look.light, l2 = look.light;
    l0.a = 0.95;
    l1.a = 0.55;
    l2.a = 0.0;
    AddStop(g, 0.0, l0);
    AddStop(g, 0.6, l1);
    AddStop(g, 1.0, l2);
    cairo_set_source(cr, g);
    cairo_arc(cr, p.x, p.y, p.r, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
  }

  // Darker underside towards the base.
  CloudPath(cr, c);
  cairo_clip(cr);
  const double h = c.base - c.top;
  cairo_pattern_t* under = cairo_pattern_create_linear(0, c.base - h * 0.45, 0, c.base);
  Rgba s0 = look.shade;
  s0.a = 0;
  Rgba s1 = look.shade;
  s1.a = 0.45;
  AddStop(under, 0.0, s0);
  AddStop(under, 1.0, s1);
  cairo_set_source(cr, under);
  cairo_paint(cr);
  cairo_pattern_destroy(under);

  cairo_pop_group_to_source(cr);
  cairo_paint_with_alpha(cr, look.opacity);
  cairo_restore(cr);
}

struct CloudPlace {
  double cx, base, width, height;
};

void PaintCloudLayer(cairo_t* cr, int w, uint32_t seed, const CloudPlace* places, int count,
                     const CloudLook& look) {
  Rng rng{seed};
  for (int i = 0; i < count; ++i) {
    const CloudPlace& p = places[i];
    const Cloud c = MakeCloud(rng, p.cx, p.base, p.width, p.height);
    Periodic(cr, w, 0, [&] { DrawCloud(cr, c, look); });
  }
}

// ---------------------------------------------------------------------------
// Periodic outlines for hills and ground

struct Wave {
  int k;  // whole waves across the layer, so it repeats at the layer's width
  double amplitude;
  double phase;
};

double WaveY(const Wave* waves, int n, double base, double x, double width) {
  double y = base;
  for (int i = 0; i < n; ++i) {
    y += waves[i].amplitude * std::sin(2 * M_PI * waves[i].k * x / width + waves[i].phase);
  }
  return y;
}

void RidgePath(cairo_t* cr, const Wave* waves, int n, double base, double width, double bottom) {
  cairo_new_path(cr);
  cairo_move_to(cr, 0, bottom);
  for (double x = 0; x <= width; x += 4) {
    cairo_line_to(cr, x, WaveY(waves, n, base, x, width));
  }
  cairo_line_to(cr, width, WaveY(waves, n, base, width, width));
  cairo_line_to(cr, width, bottom);
  cairo_close_path(cr);
}

void RidgeLine(cairo_t* cr, const Wave* waves, int n, double base, double width) {
  cairo_new_path(cr);
  for (double x = 0; x <= width; x += 4) {
    cairo_line_to(cr, x, WaveY(waves, n, base, x, width));
  }
  cairo_line_to(cr, width, WaveY(waves, n, base, width, width));
}

void Star(cairo_t* cr, double x, double y, double r, double brightness, Rgba tint) {
  Rgba c = tint;
  c.a = brightness;
  cairo_pattern_t* g = cairo_pattern_create_radial(x, y, 0, x, y, r * 2.5);
  AddStop(g, 0.0, c);
  AddStop(g, 0.35, Rgba{c.r, c.g, c.b, c.a * 0.45});
  AddStop(g, 1.0, Rgba{c.r, c.g, c.b, 0});
  cairo_set_source(cr, g);
  cairo_arc(cr, x, y, r * 2.5, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
}

}  // namespace

// ---------------------------------------------------------------------------

void PaintSky(cairo_t* cr, int, int, int w, int h) {
  // Deep azure overhead fading to a pale haze at the horizon; the sun sits
  // beyond the top-left corner, where all the game's light comes from.
  cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, h);
  AddStop(sky, 0.0, Hex(0x2466c8));
  AddStop(sky, 0.45, Hex(0x5aa4ea));
  AddStop(sky, 0.8, Hex(0xa8d8f8));
  AddStop(sky, 1.0, Hex(0xe2f4ff));
  cairo_set_source(cr, sky);
  cairo_paint(cr);
  cairo_pattern_destroy(sky);

  cairo_pattern_t* sun = cairo_pattern_create_radial(-30, -40, 0, -30, -40, 420);
  AddStop(sun, 0.0, Hex(0xfffbe8, 0.85));
  AddStop(sun, 0.25, Hex(0xfff4d0, 0.35));
  AddStop(sun, 1.0, Hex(0xfff4d0, 0.0));
  cairo_set_source(cr, sun);
  cairo_paint(cr);
  cairo_pattern_destroy(sun);

  // A faint band of haze low down gives the sky some depth.
  cairo_pattern_t* haze = cairo_pattern_create_linear(0, h * 0.6, 0, h);
  AddStop(haze, 0.0, Hex(0xffffff, 0.0));
  AddStop(haze, 1.0, Hex(0xffffff, 0.35));
  cairo_set_source(cr, haze);
  cairo_paint(cr);
  cairo_pattern_destroy(haze);
  (void)w;
}

void PaintCloudFront(cairo_t* cr, int, int, int w, int) {
  // Big banks low down and a few floating clouds high up; the middle band,
  // where most of the fighting happens, stays clear.
  static const CloudPlace kPlaces[] = {
      {90, 520, 300, 150}, {330, 535, 280, 130}, {560, 515, 320, 160},
      {200, 110, 170, 60}, {480, 70, 130, 45},   {620, 165, 110, 38},
  };
  const CloudLook look{Hex(0xffffff), Hex(0xa8c4e6), 0.97};
  PaintCloudLayer(cr, w, 0x9e3779b9u, kPlaces, 6, look);
}

void PaintCloudBack(cairo_t* cr, int, int, int w, int) {
  // Distant clouds: smaller, bluer and thinner, mostly along the horizon.
  static const CloudPlace kPlaces[] = {
      {40, 415, 200, 60},  {250, 400, 160, 48}, {420, 425, 230, 66}, {590, 395, 150, 44},
      {130, 250, 110, 30}, {470, 215, 90, 26},  {330, 45, 120, 28},
  };
  const CloudLook look{Hex(0xf4f9ff), Hex(0x8fb0da), 0.7};
  PaintCloudLayer(cr, w, 0x2545f491u, kPlaces, 7, look);
}

// ---------------------------------------------------------------------------
// Stage 2: the city at dusk. One opaque layer, since the daylight sky sits
// behind it.

namespace {

constexpr int kMaxBuildings = 64;

struct Building {
  double x, w, top;
  int kind;  // 0 flat roof, 1 stepped, 2 spire, 3 antenna
  uint32_t seed;
};

int MakeSkyline(Rng& rng, double width, double minW, double maxW, double minTop, double maxTop,
                Building* out) {
  // Each row starts at its own offset so the rows' first walls never line up
  // at the wrap; buildings past the right edge come back on the left.
  int n = 0;
  const double start = rng.Range(0, maxW);
  double x = start;
  while (x < start + width && n < kMaxBuildings) {
    Building b{};
    b.w = rng.Range(minW, maxW);
    if (x + b.w > start + width) {
      b.w = start + width - x;  // the last one closes the lap exactly
    }
    b.x = x;
    b.top = rng.Range(minTop, maxTop);
    b.kind = rng.Int(0, 3);
    b.seed = rng.Next() | 1u;
    out[n++] = b;
    x += b.w + rng.Range(-6, 4);
  }
  return n;
}

void BuildingPath(cairo_t* cr, const Building& b, double bottom) {
  cairo_new_path(cr);
  const double x0 = b.x, x1 = b.x + b.w;
  switch (b.kind) {
    case 1: {  // stepped top
      const double s = b.w * 0.22;
      cairo_move_to(cr, x0, bottom);
      cairo_line_to(cr, x0, b.top + 18);
      cairo_line_to(cr, x0 + s, b.top + 18);
      cairo_line_to(cr, x0 + s, b.top);
      cairo_line_to(cr, x1 - s, b.top);
      cairo_line_to(cr, x1 - s, b.top + 18);
      cairo_line_to(cr, x1, b.top + 18);
      cairo_line_to(cr, x1, bottom);
      break;
    }
    case 2: {  // spire
      const double m = (x0 + x1) / 2;
      cairo_move_to(cr, x0, bottom);
      cairo_line_to(cr, x0, b.top);
      cairo_line_to(cr, m - 3, b.top - 26);
      cairo_line_to(cr, m, b.top - 44);
      cairo_line_to(cr, m + 3, b.top - 26);
      cairo_line_to(cr, x1, b.top);
      cairo_line_to(cr, x1, bottom);
      break;
    }
    default:
      cairo_rectangle(cr, x0, b.top, b.w, bottom - b.top);
      break;
  }
  cairo_close_path(cr);
}

void DrawBuilding(cairo_t* cr, const Building& b, double bottom, Rgba body, Rgba rim,
                  double windowChance, bool lights) {
  BuildingPath(cr, b, bottom);
  cairo_pattern_t* g = cairo_pattern_create_linear(b.x, b.top, b.x + b.w, b.top);
  AddStop(g, 0.0, Mix(body, rim, 0.25));
  AddStop(g, 0.3, body);
  AddStop(g, 1.0, Mix(body, Hex(0x000000), 0.25));
  cairo_set_source(cr, g);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(g);
  Rgba edge = rim;
  edge.a = 0.45;
  SetColour(cr, edge);
  cairo_set_line_width(cr, 1.0);
  cairo_stroke(cr);

  if (b.kind == 3) {
    SetColour(cr, body);
    cairo_rectangle(cr, b.x + b.w * 0.5 - 1, b.top - 30, 2, 30);
    cairo_fill(cr);
  }
  if (!lights) {
    return;
  }
  // Lit windows in a loose grid.
  Rng rng{b.seed};
  const double cellW = 7, cellH = 10;
  for (double y = b.top + 10; y < bottom - 8; y += cellH) {
    for (double x = b.x + 5; x < b.x + b.w - 7; x += cellW) {
      if (rng.Unit() < windowChance) {
        const double warm = rng.Unit();
        SetColour(cr, Mix(Hex(0xffd27a, 0.9), Hex(0xfff3c8, 0.95), warm));
        cairo_rectangle(cr, std::floor(x), std::floor(y), 3, 5);
        cairo_fill(cr);
      }
    }
  }
  // A red warning light on the tallest roofs.
  if (b.kind >= 2) {
    const double ly = b.kind == 2 ? b.top - 44 : b.top - 30;
    Star(cr, b.x + b.w * 0.5, ly, 1.6, 0.95, Hex(0xff6a6a));
  }
}

}  // namespace

void PaintCity(cairo_t* cr, int, int, int w, int h) {
  // Sky: violet overhead down to an orange glow at the horizon.
  cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, h);
  AddStop(sky, 0.0, Hex(0x232a66));
  AddStop(sky, 0.3, Hex(0x4b3a86));
  AddStop(sky, 0.55, Hex(0x9a4f8e));
  AddStop(sky, 0.72, Hex(0xe07a6a));
  AddStop(sky, 0.85, Hex(0xffb366));
  AddStop(sky, 1.0, Hex(0xffd38a));
  cairo_set_source(cr, sky);
  cairo_paint(cr);
  cairo_pattern_destroy(sky);

  // The setting sun, well inside the layer so its glow never reaches an edge.
  const double sunX = 840, sunY = 300;
  cairo_pattern_t* glow = cairo_pattern_create_radial(sunX, sunY, 0, sunX, sunY, 260);
  AddStop(glow, 0.0, Hex(0xfff0c0, 0.8));
  AddStop(glow, 0.2, Hex(0xffc070, 0.45));
  AddStop(glow, 1.0, Hex(0xff9060, 0.0));
  cairo_set_source(cr, glow);
  cairo_paint(cr);
  cairo_pattern_destroy(glow);
  cairo_pattern_t* disc = cairo_pattern_create_linear(0, sunY - 40, 0, sunY + 40);
  AddStop(disc, 0.0, Hex(0xfff8e0));
  AddStop(disc, 1.0, Hex(0xffc060));
  cairo_set_source(cr, disc);
  cairo_arc(cr, sunX, sunY, 40, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_pattern_destroy(disc);

  Rng rng{0x7f4a7c15u};

  // Long thin clouds lit pink from below.
  for (int i = 0; i < 9; ++i) {
    const double cx = rng.Range(0, w), cy = rng.Range(40, 230);
    const double len = rng.Range(120, 280), th = rng.Range(4, 9);
    Periodic(cr, w, 0, [&] {
      cairo_save(cr);
      cairo_translate(cr, cx, cy);
      cairo_scale(cr, len / 2, th / 2);
      cairo_pattern_t* g = cairo_pattern_create_linear(0, -1, 0, 1);
      AddStop(g, 0.0, Hex(0x7a4d99, 0.5));
      AddStop(g, 1.0, Hex(0xffa58a, 0.75));
      cairo_set_source(cr, g);
      cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
      cairo_fill(cr);
      cairo_pattern_destroy(g);
      cairo_restore(cr);
    });
  }

  // Three rows of buildings, hazy at the back, dark and lit at the front.
  Building far[kMaxBuildings], mid[kMaxBuildings], near[kMaxBuildings];
  const int farN = MakeSkyline(rng, w, 26, 60, 255, 320, far);
  const int midN = MakeSkyline(rng, w, 34, 80, 270, 360, mid);
  const int nearN = MakeSkyline(rng, w, 40, 96, 320, 410, near);
  for (int i = 0; i < farN; ++i) {
    Periodic(cr, w, 0,
             [&] { DrawBuilding(cr, far[i], h, Hex(0x7a4e86), Hex(0xffb08a), 0.0, false); });
  }
  // Haze between the rows.
  cairo_pattern_t* haze = cairo_pattern_create_linear(0, 250, 0, h);
  AddStop(haze, 0.0, Hex(0xff9c78, 0.0));
  AddStop(haze, 1.0, Hex(0xff9c78, 0.35));
  cairo_set_source(cr, haze);
  cairo_paint(cr);
  cairo_pattern_destroy(haze);
  for (int i = 0; i < midN; ++i) {
    Periodic(cr, w, 0,
             [&] { DrawBuilding(cr, mid[i], h, Hex(0x43305e), Hex(0xff9f7a), 0.12, true); });
  }
  for (int i = 0; i < nearN; ++i) {
    Periodic(cr, w, 0,
             [&] { DrawBuilding(cr, near[i], h, Hex(0x1c1631), Hex(0xf0906a), 0.22, true); });
  }

  // An elevated road along the bottom with its row of lamps.
  const double roadY = 448;
  cairo_rectangle(cr, 0, roadY, w, h - roadY);
  cairo_pattern_t* road = cairo_pattern_create_linear(0, roadY, 0, h);
  AddStop(road, 0.0, Hex(0x2a2140));
  AddStop(road, 1.0, Hex(0x0c0a16));
  cairo_set_source(cr, road);
  cairo_fill(cr);
  cairo_pattern_destroy(road);
  SetColour(cr, Hex(0xffb88a, 0.6));
  cairo_rectangle(cr, 0, roadY, w, 1.5);
  cairo_fill(cr);
  for (double x = 16; x < w; x += 64) {  // 1280 / 64 = 20 lamps: the lap stays regular
    SetColour(cr, Hex(0x120e1f));
    cairo_rectangle(cr, x, roadY - 22, 2, 22);
    cairo_fill(cr);
    Star(cr, x + 1, roadY - 23, 2.2, 0.95, Hex(0xffe6a8));
  }
}

// ---------------------------------------------------------------------------
// Stage 3: night. Back to front: far stars (opaque tile), near stars (tile),
// hills and ruins (1550 wide), ground (640 wide).

void PaintStage3FarStars(cairo_t* cr, int, int, int w, int h) {
  // The tile is repeated three times down the screen, so the night sky is a
  // flat deep blue: any gradient would show as stripes.
  SetColour(cr, Hex(0x0b1233));
  cairo_paint(cr);
  Rng rng{0x51ed2701u};
  for (int i = 0; i < 22; ++i) {
    const double x = rng.Range(0, w), y = rng.Range(0, h);
    const double r = rng.Range(0.5, 1.0), b = rng.Range(0.25, 0.7);
    const Rgba tint = rng.Unit() < 0.3 ? Hex(0xbcd4ff) : Hex(0xffffff);
    Periodic(cr, w, h, [&] { Star(cr, x, y, r, b, tint); });
  }
}

void PaintStage3NearStars(cairo_t* cr, int, int, int w, int h) {
  Rng rng{0x3c6ef372u};
  for (int i = 0; i < 7; ++i) {
    const double x = rng.Range(0, w), y = rng.Range(0, h);
    const double r = rng.Range(0.9, 1.5), b = rng.Range(0.6, 1.0);
    Periodic(cr, w, h, [&] { Star(cr, x, y, r, b, Hex(0xf2f6ff)); });
  }
  // Faint dust between them, so the repeat of the tile is harder to spot.
  for (int i = 0; i < 16; ++i) {
    const double x = rng.Range(0, w), y = rng.Range(0, h), b = rng.Range(0.15, 0.35);
    Periodic(cr, w, h, [&] { Star(cr, x, y, 0.5, b, Hex(0xc8d8ff)); });
  }
}

void PaintStage3Ruins(cairo_t* cr, int, int, int w, int h) {
  // Horizon haze over which the hills stand out.
  cairo_pattern_t* haze = cairo_pattern_create_linear(0, 230, 0, 380);
  AddStop(haze, 0.0, Hex(0x3a3f8a, 0.0));
  AddStop(haze, 1.0, Hex(0x3a3f8a, 0.45));
  cairo_set_source(cr, haze);
  cairo_rectangle(cr, 0, 230, w, h - 230);
  cairo_fill(cr);
  cairo_pattern_destroy(haze);

  static const Wave kFar[] = {{2, 22, 0.3}, {5, 14, 1.9}, {11, 6, 0.8}, {23, 2.5, 2.2}};
  static const Wave kNear[] = {{3, 18, 2.4}, {7, 10, 0.2}, {13, 5, 1.3}, {29, 2, 0.6}};
  const double farBase = 320, nearBase = 372;

  RidgePath(cr, kFar, 4, farBase, w, h);
  SetColour(cr, Hex(0x232b63));
  cairo_fill(cr);
  RidgeLine(cr, kFar, 4, farBase, w);
  SetColour(cr, Hex(0x8aa2e8, 0.45));
  cairo_set_line_width(cr, 1.2);
  cairo_stroke(cr);

  // Ruins standing on the nearer ridge.
  Rng rng{0x1f83d9abu};
  const Rgba rim = Hex(0x9ab4ff, 0.55);
  for (int i = 0; i < 9; ++i) {
    const double x = w * (i + rng.Range(0.1, 0.7)) / 9;
    const int kind = rng.Int(0, 2);
    const double ground = WaveY(kNear, 4, nearBase, x, w) + 6;
    const double height = rng.Range(60, 130);
    const double width = rng.Range(30, 70);
    const uint32_t seed = rng.Next() | 1u;
    Periodic(cr, w, 0, [&] {
      Rng local{seed};
      cairo_new_path(cr);
      if (kind == 0) {
        // Broken tower: a jagged top and a lit slit window.
        cairo_move_to(cr, x, ground);
        cairo_line_to(cr, x, ground - height);
        const int teeth = 4;
        for (int t = 1; t <= teeth; ++t) {
          cairo_line_to(cr, x + width * t / teeth - width / (2 * teeth),
                        ground - height - local.Range(-14, 10));
          cairo_line_to(cr, x + width * t / teeth, ground - height + local.Range(0, 18));
        }
        cairo_line_to(cr, x + width, ground);
        cairo_close_path(cr);
      } else if (kind == 1) {
        // Arch: two piers and a curved span with the opening cut out.
        const double span = width * 1.6;
        // Its masonry has crumbled away to a ragged top.
        cairo_move_to(cr, x, ground);
        cairo_line_to(cr, x, ground - height);
        for (int t = 1; t <= 6; ++t) {
          cairo_line_to(cr, x + span * t / 6, ground - height + local.Range(-4, 16));
        }
        cairo_line_to(cr, x + span, ground);
        cairo_close_path(cr);
        cairo_new_sub_path(cr);
        const double r = span * 0.3;
        cairo_move_to(cr, x + span / 2 - r, ground);
        cairo_arc(cr, x + span / 2, ground - height * 0.55, r, M_PI, 2 * M_PI);
        cairo_line_to(cr, x + span / 2 + r, ground);
        cairo_close_path(cr);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
      } else {
        // Colonnade: pillars of uneven height under a broken beam.
        const int pillars = 4;
        const double gap = width * 1.8 / pillars;
        for (int p = 0; p < pillars; ++p) {
          const double ph = height * local.Range(0.45, 1.0);
          cairo_rectangle(cr, x + p * gap, ground - ph, gap * 0.45, ph);
        }
        cairo_rectangle(cr, x - 4, ground - height - 8, gap * 2.4, 9);
      }
      // Moonlit stone: lighter towards the top-left.
      cairo_pattern_t* stone = cairo_pattern_create_linear(x, ground - height, x + width, ground);
      AddStop(stone, 0.0, Hex(0x3e4c94));
      AddStop(stone, 1.0, Hex(0x161d48));
      cairo_set_source(cr, stone);
      cairo_fill_preserve(cr);
      cairo_pattern_destroy(stone);
      SetColour(cr, rim);
      cairo_set_line_width(cr, 1.0);
      cairo_stroke(cr);
      cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
      if (kind == 0) {
        SetColour(cr, Hex(0xffcf7a, 0.8));
        cairo_rectangle(cr, x + width * 0.45, ground - height * 0.6, 3, 9);
        cairo_fill(cr);
      }
    });
  }

  RidgePath(cr, kNear, 4, nearBase, w, h);
  cairo_pattern_t* hill = cairo_pattern_create_linear(0, nearBase - 30, 0, h);
  AddStop(hill, 0.0, Hex(0x161d45));
  AddStop(hill, 1.0, Hex(0x0a0e26));
  cairo_set_source(cr, hill);
  cairo_fill(cr);
  cairo_pattern_destroy(hill);
  RidgeLine(cr, kNear, 4, nearBase, w);
  SetColour(cr, Hex(0x9ab4ff, 0.5));
  cairo_set_line_width(cr, 1.4);
  cairo_stroke(cr);
}

void PaintStage3Ground(cairo_t* cr, int, int, int w, int h) {
  static const Wave kGround[] = {{1, 6, 0.5}, {3, 7, 2.1}, {8, 3, 1.0}, {19, 1.5, 0.3}};
  const double base = 440;
  Rng rng{0x5be0cd19u};

  // Broken pillars first, so the ground covers their feet.
  for (int i = 0; i < 3; ++i) {
    const double x = w * (i + rng.Range(0.2, 0.7)) / 3;
    const double height = rng.Range(70, 130), width = rng.Range(20, 30);
    const double tilt = rng.Range(-0.12, 0.12);
    const double jag = rng.Range(-8, 8);
    const double ground = WaveY(kGround, 4, base, x, w) + 10;
    Periodic(cr, w, 0, [&] {
      cairo_save(cr);
      cairo_translate(cr, x, ground);
      cairo_rotate(cr, tilt);
      cairo_new_path(cr);
      cairo_move_to(cr, -width / 2, 0);
      cairo_line_to(cr, -width / 2, -height);
      cairo_line_to(cr, -width / 6, -height - 6 + jag);
      cairo_line_to(cr, width / 6, -height + 8);
      cairo_line_to(cr, width / 2, -height - jag);
      cairo_line_to(cr, width / 2, 0);
      cairo_close_path(cr);
      cairo_pattern_t* g = cairo_pattern_create_linear(-width / 2, 0, width / 2, 0);
      AddStop(g, 0.0, Hex(0x3a4682));
      AddStop(g, 0.35, Hex(0x1c2452));
      AddStop(g, 1.0, Hex(0x0c1030));
      cairo_set_source(cr, g);
      cairo_fill_preserve(cr);
      cairo_pattern_destroy(g);
      SetColour(cr, Hex(0x05070f, 0.8));
      cairo_set_line_width(cr, 1.5);
      cairo_stroke(cr);
      // Fluting.
      SetColour(cr, Hex(0x05070f, 0.35));
      for (int f = -1; f <= 1; ++f) {
        cairo_rectangle(cr, f * width / 4 - 0.75, -height + 10, 1.5, height - 10);
      }
      cairo_fill(cr);
      cairo_restore(cr);
    });
  }

  RidgePath(cr, kGround, 4, base, w, h);
  cairo_pattern_t* soil = cairo_pattern_create_linear(0, base - 15, 0, h);
  AddStop(soil, 0.0, Hex(0x1a2150));
  AddStop(soil, 1.0, Hex(0x04060e));
  cairo_set_source(cr, soil);
  cairo_fill(cr);
  cairo_pattern_destroy(soil);

  // Rubble along the crest.
  for (int i = 0; i < 26; ++i) {
    const double x = rng.Range(0, w);
    const double rx = rng.Range(4, 11), ry = rng.Range(3, 6);
    const double y = WaveY(kGround, 4, base, x, w) + ry * 0.4;
    Periodic(cr, w, 0, [&] {
      cairo_save(cr);
      cairo_translate(cr, x, y);
      cairo_scale(cr, rx, ry);
      cairo_arc(cr, 0, 0, 1, M_PI, 2 * M_PI);
      cairo_restore(cr);
      cairo_close_path(cr);
      SetColour(cr, Hex(0x20295c));
      cairo_fill(cr);
    });
  }
  // Moonlit rim along the ground line.
  RidgeLine(cr, kGround, 4, base, w);
  SetColour(cr, Hex(0xa8c0ff, 0.6));
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
  // Grass tufts.
  SetColour(cr, Hex(0x243a5e));
  cairo_set_line_width(cr, 1.2);
  for (int i = 0; i < 40; ++i) {
    const double x = rng.Range(0, w);
    const double y = WaveY(kGround, 4, base, x, w) + 1;
    const double hgt = rng.Range(4, 10);
    Periodic(cr, w, 0, [&] {
      for (int b = -1; b <= 1; ++b) {
        cairo_move_to(cr, x + b * 2, y);
        cairo_line_to(cr, x + b * 4, y - hgt * (b == 0 ? 1.0 : 0.7));
      }
      cairo_stroke(cr);
    });
  }
}

}  // namespace screens
