// What a player or modder sees when pictures go wrong: the words naming a
// missing or damaged file, a modder's loose picture that will not do and
// falls back to the archive's copy, and the strict start-up of the game.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "assets/image_catalogue.h"
#include "platform/archive.h"
#include "platform/datafile.h"
#include "platform/draw.h"
#include "platform/headless.h"
#include "platform/png_fast.h"
#include "platform/window.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kKey = "TestKeys";

// Parent folders are made first, so a nested path such as image/etc/sky.dat can be written into a
// folder that does not exist yet.
void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  if (fs::path(path).has_parent_path()) {
    fs::create_directories(fs::path(path).parent_path());
  }
  // The temporary stream truncates any earlier file, which matters when a case writes a shorter
  // file over a longer one at the same path. Without truncation, stale bytes would be left at its
  // end.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// A PNG of one colour.
std::vector<unsigned char> SolidPng(int width, int height, std::uint32_t argb) {
  // Rows are filled through the surface's pitch rather than width * 4, because SDL may pad each
  // row.
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface->pixels) +
                                                 y * surface->pitch);
    for (int x = 0; x < width; ++x) {
      row[x] = argb;
    }
  }
  // The fixed memory stream needs room up front: the raw pixel size plus 4096 bytes of headroom
  // for the PNG. For 4 x 4 that is 64 + 4096 = 4160 bytes.
  std::vector<unsigned char> bytes(static_cast<std::size_t>(width) * height * 4 + 4096);
  SDL_RWops* out = SDL_RWFromMem(bytes.data(), static_cast<int>(bytes.size()));
  // The last argument, 0, leaves the stream open, so it can still be asked how far the write went
  // and is closed below.
  IMG_SavePNG_RW(surface, out, 0);
  // SDL_RWtell gives the position after the write, which is the encoded length; the unused
  // headroom is cut off.
  bytes.resize(static_cast<std::size_t>(SDL_RWtell(out)));
  SDL_RWclose(out);
  SDL_FreeSurface(surface);
  return bytes;
}

// A JPEG of one colour: its size shows only once decoded.
std::vector<unsigned char> SolidJpeg(int width, int height) {
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormat(0, width, height, 24, SDL_PIXELFORMAT_RGB24);
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 255, 0, 0));
  std::vector<unsigned char> bytes(static_cast<std::size_t>(width) * height * 3 + 4096);
  SDL_RWops* out = SDL_RWFromMem(bytes.data(), static_cast<int>(bytes.size()));
  // JPEG is lossy at quality 90, so callers rely only on the picture's size, never on an exact
  // colour.
  IMG_SaveJPG_RW(surface, out, 0, 90);
  bytes.resize(static_cast<std::size_t>(SDL_RWtell(out)));
  SDL_RWclose(out);
  SDL_FreeSurface(surface);
  return bytes;
}

// A PNG whose header announces `width` x `height` and whose data is junk: what
// a 1 MB file claiming 16384 x 16384 looks like to a header reader.
std::vector<unsigned char> PngHeaderOnly(std::uint32_t width, std::uint32_t height) {
  // A PNG has an 8-byte signature, then the IHDR length and type, so width sits in bytes 16 to 19
  // and height in 20 to 23, both big-endian. The loop writes the top byte first: for i = 0 the
  // shift is 24. The IHDR checksum is left as it was.
  std::vector<unsigned char> bytes = SolidPng(4, 4, 0xFF000000u);
  for (int i = 0; i < 4; ++i) {
    bytes[16 + i] = static_cast<unsigned char>(width >> (24 - 8 * i));
    bytes[20 + i] = static_cast<unsigned char>(height >> (24 - 8 * i));
  }
  return bytes;
}

// EXPECT_TRUE rather than ASSERT_TRUE, because ASSERT cannot return from a function that yields a
// value. A failed build is reported and the test goes on.
std::vector<unsigned char> ArchiveOf(const std::vector<ArchiveMember>& members) {
  std::vector<unsigned char> image;
  std::string error;
  EXPECT_TRUE(BuildArchiveImage(members, kKey, &image, &error)) << error;
  return image;
}

