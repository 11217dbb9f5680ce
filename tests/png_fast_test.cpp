// The fast decoder of shipped pictures against libpng's own encoder: every
// row filter, RGB and RGBA, and damaged files that must be refused cleanly.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <vector>

#include "platform/png_fast.h"

namespace {

constexpr int kWidth = 37;  // odd, so rows do not fall on word boundaries
constexpr int kHeight = 9;

// A picture with gradients, hard edges and varying alpha: every filter has
// something to do.
std::vector<unsigned char> SourceRgba() {
  std::vector<unsigned char> pixels(kWidth * kHeight * 4);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      unsigned char* p = &pixels[(y * kWidth + x) * 4];
      p[0] = static_cast<unsigned char>(x * 7 + y * 13);
      p[1] = static_cast<unsigned char>((x ^ y) * 29);
      p[2] = static_cast<unsigned char>(x > 18 ? 250 : 3);
      p[3] = static_cast<unsigned char>((x * y * 5) & 0xFF);
    }
  }
  return pixels;
}

std::vector<unsigned char> Encode(const std::vector<unsigned char>& rgba, bool alpha, int filter) {
  std::vector<unsigned char> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t length) {
        auto* bytes = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(p));
        bytes->insert(bytes->end(), data, data + length);
      },
      nullptr);
  png_set_IHDR(png, info, kWidth, kHeight, 8, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, filter);
  png_write_info(png, info);
  std::vector<unsigned char> row(kWidth * 4);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const int channels = alpha ? 4 : 3;
      for (int c = 0; c < channels; ++c) {
        row[x * channels + c] = rgba[(y * kWidth + x) * 4 + c];
      }
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

TEST(ShippedPng, EveryFilterDecodesToTheSamePixels) {
  const std::vector<unsigned char> rgba = SourceRgba();
  const int filters[] = {PNG_FILTER_NONE, PNG_FILTER_SUB,   PNG_FILTER_UP,
                         PNG_FILTER_AVG,  PNG_FILTER_PAETH, PNG_ALL_FILTERS};
  for (bool alpha : {true, false}) {
    for (int filter : filters) {
      const std::vector<unsigned char> file = Encode(rgba, alpha, filter);
      DecodedPicture picture;
      ASSERT_TRUE(DecodeShippedPng(file.data(), file.size(), &picture))
          << "filter " << filter << " alpha " << alpha;
      ASSERT_EQ(picture.width, kWidth);
      ASSERT_EQ(picture.height, kHeight);
      for (int i = 0; i < kWidth * kHeight; ++i) {
        const unsigned char* p = &rgba[i * 4];
        const std::uint32_t a = alpha ? p[3] : 0xFF;
        const std::uint32_t expected =
            (a << 24) | (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
        ASSERT_EQ(picture.pixels[i], expected)
            << "pixel " << i << ", filter " << filter << ", alpha " << alpha;
      }
    }
  }
}

TEST(ShippedPng, DamagedFilesAreRefusedWithoutHarm) {
  const std::vector<unsigned char> good = Encode(SourceRgba(), true, PNG_ALL_FILTERS);
  DecodedPicture picture;
  // Every truncation, and a flipped byte at every position of the header
  // and image data, either decodes or is refused: never a crash (the
  // sanitizer build watches the reads and writes).
  for (std::size_t cut = 0; cut < good.size(); ++cut) {
    EXPECT_FALSE(DecodeShippedPng(good.data(), cut, &picture)) << "cut at " << cut;
  }
  for (std::size_t i = 8; i < good.size(); ++i) {
    std::vector<unsigned char> bad = good;
    bad[i] ^= 0x5A;
    DecodedPicture attempt;
    if (DecodeShippedPng(bad.data(), bad.size(), &attempt)) {
      EXPECT_EQ(attempt.width * attempt.height, kWidth * kHeight);
    }
  }
  const unsigned char notPng[] = "GIF89a and some more bytes to pass the length check....";
  EXPECT_FALSE(DecodeShippedPng(notPng, sizeof notPng, &picture));
  EXPECT_EQ(picture.pixels, nullptr) << "a refused file leaves the output alone";
}

}  // namespace
