// The drawing half of the platform layer on the headless software target:
// cell cutting, placement, blend modes, clipping and bad handles.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/datafile.h"
#include "platform/draw.h"
#include "platform/headless.h"
#include "platform/window.h"

namespace {

// A picture whose pixel (x, y) is colour(x, y), handed to the platform as a
// PNG held in memory under `path`.
template <typename Colour>
void ServePicture(const std::string& path, int width, int height, Colour colour) {
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface->pixels) +
                                                 y * surface->pitch);
    for (int x = 0; x < width; ++x) {
      row[x] = colour(x, y);
    }
  }
  std::vector<unsigned char> bytes(width * height * 4 + 4096);
  SDL_RWops* out = SDL_RWFromMem(bytes.data(), static_cast<int>(bytes.size()));
  IMG_SavePNG_RW(surface, out, 0);
  bytes.resize(static_cast<std::size_t>(SDL_RWtell(out)));
  SDL_RWclose(out);
  SDL_FreeSurface(surface);
  SetMemoryDataFile(path, bytes);
}

std::uint32_t Solid(std::uint32_t argb) {
  return argb;
}

class PlatformDraw : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    PlatformOptions options;
    options.headless = true;
    SetPlatformOptions(options);
    ASSERT_EQ(PlatformInit(), 0);
    ServePicture("test/red.dat", 8, 8, [](int, int) { return Solid(0xFFFF0000u); });
    ServePicture("test/half.dat", 8, 8, [](int, int) { return Solid(0x80FFFFFFu); });
    // Cells of a 3 x 2 sheet, each 4 x 4, painted with its cell number in blue.
    ServePicture("test/sheet.dat", 12, 8, [](int x, int y) {
      return 0xFF000000u | static_cast<std::uint32_t>(x / 4 + 3 * (y / 4));
    });
    // One column of four 4 x 2 cells.
    ServePicture("test/column.dat", 4, 8,
                 [](int, int y) { return 0xFF000000u | static_cast<std::uint32_t>(y / 2 + 10); });
  }
  static void TearDownTestSuite() {
    PlatformEnd();
    ClearMemoryDataFiles();
  }
  void SetUp() override {
    ClearDrawTarget();
    SetBlendMode(kBlendNone, 0);
  }
};

TEST_F(PlatformDraw, DrawImagePlacesTheTopLeftCorner) {
  const int red = LoadImageFile("test/red.dat", 1);
  ASSERT_GT(red, 0);
  ASSERT_EQ(DrawImage(100, 50, red, 1), 0);
  EXPECT_EQ(ReadBackBufferPixel(100, 50), 0xFF0000u);
  EXPECT_EQ(ReadBackBufferPixel(107, 57), 0xFF0000u);
  EXPECT_EQ(ReadBackBufferPixel(108, 50), 0u);
  EXPECT_EQ(ReadBackBufferPixel(99, 50), 0u);
}

TEST_F(PlatformDraw, StripCellsRunLeftToRightThenTopToBottom) {
  int handles[6];
  ASSERT_EQ(LoadImageStrip("test/sheet.dat", 6, 3, 2, 4, 4, handles, 0), 0);
  for (int cell = 0; cell < 6; ++cell) {
    ClearDrawTarget();
    ASSERT_EQ(DrawImage(0, 0, handles[cell], 1), 0);
    EXPECT_EQ(ReadBackBufferPixel(1, 1), static_cast<std::uint32_t>(cell)) << "cell " << cell;
    int w = 0, h = 0;
    ASSERT_EQ(GetImageSize(handles[cell], &w, &h), 0);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 4);
  }
}

TEST_F(PlatformDraw, OneColumnStripCutsBandsFromTheTop) {
  int handles[4];
  ASSERT_EQ(LoadImageStrip("test/column.dat", 4, 1, 4, 4, 2, handles, 0), 0);
  for (int cell = 0; cell < 4; ++cell) {
    ClearDrawTarget();
    DrawImage(0, 0, handles[cell], 1);
    EXPECT_EQ(ReadBackBufferPixel(0, 0), static_cast<std::uint32_t>(cell + 10)) << "cell " << cell;
  }
}

