#include "view/backdrop.h"

#include "assets/image_bank.h"
#include "core/globals.h"
#include "platform/draw.h"

namespace {

constexpr int kLayerHeight = 480;

// A picture of width `width` shown shifted left by `offset`, wrapping round.
// Offsets can pass the width for a frame after a wrap; the rectangles are
// then clipped to the picture rather than drawn with a negative width.
void DrawWrappingLayer(int image, int width, int offset) {
  const int firstWidth = width - offset;
  if (firstWidth > 0) {
    DrawImageRect(0, 0, offset, 0, firstWidth, kLayerHeight, image, 1, 0);
  }
  const int secondWidth = offset < width ? offset : width;
  if (secondWidth > 0) {
    DrawImageRect(width - offset, 0, 0, 0, secondWidth, kLayerHeight, image, 1, 0);
  }
}

void DrawTiledLayer(int image, int offset) {
  for (int c = 0; c < 6; ++c) {
    const int x = 640 - offset - kStage3TileWidth * c;
    for (int row = 0; row < 3; ++row) {
      DrawImageRect(x, row * kStage3TileHeight, 0, 0, kStage3TileWidth, kStage3TileHeight, image, 1,
                    0);
    }
  }
}

}  // namespace

void DrawBackdrop(const Backdrop* backdrop) {
  DrawImage(backdrop->skyOffset, 0, ImageOf(TheImageBank, Pic::EtcSky), 1);
  DrawBackdropLayers(backdrop->layerOffsets, backdrop->stage);
}

void DrawBackdropLayers(const int* offsets, int stage) {
  if (stage < 1 || stage > 3 || TheImageBank == nullptr) {
    return;
  }
  const int stageIndex = stage - 1;
  const int count = TheImageBank->layerCounts[stageIndex];
  for (int i = count - 1; i >= 0; --i) {
    const int image = TheImageBank->layerHandles[stageIndex][i];
    const int o = offsets[i];
    if (stage == 1) {
      DrawWrappingLayer(image, kStage1LayerWidth, o);
    } else if (stage == 2) {
      if (i == 0) {
        DrawWrappingLayer(image, kStage2LayerWidth, o);
      }
    } else if (i == 0) {
      DrawWrappingLayer(image, kStage3FrontWidth, o);
    } else if (i == 1) {
      DrawWrappingLayer(image, kStage3RuinsWidth, o);
    } else {
      DrawTiledLayer(image, o);
    }
  }
}
