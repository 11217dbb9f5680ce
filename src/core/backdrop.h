// The scrolling scenery's state: a fixed sky and one to four layers sliding
// left. The World owns one for stage play and the image bank one for the
// front-end scenes; drawing it is the view's (view/backdrop.h).
#pragma once

// The layer pictures' sizes, which are where their offsets wrap (the asset
// generator paints them at these sizes). Stages 1 and 2 step an offset up to
// its picture's width, rest there a frame and start again from 0; stage 3
// carries the step over the width, so an offset may pass it for one frame
// (the ruins: 1548 + 6). Stage 3's two back layers are one tile each, laid
// six across and three down.
constexpr int kStage1LayerWidth = 640;   // both layers
constexpr int kStage2LayerWidth = 1280;  // the city
constexpr int kStage3FrontWidth = 640;
constexpr int kStage3RuinsWidth = 1550;
constexpr int kStage3TileWidth = 144;
constexpr int kStage3TileHeight = 160;

struct Backdrop {
  int stage;              // layer set and scroll rule: 1, 2 or 3
  int skyOffset;          // x of the sky picture; always 0
  int layerOffsets[100];  // scroll offset of each layer, pixels
  int layerCount;         // offsets AdvanceBackdrop steps
};

void ResetBackdrop(Backdrop* backdrop);
void AdvanceBackdrop(Backdrop* backdrop);