TEST_F(PlatformDraw, MissingFilesGiveInvalidHandlesThatDrawNothing) {
  EXPECT_EQ(LoadImageFile("test/missing.dat", 1), -1);
  int handles[3] = {7, 7, 7};
  EXPECT_EQ(LoadImageStrip("test/missing.dat", 3, 3, 1, 4, 4, handles, 0), -1);
  EXPECT_EQ(handles[0], -1);
  EXPECT_EQ(handles[2], -1);
  for (int bad : {-1, 0, 99999}) {
    EXPECT_NE(DrawImage(0, 0, bad, 1), 0);
    EXPECT_NE(DrawImageRect(0, 0, 0, 0, 4, 4, bad, 1, 0), 0);
    EXPECT_NE(DrawImageRotated(10, 10, 1.0, 0.5, bad, 1, 0), 0);
  }
  EXPECT_EQ(ReadBackBufferPixel(0, 0), 0u);
}

TEST_F(PlatformDraw, AlphaAndAdditiveBlendsUseTheirParameter) {
  const int red = LoadImageFile("test/red.dat", 1);
  struct Case {
    int mode;
    int parameter;
    std::uint32_t background;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {kBlendNone, 0, 0x000000u, 0xFF0000u},  // mode 0 ignores its parameter
      {kBlendAlpha, 255, 0x000000u, 0xFF0000u},
      {kBlendAlpha, 0, 0x000000u, 0x000000u},    // opacity 0 changes nothing
      {kBlendAlpha, 500, 0x000000u, 0xFF0000u},  // clamped to 255
      {kBlendAdd, 255, 0x0000FFu, 0xFF00FFu},    // adds onto what is there
      {kBlendAdd, -20, 0x0000FFu, 0x0000FFu},    // clamped to 0: nothing added
  };
  const int blue = [] {
    ServePicture("test/blue.dat", 8, 8, [](int, int) { return Solid(0xFF0000FFu); });
    return LoadImageFile("test/blue.dat", 1);
  }();
  for (const Case& c : cases) {
    ClearDrawTarget();
    SetBlendMode(kBlendNone, 0);
    if (c.background != 0) {
      DrawImage(0, 0, blue, 1);
    }
    SetBlendMode(c.mode, c.parameter);
    DrawImage(0, 0, red, 1);
    EXPECT_EQ(ReadBackBufferPixel(2, 2), c.expected)
        << "mode " << c.mode << " parameter " << c.parameter;
  }
  SetBlendMode(kBlendAlpha, 128);
  ClearDrawTarget();
  DrawImage(0, 0, red, 1);
  const std::uint32_t half = ReadBackBufferPixel(2, 2) >> 16;
  EXPECT_NEAR(static_cast<int>(half), 128, 2);
}

TEST_F(PlatformDraw, PictureAlphaStaysOnInEveryMode) {
  const int half = LoadImageFile("test/half.dat", 1);
  DrawImage(0, 0, half, 1);
  const std::uint32_t grey = ReadBackBufferPixel(1, 1) & 0xFFu;
  EXPECT_NEAR(static_cast<int>(grey), 128, 2);
}

TEST_F(PlatformDraw, RectSourcesAreClippedToThePicture) {
  const int red = LoadImageFile("test/red.dat", 1);
  // Source starts beyond the right edge: nothing to draw, no failure.
  EXPECT_EQ(DrawImageRect(0, 0, 9, 0, 4, 4, red, 1, 0), 0);
  EXPECT_EQ(ReadBackBufferPixel(0, 0), 0u);
  // A rectangle reaching past the picture draws only the picture's part.
  EXPECT_EQ(DrawImageRect(20, 20, 4, 0, 10, 8, red, 1, 0), 0);
  EXPECT_EQ(ReadBackBufferPixel(23, 20), 0xFF0000u);
  EXPECT_EQ(ReadBackBufferPixel(24, 20), 0u);
  // A negative source start shifts the destination along.
  EXPECT_EQ(DrawImageRect(40, 40, -2, 0, 4, 4, red, 1, 0), 0);
  EXPECT_EQ(ReadBackBufferPixel(41, 40), 0u);
  EXPECT_EQ(ReadBackBufferPixel(42, 40), 0xFF0000u);
  // Zero and negative widths draw nothing.
  EXPECT_EQ(DrawImageRect(60, 60, 0, 0, 0, 8, red, 1, 0), 0);
  EXPECT_EQ(DrawImageRect(60, 60, 0, 0, -3, 8, red, 1, 0), 0);
  EXPECT_EQ(ReadBackBufferPixel(60, 60), 0u);
}

