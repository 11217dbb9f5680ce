#include "assets/image_bank.h"

#include <new>

#include "core/backdrop.h"
#include "platform/draw.h"

namespace {

// The layer pictures of each stage's scenery, front layer first.
constexpr Pic kStage1Layers[] = {Pic::EtcCloud, Pic::EtcCloud2};
constexpr Pic kStage2Layers[] = {Pic::EtcCity};
constexpr Pic kStage3Layers[] = {Pic::EtcStage31, Pic::EtcStage32, Pic::EtcStage33,
                                 Pic::EtcStage34};

template <int N>
void StoreLayers(ImageBank* bank, int stageIndex, const Pic (&layers)[N]) {
  bank->layerCounts[stageIndex] = N;
  for (int i = 0; i < N; ++i) {
    bank->layerHandles[stageIndex][i] = ImageOf(bank, layers[i]);
  }
}

}  // namespace

ImageBank* CreateImageBank() {
  ImageBank* bank = new (std::nothrow) ImageBank{};
  if (bank == nullptr) {
    return nullptr;
  }
  bank->explosionSheet = 0;

  bank->titleBackdrop = new (std::nothrow) Backdrop{};
  if (bank->titleBackdrop != nullptr) {
    bank->titleBackdrop->stage = 3;
    bank->titleBackdrop->layerCount = 4;
    ResetBackdrop(bank->titleBackdrop);
    bank->titleBackdrop->stage = 1;
  }

  for (int& handle : bank->handles) {
    handle = -1;
  }
  for (auto& stage : bank->layerHandles) {
    for (int& handle : stage) {
      handle = -1;
    }
  }

  // Decoding every picture is most of the start-up time; the platform does it
  // on all cores before the loads below pick the pictures up in order.
  const char* paths[kPictureCount];
  for (int i = 0; i < kPictureCount; ++i) {
    paths[i] = kPictureCatalogue[i].path;
  }
  PreloadImageFiles(paths, kPictureCount);

  int next = 0;
  for (int i = 0; i < kPictureCount; ++i) {
    const PictureEntry& entry = kPictureCatalogue[i];
    bank->cellStart[i] = next;
    if (entry.cut) {
      LoadImageStrip(entry.path, entry.cells, entry.columns, entry.rows, entry.cellWidth,
                     entry.cellHeight, &bank->handles[next], entry.flag);
    } else {
      bank->handles[next] = LoadImageFile(entry.path, entry.flag);
    }
    next += entry.cells;
  }

  StoreLayers(bank, 0, kStage1Layers);
  StoreLayers(bank, 1, kStage2Layers);
  StoreLayers(bank, 2, kStage3Layers);
  return bank;
}

void DestroyImageBank(ImageBank* bank) {
  if (bank == nullptr) {
    return;
  }
  delete bank->titleBackdrop;
  delete bank;
}

int ImageOf(const ImageBank* bank, Pic pic, int cell) {
  const int index = static_cast<int>(pic);
  if (bank == nullptr || index < 0 || index >= kPictureCount) {
    return -1;
  }
  if (cell < 0 || cell >= kPictureCatalogue[index].cells) {
    return -1;
  }
  return bank->handles[bank->cellStart[index] + cell];
}
