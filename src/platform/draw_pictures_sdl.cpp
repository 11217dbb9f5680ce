// The picture store: a texture per picture or per cell of a sheet, the ink
// box a blended draw may keep to, and mostly transparent big cells kept as
// their box of pixels and rebuilt into a few shared textures when drawn.
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/draw.h"
#include "platform/draw_pictures_sdl.h"
#include "platform/headless.h"
#include "platform/platform_internal.h"
#include "platform/png_fast.h"

namespace {

using platform::CellPixels;
using platform::FillPicture;
using platform::FindPicture;
using platform::GetCore;
using platform::Picture;
using platform::Pictures;
using platform::ReadAndDecodePicture;
using platform::ReportSheetSize;

constexpr long kInkLeastPixels = 64 * 64;

// Mostly transparent big cells (the beam sheet) keep only the box that holds
// every pixel not wholly zero; drawing one rebuilds the full cell, zeros and
// all, in a texture slot of the same size. The texture a draw uses is then
// the very texture a full load would have made, so every draw, rotated or
// scaled, gives the same pixels, at a fraction of the memory.
struct SparseCell {
  std::vector<std::uint32_t> box;  // boxWidth x boxHeight pixels
  int boxX, boxY, boxWidth, boxHeight;
};
// Cells below this many pixels, or whose box fills more than half of them,
// are kept whole: the saving would not pay for the rebuilds.
constexpr long kSparseLeastPixels = 128 * 1024;
struct SparseSlot {
  SDL_Texture* texture;
  int width, height;
  int owner;  // index into pictures, or -1
  unsigned long long lastUse;
  SDL_Rect box;  // where its texture holds pixels other than zero
};
// A few beams at different cells in one frame each keep a slot.
constexpr int kSparseSlots = 6;
std::vector<SparseCell> sparseCells;
std::vector<SparseSlot> sparseSlots;
std::vector<std::uint32_t> sparseScratch;  // one full cell, zero outside its box
unsigned long long sparseUses = 0;
bool sparseAllowed = true;

SDL_Texture* MakeTexture(const void* pixels, int pitch, int width, int height) {
  SDL_Renderer* renderer = GetCore().renderer;
  if (renderer == nullptr || pixels == nullptr) {
    return nullptr;
  }
  SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                           SDL_TEXTUREACCESS_STATIC, width, height);
  if (texture == nullptr) {
    return nullptr;
  }
  if (SDL_UpdateTexture(texture, nullptr, pixels, pitch) != 0) {
    SDL_DestroyTexture(texture);
    return nullptr;
  }
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureAlphaMod(texture, 255);
  return texture;
}

// The smallest box holding every pixel with a bit of `mask` set; empty
// (0, 0, 0, 0) when there is none.
SDL_Rect BoxOfPixels(const std::uint32_t* pixels, int pitchPixels, int width, int height,
                     std::uint32_t mask) {
  int left = width;
  int right = -1;
  int top = height;
  int bottom = -1;
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* row = pixels + static_cast<std::size_t>(y) * pitchPixels;
    int x = 0;
    while (x < width && (row[x] & mask) == 0) {
      ++x;
    }
    if (x == width) {
      continue;
    }
    int last = width - 1;
    while ((row[last] & mask) == 0) {
      --last;
    }
    left = std::min(left, x);
    right = std::max(right, last);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  }
  return right < 0 ? SDL_Rect{0, 0, 0, 0} : SDL_Rect{left, top, right - left + 1, bottom - top + 1};
}

SDL_Rect InkBox(const std::uint32_t* pixels, int pitchPixels, int width, int height) {
  if (static_cast<long>(width) * height < kInkLeastPixels) {
    return SDL_Rect{0, 0, width, height};
  }
  return BoxOfPixels(pixels, pitchPixels, width, height, 0xFF000000u);
}

bool WhollyOpaque(const std::uint32_t* pixels, int pitchPixels, int width, int height) {
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* row = pixels + static_cast<std::size_t>(y) * pitchPixels;
    for (int x = 0; x < width; ++x) {
      if ((row[x] >> 24) != 0xFF) {
        return false;
      }
    }
  }
  return true;
}

int AddPixels(const void* pixels, int pitch, int width, int height, const char* path, int cell) {
  Picture picture{nullptr, width, height, path, cell, SDL_BLENDMODE_BLEND, 255};
  if (GetCore().renderer == nullptr ||
      !FillPicture(picture, static_cast<const std::uint32_t*>(pixels), pitch / 4, width, height)) {
    return -1;
  }
  Pictures().push_back(std::move(picture));
  return static_cast<int>(Pictures().size());
}

}  // namespace