class AssetProblems : public ::testing::Test {
 protected:
  // Archives, memory files and the key may have been left behind by an earlier test, so each test
  // starts by clearing them and setting the test key.
  void SetUp() override {
    CloseDataArchives();
    ClearMemoryDataFiles();
    SetArchiveKey(kKey);
    dir_ = std::make_unique<ScopedTempDir>("korvane-assets");
    // An empty path means the temporary folder could not be made.
    ASSERT_FALSE(dir_->Path().empty());
  }
  // Archives are closed before the folder is removed. The build's own key is restored so later
  // suites read real archives.
  void TearDown() override {
    CloseDataArchives();
    dir_.reset();
    SetArchiveKey(KORVANE_ARCHIVE_KEY);
  }

  // Held by pointer, so it is made in SetUp after the state is reset and destroyed in TearDown
  // after the archives close.
  std::unique_ptr<ScopedTempDir> dir_;
};

TEST_F(AssetProblems, AFileThatCannotBeReadIsExplainedInWords) {
  const std::vector<unsigned char> png = SolidPng(2, 2, 0xFF00FF00u);
  struct Case {
    const char* layout;
    std::function<void()> make;
    std::string problem;
  };
  // Each row is a layout for image/etc/sky.dat and the exact words expected; an empty problem
  // means the file can be read.
  const Case cases[] = {
      {"nothing at all", [] {}, "image.kpk is missing"},
      {"an empty loose folder", [] { fs::create_directories("image"); },
       "image/etc/sky.dat is missing (and there is no image.kpk)"},
      {"an archive of junk", [] { WriteBytes("image.kpk", std::vector<unsigned char>(3000, 7)); },
       "image.kpk is damaged or was packed with another key"},
      {"an archive packed with another key",
       [&] {
         std::vector<unsigned char> image;
         std::string error;
         // Packed with "OtherKey" while SetUp set kKey, so it must read the same as plain junk.
         ASSERT_TRUE(BuildArchiveImage({{"etc/sky.dat", png}}, "OtherKey", &image, &error));
         WriteBytes("image.kpk", image);
       },
       "image.kpk is damaged or was packed with another key"},
      {"an archive without the member",
       [&] {
         WriteBytes("image.kpk", ArchiveOf({{"etc/cloud.dat", png}}));
       },
       "image/etc/sky.dat is not in image.kpk"},
      {"a folder named like the archive", [] { fs::create_directories("image.kpk"); },
       "image.kpk is not a file"},
      {"the member in the archive",
       [&] {
         WriteBytes("image.kpk", ArchiveOf({{"etc/sky.dat", png}}));
       },
       ""},
      {"a loose file", [&] { WriteBytes("image/etc/sky.dat", png); }, ""},
  };
  // Every case starts from nothing: the archive mounted by the previous case is closed and both
  // layouts are removed.
  for (const Case& c : cases) {
    CloseDataArchives();
    fs::remove_all("image");
    fs::remove_all("image.kpk");
    c.make();
    EXPECT_EQ(DataFileProblem("image/etc/sky.dat"), c.problem) << c.layout;
  }
}

TEST(PngHeader, SizeIsReadWithoutDecoding) {
  const std::vector<unsigned char> png = PngHeaderOnly(16384, 16384);
  std::int64_t width = 0;
  std::int64_t height = 0;
  // Only the header is read, so a small file claiming 16384 x 16384 is sized without allocating
  // that picture.
  ASSERT_TRUE(ReadPngSize(png.data(), png.size(), &width, &height));
  EXPECT_EQ(width, 16384);
  EXPECT_EQ(height, 16384);
  const std::vector<unsigned char> notPng(64, 'x');
  EXPECT_FALSE(ReadPngSize(notPng.data(), notPng.size(), &width, &height));
  // With 20 bytes the width is complete, but the height (bytes 20 to 23) is not.
  EXPECT_FALSE(ReadPngSize(png.data(), 20, &width, &height)) << "cut inside the header";
}

