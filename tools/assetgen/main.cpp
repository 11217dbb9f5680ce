// korvane-assetgen: draws every picture in the catalogue, synthesises every
// sound, and checks the result against the catalogue.
//
//   korvane-assetgen --out DIR [--only PREFIX] [--contact-sheet FILE.png] [--tile N]
//   korvane-assetgen --verify DIR [--only PREFIX]
//
// Output is deterministic: painters use no clock and no unseeded randomness,
// and cairo's PNG writer stores no time stamp, so two runs give identical
// bytes. Pictures are painted by two worker threads; each owns its surfaces.
#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "assetgen.h"
#include "assets/image_catalogue.h"
#include "assets/sound_catalogue.h"
#include "png_writer.h"

namespace {

// Generate starts kWorkerThreads - 1 extra threads and lets the calling thread be the last worker,
// so 2 means one spawned painter beside the main thread; the sound thread comes on top of these.
constexpr int kWorkerThreads = 2;
// Contact sheet tiles: below this a label is wider than its picture, above
// it the sheet outgrows what image viewers open.
constexpr int kSmallestTile = 32;
// ParseOptions rejects any --tile outside kSmallestTile..kLargestTile with a message naming both
// bounds.
constexpr int kLargestTile = 1024;

// Empty strings mean the option was not given; after a successful ParseOptions exactly one of
// outDir and verifyDir is set, and contactSheet is set only together with outDir.
struct Options {
  std::string outDir;
  std::string verifyDir;
  std::string only;
  std::string contactSheet;
  int tile = 160;
};

// Shown for --help, which then exits 0, and by main after any failed parse, before main exits with
// 2.
void PrintHelp() {
  std::printf(
      "usage: korvane-assetgen --out DIR [--only PREFIX] [--contact-sheet FILE.png] [--tile N]\n"
      "       korvane-assetgen --verify DIR [--only PREFIX]\n"
      "\n"
      "  --out DIR            write every picture (DIR/image/...) and sound (DIR/sound, DIR/bgm)\n"
      "  --only PREFIX        only the pictures whose catalogue path starts with PREFIX\n"
      "                       (sounds are skipped)\n"
      "  --contact-sheet F    after generating, draw every picture cell, labelled, into F\n"
      "  --tile N             contact sheet tile size in pixels, 32 to 1024 (default 160)\n"
      "  --verify DIR         check the pictures under DIR against the catalogue: sizes,\n"
      "                       cell grids and white variants that are exact silhouettes\n"
      "  --help               this text\n");
}

// Reads argv left to right, each value option taking the next argument; an option given twice
// keeps its last value. Any message is printed here and false returned, leaving main to print the
// help text and exit with 2.
bool ParseOptions(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option that needs a value but is the last argument falls through to the final branch and
    // is reported as incomplete rather than reading past argv.
    const bool hasValue = i + 1 < argc;
    if (arg == "--help" || arg == "-h") {
      PrintHelp();
      // Exits at once, so arguments after --help are never checked.
      std::exit(0);
    } else if (arg == "--out" && hasValue) {
      options->outDir = argv[++i];
    } else if (arg == "--verify" && hasValue) {
      options->verifyDir = argv[++i];
    } else if (arg == "--only" && hasValue) {
      options->only = argv[++i];
    } else if (arg == "--contact-sheet" && hasValue) {
      options->contactSheet = argv[++i];
    } else if (arg == "--tile" && hasValue) {
      // The digit-only test rejects what strtol would otherwise accept: "64" passes, while "+64",
      // " 64" and "64px" fail, and "2000" fails on the range.
      const std::string text = argv[++i];
      char* end = nullptr;
      // Reset so that ERANGE can only come from this strtol call.
      errno = 0;
      const long tile = std::strtol(text.c_str(), &end, 10);
      if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
          *end != '\0' || errno == ERANGE || tile < kSmallestTile || tile > kLargestTile) {
        std::fprintf(stderr, "korvane-assetgen: --tile takes a size of %d to %d pixels, not '%s'\n",
                     kSmallestTile, kLargestTile, text.c_str());
        return false;
      }
      options->tile = static_cast<int>(tile);
    } else {
      std::fprintf(stderr, "korvane-assetgen: unknown or incomplete argument '%s'\n", arg.c_str());
      return false;
    }
  }
  // Equal emptiness catches both mistakes at once: neither option given, or both.
  if (options->outDir.empty() == options->verifyDir.empty()) {
    std::fprintf(stderr, "korvane-assetgen: give exactly one of --out DIR or --verify DIR\n");
    return false;
  }
  // The contact sheet is drawn from the PNGs just written under outDir, so verify mode has nothing
  // for it to read.
  if (!options->contactSheet.empty() && options->outDir.empty()) {
    std::fprintf(stderr, "korvane-assetgen: --contact-sheet needs --out DIR\n");
    return false;
  }
  // The same prefix test as Selected, run here so a mistyped prefix fails up front instead of
  // quietly producing nothing; "etc/" matches nothing while "image/etc/" does.
  if (!options->only.empty()) {
    bool matched = false;
    for (const PictureEntry& entry : kPictureCatalogue) {
      // Once a match is found the || skips the remaining comparisons.
      matched =
          matched || std::strncmp(entry.path, options->only.c_str(), options->only.size()) == 0;
    }
    if (!matched) {
      std::fprintf(stderr,
                   "korvane-assetgen: --only %s matches no picture of the catalogue (paths start "
                   "with image/, as in image/etc/)\n",
                   options->only.c_str());
      return false;
    }
  }
  return true;
}