TEST_F(PlatformDraw, RotatedDrawsAreCentred) {
  const int red = LoadImageFile("test/red.dat", 1);
  ASSERT_EQ(DrawImageRotated(200, 200, 1.0, 0.0, red, 1, 0), 0);
  EXPECT_EQ(ReadBackBufferPixel(196, 196), 0xFF0000u);
  EXPECT_EQ(ReadBackBufferPixel(203, 203), 0xFF0000u);
  EXPECT_EQ(ReadBackBufferPixel(205, 200), 0u);
  ClearDrawTarget();
  ASSERT_EQ(DrawImageRotated(200, 200, 3.0, 0.0, red, 1, 0), 0);
  EXPECT_EQ(ReadBackBufferPixel(189, 189), 0xFF0000u) << "scale 3 makes it 24 wide";
}

TEST_F(PlatformDraw, RecordedCallsNameTheirAssetAndCell) {
  int handles[6];
  LoadImageStrip("test/sheet.dat", 6, 3, 2, 4, 4, handles, 0);
  SetBlendMode(kBlendAdd, 300);
  SetDrawCallRecording(true);
  DrawImage(5, 6, handles[4], 1);
  SetDrawCallRecording(false);
  DrawImage(7, 7, handles[4], 1);
  ASSERT_EQ(RecordedDrawCalls().size(), 1u) << "only calls made while recording";
  const DrawCall& call = RecordedDrawCalls()[0];
  EXPECT_EQ(call.path, "test/sheet.dat");
  EXPECT_EQ(call.cell, 4);
  EXPECT_EQ(call.x, 5);
  EXPECT_EQ(call.y, 6);
  EXPECT_EQ(call.blendMode, kBlendAdd);
  EXPECT_EQ(call.blendParam, 255);
}

// Pictures loading behind the game must draw exactly like ones loaded at once,
// whether they are drawn before a worker got to them, after the frame-by-frame
// pump, or after waiting for the lot.
TEST_F(PlatformDraw, RequestedPicturesDrawTheSameWhetherLateOrReady) {
  enum class When { AtOnce, AfterPumping, AfterFinishing };
  for (When when : {When::AtOnce, When::AfterPumping, When::AfterFinishing}) {
    SCOPED_TRACE(static_cast<int>(when));
    int red = 0;
    int sheet[6];
    int column[4];
    const PictureRequest requests[] = {
        {"test/sheet.dat", true, 6, 3, 2, 4, 4, sheet},
        {"test/red.dat", false, 1, 1, 1, 0, 0, &red},
        {"test/column.dat", true, 4, 1, 4, 4, 2, column},
    };
    ASSERT_EQ(RequestImages(requests, 3), 0);
    ASSERT_GT(red, 0);
    if (when == When::AfterPumping) {
      for (int round = 0; round < 100000 && PumpImageLoads(1.0) > 0; ++round) {
        SDL_Delay(1);
      }
      ASSERT_EQ(PendingImageLoads(), 0);
    } else if (when == When::AfterFinishing) {
      ASSERT_EQ(FinishImageLoads(), 0);
      ASSERT_EQ(PendingImageLoads(), 0);
    }
    // Last requested first: a picture no worker has reached is decoded here.
    for (int cell = 3; cell >= 0; --cell) {
      ClearDrawTarget();
      ASSERT_EQ(DrawImage(0, 0, column[cell], 1), 0);
      EXPECT_EQ(ReadBackBufferPixel(0, 1), static_cast<std::uint32_t>(cell + 10)) << cell;
      EXPECT_EQ(ReadBackBufferPixel(0, 2), 0u) << "cells are 2 high";
    }
    for (int cell = 0; cell < 6; ++cell) {
      ClearDrawTarget();
      ASSERT_EQ(DrawImage(0, 0, sheet[cell], 1), 0);
      EXPECT_EQ(ReadBackBufferPixel(3, 3), static_cast<std::uint32_t>(cell)) << cell;
    }
    int w = 0;
    int h = 0;
    ASSERT_EQ(GetImageSize(red, &w, &h), 0);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 8);
    ClearDrawTarget();
    ASSERT_EQ(DrawImage(2, 2, red, 1), 0);
    EXPECT_EQ(ReadBackBufferPixel(9, 9), 0xFF0000u);
    EXPECT_EQ(ReadBackBufferPixel(10, 10), 0u);
    EXPECT_TRUE(TakeFailedImageLoads().empty());
  }
}

