// The pictures the SDL drawing files share: each handle's texture (or its
// sparse cell), its ink box and the background load that fills it. The
// decoder, the loader, the store and the drawing each keep a file; this
// header is where they meet. Nothing outside src/platform includes it.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/png_fast.h"

namespace platform {

struct Picture {
  SDL_Texture* texture;
  int width;
  int height;
  std::string path;
  int cell;
  // The blend last given to this texture, so a run of draws in one mode
  // costs no state calls.
  SDL_BlendMode appliedMode;
  Uint8 appliedAlpha;
  int job = -1;  // the background load that will fill `texture`, or -1
  // A mostly transparent picture kept as its box of non-zero pixels
  // (sparseCells[sparse]); `texture` then borrows a shared slot while drawn.
  int sparse = -1;
  // The box of pixels with any opacity, for pictures of kInkLeastPixels and
  // up whose ink leaves some of them out (else all of the picture). A
  // blended or added draw changes nothing outside it, and a software
  // renderer blends, and rotates, every pixel it is handed: a beam's cell is
  // half empty.
  SDL_Rect ink{0, 0, 0, 0};
  // Every pixel wholly opaque (skies, scenery): blending it is copying it,
  // which a software renderer does far faster.
  bool opaque = false;
};

// Every picture; handle h is Pictures()[h - 1].
std::vector<Picture>& Pictures();

// draw_pictures_sdl.cpp: the store, its textures and ink boxes.

// The picture of `handle` with its pixels ready to draw (finishing its
// background load first), or nullptr when there is none.
Picture* FindPicture(int handle);
// Gives a sparse picture its full texture for a draw; false when none can be
// made.
bool EnsureTexture(Picture& picture);
// Gives `picture` its pixels: a texture, or a sparse cell when it is big and
// its non-zero pixels fit in a box of at most half its area. False when no
// texture could be made.
bool FillPicture(Picture& picture, const std::uint32_t* pixels, int pitchPixels, int width,
                 int height);
// Where cell `cell` of a sheet starts, or nullptr when the sheet is too small
// to hold it.
const std::uint32_t* CellPixels(const DecodedPicture& sheet, int cell, int columns, int cellWidth,
                                int cellHeight);
// Names on stderr a sheet whose size is not its grid's.
void ReportSheetSize(const char* path, const DecodedPicture& sheet, int columns, int rows,
                     int cellWidth, int cellHeight);

// draw_decode_sdl.cpp: reading and decoding one picture file.

// Reads and decodes one picture. A loose file stands in for the archive's
// copy only when it is a picture of the same size: one that will not decode,
// or that is larger or smaller than the copy it replaces, is named on stderr
// and the archive's copy is used, so a modder's slip never blanks a sprite or
// shifts everything drawn with it. The size is judged from the PNG header
// first, so an oversized override costs nothing to refuse.
bool ReadAndDecodePicture(const char* path, DecodedPicture* picture);

// draw_loader_sdl.cpp: the background loader.

// Finishes the load of job `i` now, on this thread if no worker has begun it.
void FinishJob(std::size_t i);
// Stops the workers (their current decode is finished and dropped) and forgets
// every job; pictures still pending draw nothing from then on.
void StopLoader();
// Forgets the pictures that failed to load and were not yet taken.
void ForgetFailedLoads();

// draw_sdl.cpp: drawing.

// Back to plain copies at full opacity, as after start-up.
void ResetBlend();

}  // namespace platform