// The output folder, made if need be, must take files: one line now rather
// than one error per picture later.
bool PrepareOutputFolder(const std::string& dir) {
  // The error_code form reports failure instead of throwing; an existing folder is not an error.
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) {
    std::fprintf(stderr, "korvane-assetgen: cannot write to --out %s: %s\n", dir.c_str(),
                 error.message().c_str());
    return false;
  }
  // create_directories succeeds on an existing folder whether or not files can be created in it,
  // so a throwaway file is opened to find out.
  const std::string probe = dir + "/.korvane-assetgen-probe";
  std::FILE* file = std::fopen(probe.c_str(), "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "korvane-assetgen: cannot write to --out %s: %s\n", dir.c_str(),
                 std::strerror(errno));
    return false;
  }
  std::fclose(file);
  // The probe is removed straight away so it never sits among the outputs; a failed removal is not
  // reported.
  std::remove(probe.c_str());
  return true;
}

// strncmp over the prefix's length is a starts-with test; an empty prefix selects every path.
bool Selected(const Options& options, const char* path) {
  return options.only.empty() || std::strncmp(path, options.only.c_str(), options.only.size()) == 0;
}

// The painter of every catalogue entry, or null. Reports duplicates and
// painters of unknown paths, which are always errors.
struct PainterIndex {
  // Indexed like kPictureCatalogue; a null slot is a picture without a painter, reported later by
  // Generate or Verify. The pointers refer into the tables that SpritePainters and ScreenPainters
  // return.
  const PainterEntry* byPicture[kPictureCount] = {};
  // Generate and Verify both start their own counts from this one, so a bad painter table fails
  // the run even when every picture renders.
  int errors = 0;
};

// Sprite painters are indexed before screen painters, so when a path appears in both, the sprite
// entry is kept and the screen one is reported as the duplicate.
PainterIndex IndexPainters() {
  PainterIndex index;
  int spriteCount = 0;
  int screenCount = 0;
  const PainterEntry* sprites = SpritePainters(&spriteCount);
  const PainterEntry* screens = ScreenPainters(&screenCount);
  const struct {
    const PainterEntry* table;
    int count;
  } tables[] = {{sprites, spriteCount}, {screens, screenCount}};
  for (const auto& t : tables) {
    for (int i = 0; i < t.count; ++i) {
      const PainterEntry& entry = t.table[i];
      // A negative result means the painter's path is not in the catalogue.
      const int pic = FindPicture(entry.path);
      if (pic < 0) {
        std::fprintf(stderr, "error: painter for unknown path %s\n", entry.path);
        ++index.errors;
      } else if (index.byPicture[pic] != nullptr) {
        std::fprintf(stderr, "error: two painters for %s\n", entry.path);
        ++index.errors;
      } else {
        index.byPicture[pic] = &entry;
      }
    }
  }
  return index;
}

