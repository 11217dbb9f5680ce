// The fast path for the pictures the game ships: non-interlaced 8-bit RGB or
// RGBA PNGs, inflated with libdeflate and unfiltered straight into 32-bit
// ARGB pixels in one pass. Anything else is left to the general decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

struct PixelsDeleter {
  std::size_t count = 0;
  void operator()(std::uint32_t* pixels) const;
};
using PixelBuffer = std::unique_ptr<std::uint32_t[], PixelsDeleter>;

// Room for `count` pixels in pages of their own: decoded pictures are large,
// short-lived and freed on another thread than the one that decoded them,
// and from malloc they would leave megabytes resident in its arenas after
// start-up. Empty when the memory cannot be had.
PixelBuffer AllocatePixels(std::size_t count);

// A decoding thread keeps its scratch buffer for the next picture; this lets
// the calling thread's go once it decodes no more.
void ReleaseDecodeScratch();

struct DecodedPicture {
  PixelBuffer pixels;  // ARGB8888, rows of `width`, no padding
  int width = 0;
  int height = 0;
};

// False (and `out` untouched) when the bytes are no PNG of that kind or are
// damaged; never reads or writes out of bounds whatever the bytes hold.
bool DecodeShippedPng(const unsigned char* data, std::size_t size, DecodedPicture* out);

// The width and height a PNG's header announces, read without decoding
// anything: a loader can refuse a picture of the wrong size before paying for
// it. False when the bytes do not start like a PNG.
bool ReadPngSize(const unsigned char* data, std::size_t size, std::int64_t* width,
                 std::int64_t* height);

// Pictures above this many pixels are refused by every decoder: no asset is
// near it, and a damaged header must not ask for gigabytes.
constexpr std::int64_t kMaxPicturePixels = 64LL * 1024 * 1024;
