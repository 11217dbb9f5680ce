// The scrolling scenery's state: a fixed sky and one to four layers sliding
// left. The World owns one for stage play and the image bank one for the
// front-end scenes; drawing it is the view's (view/backdrop.h).
#pragma once

struct Backdrop {
  int stage;              // layer set and scroll rule: 1, 2 or 3
  int skyOffset;          // x of the sky picture; always 0
  int layerOffsets[100];  // scroll offset of each layer, pixels
  int layerCount;         // offsets AdvanceBackdrop steps
};

void ResetBackdrop(Backdrop* backdrop);
void AdvanceBackdrop(Backdrop* backdrop);