// Pictures need a renderer: the headless platform runs for the whole suite.
class LooseOverride : public AssetProblems {
 protected:
  // The headless platform is started once for the whole suite; failing to start stops every test
  // in it.
  static void SetUpTestSuite() {
    PlatformOptions options;
    options.headless = true;
    SetPlatformOptions(options);
    ASSERT_EQ(PlatformInit(), 0);
  }
  static void TearDownTestSuite() { PlatformEnd(); }

  // The archive's copy of "image/a.dat" is a green 4 x 4 picture.
  void SetUp() override {
    // The base SetUp must run first, so the test key is set before the archive is built and
    // mounted.
    AssetProblems::SetUp();
    ASSERT_TRUE(
        MountArchiveImage("image", ArchiveOf({{"a.dat", SolidPng(4, 4, 0xFF00FF00u)},
                                              {"sheet.dat", SolidPng(8, 4, 0xFF00FF00u)}})));
  }

  // Loads "image/a.dat" and draws it at the origin: its size, its colour and
  // what was said on stderr.
  struct Loaded {
    int width = 0;
    int height = 0;
    std::uint32_t colour = 0;
    std::string said;
  };
  // Stderr is captured only around the load, so messages from drawing are not counted as what the
  // load said.
  static Loaded Load() {
    Loaded loaded;
    testing::internal::CaptureStderr();
    const int handle = LoadImageFile("image/a.dat", 0);
    loaded.said = testing::internal::GetCapturedStderr();
    EXPECT_GT(handle, 0);
    GetImageSize(handle, &loaded.width, &loaded.height);
    ClearDrawTarget();
    // No blending, so the pixel read back is the picture's own colour rather than a mix with the
    // cleared target.
    SetBlendMode(kBlendNone, 0);
    DrawImage(0, 0, handle, 0);
    // Pixel (1, 1) lies inside a 4 x 4 picture drawn at the origin. The value compares as RGB
    // without alpha: 0x00FF00 for the archive's green, 0xFF0000 for the loose red.
    loaded.colour = ReadBackBufferPixel(1, 1);
    return loaded;
  }
};

TEST_F(LooseOverride, AFittingLoosePictureWinsSilently) {
  WriteBytes("image/a.dat", SolidPng(4, 4, 0xFFFF0000u));
  const Loaded loaded = Load();
  EXPECT_EQ(loaded.colour, 0xFF0000u);
  EXPECT_EQ(loaded.said, "");
}

TEST_F(LooseOverride, AnUnfitLoosePictureFallsBackToTheArchiveAndIsNamed) {
  struct Case {
    const char* what;
    std::vector<unsigned char> loose;
    std::vector<std::string> said;
  };
  const Case cases[] = {
      {"junk",
       std::vector<unsigned char>(500, 'j'),
       {"image/a.dat: the loose picture cannot be decoded; using the copy in image.kpk"}},
      {"a truncated PNG",
       [] {
         std::vector<unsigned char> png = SolidPng(4, 4, 0xFFFF0000u);
         png.resize(png.size() - 20);
         return png;
       }(),
       {"image/a.dat: the loose picture cannot be decoded"}},
      {"another size",
       SolidPng(6, 3, 0xFFFF0000u),
       {"image/a.dat: the loose picture is 6 x 3, the game's is 4 x 4; using the copy in "
        "image.kpk"}},
      {"a JPEG of another size",
       SolidJpeg(6, 3),
       {"image/a.dat: the loose picture is 6 x 3, the game's is 4 x 4; using the copy in "
        "image.kpk"}},
      {"a header claiming 16384 x 16384",
       PngHeaderOnly(16384, 16384),
       {"16384 x 16384", "the game's is 4 x 4"}},
  };
  // Whatever the loose file, the archive's 4 x 4 green must be what is drawn. Each listed phrase
  // must appear somewhere in what was said.
  for (const Case& c : cases) {
    WriteBytes("image/a.dat", c.loose);
    const Loaded loaded = Load();
    EXPECT_EQ(loaded.width, 4) << c.what;
    EXPECT_EQ(loaded.height, 4) << c.what;
    EXPECT_EQ(loaded.colour, 0x00FF00u) << c.what;
    for (const std::string& words : c.said) {
      EXPECT_NE(loaded.said.find(words), std::string::npos) << c.what << ": " << loaded.said;
    }
  }
}

