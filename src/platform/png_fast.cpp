#include "platform/png_fast.h"

#include <libdeflate.h>
#include <sys/mman.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

// The inflated rows of the picture being decoded. Mapped, like the decoded
// pixels, rather than taken from malloc: a free of such a block raises
// malloc's threshold for mapping blocks of their own, and the textures made
// afterwards would then be packed into its heap among freed holes.
thread_local unsigned char* rawBuffer = nullptr;
thread_local std::size_t rawCapacity = 0;
constexpr std::size_t kKeptScratchBytes = std::size_t{4} << 20;

// Fresh zero pages of their own, or nullptr.
void* MapPages(std::size_t bytes) {
  void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return pages != MAP_FAILED ? pages : nullptr;
}

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

std::uint32_t ReadBigEndian32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

std::uint32_t Load32(const unsigned char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

void Store32(unsigned char* p, std::uint32_t v) {
  std::memcpy(p, &v, 4);
}

// A word read from bytes b0 b1 b2 b3 as b0 + b1 << 8 + ..., on any machine.
std::uint32_t FromLittleEndian(std::uint32_t v) {
  if constexpr (std::endian::native == std::endian::big) {
    return __builtin_bswap32(v);
  }
  return v;
}

// Adds four bytes to four bytes, each wrapping on its own (no carries
// between them): the arithmetic PNG filters use, a word at a time.
std::uint32_t AddBytes(std::uint32_t a, std::uint32_t b) {
  return ((a & 0x7F7F7F7Fu) + (b & 0x7F7F7F7Fu)) ^ ((a ^ b) & 0x80808080u);
}

int Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a);
  const int pb = std::abs(p - b);
  const int pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) {
    return a;
  }
  return pb <= pc ? b : c;
}

// Undoes one row's filter in place; `previous` is the unfiltered row above
// (all zero for the first row).
bool Unfilter(int filter, unsigned char* row, const unsigned char* previous, std::size_t length,
              int bpp) {
  switch (filter) {
    case 0:
      return true;
    case 1:
      if (bpp == 4) {
        // Four bytes at once: a pixel plus the unfiltered pixel to its left.
        std::uint32_t left = Load32(row);
        for (std::size_t i = 4; i + 4 <= length; i += 4) {
          left = AddBytes(Load32(row + i), left);
          Store32(row + i, left);
        }
      } else {
        for (std::size_t i = static_cast<std::size_t>(bpp); i < length; ++i) {
          row[i] = static_cast<unsigned char>(row[i] + row[i - bpp]);
        }
      }
      return true;
    case 2: {
      std::size_t i = 0;
      for (; i + 4 <= length; i += 4) {
        Store32(row + i, AddBytes(Load32(row + i), Load32(previous + i)));
      }
      for (; i < length; ++i) {
        row[i] = static_cast<unsigned char>(row[i] + previous[i]);
      }
      return true;
    }
    case 3:
      for (std::size_t i = 0; i < length; ++i) {
        const int left = i >= static_cast<std::size_t>(bpp) ? row[i - bpp] : 0;
        row[i] = static_cast<unsigned char>(row[i] + ((left + previous[i]) >> 1));
      }
      return true;
    case 4:
      for (std::size_t i = 0; i < length; ++i) {
        const bool hasLeft = i >= static_cast<std::size_t>(bpp);
        const int left = hasLeft ? row[i - bpp] : 0;
        const int upLeft = hasLeft ? previous[i - bpp] : 0;
        row[i] = static_cast<unsigned char>(row[i] + Paeth(left, previous[i], upLeft));
      }
      return true;
    default:
      return false;
  }
}

}  // namespace

bool ReadPngSize(const unsigned char* data, std::size_t size, std::int64_t* width,
                 std::int64_t* height) {
  // Signature, then the first chunk, which must be the 13-byte header.
  if (size < 8 + 8 + 13 || std::memcmp(data, kSignature, 8) != 0 ||
      ReadBigEndian32(data + 8) != 13 || std::memcmp(data + 12, "IHDR", 4) != 0) {
    return false;
  }
  *width = ReadBigEndian32(data + 16);
  *height = ReadBigEndian32(data + 20);
  return true;
}

