#include "view/backdrop.h"

#include "app/globals.h"
#include "assets/image_bank.h"
#include "platform/draw.h"

namespace {

// Widths the wrapping layers slide over; each layer picture is exactly as
// wide as its wrap width.
constexpr int kStage1Width = 640;
constexpr int kStage2Width = 1280;
constexpr int kStage3FrontWidth = 640;
constexpr int kStage3RuinsWidth = 1550;
// Stage 3's back layers are 144 x 160 tiles in six columns and three rows.
constexpr int kTileWidth = 144;
constexpr int kTileHeight = 160;
constexpr int kLayerHeight = 480;

int LayerCountForStage(int stage) {
  switch (stage) {
    case 1:
      return 2;
    case 2:
      return 1;
    case 3:
      return 4;
    default:
      return -1;
  }
}

int AdvanceStage3Layer(int layer, int o) {
  switch (layer) {
    case 0:
      return o < kStage3FrontWidth ? o + 8 : o - 632;
    case 1:
      return o < kStage3RuinsWidth ? o + 6 : o - 1544;
    case 2:
      return o < kTileWidth ? o + 4 : o - 140;
    case 3:
      return o < kTileWidth ? o + 2 : o - 142;
    default:
      return o;
  }
}

// Stages 1 and 2 step only their first two layers.
int AdvanceNearLayer(int layer, int o) {
  if (layer == 0) {
    return o + 5;
  }
  if (layer == 1) {
    return o + 2;
  }
  return o;
}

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
    const int x = 640 - offset - kTileWidth * c;
    for (int row = 0; row < 3; ++row) {
      DrawImageRect(x, row * kTileHeight, 0, 0, kTileWidth, kTileHeight, image, 1, 0);
    }
  }
}

}  // namespace

void ResetBackdrop(Backdrop* backdrop) {
  const int count = LayerCountForStage(backdrop->stage);
  if (count > 0) {
    backdrop->layerCount = count;
  }
  backdrop->skyOffset = 0;
  for (int i = 0; i < backdrop->layerCount && i < 100; ++i) {
    backdrop->layerOffsets[i] = 0;
  }
}

void AdvanceBackdrop(Backdrop* backdrop) {
  for (int i = 0; i < backdrop->layerCount && i < 100; ++i) {
    const int o = backdrop->layerOffsets[i];
    int next;
    if (o < kStage1Width && backdrop->stage == 1) {
      next = AdvanceNearLayer(i, o);
    } else if (o < kStage2Width && backdrop->stage == 2) {
      next = AdvanceNearLayer(i, o);
    } else if (backdrop->stage == 3) {
      next = AdvanceStage3Layer(i, o);
    } else {
      // A layer at its width rests one frame there, then starts again; an
      // offset left over from another stage's rule is brought back here too.
      next = 0;
    }
    backdrop->layerOffsets[i] = next;
  }
}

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
      DrawWrappingLayer(image, kStage1Width, o);
    } else if (stage == 2) {
      if (i == 0) {
        DrawWrappingLayer(image, kStage2Width, o);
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