// Checks a painter's declared size against the catalogue; returns false and
// reports when they disagree.
bool SizeAgrees(const PictureEntry& pic, const PainterEntry& painter) {
  // For a cut picture a painter may leave its size at 0 x 0 and take the catalogue's cell, as the
  // digit sheets do; any declared size must equal the cell exactly, so 25 x 31 passes for a 25 x
  // 31 cell and 26 x 31 fails.
  if (pic.cut) {
    const bool declared = painter.width != 0 || painter.height != 0;
    if (declared && (painter.width != pic.cellWidth || painter.height != pic.cellHeight)) {
      std::fprintf(stderr, "error: %s: painter says %d x %d, catalogue cell is %d x %d\n", pic.path,
                   painter.width, painter.height, pic.cellWidth, pic.cellHeight);
      return false;
    }
    return true;
  }
  // A single picture has no catalogue size, so the painter's own width and height are the only
  // ones and must both be positive.
  if (painter.width <= 0 || painter.height <= 0) {
    std::fprintf(stderr, "error: %s: single picture without a size\n", pic.path);
    return false;
  }
  return true;
}

// A cut picture's size is its grid of cells, so 5 columns and 2 rows of 25 x 31 cells give 125 x
// 62; a single picture takes the painter's size, or 0 x 0 when there is no painter.
void PictureSize(const PictureEntry& pic, const PainterEntry* painter, int* width, int* height) {
  if (pic.cut) {
    *width = pic.columns * pic.cellWidth;
    *height = pic.rows * pic.cellHeight;
  } else {
    *width = painter != nullptr ? painter->width : 0;
    *height = painter != nullptr ? painter->height : 0;
  }
}

// Paints every cell of one picture and writes it as PNG. Returns an empty
// string or the reason it failed.
std::string RenderPicture(const std::string& outDir, const PictureEntry& pic,
                          const PainterEntry& painter) {
  int width = 0;
  int height = 0;
  PictureSize(pic, &painter, &width, &height);
  // A single picture is one cell covering the whole surface.
  const int cellWidth = pic.cut ? pic.cellWidth : width;
  const int cellHeight = pic.cut ? pic.cellHeight : height;
  // A fresh surface per picture, created fully transparent, owned by this call and destroyed
  // before it returns.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  std::string failure;
  // Stops at the first cell whose context reports an error; later cells are not painted and no
  // file is written.
  for (int cell = 0; cell < pic.cells && failure.empty(); ++cell) {
    // A new context per cell gives every painter an identity transform, no clip and default state,
    // so whatever one cell leaves behind cannot move or colour the next.
    cairo_t* cr = cairo_create(surface);
    // Cells fill the grid row by row: with 4 columns, cell 6 lands in column 2, row 1, at (2 x
    // cellWidth, cellHeight).
    cairo_translate(cr, (cell % pic.columns) * cellWidth, (cell / pic.columns) * cellHeight);
    cairo_rectangle(cr, 0, 0, cellWidth, cellHeight);
    // The clip keeps a painter that paints the whole context, such as a plain fill, inside its own
    // cell.
    cairo_clip(cr);
    painter.paint(cr, cell, pic.cells, cellWidth, cellHeight);
    // A context's error status stays set once raised, so one check after the painter catches a
    // failure anywhere in its drawing.
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
      failure = std::string("cairo error in cell ") + std::to_string(cell) + ": " +
                cairo_status_to_string(cairo_status(cr));
    }
    cairo_destroy(cr);
  }
  if (failure.empty()) {
    const std::filesystem::path file = std::filesystem::path(outDir) / pic.path;
    std::error_code ec;
    // A failure here is not reported by itself; the PNG write that follows then fails and its
    // message becomes the result.
    std::filesystem::create_directories(file.parent_path(), ec);
    failure = WriteFastPng(surface, file.string());
  }
  cairo_surface_destroy(surface);
  return failure;
}

// Returns 1 or 0 so callers can add it straight into an error count; an error while checking also
// counts as missing.
int SoundMissing(const std::string& outDir, const char* path) {
  std::error_code ec;
  if (std::filesystem::is_regular_file(std::filesystem::path(outDir) / path, ec)) {
    return 0;
  }
  std::fprintf(stderr, "error: %s: no sound was made for it\n", path);
  return 1;
}

