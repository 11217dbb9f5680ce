// korvane-assetgen: makes every picture and sound the game loads.
//
// Pictures: each catalogue path has one painter. The generator builds a
// surface of the right size (a single picture at the painter's size, a cut
// picture as its grid of cells), calls the painter once per cell with the
// cairo context translated and clipped to that cell, and writes a PNG with
// the ".dat" name the catalogue gives. Painters live in several files, one
// per family of pictures; each file exposes its table through a function.
#pragma once

#include <cairo.h>

#include <string>

struct PainterEntry {
  const char* path;  // catalogue path, e.g. "image/title/1.dat"
  // Size of a single picture; ignored for cut pictures, whose cell size and
  // grid come from the catalogue.
  int width;
  int height;
  // Why the picture has this size (the drawing rule or table it fits).
  const char* reason;
  // Paints cell `cell` of `cells` into a cellWidth x cellHeight area whose
  // top-left corner is the context's origin. Single pictures get cell 0 of 1.
  void (*paint)(cairo_t* cr, int cell, int cells, int cellWidth, int cellHeight);
};

// Painter tables, one per family; `count` receives the number of entries.
const PainterEntry* SpritePainters(
    int* count);  // ship, enemies, bosses, shots, bullets, effects, pickups
const PainterEntry* ScreenPainters(
    int* count);  // backdrops, title, HUD, digits, result, credits, overlays

// Writes every sound effect and music track (44.1 kHz Ogg Vorbis) under
// `outDir` ("sound/....dat", "bgm/....dat"). Returns false on a write error.
bool GenerateSounds(const std::string& outDir);
