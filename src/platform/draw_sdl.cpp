// Pictures and drawing on SDL2's renderer.
#include <SDL.h>
#include <SDL_image.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#else
#include <png.h>
#endif

#include <algorithm>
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
  int job = -1;  // the background load that will fill `texture`, or -1
  // A mostly transparent picture kept as its box of non-zero pixels
  // (sparseCells[sparse]); `texture` then borrows a shared slot while drawn.
  int sparse = -1;
  // The box of pixels with any opacity, for pictures of kInkLeastPixels and
  // up whose ink leaves some of them out (else all of the picture). A
  // blended or added draw changes nothing outside it, and a software
  // renderer blends, and rotates, every pixel it is handed: a beam's cell is
  // half empty.
  SDL_Rect ink{0, 0, 0, 0};
  // Every pixel wholly opaque (skies, scenery): blending it is copying it,
  // which a software renderer does far faster.
  bool opaque = false;
};

constexpr long kInkLeastPixels = 64 * 64;
// A rotated draw of the ink alone lands where the whole picture's would to
// within rounding, not pixel for pixel, so it is taken only where it saves
// at least a quarter of the pixels.
constexpr long kInkRotatedMostPixelsOfFour = 3;
bool trimToInk = true;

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

std::vector<Picture> pictures;  // handle h is pictures[h - 1]
int blendMode = kBlendNone;
int blendParam = 255;

bool recording = false;
std::vector<DrawCall> drawCalls;

// The background loader below finishes a picture that is drawn early.
void FinishJob(std::size_t i);

Picture* Find(int handle) {
  if (handle <= 0 || handle > static_cast<int>(pictures.size())) {
    return nullptr;
  }
  Picture* picture = &pictures[handle - 1];
  if (picture->texture == nullptr && picture->job >= 0) {
    FinishJob(static_cast<std::size_t>(picture->job));
    picture = &pictures[handle - 1];
  }
  return picture->texture != nullptr || picture->sparse >= 0 ? picture : nullptr;
}

