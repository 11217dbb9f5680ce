// Pictures and drawing on SDL2's renderer.
#include <SDL.h>
#include <SDL_image.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "platform/datafile.h"
#include "platform/draw.h"
#include "platform/headless.h"
#include "platform/platform_internal.h"
#include "platform/png_fast.h"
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

// Any picture file: the shipped PNGs by the fast path, anything else SDL_image
// knows (other PNGs, JPEG for large opaque pictures) by SDL_image.
bool DecodePictureBytes(const std::vector<unsigned char>& bytes, DecodedPicture* out) {
  if (bytes.empty()) {
    return false;
  }
  if (DecodeShippedPng(bytes.data(), bytes.size(), out)) {
    return true;
  }
  // The general decoder would first allocate and inflate the whole picture:
  // a small file announcing 16384 x 16384 must be refused from its header.
  std::int64_t width = 0;
  std::int64_t height = 0;
  if (ReadPngSize(bytes.data(), bytes.size(), &width, &height) &&
      width * height > kMaxPicturePixels) {
    return false;
  }
  SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (stream == nullptr) {
    return false;
  }
  SDL_Surface* decoded = IMG_Load_RW(stream, 1);
  if (decoded == nullptr) {
    return false;
  }
  SDL_Surface* converted = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(decoded);
  bool ok = false;
  if (converted != nullptr &&
      static_cast<std::int64_t>(converted->w) * converted->h <= kMaxPicturePixels) {
    out->width = converted->w;
    out->height = converted->h;
    out->pixels.reset(new (std::nothrow)
                          std::uint32_t[static_cast<std::size_t>(converted->w) * converted->h]);
    ok = out->pixels != nullptr;
    for (int y = 0; ok && y < converted->h; ++y) {
      std::memcpy(out->pixels.get() + static_cast<std::size_t>(y) * converted->w,
                  static_cast<const std::uint8_t*>(converted->pixels) + y * converted->pitch,
                  static_cast<std::size_t>(converted->w) * 4);
    }
  }
  SDL_FreeSurface(converted);
  return ok;
}

// The size a picture file announces without decoding it (PNG only); false
// when it cannot tell.
bool AnnouncedSize(const std::vector<unsigned char>& bytes, std::int64_t* width,
                   std::int64_t* height) {
  return ReadPngSize(bytes.data(), bytes.size(), width, height);
}

std::string ArchiveOf(const char* path) {
  const char* slash = std::strchr(path, '/');
  return slash != nullptr ? std::string(path, slash) + ".kpk" : std::string("the archive");
}