TEST_F(PlatformDraw, AMissingRequestFailsAtOnceAndADamagedOneWhenDecoded) {
  SetMemoryDataFile("test/damaged.dat", std::vector<unsigned char>(64, 0x5A));
  int missing[3] = {7, 7, 7};
  int damaged = 0;
  int red = 0;
  const PictureRequest requests[] = {
      {"test/nowhere.dat", true, 3, 3, 1, 4, 4, missing},
      {"test/damaged.dat", false, 1, 1, 1, 0, 0, &damaged},
      {"test/red.dat", false, 1, 1, 1, 0, 0, &red},
  };
  EXPECT_EQ(RequestImages(requests, 3), -1);
  EXPECT_EQ(missing[0], -1);
  EXPECT_EQ(missing[2], -1);
  ASSERT_GT(damaged, 0) << "a damaged file is only found out when decoded";
  ASSERT_EQ(FinishImageLoads(), 0);
  EXPECT_EQ(TakeFailedImageLoads(), std::vector<std::string>{"test/damaged.dat"});
  EXPECT_TRUE(TakeFailedImageLoads().empty()) << "each failure is handed out once";
  EXPECT_NE(DrawImage(0, 0, damaged, 1), 0);
  EXPECT_EQ(DrawImage(0, 0, red, 1), 0);
  EXPECT_EQ(ReadBackBufferPixel(0, 0), 0xFF0000u);
}

TEST_F(PlatformDraw, PicturesStillPendingFromAnEarlierRequestDrawNothingAfterANewOne) {
  int first = 0;
  const PictureRequest one[] = {{"test/red.dat", false, 1, 1, 1, 0, 0, &first}};
  RequestImages(one, 1);
  int second = 0;
  const PictureRequest two[] = {{"test/half.dat", false, 1, 1, 1, 0, 0, &second}};
  RequestImages(two, 1);
  ASSERT_EQ(FinishImageLoads(), 0);
  // The first picture was either finished before the second request replaced
  // it or it draws nothing; it never draws some other request's pixels.
  ClearDrawTarget();
  if (DrawImage(0, 0, first, 1) == 0) {
    EXPECT_EQ(ReadBackBufferPixel(0, 0), 0xFF0000u);
  } else {
    EXPECT_EQ(ReadBackBufferPixel(0, 0), 0u);
  }
  ClearDrawTarget();
  ASSERT_EQ(DrawImage(0, 0, second, 0), 0);
  EXPECT_EQ(ReadBackBufferPixel(0, 0), 0xFFFFFFu);
}

}  // namespace

namespace {

// A sheet of eight 512 x 256 cells, one below the other, each mostly
// transparent: a band of changing colour and opacity whose place and length
// differ by cell, like the beam's. One pixel of each band is transparent
// but not zero, which the sparse box must keep as it is.
constexpr int kBandCellWidth = 512;
constexpr int kBandCellHeight = 256;
constexpr int kBandCells = 8;

std::uint32_t BandPixel(int x, int y) {
  const int cell = y / kBandCellHeight;
  const int row = y % kBandCellHeight;
  const int top = 90 + cell * 5;
  if (row < top || row >= top + 40 + cell || x < 10 + cell * 3 || x > 500 - cell * 9) {
    return 0u;
  }
  if (x == 200 && row == top + 7) {
    return 0x00123456u;
  }
  const std::uint32_t alpha = static_cast<std::uint32_t>(60 + (row - top) * 4 + x % 16);
  return (std::min(alpha, 255u) << 24) | static_cast<std::uint32_t>((x * 7) % 256) << 16 |
         static_cast<std::uint32_t>((row * 13 + cell * 40) % 256) << 8 |
         static_cast<std::uint32_t>(255 - x % 256);
}

std::vector<std::uint32_t> BackBuffer() {
  std::vector<std::uint32_t> pixels;
  EXPECT_TRUE(ReadBackBuffer(&pixels));
  return pixels;
}

// Pixels that differ, and the first of them, rather than a dump of both
// buffers.
std::string Differences(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  if (a.size() != b.size()) {
    return "sizes differ";
  }
  std::size_t count = 0;
  std::size_t first = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) {
      first = count == 0 ? i : first;
      count += 1;
    }
  }
  if (count == 0) {
    return "";
  }
  return std::to_string(count) + " pixels, first at (" + std::to_string(first % kScreenWidth) +
         ", " + std::to_string(first / kScreenWidth) + ")";
}

}  // namespace