// Decides which selected pictures can be rendered, renders them on the worker threads while the
// sounds are made on their own thread, then reports every failure in catalogue order. The return
// value is the number of errors.
int Generate(const Options& options, const PainterIndex& index) {
  int errors = index.errors;
  // Kept apart for the summary line, then folded into errors below.
  int missing = 0;
  std::vector<int> jobs;
  for (int i = 0; i < kPictureCount; ++i) {
    const PictureEntry& pic = kPictureCatalogue[i];
    if (!Selected(options, pic.path)) {
      continue;
    }
    const PainterEntry* painter = index.byPicture[i];
    if (painter == nullptr) {
      std::fprintf(stderr, "error: no painter for %s\n", pic.path);
      ++missing;
      continue;
    }
    // A picture whose sizes disagree is not rendered at all, so no file of the wrong size is
    // written.
    if (!SizeAgrees(pic, *painter)) {
      ++errors;
      continue;
    }
    jobs.push_back(i);
  }
  errors += missing;

  // Biggest pictures first, so the two workers finish together.
  std::stable_sort(jobs.begin(), jobs.end(), [&](int a, int b) {
    int wa = 0, ha = 0, wb = 0, hb = 0;
    PictureSize(kPictureCatalogue[a], index.byPicture[a], &wa, &ha);
    PictureSize(kPictureCatalogue[b], index.byPicture[b], &wb, &hb);
    return static_cast<long>(wa) * ha > static_cast<long>(wb) * hb;
  });

  bool soundsOk = true;
  std::thread soundThread;
  // --only narrows the pictures only, so any prefix leaves the sounds out entirely.
  const bool withSounds = options.only.empty();
  if (withSounds) {
    // The lambda captures by reference; soundsOk is written only by this thread and read only
    // after the join below.
    soundThread = std::thread([&] { soundsOk = GenerateSounds(options.outDir); });
  }

  // One slot per catalogue entry, so each worker writes only the slots of its own jobs and no lock
  // is needed; printing them afterwards in index order keeps the report independent of which
  // thread finished first.
  std::vector<std::string> failures(kPictureCount);
  std::atomic<int> next{0};
  auto worker = [&] {
    // fetch_add hands each job index to exactly one thread; a thread stops once it draws an index
    // past the end, so with 5 jobs the indices 0 to 4 are shared out and each thread leaves on its
    // first draw of 5 or more.
    for (int j = next.fetch_add(1); j < static_cast<int>(jobs.size()); j = next.fetch_add(1)) {
      const int pic = jobs[j];
      failures[pic] = RenderPicture(options.outDir, kPictureCatalogue[pic], *index.byPicture[pic]);
    }
  };
  std::vector<std::thread> workers;
  // Starts at 1 because the calling thread runs the worker itself just below.
  for (int t = 1; t < kWorkerThreads; ++t) {
    workers.emplace_back(worker);
  }
  worker();
  for (std::thread& t : workers) {
    t.join();
  }
  // Only joinable when the sound thread was started.
  if (soundThread.joinable()) {
    soundThread.join();
  }

  for (int i = 0; i < kPictureCount; ++i) {
    if (!failures[i].empty()) {
      std::fprintf(stderr, "error: %s: %s\n", kPictureCatalogue[i].path, failures[i].c_str());
      ++errors;
    }
  }
  if (!soundsOk) {
    std::fprintf(stderr, "error: writing the sounds failed\n");
    ++errors;
  }
  if (withSounds) {
    // Every sound the game loads must have been made.
    for (const char* path : kEffectPaths) {
      errors += SoundMissing(options.outDir, path);
    }
    for (const char* path : kMusicPaths) {
      errors += SoundMissing(options.outDir, path);
    }
  }
  // Counts the scheduled pictures, including any that then failed.
  std::printf("korvane-assetgen: %zu pictures%s, %d missing, %d errors\n", jobs.size(),
              withSounds ? " and the sounds" : "", missing, errors);
  return errors;
}

