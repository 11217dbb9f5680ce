// Pictures and drawing onto the back buffer.
//
// Handles are positive; a failed load returns -1, and drawing with -1 or any
// other unknown handle draws nothing and reports failure without crashing.
// Pictures are read through the data-file layer, so they may stand loose or
// inside a packed archive; the format (PNG, JPEG) is recognised by content.
#pragma once

#include <string>
#include <vector>

int LoadImageFile(const char* path, int flag);

// Pictures to load in the background: RequestImages hands out every handle at
// once and worker threads read and decode the files in the order requested
// while the game runs. Drawing, sizing or otherwise using a picture that is
// not finished yet finishes it on the spot (decoding it on the calling thread
// if no worker has begun it), so a caller never sees a picture missing that
// is merely late. A cut picture's cells get consecutive handles.
struct PictureRequest {
  const char* path;
  bool cut;  // cut into cells as LoadImageStrip does; otherwise one picture
  int cells;
  int columns;
  int rows;
  int cellWidth;
  int cellHeight;
  int* handles;  // receives `cells` handles (one for a whole picture)
};
// Returns 0, or -1 when a file is missing or a grid is malformed (those
// handles are -1; the rest still load). Replaces any earlier requests.
int RequestImages(const PictureRequest* requests, int count);
// Turns decoded pictures into textures until `budgetMilliseconds` have passed
// (at least one cell when any is ready). Returns the requests still pending.
int PumpImageLoads(double budgetMilliseconds);
// Blocks until every requested picture is loaded or has failed. Returns 0.
int FinishImageLoads();
// Requests not yet loaded or failed.
int PendingImageLoads();
// The paths whose pictures would not decode since the last call; their
// handles draw nothing.
std::vector<std::string> TakeFailedImageLoads();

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
