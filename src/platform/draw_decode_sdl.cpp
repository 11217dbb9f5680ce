// Reading and decoding picture files: the shipped PNGs by their fast path,
// other PNGs by libpng, anything else by SDL_image, and a loose file checked
// against the archive's copy it stands in for.
#include <SDL.h>
#include <SDL_image.h>
#if !defined(__EMSCRIPTEN__) && !defined(_WIN32)
#include <png.h>
#endif

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/datafile.h"
#include "platform/draw_pictures_sdl.h"
#include "platform/png_fast.h"

namespace {

// Why the last DecodePictureBytes on this thread failed, "" when it did not
// say (or did not fail).
thread_local std::string lastDecodeProblem;

#if !defined(__EMSCRIPTEN__) && !defined(_WIN32)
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
#if !defined(__EMSCRIPTEN__) && !defined(_WIN32)
  // The browser and Windows builds have no libpng: SDL_image's own decoder
  // reads these.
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

}  // namespace

namespace platform {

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

}  // namespace platform