// cairo hands back an error surface rather than null when a file is missing or not a PNG, so the
// status is checked and that surface destroyed here. The caller owns a non-null result.
cairo_surface_t* LoadPng(const std::string& dir, const char* path) {
  const std::string file = (std::filesystem::path(dir) / path).string();
  cairo_surface_t* surface = cairo_image_surface_create_from_png(file.c_str());
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  return surface;
}

// "enemy1_m.dat" -> "enemy1.dat", "boss1_m_3.dat" -> "boss1_3.dat"; empty when
// the path names no white variant.
std::string NormalOfWhite(const std::string& path) {
  // rfind at position 0 is a starts-with test: only enemy pictures have white variants, so
  // image/gameclear/result2_m.dat, for example, is never taken for one.
  if (path.rfind("image/enemy/", 0) != 0) {
    return {};
  }
  // Searching from the last slash looks only at the file name, never at a folder name.
  const size_t slash = path.rfind('/');
  for (const char* token : {"_m.", "_m_"}) {
    const size_t at = path.find(token, slash);
    if (at != std::string::npos) {
      // Skipping two characters drops "_m" and keeps the "." or "_" after it:
      // image/enemy/boss1_m_3.dat splits at "_m_" into image/enemy/boss1 and _3.dat.
      return path.substr(0, at) + path.substr(at + 2);
    }
  }
  return {};
}

// Same pixels covered, and every covered pixel of the white one pure white.
bool SameSilhouette(cairo_surface_t* normal, cairo_surface_t* white, std::string* why) {
  const int w = cairo_image_surface_get_width(normal);
  const int h = cairo_image_surface_get_height(normal);
  if (w != cairo_image_surface_get_width(white) || h != cairo_image_surface_get_height(white)) {
    *why = "sizes differ";
    return false;
  }
  const unsigned char* a = cairo_image_surface_get_data(normal);
  const unsigned char* b = cairo_image_surface_get_data(white);
  const int sa = cairo_image_surface_get_stride(normal);
  const int sb = cairo_image_surface_get_stride(white);
  for (int y = 0; y < h; ++y) {
    // Rows are stepped by stride, which may exceed 4 x width; each ARGB32 pixel is one native
    // 32-bit word with alpha in its top byte.
    const uint32_t* ra = reinterpret_cast<const uint32_t*>(a + y * sa);
    const uint32_t* rb = reinterpret_cast<const uint32_t*>(b + y * sb);
    for (int x = 0; x < w; ++x) {
      const uint32_t alphaA = ra[x] >> 24;
      const uint32_t alphaB = rb[x] >> 24;
      // Premultiplied white has every channel equal to its alpha, so repeating the alpha byte
      // gives it: alpha 0x80 gives 0x80808080 and a clear pixel gives 0.
      const uint32_t whiteB = alphaB * 0x01010101u;  // premultiplied white
      // Coverage must agree pixel by pixel, though the two alphas may differ while both are
      // nonzero; the white pixel must equal white at its own alpha exactly. The first difference
      // found is the one reported.
      if ((alphaA > 0) != (alphaB > 0) || rb[x] != whiteB) {
        *why = "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") differs";
        return false;
      }
    }
  }
  return true;
}

