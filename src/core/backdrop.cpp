#include "core/backdrop.h"

namespace {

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
      return o < kStage3FrontWidth ? o + 8 : o + 8 - kStage3FrontWidth;
    case 1:
      return o < kStage3RuinsWidth ? o + 6 : o + 6 - kStage3RuinsWidth;
    case 2:
      return o < kStage3TileWidth ? o + 4 : o + 4 - kStage3TileWidth;
    case 3:
      return o < kStage3TileWidth ? o + 2 : o + 2 - kStage3TileWidth;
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
    if (o < kStage1LayerWidth && backdrop->stage == 1) {
      next = AdvanceNearLayer(i, o);
    } else if (o < kStage2LayerWidth && backdrop->stage == 2) {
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