// Reads and decodes one picture. A loose file stands in for the archive's
// copy only when it is a picture of the same size: one that will not decode,
// or that is larger or smaller than the copy it replaces, is named on stderr
// and the archive's copy is used, so a modder's slip never blanks a sprite or
// shifts everything drawn with it. The size is judged from the PNG header
// first, so an oversized override costs nothing to refuse.
bool ReadAndDecodePicture(const char* path, DecodedPicture* picture) {
  std::vector<unsigned char> bytes;
  DataFileOrigin origin = DataFileOrigin::None;
  if (!ReadDataFileBytesFrom(path, &bytes, &origin)) {
    return false;
  }
  if (origin != DataFileOrigin::Loose) {
    return DecodePictureBytes(bytes, picture);
  }
  std::vector<unsigned char> packed;
  const bool hasPacked = ReadPackedDataFileBytes(path, &packed);
  const std::string fallback =
      hasPacked ? "using the copy in " + ArchiveOf(path) : "no copy in " + ArchiveOf(path);
  std::int64_t looseWidth = 0;
  std::int64_t looseHeight = 0;
  std::int64_t packedWidth = 0;
  std::int64_t packedHeight = 0;
  const bool looseKnown = AnnouncedSize(bytes, &looseWidth, &looseHeight);
  const bool packedKnown = hasPacked && AnnouncedSize(packed, &packedWidth, &packedHeight);
  if (looseKnown && packedKnown && (looseWidth != packedWidth || looseHeight != packedHeight)) {
    std::fprintf(stderr, "%s: the loose picture is %lld x %lld, the game's is %lld x %lld; %s\n",
                 path, static_cast<long long>(looseWidth), static_cast<long long>(looseHeight),
                 static_cast<long long>(packedWidth), static_cast<long long>(packedHeight),
                 fallback.c_str());
    return DecodePictureBytes(packed, picture);
  }
  if (looseKnown && looseWidth * looseHeight > kMaxPicturePixels) {
    std::fprintf(
        stderr, "%s: the loose picture is %lld x %lld, larger than any picture may be; %s\n", path,
        static_cast<long long>(looseWidth), static_cast<long long>(looseHeight), fallback.c_str());
    return hasPacked && DecodePictureBytes(packed, picture);
  }
  if (!DecodePictureBytes(bytes, picture)) {
    std::fprintf(stderr, "%s: the loose picture cannot be decoded; %s\n", path, fallback.c_str());
    return hasPacked && DecodePictureBytes(packed, picture);
  }
  if (!hasPacked) {
    return true;
  }
  // A JPEG on either side: its size is known only once decoded.
  DecodedPicture copy;
  if (!packedKnown) {
    if (!DecodePictureBytes(packed, &copy)) {
      return true;
    }
    packedWidth = copy.width;
    packedHeight = copy.height;
  }
  if (packedWidth != picture->width || packedHeight != picture->height) {
    std::fprintf(stderr, "%s: the loose picture is %d x %d, the game's is %lld x %lld; %s\n", path,
                 picture->width, picture->height, static_cast<long long>(packedWidth),
                 static_cast<long long>(packedHeight), fallback.c_str());
    if (packedKnown) {
      return DecodePictureBytes(packed, picture);
    }
    *picture = std::move(copy);
  }
  return true;
}

// Pictures announced by PreloadImageFiles: worker threads read and decode
// them in the order given while the loads, on this thread, turn the finished
// ones into textures. A load of an announced picture waits for its decode.
struct PreloadJob {
  std::string path;
  DecodedPicture picture;
  bool decoded = false;
  bool done = false;
  bool taken = false;
};

struct Preloader {
  std::mutex mutex;
  std::condition_variable finished;
  std::vector<PreloadJob> jobs;
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> workers;
};

Preloader& GetPreloader() {
  static Preloader preloader;
  return preloader;
}

void PreloadWorker() {
  Preloader& p = GetPreloader();
  for (std::size_t i = p.next++; i < p.jobs.size(); i = p.next++) {
    DecodedPicture picture;
    const bool decoded = ReadAndDecodePicture(p.jobs[i].path.c_str(), &picture);
    const std::lock_guard<std::mutex> lock(p.mutex);
    p.jobs[i].picture = std::move(picture);
    p.jobs[i].decoded = decoded;
    p.jobs[i].done = true;
    p.finished.notify_all();
  }
}

// Waits for the workers and frees every decoded picture no load took.
void FinishPreload() {
  Preloader& p = GetPreloader();
  for (std::thread& worker : p.workers) {
    worker.join();
  }
  p.workers.clear();
  p.jobs.clear();
  p.next = 0;
}

// The decoding of an announced path (waiting for it): true when the path was
// announced, with `*decoded` telling whether it decoded.
bool TakePreloaded(const char* path, DecodedPicture* picture, bool* decoded) {
  Preloader& p = GetPreloader();
  std::unique_lock<std::mutex> lock(p.mutex);
  for (PreloadJob& job : p.jobs) {
    if (job.taken || job.path != path) {
      continue;
    }
    p.finished.wait(lock, [&] { return job.done; });
    job.taken = true;
    *picture = std::move(job.picture);
    *decoded = job.decoded;
    const bool allTaken =
        std::all_of(p.jobs.begin(), p.jobs.end(), [](const PreloadJob& j) { return j.taken; });
    lock.unlock();
    if (allTaken) {
      FinishPreload();
      // The decoded pictures now live only in their textures; the workers'
      // freed buffers would otherwise stay resident in their malloc arenas.
      malloc_trim(0);
    }
    return true;
  }
  return false;
}

bool DecodePicture(const char* path, DecodedPicture* picture) {
  bool decoded = false;
  if (TakePreloaded(path, picture, &decoded)) {
    return decoded;
  }
  return ReadAndDecodePicture(path, picture);
}

