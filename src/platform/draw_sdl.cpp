// Pictures and drawing on SDL2's renderer.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/datafile.h"
#include "platform/draw.h"
#include "platform/headless.h"
#include "platform/platform_internal.h"
#include "platform/window.h"

namespace {

using platform::GetCore;

struct Picture {
  SDL_Texture* texture;
  int width;
  int height;
  std::string path;
  int cell;
  // The blend last given to this texture, so a run of draws in one mode
  // costs no state calls.
  SDL_BlendMode appliedMode;
  Uint8 appliedAlpha;
};

std::vector<Picture> pictures;  // handle h is pictures[h - 1]
int blendMode = kBlendNone;
int blendParam = 255;

bool recording = false;
std::vector<DrawCall> drawCalls;

Picture* Find(int handle) {
  if (handle <= 0 || handle > static_cast<int>(pictures.size())) {
    return nullptr;
  }
  Picture& picture = pictures[handle - 1];
  return picture.texture != nullptr ? &picture : nullptr;
}

// Sets the texture's blend for the current mode. False when the draw would
// change no pixel (opacity or intensity 0) and can be skipped.
bool ApplyBlend(Picture& picture, int transparent) {
  SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
  Uint8 alpha = 255;
  if (blendMode == kBlendAlpha) {
    alpha = static_cast<Uint8>(blendParam);
  } else if (blendMode == kBlendAdd) {
    mode = SDL_BLENDMODE_ADD;
    alpha = static_cast<Uint8>(blendParam);
  }
  if (transparent == 0 && mode == SDL_BLENDMODE_BLEND && alpha == 255) {
    mode = SDL_BLENDMODE_NONE;
  }
  if (alpha == 0 && blendMode != kBlendNone) {
    return false;
  }
  if (picture.appliedMode != mode) {
    SDL_SetTextureBlendMode(picture.texture, mode);
    picture.appliedMode = mode;
  }
  if (picture.appliedAlpha != alpha) {
    SDL_SetTextureAlphaMod(picture.texture, alpha);
    picture.appliedAlpha = alpha;
  }
  return true;
}

void Record(DrawCallKind kind, int handle, int x, int y) {
  DrawCall call{};
  call.kind = kind;
  call.image = handle;
  call.cell = 0;
  if (const Picture* picture = Find(handle)) {
    call.path = picture->path;
    call.cell = picture->cell;
  }
  call.x = x;
  call.y = y;
  call.scale = 1.0;
  call.blendMode = blendMode;
  call.blendParam = blendParam;
  drawCalls.push_back(call);
}

SDL_Surface* DecodePicture(const char* path) {
  std::vector<unsigned char> bytes;
  if (!ReadDataFileBytes(path, &bytes) || bytes.empty()) {
    return nullptr;
  }
  SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (stream == nullptr) {
    return nullptr;
  }
  SDL_Surface* decoded = IMG_Load_RW(stream, 1);
  if (decoded == nullptr) {
    return nullptr;
  }
  SDL_Surface* converted = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(decoded);
  return converted;
}

int AddPicture(SDL_Surface* surface, const char* path, int cell) {
  SDL_Renderer* renderer = GetCore().renderer;
  if (renderer == nullptr || surface == nullptr) {
    return -1;
  }
  SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
  if (texture == nullptr) {
    return -1;
  }
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureAlphaMod(texture, 255);
  pictures.push_back(Picture{texture, surface->w, surface->h, path, cell, SDL_BLENDMODE_BLEND, 255});
  return static_cast<int>(pictures.size());
}

}  // namespace

namespace platform {

void ReleaseImages() {
  for (Picture& picture : pictures) {
    if (picture.texture != nullptr) {
      SDL_DestroyTexture(picture.texture);
    }
  }
  pictures.clear();
  blendMode = kBlendNone;
  blendParam = 255;
}

}  // namespace platform

int LoadImageFile(const char* path, int) {
  SDL_Surface* surface = DecodePicture(path);
  const int handle = AddPicture(surface, path, 0);
  SDL_FreeSurface(surface);
  return handle;
}

int LoadImageStrip(const char* path, int total, int columns, int rows, int cellWidth,
                   int cellHeight, int* handles, int) {
  for (int i = 0; i < total; ++i) {
    handles[i] = -1;
  }
  if (total <= 0 || columns <= 0 || rows <= 0 || cellWidth <= 0 || cellHeight <= 0) {
    return -1;
  }
  SDL_Surface* sheet = DecodePicture(path);
  if (sheet == nullptr) {
    return -1;
  }
  SDL_SetSurfaceBlendMode(sheet, SDL_BLENDMODE_NONE);
  SDL_Surface* cellSurface =
      SDL_CreateRGBSurfaceWithFormat(0, cellWidth, cellHeight, 32, SDL_PIXELFORMAT_ARGB8888);
  int result = cellSurface != nullptr ? 0 : -1;
  for (int i = 0; i < total && cellSurface != nullptr; ++i) {
    const int column = i % columns;
    const int row = i / columns;
    if (row >= rows) {
      break;
    }
    SDL_Rect source{column * cellWidth, row * cellHeight, cellWidth, cellHeight};
    if (source.x + cellWidth > sheet->w || source.y + cellHeight > sheet->h) {
      result = -1;  // the sheet is smaller than its grid: the missing cells stay -1
      continue;
    }
    SDL_FillRect(cellSurface, nullptr, 0);
    SDL_BlitSurface(sheet, &source, cellSurface, nullptr);
    handles[i] = AddPicture(cellSurface, path, i);
  }
  SDL_FreeSurface(cellSurface);
  SDL_FreeSurface(sheet);
  return result;
}

