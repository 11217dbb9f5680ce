// korvane-icon: draws the game's icon as a PNG of a given size, for the
// desktop's icon theme. The design is the window icon's (a white-and-azure
// arrowhead with a golden blade on a deep blue disc), laid out on a 32-unit
// grid and sampled 4 x 4 times per pixel so larger sizes stay smooth.
//
//   korvane-icon SIZE OUT.png
#include <png.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Rgba {
  double r, g, b, a;
};

// The colour at a point of the 32-unit design.
Rgba DesignAt(double x, double y) {
  const double dx = x - 16.0;
  const double dy = y - 16.0;
  const double ay = dy < 0 ? -dy : dy;
  Rgba c{0, 0, 0, 0};
  if (dx * dx + dy * dy <= 15.5 * 15.5) {
    c = {16, 40, 110 + y * 3, 255};
  }
  if (x >= 5 && x <= 28 && ay <= (28 - x) / 2 + 0.5) {
    c = {236, 246, 255, 255};
  }
  if ((x - 17.5) * (x - 17.5) + dy * dy * 4 <= 9) {
    c = {40, 150, 240, 255};
  }
  if (y >= 24 && y < 26 && x >= 6 && x < 27) {
    c = {250, 200, 60, 255};
  }
  return c;
}

bool WritePng(const std::string& path, int size, const std::vector<std::uint8_t>& rgba) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) {
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
    return false;
  }
  png_init_io(png, out);
  png_set_IHDR(png, info, static_cast<png_uint_32>(size), static_cast<png_uint_32>(size), 8,
               PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < size; ++y) {
    png_write_row(png, rgba.data() + static_cast<std::size_t>(y) * size * 4);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(out) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int size = argc == 3 ? std::atoi(argv[1]) : 0;
  if (size < 16 || size > 1024) {
    std::fprintf(stderr, "usage: korvane-icon SIZE OUT.png (SIZE 16..1024)\n");
    return 2;
  }
  constexpr int kSamples = 4;
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * size * 4);
  const double unit = 32.0 / size;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      double r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const Rgba c =
              DesignAt((x + (sx + 0.5) / kSamples) * unit, (y + (sy + 0.5) / kSamples) * unit);
          // Averaged premultiplied, so the transparent rim adds no dark fringe.
          r += c.r * c.a;
          g += c.g * c.a;
          b += c.b * c.a;
          a += c.a;
        }
      }
      std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * size + x) * 4];
      p[0] = static_cast<std::uint8_t>(a > 0 ? r / a : 0);
      p[1] = static_cast<std::uint8_t>(a > 0 ? g / a : 0);
      p[2] = static_cast<std::uint8_t>(a > 0 ? b / a : 0);
      p[3] = static_cast<std::uint8_t>(a / (kSamples * kSamples));
    }
  }
  if (!WritePng(argv[2], size, rgba)) {
    std::fprintf(stderr, "korvane-icon: cannot write %s: %s\n", argv[2], std::strerror(errno));
    return 2;
  }
  return 0;
}
