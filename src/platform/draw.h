// Pictures and drawing onto the back buffer.
//
// Handles are positive; a failed load returns -1, and drawing with -1 or any
// other unknown handle draws nothing and reports failure without crashing.
// Pictures are read through the data-file layer, so they may stand loose or
// inside a packed archive; the format (PNG, JPEG) is recognised by content.
#pragma once

int LoadImageFile(const char* path, int flag);

// A hint that these pictures are about to be loaded, in this order: worker
// threads start reading and decoding them on every core at once, and each
// load that follows takes its decoded picture (waiting for it if need be)
// instead of decoding it itself. Returns how many were announced.
int PreloadImageFiles(const char* const* paths, int count);
// Cuts a picture into `total` cells of cellWidth x cellHeight, numbered left
// to right, then top to bottom, and writes one handle per cell to `handles`.
// Every cell has a texture of its own, so very tall strips stay within what a
// GPU accepts. Returns 0, or -1 when the file cannot be read (then every
// entry of `handles` is -1).
int LoadImageStrip(const char* path, int total, int columns, int rows, int cellWidth,
                   int cellHeight, int* handles, int flag);

int DrawImage(int x, int y, int image, int transparent);
// A source rectangle of the picture, clipped to the picture; an empty or
// wholly outside rectangle draws nothing.
int DrawImageRect(int destX, int destY, int srcX, int srcY, int width, int height, int image,
                  int transparent, int flip);
// Centred at (centreX, centreY), scaled, turned clockwise on the screen by
// `angle` radians.
int DrawImageRotated(int centreX, int centreY, double scale, double angle, int image,
                     int transparent, int flip);

// 0 none, 1 alpha (parameter = opacity), 2 additive (parameter = intensity);
// the parameter is clamped to 0..255. Pictures keep their own transparency in
// every mode.
constexpr int kBlendNone = 0;
constexpr int kBlendAlpha = 1;
constexpr int kBlendAdd = 2;
int SetBlendMode(int mode, int parameter);

// Size of a loaded picture or cell; 0 on success.
int GetImageSize(int image, int* width, int* height);
