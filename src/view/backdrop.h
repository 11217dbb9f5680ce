// The scrolling scenery: a fixed sky and one to four layers sliding left.
#pragma once

struct Backdrop {
  int stage;              // layer set and scroll rule: 1, 2 or 3
  int skyOffset;          // x of the sky picture; always 0
  int layerOffsets[100];  // scroll offset of each layer, pixels
  int layerCount;         // offsets AdvanceBackdrop steps
};

void ResetBackdrop(Backdrop* backdrop);
void AdvanceBackdrop(Backdrop* backdrop);
// The sky, then the stage's layers.
void DrawBackdrop(const Backdrop* backdrop);
void DrawBackdropLayers(const int* offsets, int stage);
