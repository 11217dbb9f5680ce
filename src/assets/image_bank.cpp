#include "assets/image_bank.h"

#include <algorithm>
#include <cstring>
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

bool StartsWith(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The pictures the title scene draws: its own, the sky and the first stage's
// clouds behind it, the black of its fades and the lettering of its key hint.
bool ShownOnTitle(const char* path) {
  return StartsWith(path, "image/title/") || std::strcmp(path, "image/etc/sky.dat") == 0 ||
         std::strcmp(path, "image/font/body.dat") == 0 ||
         std::strcmp(path, "image/etc/cloud.dat") == 0 ||
         std::strcmp(path, "image/etc/cloud2.dat") == 0 ||
         std::strcmp(path, "image/etc/black.dat") == 0;
}

bool IsCredits(const char* path) {
  return std::strcmp(path, "image/gameclear/credit.dat") == 0;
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

  // Decoding every picture is most of the start-up time, so the title's own
  // pictures are asked for first and the rest load behind the title. Of
  // those, the large sheets go first: a sheet's decoded pixels and its
  // textures briefly exist side by side, and that costs least while few other
  // textures exist yet. The credits, needed last, come last.
  int next = 0;
  for (int i = 0; i < kPictureCount; ++i) {
    bank->cellStart[i] = next;
    next += kPictureCatalogue[i].cells;
  }
  int order[kPictureCount];
  for (int i = 0; i < kPictureCount; ++i) {
    order[i] = i;
  }
  const auto rank = [](const PictureEntry& entry) {
    return ShownOnTitle(entry.path) ? 0 : IsCredits(entry.path) ? 2 : 1;
  };
  // Whole pictures have no size in the catalogue; they count as small.
  const auto sheetPixels = [](const PictureEntry& entry) {
    return entry.cut ? static_cast<long>(entry.cells) * entry.cellWidth * entry.cellHeight : 0L;
  };
  std::stable_sort(order, order + kPictureCount, [&](int a, int b) {
    const PictureEntry& ea = kPictureCatalogue[a];
    const PictureEntry& eb = kPictureCatalogue[b];
    if (rank(ea) != rank(eb)) {
      return rank(ea) < rank(eb);
    }
    return rank(ea) == 1 && sheetPixels(ea) > sheetPixels(eb);
  });
  PictureRequest requests[kPictureCount];
  for (int k = 0; k < kPictureCount; ++k) {
    const int i = order[k];
    const PictureEntry& entry = kPictureCatalogue[i];
    requests[k] = PictureRequest{
        entry.path, entry.cut,       entry.cells,      entry.columns,
        entry.rows, entry.cellWidth, entry.cellHeight, &bank->handles[bank->cellStart[i]]};
  }
  RequestImages(requests, kPictureCount);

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