// A damaged PNG is named by the game with libpng's reason, never by a raw
// "libpng error:" line of the decoder's own; a PNG the fast path leaves to
// libpng (grey with alpha here) still decodes.
TEST_F(LooseOverride, ADamagedPngIsToldInTheGamesOwnWords) {
  const std::vector<unsigned char> good = SolidPng(4, 4, 0xFFFF0000u);
  // Where the first IDAT chunk starts: a byte flipped in its data breaks
  // the compressed stream.
  std::size_t idat = 8;
  // Chunks start after the 8-byte signature; each is length (4), type (4), data and checksum (4),
  // hence the step of length + 12. For IHDR, with 13 data bytes, the next chunk starts at 8 + 25 =
  // 33.
  while (idat + 8 < good.size() && std::memcmp(&good[idat + 4], "IDAT", 4) != 0) {
    // The top byte is widened to std::size_t first, so shifting it by 24 cannot overflow an int.
    const std::size_t length = (std::size_t{good[idat]} << 24) | (good[idat + 1] << 16) |
                               (good[idat + 2] << 8) | good[idat + 3];
    idat += length + 12;
  }
  // Guarantees that idat + 9, used below, lies inside the file.
  ASSERT_LT(idat + 10, good.size());
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"cut short", std::vector<unsigned char>(good.begin(), good.end() - 20)});
  cases.push_back({"damaged compressed data", good});
  // Data starts at idat + 8, so this flips the second byte of the compressed stream.
  cases.back().bytes[idat + 9] ^= 0xFF;
  cases.push_back({"a header whose checksum does not match", good});
  // Byte 24 is IHDR's bit depth. It is changed without recomputing the chunk's checksum.
  cases.back().bytes[24] = 3;
  for (const Case& c : cases) {
    WriteBytes("image/a.dat", c.bytes);
    const Loaded loaded = Load();
    EXPECT_EQ(loaded.colour, 0x00FF00u) << c.what << ": the archive's copy is drawn";
    EXPECT_EQ(loaded.said.find("libpng error"), std::string::npos) << c.what << ": " << loaded.said;
    EXPECT_EQ(loaded.said.find("libpng warning"), std::string::npos)
        << c.what << ": " << loaded.said;
    // rfind from position 0 matches only at the start, so the message must begin with these words.
    EXPECT_EQ(loaded.said.rfind("image/a.dat: the loose picture cannot be decoded; using the copy "
                                "in image.kpk (libpng: ",
                                0),
              0u)
        << c.what << ": " << loaded.said;
    // Exactly one newline: the failure is told on a single line, with no extra decoder output.
    EXPECT_EQ(std::count(loaded.said.begin(), loaded.said.end(), '\n'), 1) << loaded.said;
  }

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = 4;
  image.height = 4;
  image.format = PNG_FORMAT_GA;
  // Sixteen grey-and-alpha pixels, all 0xFF: opaque white.
  const std::vector<unsigned char> grey(4 * 4 * 2, 0xFF);
  png_alloc_size_t size = 0;
  // The first call, given no buffer, only reports the size needed; the second call writes into a
  // buffer of that size.
  ASSERT_NE(png_image_write_to_memory(&image, nullptr, &size, 0, grey.data(), 0, nullptr), 0);
  std::vector<unsigned char> greyPng(size);
  ASSERT_NE(png_image_write_to_memory(&image, greyPng.data(), &size, 0, grey.data(), 0, nullptr),
            0);
  WriteBytes("image/a.dat", greyPng);
  const Loaded loaded = Load();
  EXPECT_EQ(loaded.colour, 0xFFFFFFu);
  EXPECT_EQ(loaded.said, "");
}