// Unlike Generate, a size problem does not stop the silhouette check, and a picture counts as
// checked once its file loads.
int Verify(const Options& options, const PainterIndex& index) {
  int errors = index.errors;
  int checked = 0;
  for (int i = 0; i < kPictureCount; ++i) {
    const PictureEntry& pic = kPictureCatalogue[i];
    if (!Selected(options, pic.path)) {
      continue;
    }
    const PainterEntry* painter = index.byPicture[i];
    if (painter == nullptr) {
      std::fprintf(stderr, "error: no painter for %s\n", pic.path);
      ++errors;
      continue;
    }
    // A missing file skips every other check of this picture.
    cairo_surface_t* surface = LoadPng(options.verifyDir, pic.path);
    if (surface == nullptr) {
      std::fprintf(stderr, "error: %s: missing or not a PNG\n", pic.path);
      ++errors;
      continue;
    }
    ++checked;
    int width = 0;
    int height = 0;
    PictureSize(pic, painter, &width, &height);
    const int gotWidth = cairo_image_surface_get_width(surface);
    const int gotHeight = cairo_image_surface_get_height(surface);
    // When painter and catalogue disagree the expected size means nothing, so the file's size is
    // not compared.
    if (!SizeAgrees(pic, *painter)) {
      ++errors;
    } else if (gotWidth != width || gotHeight != height) {
      std::fprintf(stderr, "error: %s is %d x %d, expected %d x %d\n", pic.path, gotWidth,
                   gotHeight, width, height);
      ++errors;
    }
    // The normal picture is loaded straight from the folder, whether or not --only selects it.
    const std::string normalPath = NormalOfWhite(pic.path);
    if (!normalPath.empty()) {
      cairo_surface_t* normal = LoadPng(options.verifyDir, normalPath.c_str());
      std::string why;
      if (normal == nullptr) {
        std::fprintf(stderr, "error: %s: its normal picture %s is missing\n", pic.path,
                     normalPath.c_str());
        ++errors;
      } else if (!SameSilhouette(normal, surface, &why)) {
        std::fprintf(stderr, "error: %s is not the white silhouette of %s: %s\n", pic.path,
                     normalPath.c_str(), why.c_str());
        ++errors;
      }
      if (normal != nullptr) {
        cairo_surface_destroy(normal);
      }
    }
    cairo_surface_destroy(surface);
  }
  std::printf("korvane-assetgen: verified %d pictures, %d errors\n", checked, errors);
  return errors;
}