int DrawImage(int x, int y, int image, int transparent) {
  if (recording) {
    Record(DrawCallKind::Image, image, x, y);
  }
  Picture* picture = Find(image);
  if (picture == nullptr) {
    return -1;
  }
  if (!ApplyBlend(*picture, transparent)) {
    return 0;
  }
  const SDL_Rect dest{x, y, picture->width, picture->height};
  return SDL_RenderCopy(GetCore().renderer, picture->texture, nullptr, &dest) == 0 ? 0 : -1;
}

int DrawImageRect(int destX, int destY, int srcX, int srcY, int width, int height, int image,
                  int transparent, int flip) {
  if (recording) {
    Record(DrawCallKind::ImageRect, image, destX, destY);
    DrawCall& call = drawCalls.back();
    call.srcX = srcX;
    call.srcY = srcY;
    call.width = width;
    call.height = height;
  }
  Picture* picture = Find(image);
  if (picture == nullptr) {
    return -1;
  }
  // Clip the source rectangle to the picture, moving the destination along.
  if (srcX < 0) {
    destX -= srcX;
    width += srcX;
    srcX = 0;
  }
  if (srcY < 0) {
    destY -= srcY;
    height += srcY;
    srcY = 0;
  }
  width = std::min(width, picture->width - srcX);
  height = std::min(height, picture->height - srcY);
  if (width <= 0 || height <= 0) {
    return 0;
  }
  if (!ApplyBlend(*picture, transparent)) {
    return 0;
  }
  const SDL_Rect source{srcX, srcY, width, height};
  const SDL_Rect dest{destX, destY, width, height};
  const SDL_RendererFlip flipMode = flip != 0 ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE;
  return SDL_RenderCopyEx(GetCore().renderer, picture->texture, &source, &dest, 0.0, nullptr,
                          flipMode) == 0
             ? 0
             : -1;
}

int DrawImageRotated(int centreX, int centreY, double scale, double angle, int image,
                     int transparent, int flip) {
  if (recording) {
    Record(DrawCallKind::ImageRotated, image, centreX, centreY);
    drawCalls.back().scale = scale;
    drawCalls.back().angle = angle;
  }
  Picture* picture = Find(image);
  if (picture == nullptr) {
    return -1;
  }
  if (!ApplyBlend(*picture, transparent)) {
    return 0;
  }
  const float w = static_cast<float>(picture->width * scale);
  const float h = static_cast<float>(picture->height * scale);
  const SDL_FRect dest{static_cast<float>(centreX) - w / 2.0f,
                       static_cast<float>(centreY) - h / 2.0f, w, h};
  const double degrees = angle * 180.0 / 3.141592653589793;
  const SDL_RendererFlip flipMode = flip != 0 ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE;
  return SDL_RenderCopyExF(GetCore().renderer, picture->texture, nullptr, &dest, degrees, nullptr,
                           flipMode) == 0
             ? 0
             : -1;
}

int SetBlendMode(int mode, int parameter) {
  blendMode = (mode == kBlendAlpha || mode == kBlendAdd) ? mode : kBlendNone;
  blendParam = std::clamp(parameter, 0, 255);
  if (recording) {
    Record(DrawCallKind::Blend, -1, 0, 0);
  }
  return 0;
}

int GetImageSize(int image, int* width, int* height) {
  const Picture* picture = Find(image);
  if (picture == nullptr) {
    return -1;
  }
  *width = picture->width;
  *height = picture->height;
  return 0;
}

void SetDrawCallRecording(bool on) {
  if (on && !recording) {
    drawCalls.clear();
  }
  recording = on;
}

const std::vector<DrawCall>& RecordedDrawCalls() { return drawCalls; }
void ClearRecordedDrawCalls() { drawCalls.clear(); }

bool ImageHandleSource(int image, std::string* path, int* cell) {
  const Picture* picture = Find(image);
  if (picture == nullptr) {
    return false;
  }
  *path = picture->path;
  *cell = picture->cell;
  return true;
}

bool SaveBackBufferPng(const char* path) {
  platform::Core& core = GetCore();
  if (core.renderer == nullptr) {
    return false;
  }
  SDL_Surface* shot =
      SDL_CreateRGBSurfaceWithFormat(0, kScreenWidth, kScreenHeight, 24, SDL_PIXELFORMAT_RGB24);
  if (shot == nullptr) {
    return false;
  }
  bool ok;
  if (core.headlessTarget != nullptr) {
    ok = SDL_BlitSurface(core.headlessTarget, nullptr, shot, nullptr) == 0;
  } else {
    ok = SDL_RenderReadPixels(core.renderer, nullptr, SDL_PIXELFORMAT_RGB24, shot->pixels,
                              shot->pitch) == 0;
  }
  ok = ok && IMG_SavePNG(shot, path) == 0;
  SDL_FreeSurface(shot);
  return ok;
}

std::uint32_t ReadBackBufferPixel(int x, int y) {
  platform::Core& core = GetCore();
  if (x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight) {
    return 0;
  }
  if (core.headlessTarget != nullptr) {
    const auto* row = static_cast<const std::uint8_t*>(core.headlessTarget->pixels) +
                      y * core.headlessTarget->pitch;
    std::uint32_t value;
    SDL_memcpy(&value, row + x * 4, 4);
    return value & 0xFFFFFFu;
  }
  if (core.renderer == nullptr) {
    return 0;
  }
  std::uint32_t value = 0;
  const SDL_Rect one{x, y, 1, 1};
  SDL_RenderReadPixels(core.renderer, &one, SDL_PIXELFORMAT_RGB888, &value, 4);
  return value & 0xFFFFFFu;
}