namespace platform {

std::vector<Picture>& Pictures() {
  static std::vector<Picture> pictures;
  return pictures;
}

Picture* FindPicture(int handle) {
  if (handle <= 0 || handle > static_cast<int>(Pictures().size())) {
    return nullptr;
  }
  Picture* picture = &Pictures()[handle - 1];
  if (picture->texture == nullptr && picture->job >= 0) {
    FinishJob(static_cast<std::size_t>(picture->job));
    picture = &Pictures()[handle - 1];
  }
  return picture->texture != nullptr || picture->sparse >= 0 ? picture : nullptr;
}

bool EnsureTexture(Picture& picture) {
  sparseUses += 1;
  if (picture.sparse < 0) {
    return picture.texture != nullptr;
  }
  const int self = static_cast<int>(&picture - Pictures().data());
  SparseSlot* slot = nullptr;
  for (SparseSlot& candidate : sparseSlots) {
    if (candidate.owner == self) {
      candidate.lastUse = sparseUses;
      return true;
    }
  }
  // A new slot up to kSparseSlots, then the one used longest ago.
  if (sparseSlots.size() < kSparseSlots) {
    sparseSlots.push_back(SparseSlot{nullptr, 0, 0, -1, 0, SDL_Rect{0, 0, 0, 0}});
    slot = &sparseSlots.back();
  } else {
    slot = &sparseSlots.front();
    for (SparseSlot& candidate : sparseSlots) {
      if (candidate.lastUse < slot->lastUse) {
        slot = &candidate;
      }
    }
  }
  if (slot->owner >= 0) {
    Pictures()[static_cast<std::size_t>(slot->owner)].texture = nullptr;
    slot->owner = -1;
  }
  if (slot->texture == nullptr || slot->width != picture.width || slot->height != picture.height) {
    if (slot->texture != nullptr) {
      SDL_DestroyTexture(slot->texture);
    }
    slot->texture = SDL_CreateTexture(GetCore().renderer, SDL_PIXELFORMAT_ARGB8888,
                                      SDL_TEXTUREACCESS_STATIC, picture.width, picture.height);
    slot->width = picture.width;
    slot->height = picture.height;
    if (slot->texture == nullptr) {
      return false;
    }
    // A new texture's pixels are undefined on a GPU: zero them all once.
    sparseScratch.assign(static_cast<std::size_t>(picture.width) * picture.height, 0u);
    if (SDL_UpdateTexture(slot->texture, nullptr, sparseScratch.data(), picture.width * 4) != 0) {
      return false;
    }
    slot->box = SDL_Rect{0, 0, 0, 0};
  }
  // Only where the old cell's box or the new one's lies changes: zeros,
  // then the new box.
  const SparseCell& cell = sparseCells[static_cast<std::size_t>(picture.sparse)];
  const SDL_Rect box{cell.boxX, cell.boxY, cell.boxWidth, cell.boxHeight};
  SDL_Rect changed = box;
  if (SDL_RectEmpty(&slot->box) == SDL_FALSE) {
    SDL_UnionRect(&slot->box, &box, &changed);
  }
  if (SDL_RectEmpty(&changed) == SDL_FALSE) {
    sparseScratch.assign(static_cast<std::size_t>(changed.w) * changed.h, 0u);
    for (int row = 0; row < cell.boxHeight; ++row) {
      std::memcpy(&sparseScratch[static_cast<std::size_t>(cell.boxY - changed.y + row) * changed.w +
                                 (cell.boxX - changed.x)],
                  &cell.box[static_cast<std::size_t>(row) * cell.boxWidth],
                  static_cast<std::size_t>(cell.boxWidth) * 4);
    }
    if (SDL_UpdateTexture(slot->texture, &changed, sparseScratch.data(), changed.w * 4) != 0) {
      slot->box = SDL_Rect{0, 0, slot->width, slot->height};  // unknown: all of it next time
      return false;
    }
  }
  slot->box = box;
  SDL_SetTextureBlendMode(slot->texture, picture.appliedMode);
  SDL_SetTextureAlphaMod(slot->texture, picture.appliedAlpha);
  slot->owner = self;
  slot->lastUse = sparseUses;
  picture.texture = slot->texture;
  return true;
}

// texture could be made.
bool FillPicture(Picture& picture, const std::uint32_t* pixels, int pitchPixels, int width,
                 int height) {
  picture.width = width;
  picture.height = height;
  picture.ink = InkBox(pixels, pitchPixels, width, height);
  picture.opaque = WhollyOpaque(pixels, pitchPixels, width, height);
  if (sparseAllowed && static_cast<long>(width) * height >= kSparseLeastPixels) {
    const SDL_Rect box = BoxOfPixels(pixels, pitchPixels, width, height, 0xFFFFFFFFu);
    SparseCell cell{{}, box.x, box.y, box.w, box.h};
    if (static_cast<long>(cell.boxWidth) * cell.boxHeight * 2 <=
        static_cast<long>(width) * height) {
      cell.box.resize(static_cast<std::size_t>(cell.boxWidth) * cell.boxHeight);
      for (int y = 0; y < cell.boxHeight; ++y) {
        std::memcpy(&cell.box[static_cast<std::size_t>(y) * cell.boxWidth],
                    pixels + static_cast<std::size_t>(cell.boxY + y) * pitchPixels + cell.boxX,
                    static_cast<std::size_t>(cell.boxWidth) * 4);
      }
      picture.sparse = static_cast<int>(sparseCells.size());
      sparseCells.push_back(std::move(cell));
      picture.texture = nullptr;
      return true;
    }
  }
  picture.texture = MakeTexture(pixels, pitchPixels * 4, width, height);
  return picture.texture != nullptr;
}

// Where cell `cell` of a sheet starts, or nullptr when the sheet is too small
// to hold it.
const std::uint32_t* CellPixels(const DecodedPicture& sheet, int cell, int columns, int cellWidth,
                                int cellHeight) {
  const int x = (cell % columns) * cellWidth;
  const int y = (cell / columns) * cellHeight;
  if (x + cellWidth > sheet.width || y + cellHeight > sheet.height) {
    return nullptr;
  }
  return sheet.pixels.get() + static_cast<std::size_t>(y) * sheet.width + x;
}

void ReportSheetSize(const char* path, const DecodedPicture& sheet, int columns, int rows,
                     int cellWidth, int cellHeight) {
  if (sheet.width != columns * cellWidth || sheet.height != rows * cellHeight) {
    std::fprintf(stderr,
                 "%s: the picture is %d x %d, its grid of %d x %d cells of %d x %d needs %d x %d\n",
                 path, sheet.width, sheet.height, columns, rows, cellWidth, cellHeight,
                 columns * cellWidth, rows * cellHeight);
  }
}

void ReleaseImages() {
  StopLoader();
  ForgetFailedLoads();
  for (Picture& picture : Pictures()) {
    // A sparse picture's texture is a slot's, destroyed with the slots.
    if (picture.texture != nullptr && picture.sparse < 0) {
      SDL_DestroyTexture(picture.texture);
    }
  }
  Pictures().clear();
  for (SparseSlot& slot : sparseSlots) {
    if (slot.texture != nullptr) {
      SDL_DestroyTexture(slot.texture);
    }
  }
  sparseSlots.clear();
  sparseCells.clear();
  std::vector<std::uint32_t>().swap(sparseScratch);
  ResetBlend();
}

}  // namespace platform