// Big mostly transparent cells are kept as the box of their non-zero pixels
// and rebuilt whole when drawn: every kind of draw, in every blend, must give
// exactly the pixels of the picture kept whole, also when more such cells
// are drawn in one frame than there are shared textures to rebuild them in.
TEST_F(PlatformDraw, SparseCellsDrawTheSamePixelsAsWholeOnes) {
  ServePicture("test/band.dat", kBandCellWidth, kBandCellHeight * kBandCells, BandPixel);
  int whole[kBandCells];
  int sparse[kBandCells];
  const int sparseBefore = HeadlessSparsePictureCount();
  HeadlessKeepPicturesWhole(true);
  ASSERT_EQ(LoadImageStrip("test/band.dat", kBandCells, 1, kBandCells, kBandCellWidth,
                           kBandCellHeight, whole, 0),
            0);
  EXPECT_EQ(HeadlessSparsePictureCount(), sparseBefore) << "kept whole as asked";
  HeadlessKeepPicturesWhole(false);
  ASSERT_EQ(LoadImageStrip("test/band.dat", kBandCells, 1, kBandCells, kBandCellWidth,
                           kBandCellHeight, sparse, 0),
            0);
  ASSERT_EQ(HeadlessSparsePictureCount(), sparseBefore + kBandCells)
      << "the band cells must take the sparse way, or this test compares nothing";

  struct Blend {
    int mode;
    int parameter;
  };
  const Blend blends[] = {{kBlendNone, 0}, {kBlendAlpha, 128}, {kBlendAdd, 255}};
  const double angles[] = {0.0, 0.3, 1.0, 1.5707963267948966, 2.5, -0.7, 3.1};
  auto drawAll = [&](const int* handles, double angle, const Blend& blend) {
    ClearDrawTarget();
    SetBlendMode(blend.mode, blend.parameter);
    // Every cell, and the first ones again after the shared textures have
    // all been taken by others.
    for (int i = 0; i < kBandCells + 3; ++i) {
      const int cell = i % kBandCells;
      EXPECT_EQ(
          DrawImageRotated(320 + i * 7, 200 + i * 5, 1.0, angle + i * 0.1, handles[cell], 1, i % 2),
          0);
    }
    EXPECT_EQ(DrawImage(-40, 300, handles[5], 1), 0);
    EXPECT_EQ(DrawImageRect(10, 20, 30, 95, 300, 60, handles[2], 1, 1), 0);
    EXPECT_EQ(DrawImageRotated(300, 240, 1.5, angle, handles[7], 1, 0), 0);
    SetBlendMode(kBlendNone, 0);
    return BackBuffer();
  };
  for (const Blend& blend : blends) {
    for (double angle : angles) {
      SCOPED_TRACE(testing::Message() << "blend " << blend.mode << ", angle " << angle);
      const std::vector<std::uint32_t> expected = drawAll(whole, angle, blend);
      ASSERT_GT(
          std::count_if(expected.begin(), expected.end(), [](std::uint32_t p) { return p != 0; }),
          10000)
          << "the bands must show";
      ASSERT_EQ(Differences(drawAll(sparse, angle, blend), expected), "");
    }
  }
  int w = 0;
  int h = 0;
  ASSERT_EQ(GetImageSize(sparse[3], &w, &h), 0);
  EXPECT_EQ(w, kBandCellWidth);
  EXPECT_EQ(h, kBandCellHeight);

  // The same through the loader that works behind the title.
  int requested[kBandCells];
  const PictureRequest request{"test/band.dat", true,           kBandCells,      1,
                               kBandCells,      kBandCellWidth, kBandCellHeight, requested};
  ASSERT_EQ(RequestImages(&request, 1), 0);
  ASSERT_EQ(FinishImageLoads(), 0);
  EXPECT_EQ(HeadlessSparsePictureCount(), sparseBefore + 2 * kBandCells);
  const std::vector<std::uint32_t> expected = drawAll(whole, 0.8, blends[2]);
  EXPECT_EQ(Differences(drawAll(requested, 0.8, blends[2]), expected), "");
}

