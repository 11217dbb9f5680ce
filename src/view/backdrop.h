// Drawing of the scrolling scenery (its state lives in core/backdrop.h).
#pragma once

#include "core/backdrop.h"

// The sky, then the stage's layers.
void DrawBackdrop(const Backdrop* backdrop);
void DrawBackdropLayers(const int* offsets, int stage);