// Gives a sparse picture its full texture for a draw; false when none can be
// made.
bool EnsureTexture(Picture& picture) {
  sparseUses += 1;
  if (picture.sparse < 0) {
    return picture.texture != nullptr;
  }
  const int self = static_cast<int>(&picture - pictures.data());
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
    pictures[static_cast<std::size_t>(slot->owner)].texture = nullptr;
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
  if ((transparent == 0 || picture.opaque) && mode == SDL_BLENDMODE_BLEND && alpha == 255) {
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

// Why the last DecodePictureBytes on this thread failed, "" when it did not
// say (or did not fail).
thread_local std::string lastDecodeProblem;

#if !defined(__EMSCRIPTEN__)
bool StartsLikePng(const std::vector<unsigned char>& bytes) {
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return bytes.size() >= sizeof kSignature &&
         std::memcmp(bytes.data(), kSignature, sizeof kSignature) == 0;
}

// Every PNG the fast path leaves: libpng's simplified reader keeps its
// errors and warnings in the image record instead of printing them, so a
// damaged picture is told in the game's own words, with its name.
bool DecodeOtherPng(const std::vector<unsigned char>& bytes, DecodedPicture* out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) {
    lastDecodeProblem = std::string("libpng: ") + image.message;
    return false;
  }
  if (static_cast<std::int64_t>(image.width) * image.height > kMaxPicturePixels) {
    png_image_free(&image);
    lastDecodeProblem = "it is larger than any picture may be";
    return false;
  }
  // Bytes B, G, R, A are the ARGB8888 words of the rest of the loader.
  image.format = PNG_FORMAT_BGRA;
  DecodedPicture picture;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.pixels = AllocatePixels(static_cast<std::size_t>(image.width) * image.height);
  if (picture.pixels == nullptr) {
    png_image_free(&image);
    lastDecodeProblem = "out of memory";
    return false;
  }
  if (png_image_finish_read(&image, nullptr, picture.pixels.get(),
                            static_cast<png_int_32>(image.width * 4), nullptr) == 0) {
    lastDecodeProblem = std::string("libpng: ") + image.message;
    png_image_free(&image);
    return false;
  }
  *out = std::move(picture);
  return true;
}
#endif

std::string DecodeProblem() {
  return lastDecodeProblem.empty() ? "it does not decode" : lastDecodeProblem;
}

// Any picture file: the shipped PNGs by the fast path, any other PNG by
// libpng, anything else SDL_image knows (JPEG for large opaque pictures) by
// SDL_image.
bool DecodePictureBytes(const std::vector<unsigned char>& bytes, DecodedPicture* out) {
  lastDecodeProblem.clear();
  if (bytes.empty()) {
    lastDecodeProblem = "the file is empty";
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
    lastDecodeProblem = "it is larger than any picture may be";
    return false;
  }
#if !defined(__EMSCRIPTEN__)
  // The browser build has no libpng: SDL_image's own decoder reads these.
  if (StartsLikePng(bytes)) {
    return DecodeOtherPng(bytes, out);
  }
#endif
  SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (stream == nullptr) {
    return false;
  }
  SDL_Surface* decoded = IMG_Load_RW(stream, 1);
  if (decoded == nullptr) {
    lastDecodeProblem = "it is no PNG or JPEG picture";
    return false;
  }
  if (static_cast<std::int64_t>(decoded->w) * decoded->h > kMaxPicturePixels) {
    SDL_FreeSurface(decoded);
    lastDecodeProblem = "it is larger than any picture may be";
    return false;
  }
  // Straight into the picture's own pixels where SDL can: a converted
  // surface would be cleared, filled and copied again, and in the browser
  // the clearing alone took a tenth of the time to the first frame.
  if (decoded->format->palette == nullptr) {
    out->width = decoded->w;
    out->height = decoded->h;
    out->pixels = AllocatePixels(static_cast<std::size_t>(decoded->w) * decoded->h);
    const bool ok = out->pixels != nullptr &&
                    SDL_ConvertPixels(decoded->w, decoded->h, decoded->format->format,
                                      decoded->pixels, decoded->pitch, SDL_PIXELFORMAT_ARGB8888,
                                      out->pixels.get(), decoded->w * 4) == 0;
    if (!ok) {
      lastDecodeProblem = out->pixels == nullptr ? "out of memory" : SDL_GetError();
    }
    SDL_FreeSurface(decoded);
    return ok;
  }
  SDL_Surface* converted = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(decoded);
  bool ok = false;
  if (converted != nullptr) {
    out->width = converted->w;
    out->height = converted->h;
    out->pixels = AllocatePixels(static_cast<std::size_t>(converted->w) * converted->h);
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
    std::fprintf(stderr, "%s: the loose picture cannot be decoded; %s (%s)\n", path,
                 fallback.c_str(), DecodeProblem().c_str());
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

// Pictures requested with RequestImages get their handles at once; worker
// threads read and decode them in the order requested while the game runs,
// and this thread turns finished ones into textures a few at a time
// (PumpImageLoads). A picture drawn before that is finished on the spot, so
// nothing ever draws a picture that is not there yet.
enum class JobStage { Queued, Decoding, Decoded, Done };

struct LoadJob {
  // Set when requested, read-only afterwards.
  std::string path;
  int firstHandle = 0;  // the cells' handles follow on from it
  int cells = 1;
  bool cut = false;
  int columns = 1;
  int rows = 1;
  int cellWidth = 0;
  int cellHeight = 0;
  // Guarded by the loader's mutex until the stage is Decoded; from then on
  // only this thread touches the job.
  JobStage stage = JobStage::Queued;
  bool decoded = false;
  DecodedPicture picture;
  std::size_t bytes = 0;
  int cellsMade = 0;  // this thread only
};

// Decoded pixels may wait for their textures up to this much before the
// workers pause: the start-up memory peak stays a little above what the
// textures themselves need.
constexpr std::size_t kHeldBytesCap = std::size_t{4} << 20;

// The browser build has one thread (threads there would need pages served
// with cross-origin isolation): no workers start, and the pump decodes the
// queued pictures itself, in the same order the workers would.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kWorkerThreads = false;
#else
constexpr bool kWorkerThreads = true;
#endif

struct Loader {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<LoadJob> jobs;  // never resized while workers run
  std::size_t firstQueued = 0;
  std::size_t firstUnfinished = 0;  // this thread only
  std::size_t heldBytes = 0;
  int pending = 0;  // jobs not yet Done
  bool stopping = false;
  std::vector<std::thread> workers;
  std::vector<std::string> failed;
};

Loader& GetLoader() {
  static Loader loader;
  return loader;
}

// The next queued job from firstQueued on, or jobs.size(). Needs the mutex.
std::size_t NextQueued(Loader& l) {
  while (l.firstQueued < l.jobs.size() && l.jobs[l.firstQueued].stage != JobStage::Queued) {
    l.firstQueued += 1;
  }
  return l.firstQueued;
}

// Decodes `job` (claimed by the caller, whose lock is held on entry and on
// return) with the lock released meanwhile.
void DecodeJob(Loader& l, LoadJob& job, std::unique_lock<std::mutex>& lock) {
  job.stage = JobStage::Decoding;
  const std::string path = job.path;
  lock.unlock();
  DecodedPicture picture;
  const bool decoded = ReadAndDecodePicture(path.c_str(), &picture);
  lock.lock();
  job.bytes =
      static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4;
  job.picture = std::move(picture);
  job.decoded = decoded;
  job.stage = JobStage::Decoded;
  l.heldBytes += job.bytes;
  l.changed.notify_all();
}

JobStage StageOf(Loader& l, std::size_t i) {
  const std::lock_guard<std::mutex> lock(l.mutex);
  return l.jobs[i].stage;
}

void LoadWorker() {
  Loader& l = GetLoader();
  std::unique_lock<std::mutex> lock(l.mutex);
  for (;;) {
    l.changed.wait(lock, [&] {
      return l.stopping || NextQueued(l) == l.jobs.size() || l.heldBytes < kHeldBytesCap;
    });
    const std::size_t i = NextQueued(l);
    if (l.stopping || i == l.jobs.size()) {
      ReleaseDecodeScratch();
      // SDL keeps per-thread state (its error message, set by a picture
      // SDL_image refused) that it frees by itself only for its own threads.
      SDL_TLSCleanup();
      return;
    }
    DecodeJob(l, l.jobs[i], lock);
  }
}

// Stops the workers (their current decode is finished and dropped) and forgets
// every job; pictures still pending draw nothing from then on.
void StopLoader() {
  Loader& l = GetLoader();
  {
    const std::lock_guard<std::mutex> lock(l.mutex);
    l.stopping = true;
  }
  l.changed.notify_all();
  for (std::thread& worker : l.workers) {
    worker.join();
  }
  l.workers.clear();
  for (Picture& picture : pictures) {
    picture.job = -1;
  }
  l.jobs.clear();
  l.firstQueued = 0;
  l.firstUnfinished = 0;
  l.heldBytes = 0;
  l.pending = 0;
  l.stopping = false;
}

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

// Whether a draw in the blend ApplyBlend just gave `picture` may leave out
// what lies outside its ink: blending and adding change nothing there, a
// plain copy does.
bool DrawsInkAlone(const Picture& picture) {
  return trimToInk && picture.appliedMode != SDL_BLENDMODE_NONE &&
         (picture.ink.w != picture.width || picture.ink.h != picture.height);
}

// Gives `picture` its pixels: a texture, or a sparse cell when it is big and
// its non-zero pixels fit in a box of at most half its area. False when no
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

// Makes the textures of a decoded job's cells, stopping early once `deadline`
// passes after at least one cell was made in this pump (`*made` counts them;
// a zero deadline never stops). True when the job is finished.
bool MakeJobTextures(Loader& l, LoadJob& job, Uint64 deadline, int* made) {
  if (job.cellsMade == 0 && job.decoded && job.cut) {
    ReportSheetSize(job.path.c_str(), job.picture, job.columns, job.rows, job.cellWidth,
                    job.cellHeight);
  }
  while (job.decoded && job.cellsMade < job.cells) {
    if (deadline != 0 && *made > 0 && SDL_GetPerformanceCounter() >= deadline) {
      return false;
    }
    *made += 1;
    Picture& picture = pictures[static_cast<std::size_t>(job.firstHandle + job.cellsMade - 1)];
    const DecodedPicture& sheet = job.picture;
    if (!job.cut) {
      FillPicture(picture, sheet.pixels.get(), sheet.width, sheet.width, sheet.height);
    } else if (job.cellsMade / job.columns < job.rows) {
      const std::uint32_t* first =
          CellPixels(sheet, job.cellsMade, job.columns, job.cellWidth, job.cellHeight);
      if (first != nullptr) {
        FillPicture(picture, first, sheet.width, job.cellWidth, job.cellHeight);
      }
    }
    job.cellsMade += 1;
  }
  for (int cell = 0; cell < job.cells; ++cell) {
    pictures[static_cast<std::size_t>(job.firstHandle + cell - 1)].job = -1;
  }
  const std::lock_guard<std::mutex> lock(l.mutex);
  if (!job.decoded) {
    l.failed.push_back(job.path);
  }
  l.heldBytes -= job.bytes;
  job.picture = DecodedPicture{};
  job.stage = JobStage::Done;
  l.pending -= 1;
  l.changed.notify_all();
  return true;
}

// Finishes job i now: decodes it on this thread if no worker has begun it,
// waits for the worker that has, then makes its textures.
void FinishJob(std::size_t i) {
  Loader& l = GetLoader();
  std::unique_lock<std::mutex> lock(l.mutex);
  if (i >= l.jobs.size()) {
    return;
  }
  LoadJob& job = l.jobs[i];
  if (job.stage == JobStage::Done) {
    return;
  }
  if (job.stage == JobStage::Queued) {
    DecodeJob(l, job, lock);
  }
  l.changed.wait(lock, [&] { return job.stage != JobStage::Decoding; });
  lock.unlock();
  int made = 0;
  MakeJobTextures(l, job, 0, &made);
}

int AddPixels(const void* pixels, int pitch, int width, int height, const char* path, int cell) {
  Picture picture{nullptr, width, height, path, cell, SDL_BLENDMODE_BLEND, 255};
  if (GetCore().renderer == nullptr ||
      !FillPicture(picture, static_cast<const std::uint32_t*>(pixels), pitch / 4, width, height)) {
    return -1;
  }
  pictures.push_back(std::move(picture));
  return static_cast<int>(pictures.size());
}

}  // namespace

namespace platform {

void ReleaseImages() {
  StopLoader();
  GetLoader().failed.clear();
  for (Picture& picture : pictures) {
    // A sparse picture's texture is a slot's, destroyed with the slots.
    if (picture.texture != nullptr && picture.sparse < 0) {
      SDL_DestroyTexture(picture.texture);
    }
  }
  pictures.clear();
  for (SparseSlot& slot : sparseSlots) {
    if (slot.texture != nullptr) {
      SDL_DestroyTexture(slot.texture);
    }
  }
  sparseSlots.clear();
  sparseCells.clear();
  std::vector<std::uint32_t>().swap(sparseScratch);
  blendMode = kBlendNone;
  blendParam = 255;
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

int DrawImage(int x, int y, int image, int transparent) {
  if (recording) {
    Record(DrawCallKind::Image, image, x, y);
  }
  Picture* picture = Find(image);
  if (picture == nullptr || !EnsureTexture(*picture)) {
    return -1;
  }
  if (!ApplyBlend(*picture, transparent)) {
    return 0;
  }
  if (DrawsInkAlone(*picture)) {
    const SDL_Rect& ink = picture->ink;
    if (SDL_RectEmpty(&ink) == SDL_TRUE) {
      return 0;
    }
    const SDL_Rect dest{x + ink.x, y + ink.y, ink.w, ink.h};
    return SDL_RenderCopy(GetCore().renderer, picture->texture, &ink, &dest) == 0 ? 0 : -1;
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
  if (!EnsureTexture(*picture)) {
    return -1;
  }
  if (!ApplyBlend(*picture, transparent)) {
    return 0;
  }
  SDL_Rect source{srcX, srcY, width, height};
  SDL_Rect dest{destX, destY, width, height};
  if (DrawsInkAlone(*picture)) {
    SDL_Rect inked{0, 0, 0, 0};
    if (SDL_IntersectRect(&source, &picture->ink, &inked) == SDL_FALSE) {
      return 0;
    }
    // Flipped, the source's right edge is drawn at the destination's left.
    dest.x += flip != 0 ? (source.x + source.w) - (inked.x + inked.w) : inked.x - source.x;
    dest.y += inked.y - source.y;
    dest.w = inked.w;
    dest.h = inked.h;
    source = inked;
  }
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
  if (picture == nullptr || !EnsureTexture(*picture)) {
    return -1;
  }
  if (!ApplyBlend(*picture, transparent)) {
    return 0;
  }
  const double degrees = angle * 180.0 / 3.141592653589793;
  const SDL_RendererFlip flipMode = flip != 0 ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE;
  const SDL_Rect& ink = picture->ink;
  if (DrawsInkAlone(*picture) &&
      static_cast<long>(ink.w) * ink.h * 4 <=
          kInkRotatedMostPixelsOfFour * picture->width * picture->height) {
    if (SDL_RectEmpty(&ink) == SDL_TRUE) {
      return 0;
    }
    // The ink's centre, from the picture's, goes through the same flip,
    // scale and turn as the picture would.
    double offsetX = ink.x + ink.w / 2.0 - picture->width / 2.0;
    const double offsetY = ink.y + ink.h / 2.0 - picture->height / 2.0;
    if (flip != 0) {
      offsetX = -offsetX;
    }
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double x = centreX + scale * (offsetX * c - offsetY * s);
    const double y = centreY + scale * (offsetX * s + offsetY * c);
    const double w = ink.w * scale;
    const double h = ink.h * scale;
    // The software renderer cuts a corner's fraction off; rounded here,
    // the box lands within half a pixel of where the whole picture's would.
    const SDL_FRect dest{static_cast<float>(std::floor(x - w / 2.0 + 0.5)),
                         static_cast<float>(std::floor(y - h / 2.0 + 0.5)), static_cast<float>(w),
                         static_cast<float>(h)};
    return SDL_RenderCopyExF(GetCore().renderer, picture->texture, &ink, &dest, degrees, nullptr,
                             flipMode) == 0
               ? 0
               : -1;
  }
  const float w = static_cast<float>(picture->width * scale);
  const float h = static_cast<float>(picture->height * scale);
  const SDL_FRect dest{static_cast<float>(centreX) - w / 2.0f,
                       static_cast<float>(centreY) - h / 2.0f, w, h};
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

int RequestImages(const PictureRequest* requests, int count) {
  StopLoader();
  if (count <= 0 || !GetCore().initialised) {
    return 0;
  }
  Loader& l = GetLoader();
  int result = 0;
  l.jobs.reserve(static_cast<std::size_t>(count));
  for (int r = 0; r < count; ++r) {
    const PictureRequest& request = requests[r];
    const int cells = request.cut ? request.cells : 1;
    for (int i = 0; i < cells; ++i) {
      request.handles[i] = -1;
    }
    const bool gridOk =
        !request.cut || (request.cells > 0 && request.columns > 0 && request.rows > 0 &&
                         request.cellWidth > 0 && request.cellHeight > 0);
    // A missing file is known at once, so the caller can name it before
    // anything is shown; a damaged one only once it is decoded.
    if (cells <= 0 || !gridOk || !DataFileExists(request.path)) {
      result = -1;
      continue;
    }
    LoadJob job;
    job.path = request.path;
    job.firstHandle = static_cast<int>(pictures.size()) + 1;
    job.cells = cells;
    job.cut = request.cut;
    job.columns = request.columns;
    job.rows = request.rows;
    job.cellWidth = request.cellWidth;
    job.cellHeight = request.cellHeight;
    for (int i = 0; i < cells; ++i) {
      const int width = request.cut ? request.cellWidth : 0;
      const int height = request.cut ? request.cellHeight : 0;
      pictures.push_back(Picture{nullptr, width, height, request.path, request.cut ? i : 0,
                                 SDL_BLENDMODE_BLEND, 255, static_cast<int>(l.jobs.size())});
      request.handles[i] = static_cast<int>(pictures.size());
    }
    l.jobs.push_back(std::move(job));
  }
  l.pending = static_cast<int>(l.jobs.size());
  // One core stays with this thread, which keeps the game running and makes
  // the textures.
  const unsigned cores = std::thread::hardware_concurrency();
  const unsigned workers = kWorkerThreads ? std::clamp(cores > 1 ? cores - 1 : 1u, 1u, 3u) : 0u;
  for (unsigned t = 0; t < workers && !l.jobs.empty(); ++t) {
    l.workers.emplace_back(LoadWorker);
  }
  return result;
}

int PumpImageLoads(double budgetMilliseconds) {
  Loader& l = GetLoader();
  const Uint64 start = SDL_GetPerformanceCounter();
  const Uint64 deadline =
      start +
      static_cast<Uint64>(std::max(budgetMilliseconds, 0.0) *
                          static_cast<double>(SDL_GetPerformanceFrequency()) / 1000.0) +
      1;
  int made = 0;
  for (std::size_t i = l.firstUnfinished; i < l.jobs.size(); ++i) {
    if (made > 0 && SDL_GetPerformanceCounter() >= deadline) {
      break;
    }
    if (!kWorkerThreads && StageOf(l, i) == JobStage::Queued) {
      std::unique_lock<std::mutex> lock(l.mutex);
      DecodeJob(l, l.jobs[i], lock);
    }
    if (StageOf(l, i) == JobStage::Decoded && !MakeJobTextures(l, l.jobs[i], deadline, &made)) {
      break;
    }
  }
  while (l.firstUnfinished < l.jobs.size() && StageOf(l, l.firstUnfinished) == JobStage::Done) {
    l.firstUnfinished += 1;
  }
  const int pending = PendingImageLoads();
  if (pending == 0 && !l.jobs.empty()) {
    FinishImageLoads();
  }
  return pending;
}

int FinishImageLoads() {
  Loader& l = GetLoader();
  for (std::size_t i = l.firstUnfinished; i < l.jobs.size(); ++i) {
    FinishJob(i);
  }
  l.firstUnfinished = l.jobs.size();
  for (std::thread& worker : l.workers) {
    worker.join();
  }
  l.workers.clear();
  if (!l.jobs.empty()) {
    l.jobs.clear();
    l.firstQueued = 0;
    l.firstUnfinished = 0;
    // The decoded pictures now live only in their textures; the workers'
    // freed buffers would otherwise stay resident in their malloc arenas.
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
#if defined(__EMSCRIPTEN__)
    // The page's figures tell the title still loading from the title alone.
    EM_ASM({ Module["korvanePicturesReadyMs"] = performance.now(); });
#endif
    ReleaseDecodeScratch();
  }
  return 0;
}

int PendingImageLoads() {
  Loader& l = GetLoader();
  const std::lock_guard<std::mutex> lock(l.mutex);
  return l.pending;
}

std::vector<std::string> TakeFailedImageLoads() {
  Loader& l = GetLoader();
  const std::lock_guard<std::mutex> lock(l.mutex);
  std::vector<std::string> failed;
  failed.swap(l.failed);
  return failed;
}

void HeadlessKeepPicturesWhole(bool whole) {
  sparseAllowed = !whole;
}

void HeadlessTrimDrawsToInk(bool trim) {
  trimToInk = trim;
}

int HeadlessSparsePictureCount() {
  int count = 0;
  for (const Picture& picture : pictures) {
    count += picture.sparse >= 0 ? 1 : 0;
  }
  return count;
}
