// The pickups must stand out on every sky they cross: stage 1's sky runs
// from deep blue to near white, and a pickup is a small capsule. Each cell
// of the three pickup pictures is laid over the sky's colours: a bright halo
// must lift the pixels around the capsule above the deep blue, the capsule's
// dark rim must show on the pale end, and the halo must pulse over the
// cells (the game shows them in turn, five frames each).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "data/game_folder.h"
#include "platform/datafile.h"
#include "platform/png_fast.h"
#include "scene_test_support.h"

namespace {

constexpr int kCellWidth = 28;
constexpr int kCellHeight = 34;
constexpr int kCells = 11;
// The capsule's box inside a cell: 22 x 28, centred.
constexpr int kCapsuleLeft = 3;
constexpr int kCapsuleRight = 25;
constexpr int kCapsuleTop = 3;
constexpr int kCapsuleBottom = 31;

constexpr std::uint32_t kDeepSky = 0x2466C8;
constexpr std::uint32_t kPaleSky = 0xE2F4FF;

double Luminance(double r, double g, double b) {
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

// The luminance of an ARGB pixel laid over an opaque sky colour.
double OverSky(std::uint32_t argb, std::uint32_t sky) {
  const double a = ((argb >> 24) & 0xFF) / 255.0;
  double mixed[3];
  for (int i = 0; i < 3; ++i) {
    const int shift = 16 - 8 * i;
    mixed[i] = a * ((argb >> shift) & 0xFF) + (1 - a) * ((sky >> shift) & 0xFF);
  }
  return Luminance(mixed[0], mixed[1], mixed[2]);
}

double SkyLuminance(std::uint32_t sky) {
  return OverSky(0, sky);
}

struct Sheet {
  DecodedPicture picture;
  std::uint32_t At(int cell, int x, int y) const {
    return picture.pixels[static_cast<std::size_t>(y) * picture.width + cell * kCellWidth + x];
  }
};

// The pixels just outside the capsule's straight sides, away from its
// rounded corners: where a halo shows.
std::vector<std::pair<int, int>> HaloPixels() {
  std::vector<std::pair<int, int>> pixels;
  for (int y = 11; y <= 23; ++y) {
    for (int x = 0; x < kCapsuleLeft; ++x) {
      pixels.push_back({x, y});
    }
    for (int x = kCapsuleRight + 1; x < kCellWidth; ++x) {
      pixels.push_back({x, y});
    }
  }
  for (int x = 9; x <= 19; ++x) {
    for (int y = 0; y < kCapsuleTop; ++y) {
      pixels.push_back({x, y});
    }
    for (int y = kCapsuleBottom + 1; y < kCellHeight; ++y) {
      pixels.push_back({x, y});
    }
  }
  return pixels;
}

TEST(PickupArt, EveryCellStandsOutOnTheSkyAndTheHaloPulses) {
  scenetest::ScratchDir dir;
  if (!dir.LinkGameAssets()) {
    GTEST_SKIP() << "no pictures in " << KORVANE_GAME_DIR;
  }
  SetArchiveKey(GameArchiveKey());
  const std::vector<std::pair<int, int>> halo = HaloPixels();
  for (const char* path :
       {"image/enemy/power1.dat", "image/enemy/power2.dat", "image/enemy/power3.dat"}) {
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(ReadDataFileBytes(path, &bytes)) << path;
    Sheet sheet;
    ASSERT_TRUE(DecodeShippedPng(bytes.data(), bytes.size(), &sheet.picture)) << path;
    ASSERT_EQ(sheet.picture.width, kCellWidth * kCells) << path << ": the size stays";
    ASSERT_EQ(sheet.picture.height, kCellHeight) << path;
    double faintest = 1e9;
    double brightest = -1e9;
    for (int cell = 0; cell < kCells; ++cell) {
      double lift = 0;
      for (const auto& [x, y] : halo) {
        lift += OverSky(sheet.At(cell, x, y), kDeepSky) - SkyLuminance(kDeepSky);
      }
      lift /= static_cast<double>(halo.size());
      faintest = std::min(faintest, lift);
      brightest = std::max(brightest, lift);
      // The rim: the darkest pixel across the capsule's left edge, on the
      // middle row, over the pale sky.
      double rim = 1e9;
      for (int x = 0; x <= kCapsuleLeft + 2; ++x) {
        rim = std::min(rim, OverSky(sheet.At(cell, x, kCellHeight / 2), kPaleSky));
      }
      EXPECT_LT(rim, SkyLuminance(kPaleSky) - 120) << path << " cell " << cell << ": a dark rim";
    }
    EXPECT_GT(faintest, 30.0) << path << ": even at its faintest the halo lifts the deep sky";
    EXPECT_GT(brightest - faintest, 30.0) << path << ": the halo pulses over the cells";
  }
}

}  // namespace
