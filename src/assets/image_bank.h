// The ImageBank: every picture of the catalogue, requested once at start-up,
// one platform handle per single picture and per cell of a cut one.
#pragma once

#include "assets/image_catalogue.h"

struct Backdrop;

constexpr int kBackdropStageCount = 3;
constexpr int kBackdropLayerCapacity = 100;

struct ImageBank {
  int cellStart[kPictureCount];          // index in `handles` of each picture's cell 0
  int handles[kPictureCellTotal];        // platform handles; -1 where a load failed
  int layerCounts[kBackdropStageCount];  // layers drawn per stage: 2, 1, 4
  int layerHandles[kBackdropStageCount][kBackdropLayerCapacity];
  int explosionSheet;       // 0..2: sheet of the next Explosion drawn
  Backdrop* titleBackdrop;  // the scenery the title and result scenes share
};

// Builds the bank and asks the platform for the whole catalogue, the title's
// pictures first: every handle is there on return and the pictures load
// behind the title (see RequestImages). nullptr when the allocation fails.
ImageBank* CreateImageBank();
// Frees the title backdrop, then the bank. The handles themselves belong to
// the platform, which releases them in PlatformEnd. Accepts nullptr.
void DestroyImageBank(ImageBank* bank);

// The handle of one cell of a picture; -1 (draws nothing) for a null bank or a
// cell outside the picture.
int ImageOf(const ImageBank* bank, Pic pic, int cell = 0);