// Every cell of every selected picture, scaled to fit a tile (small ones
// up to twice their size), over a
// checkerboard so outlines and glows can be judged, labelled with its path.
bool WriteContactSheet(const Options& options) {
  // One entry per cell to draw: a catalogue index and a cell number.
  struct Tile {
    int picture;
    int cell;
  };
  std::vector<Tile> tiles;
  // Only pictures present on disk get tiles, so with --only, or after some pictures failed, the
  // sheet still shows the others.
  for (int i = 0; i < kPictureCount; ++i) {
    if (Selected(options, kPictureCatalogue[i].path) &&
        std::filesystem::exists(std::filesystem::path(options.outDir) /
                                kPictureCatalogue[i].path)) {
      for (int c = 0; c < kPictureCatalogue[i].cells; ++c) {
        tiles.push_back({i, c});
      }
    }
  }
  if (tiles.empty()) {
    std::fprintf(stderr, "error: nothing to put on the contact sheet\n");
    return false;
  }
  const int tile = options.tile;
  const int labelHeight = 12;
  // As many tiles per row as fit in 2400 pixels, but never more than there are tiles and at least
  // one: tile 160 gives 2400 / 164 = 14 columns, tile 1024 gives 2.
  const int columns = std::max(1, std::min(static_cast<int>(tiles.size()), 2400 / (tile + 4)));
  // Rounds up: 30 tiles in 14 columns need 3 rows.
  const int rows = (static_cast<int>(tiles.size()) + columns - 1) / columns;
  const int pitchX = tile + 4;
  // Each row also holds the label strip under its tiles.
  const int pitchY = tile + labelHeight + 6;
  cairo_surface_t* sheet =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, columns * pitchX, rows * pitchY);
  cairo_t* cr = cairo_create(sheet);
  cairo_set_source_rgb(cr, 0.12, 0.12, 0.14);
  cairo_paint(cr);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 9);

  // A picture's tiles are consecutive, so each file is loaded once for all its cells and released
  // when the next picture begins.
  cairo_surface_t* loaded = nullptr;
  int loadedPicture = -1;
  for (size_t t = 0; t < tiles.size(); ++t) {
    const PictureEntry& pic = kPictureCatalogue[tiles[t].picture];
    if (loadedPicture != tiles[t].picture) {
      if (loaded != nullptr) {
        cairo_surface_destroy(loaded);
      }
      loaded = LoadPng(options.outDir, pic.path);
      loadedPicture = tiles[t].picture;
    }
    // A picture that exists but will not load keeps its place as an empty tile.
    if (loaded == nullptr) {
      continue;
    }
    const int cellWidth = pic.cut ? pic.cellWidth : cairo_image_surface_get_width(loaded);
    const int cellHeight = pic.cut ? pic.cellHeight : cairo_image_surface_get_height(loaded);
    const int cell = tiles[t].cell;
    // Tiles run row by row with a 2-pixel margin inside each pitch.
    const double ox = (t % columns) * pitchX + 2;
    const double oy = (t / columns) * pitchY + 2;

    // save and restore confine the clip, translation and scale to this tile, so the label below is
    // placed in sheet coordinates.
    cairo_save(cr);
    cairo_rectangle(cr, ox, oy, tile, tile);
    cairo_clip(cr);
    for (int cy = 0; cy < tile; cy += 8) {
      for (int cx = 0; cx < tile; cx += 8) {
        // Both offsets are multiples of 8, so this alternates the squares like a chessboard.
        const bool dark = ((cx + cy) / 8) % 2 == 0;
        cairo_set_source_rgb(cr, dark ? 0.30 : 0.36, dark ? 0.42 : 0.48, dark ? 0.55 : 0.62);
        cairo_rectangle(cr, ox + cx, oy + cy, 8, 8);
        cairo_fill(cr);
      }
    }
    // Fits the larger side and never enlarges past 2: a 25 x 31 digit in a 160 tile would scale by
    // 5.16, is capped to 2 and drawn 50 x 62 in the middle; the 640 x 3360 credits roll scales by
    // 160 / 3360.
    const double scale = std::min(2.0, std::min(static_cast<double>(tile) / cellWidth,
                                                static_cast<double>(tile) / cellHeight));
    cairo_translate(cr, ox + (tile - cellWidth * scale) / 2, oy + (tile - cellHeight * scale) / 2);
    cairo_scale(cr, scale, scale);
    // Offsetting the source by the cell's position in the picture puts that cell at the tile's
    // origin; the clip in scaled coordinates hides its neighbours.
    const int sx = (cell % pic.columns) * cellWidth;
    const int sy = (cell / pic.columns) * cellHeight;
    cairo_rectangle(cr, 0, 0, cellWidth, cellHeight);
    cairo_clip(cr);
    cairo_set_source_surface(cr, loaded, -sx, -sy);
    cairo_paint(cr);
    cairo_restore(cr);

    // Skips the six characters of "image/"; the next line drops the last four, the ".dat". So
    // image/title/number.dat cell 3 is labelled "title/number #3".
    std::string label = pic.path + 6;  // without "image/"
    label = label.substr(0, label.size() - 4);
    if (pic.cut) {
      label += " #" + std::to_string(cell);
    }
    cairo_set_source_rgb(cr, 0.9, 0.9, 0.9);
    // The label's baseline sits inside the strip below the tile.
    cairo_move_to(cr, ox, oy + tile + labelHeight - 2);
    cairo_show_text(cr, label.c_str());
  }
  if (loaded != nullptr) {
    cairo_surface_destroy(loaded);
  }
  cairo_destroy(cr);
  // The sheet is written even when some tiles were left empty.
  const bool ok =
      cairo_surface_write_to_png(sheet, options.contactSheet.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(sheet);
  if (!ok) {
    std::fprintf(stderr, "error: cannot write %s\n", options.contactSheet.c_str());
  }
  return ok;
}

}  // namespace

// Exit codes: 2 for bad arguments or an unusable output folder, 1 when any error was counted, 0
// otherwise.
int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, &options)) {
    PrintHelp();
    return 2;
  }
  // Only generation writes, so verify mode never creates or probes a folder.
  if (!options.outDir.empty() && !PrepareOutputFolder(options.outDir)) {
    return 2;
  }
  // Both modes need the index: Verify takes expected sizes from it.
  const PainterIndex index = IndexPainters();
  if (!options.verifyDir.empty()) {
    return Verify(options, index) == 0 ? 0 : 1;
  }
  // The clock only measures and prints; nothing written depends on it.
  const auto start = std::chrono::steady_clock::now();
  int errors = Generate(options, index);
  // Runs after Generate so every picture is on disk; a failure adds one error.
  if (!options.contactSheet.empty() && !WriteContactSheet(options)) {
    ++errors;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::fprintf(stderr, "korvane-assetgen: %.2f s\n", seconds);
  return errors == 0 ? 0 : 1;
}