bool DecodeShippedPng(const unsigned char* data, std::size_t size, DecodedPicture* out) {
  if (size < 8 + 25 || std::memcmp(data, kSignature, 8) != 0) {
    return false;
  }
  std::size_t pos = 8;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int bpp = 0;
  std::vector<unsigned char> compressed;
  bool sawHeader = false;
  bool sawEnd = false;
  while (!sawEnd && pos + 12 <= size) {
    const std::uint32_t length = ReadBigEndian32(data + pos);
    const unsigned char* type = data + pos + 4;
    if (length > size - pos - 12) {
      return false;
    }
    const unsigned char* body = data + pos + 8;
    if (std::memcmp(type, "IHDR", 4) == 0) {
      if (length != 13 || sawHeader) {
        return false;
      }
      width = ReadBigEndian32(body);
      height = ReadBigEndian32(body + 4);
      const int depth = body[8];
      const int colour = body[9];
      const bool plain = body[10] == 0 && body[11] == 0 && body[12] == 0;  // no interlace
      if (depth != 8 || !plain || (colour != 6 && colour != 2)) {
        return false;
      }
      bpp = colour == 6 ? 4 : 3;
      sawHeader = true;
    } else if (std::memcmp(type, "IDAT", 4) == 0) {
      if (!sawHeader) {
        return false;
      }
      compressed.insert(compressed.end(), body, body + length);
    } else if (std::memcmp(type, "IEND", 4) == 0) {
      sawEnd = true;
    } else if (std::memcmp(type, "PLTE", 4) == 0 || std::memcmp(type, "tRNS", 4) == 0) {
      return false;  // transparency or palette tricks: the general decoder's job
    }
    pos += 12 + static_cast<std::size_t>(length);
  }
  if (!sawHeader || !sawEnd || width == 0 || height == 0 ||
      static_cast<std::int64_t>(width) * height > kMaxPicturePixels) {
    return false;
  }

  const std::size_t stride = static_cast<std::size_t>(width) * bpp;
  const std::size_t rawSize = (stride + 1) * height;
  // The inflated rows live only during the decode. Each thread keeps a
  // modest buffer for the next picture, so start-up does not fault in fresh
  // pages for every small one; keeping the largest sheet's would hold tens of
  // megabytes through the whole load.
  if (rawCapacity < rawSize) {
    ReleaseDecodeScratch();
    rawBuffer = static_cast<unsigned char*>(MapPages(rawSize));
    rawCapacity = rawBuffer != nullptr ? rawSize : 0;
  }
  unsigned char* raw = rawBuffer;
  struct ScratchTrim {
    ~ScratchTrim() {
      if (rawCapacity > kKeptScratchBytes) {
        ReleaseDecodeScratch();
      }
    }
  } trim;
  PixelBuffer pixels = AllocatePixels(static_cast<std::size_t>(width) * height);
  if (raw == nullptr || !pixels) {
    return false;
  }
  libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
  if (inflater == nullptr) {
    return false;
  }
  std::size_t produced = 0;
  const libdeflate_result result = libdeflate_zlib_decompress(
      inflater, compressed.data(), compressed.size(), raw, rawSize, &produced);
  libdeflate_free_decompressor(inflater);
  if (result != LIBDEFLATE_SUCCESS || produced != rawSize) {
    return false;
  }

  std::vector<unsigned char> zeroRow(stride, 0);
  const unsigned char* previous = zeroRow.data();
  for (std::uint32_t y = 0; y < height; ++y) {
    unsigned char* line = raw + y * (stride + 1);
    unsigned char* row = line + 1;
    if (!Unfilter(line[0], row, previous, stride, bpp)) {
      return false;
    }
    std::uint32_t* target = pixels.get() + static_cast<std::size_t>(y) * width;
    if (bpp == 4) {
      // R, G, B, A bytes to B, G, R, A: swap the first and third byte.
      for (std::uint32_t x = 0; x < width; ++x) {
        const std::uint32_t v = FromLittleEndian(Load32(row + x * 4));
        target[x] = (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
      }
    } else {
      for (std::uint32_t x = 0; x < width; ++x) {
        const unsigned char* p = row + x * 3;
        target[x] = 0xFF000000u | (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) |
                    std::uint32_t{p[2]};
      }
    }
    previous = row;
  }
  out->pixels = std::move(pixels);
  out->width = static_cast<int>(width);
  out->height = static_cast<int>(height);
  return true;
}

void PixelsDeleter::operator()(std::uint32_t* pixels) const {
  if (pixels != nullptr) {
    munmap(pixels, count * sizeof(std::uint32_t));
  }
}

PixelBuffer AllocatePixels(std::size_t count) {
  if (count == 0 || count > SIZE_MAX / sizeof(std::uint32_t)) {
    return PixelBuffer(nullptr, PixelsDeleter{0});
  }
  void* pages = MapPages(count * sizeof(std::uint32_t));
  return PixelBuffer(static_cast<std::uint32_t*>(pages),
                     PixelsDeleter{pages != nullptr ? count : 0});
}

void ReleaseDecodeScratch() {
  if (rawBuffer != nullptr) {
    munmap(rawBuffer, rawCapacity);
  }
  rawBuffer = nullptr;
  rawCapacity = 0;
}