namespace {

struct Lit {
  long count = 0;
  double x = 0.0;
  double y = 0.0;
};

// How many pixels are lit and where their middle lies.
Lit LitPixels(const std::vector<std::uint32_t>& pixels) {
  Lit lit;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    if ((pixels[i] & 0xFFFFFFu) != 0) {
      lit.count += 1;
      lit.x += static_cast<double>(i % kScreenWidth);
      lit.y += static_cast<double>(i / kScreenWidth);
    }
  }
  if (lit.count > 0) {
    lit.x /= static_cast<double>(lit.count);
    lit.y /= static_cast<double>(lit.count);
  }
  return lit;
}

}  // namespace

// Blended and added draws hand the renderer only the box of a picture's
// pixels with any opacity. Straight draws must give exactly the pixels of
// the whole picture; rotated ones, whose box turns about the picture's
// centre, the same picture to within rounding: a box turned the wrong way,
// or left unflipped, lands tens of pixels off. Plain copies keep every pixel.
TEST_F(PlatformDraw, DrawsOfTheInkAloneGiveTheWholePicturesPixels) {
  ServePicture("test/ink.dat", kBandCellWidth, kBandCellHeight * kBandCells, BandPixel);
  int cells[kBandCells];
  ASSERT_EQ(LoadImageStrip("test/ink.dat", kBandCells, 1, kBandCells, kBandCellWidth,
                           kBandCellHeight, cells, 0),
            0);
  auto drawn = [](bool trim, auto draw) {
    HeadlessTrimDrawsToInk(trim);
    ClearDrawTarget();
    draw();
    SetBlendMode(kBlendNone, 0);
    HeadlessTrimDrawsToInk(true);
    return BackBuffer();
  };

  struct Blend {
    int mode;
    int parameter;
    int transparent;
  };
  const Blend blends[] = {
      {kBlendNone, 0, 1}, {kBlendAlpha, 128, 1}, {kBlendAdd, 200, 1}, {kBlendNone, 0, 0}};
  for (const Blend& blend : blends) {
    SCOPED_TRACE(testing::Message()
                 << "blend " << blend.mode << ", transparent " << blend.transparent);
    auto straight = [&] {
      SetBlendMode(blend.mode, blend.parameter);
      EXPECT_EQ(DrawImage(-40, 100, cells[1], blend.transparent), 0);
      EXPECT_EQ(DrawImage(100, -95, cells[6], blend.transparent), 0);
      for (int flip = 0; flip < 2; ++flip) {
        // Sources that cut into the band, hold all of it, or miss it.
        EXPECT_EQ(
            DrawImageRect(10, 150 + flip * 60, 30, 95, 300, 30, cells[2], blend.transparent, flip),
            0);
        EXPECT_EQ(
            DrawImageRect(300, 200 + flip * 90, 0, 80, 512, 80, cells[4], blend.transparent, flip),
            0);
        EXPECT_EQ(DrawImageRect(0, 400, 0, 0, 512, 60, cells[3], blend.transparent, flip), 0);
      }
    };
    const std::vector<std::uint32_t> whole = drawn(false, straight);
    ASSERT_GT(LitPixels(whole).count, 10000) << "the bands must show";
    EXPECT_EQ(Differences(drawn(true, straight), whole), "");

    for (double scale : {1.0, 1.6}) {
      for (double angle : {0.0, 0.4, 1.5707963267948966, 2.6, -1.1, 3.1415926535897931}) {
        for (int flip = 0; flip < 2; ++flip) {
          SCOPED_TRACE(testing::Message()
                       << "scale " << scale << ", angle " << angle << ", flip " << flip);
          auto turned = [&] {
            SetBlendMode(blend.mode, blend.parameter);
            EXPECT_EQ(DrawImageRotated(320, 240, scale, angle, cells[5], blend.transparent, flip),
                      0);
          };
          const Lit expected = LitPixels(drawn(false, turned));
          const Lit got = LitPixels(drawn(true, turned));
          ASSERT_GT(expected.count, 5000);
          EXPECT_NEAR(got.x, expected.x, 1.5);
          EXPECT_NEAR(got.y, expected.y, 1.5);
          EXPECT_NEAR(static_cast<double>(got.count), static_cast<double>(expected.count),
                      expected.count * 0.02);
        }
      }
    }
  }
}