int LoadImageFile(const char* path, int) {
  DecodedPicture picture;
  if (!ReadAndDecodePicture(path, &picture)) {
    return -1;
  }
  return AddPixels(picture.pixels.get(), picture.width * 4, picture.width, picture.height, path, 0);
}

int LoadImageStrip(const char* path, int total, int columns, int rows, int cellWidth,
                   int cellHeight, int* handles, int) {
  for (int i = 0; i < total; ++i) {
    handles[i] = -1;
  }
  if (total <= 0 || columns <= 0 || rows <= 0 || cellWidth <= 0 || cellHeight <= 0) {
    return -1;
  }
  DecodedPicture sheet;
  if (!ReadAndDecodePicture(path, &sheet)) {
    return -1;
  }
  ReportSheetSize(path, sheet, columns, rows, cellWidth, cellHeight);
  int result = 0;
  for (int i = 0; i < total && i / columns < rows; ++i) {
    // Each cell gets a texture of its own, filled straight from the sheet's
    // rows, so a tall strip never needs one oversized texture.
    const std::uint32_t* first = CellPixels(sheet, i, columns, cellWidth, cellHeight);
    if (first == nullptr) {
      result = -1;  // the sheet is smaller than its grid: the missing cells stay -1
      continue;
    }
    handles[i] = AddPixels(first, sheet.width * 4, cellWidth, cellHeight, path, i);
  }
  return result;
}

int GetImageSize(int image, int* width, int* height) {
  const Picture* picture = FindPicture(image);
  if (picture == nullptr) {
    return -1;
  }
  *width = picture->width;
  *height = picture->height;
  return 0;
}

void HeadlessKeepPicturesWhole(bool whole) {
  sparseAllowed = !whole;
}

int HeadlessSparsePictureCount() {
  int count = 0;
  for (const Picture& picture : Pictures()) {
    count += picture.sparse >= 0 ? 1 : 0;
  }
  return count;
}