TEST_F(LooseOverride, AnOversizedLoosePictureWithoutArchiveCopyIsRefusedByItsHeader) {
  WriteBytes("image/lone.dat", PngHeaderOnly(16384, 16384));
  testing::internal::CaptureStderr();
  // lone.dat has no archive copy to fall back on, so the oversized header alone makes the load
  // return -1.
  EXPECT_EQ(LoadImageFile("image/lone.dat", 0), -1);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("image/lone.dat: the loose picture is 16384 x 16384, larger than any"),
            std::string::npos)
      << said;
}

TEST_F(LooseOverride, ASheetThatDoesNotFitItsGridIsNamedWithBothSizes) {
  int handles[2];
  testing::internal::CaptureStderr();
  // A grid of 2 x 1 cells of 4 x 5 needs 2 * 4 = 8 by 1 * 5 = 5, but sheet.dat is 8 x 4, one row
  // short.
  LoadImageStrip("image/sheet.dat", 2, 2, 1, 4, 5, handles, 0);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("image/sheet.dat: the picture is 8 x 4, its grid of 2 x 1 cells of 4 x 5 "
                      "needs 8 x 5"),
            std::string::npos)
      << said;
  EXPECT_EQ(handles[0], -1);
}

// The game's own start-up, headless, in a folder without pictures: it names
// the missing archive, fails, and leaves no trace.
TEST_F(AssetProblems, GameStartUpWithoutPicturesFailsAndWritesNothing) {
  PlatformOptions options;
  options.headless = true;
  SetPlatformOptions(options);
  fs::create_directories("edit");
  testing::internal::CaptureStderr();
  App* app = StartUp(StartUpMode::Game);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(app->startFailed);
  // A failed start-up must make the first frame end the loop.
  EXPECT_FALSE(RunFrame(app));
  ShutDown(app);
  EXPECT_NE(said.find("korvane: image.kpk is missing\n"), std::string::npos) << said;
  // The failed start must leave no save folder behind.
  EXPECT_FALSE(fs::exists("save")) << "no ranking may be written";
}

TEST_F(AssetProblems, LenientStartUpStaysQuiet) {
  PlatformOptions options;
  options.headless = true;
  SetPlatformOptions(options);
  testing::internal::CaptureStderr();
  // Without StartUpMode::Game, the missing archive must not be reported at all.
  App* app = StartUp();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(app->startFailed);
  ShutDown(app);
  EXPECT_EQ(said, "");
}

// Pictures load behind the title, so one that exists but will not decode is
// only found out after start-up: the game still names it and stops, and its
// exit status says it failed.
TEST_F(AssetProblems, APictureFoundDamagedBehindTheTitleStopsTheGame) {
  PlatformOptions options;
  options.headless = true;
  SetPlatformOptions(options);
  fs::create_directories("edit");
  const std::vector<unsigned char> small = SolidPng(4, 4, 0xFF000000u);
  // Every catalogue picture is served from memory as a small valid PNG. Then one is swapped for
  // 300 bytes of junk: present, but not decodable.
  for (const PictureEntry& entry : kPictureCatalogue) {
    SetMemoryDataFile(entry.path, small);
  }
  SetMemoryDataFile("image/enemy/boss3/boss3_3.dat", std::vector<unsigned char>(300, 0x42));
  testing::internal::CaptureStderr();
  App* app = StartUp(StartUpMode::Game);
  ASSERT_FALSE(app->startFailed) << "the file is there; only decoding shows the damage";
  int frames = 0;
  // RunFrame returning false ends the loop. The frame cap only bounds a game that never stops, and
  // the check below shows the stop came first.
  while (frames < 3600 && RunFrame(app)) {
    frames += 1;
  }
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(app->picturesFailed);
  EXPECT_LT(frames, 3600);
  ShutDown(app);
  // The memory files are cleared so later tests do not read these pictures.
  ClearMemoryDataFiles();
  EXPECT_NE(said.find("korvane: image/enemy/boss3/boss3_3.dat is damaged"), std::string::npos)
      << said;
  EXPECT_NE(said.find("korvane: cannot show the game without its pictures"), std::string::npos);
}

}  // namespace