int AddPixels(const void* pixels, int pitch, int width, int height, const char* path, int cell) {
  SDL_Renderer* renderer = GetCore().renderer;
  if (renderer == nullptr || pixels == nullptr) {
    return -1;
  }
  SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                           SDL_TEXTUREACCESS_STATIC, width, height);
  if (texture == nullptr) {
    return -1;
  }
  if (SDL_UpdateTexture(texture, nullptr, pixels, pitch) != 0) {
    SDL_DestroyTexture(texture);
    return -1;
  }
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureAlphaMod(texture, 255);
  pictures.push_back(Picture{texture, width, height, path, cell, SDL_BLENDMODE_BLEND, 255});
  return static_cast<int>(pictures.size());
}

}  // namespace

namespace platform {

void ReleaseImages() {
  FinishPreload();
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
  DecodedPicture picture;
  if (!DecodePicture(path, &picture)) {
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
  if (!DecodePicture(path, &sheet)) {
    return -1;
  }
  if (sheet.width != columns * cellWidth || sheet.height != rows * cellHeight) {
    std::fprintf(stderr,
                 "%s: the picture is %d x %d, its grid of %d x %d cells of %d x %d needs %d x %d\n",
                 path, sheet.width, sheet.height, columns, rows, cellWidth, cellHeight,
                 columns * cellWidth, rows * cellHeight);
  }
  const int sheetPitch = sheet.width * 4;
  int result = 0;
  for (int i = 0; i < total; ++i) {
    const int column = i % columns;
    const int row = i / columns;
    if (row >= rows) {
      break;
    }
    const int x = column * cellWidth;
    const int y = row * cellHeight;
    if (x + cellWidth > sheet.width || y + cellHeight > sheet.height) {
      result = -1;  // the sheet is smaller than its grid: the missing cells stay -1
      continue;
    }
    // Each cell gets a texture of its own, filled straight from the sheet's
    // rows, so a tall strip never needs one oversized texture.
    const std::uint32_t* first = sheet.pixels.get() + static_cast<std::size_t>(y) * sheet.width + x;
    handles[i] = AddPixels(first, sheetPitch, cellWidth, cellHeight, path, i);
  }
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

const std::vector<DrawCall>& RecordedDrawCalls() {
  return drawCalls;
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

bool ReadBackBuffer(std::vector<std::uint32_t>* pixels) {
  platform::Core& core = GetCore();
  pixels->assign(static_cast<std::size_t>(kScreenWidth) * kScreenHeight, 0);
  bool ok = false;
  if (core.headlessTarget != nullptr) {
    ok = SDL_ConvertPixels(kScreenWidth, kScreenHeight, core.headlessTarget->format->format,
                           core.headlessTarget->pixels, core.headlessTarget->pitch,
                           SDL_PIXELFORMAT_RGB888, pixels->data(), kScreenWidth * 4) == 0;
  } else if (core.renderer != nullptr) {
    // A window scaled to another size holds other pixels than the field's.
    int width = 0;
    int height = 0;
    const SDL_Rect field{0, 0, kScreenWidth, kScreenHeight};
    ok = SDL_GetRendererOutputSize(core.renderer, &width, &height) == 0 && width == kScreenWidth &&
         height == kScreenHeight &&
         SDL_RenderReadPixels(core.renderer, &field, SDL_PIXELFORMAT_RGB888, pixels->data(),
                              kScreenWidth * 4) == 0;
  }
  for (std::uint32_t& pixel : *pixels) {
    pixel &= 0xFFFFFFu;
  }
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

int PreloadImageFiles(const char* const* paths, int count) {
  FinishPreload();
  if (count <= 0 || !GetCore().initialised) {
    return 0;
  }
  Preloader& p = GetPreloader();
  p.jobs.resize(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    p.jobs[i].path = paths[i];
  }
  // One worker per core: this thread meanwhile makes textures of what is
  // ready, which costs little next to decoding.
  const unsigned cores = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  for (unsigned t = 0; t < cores; ++t) {
    p.workers.emplace_back(PreloadWorker);
  }
  return count;
}
