/*
 * Converts a cairo image surface into straight-alpha RGBA rows and encodes them with libpng.
 * WriteFastPng unpremultiplies every pixel into one contiguous buffer, then opens the file and
 * hands the buffer to WriteRows. PngWrite owns the libpng structures and the FILE and releases
 * them on every return path.
 */
#include "png_writer.h"

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

struct PngWrite {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::FILE* file = nullptr;

  // The info struct is destroyed only if it was created, and the file is closed even when encoding
  // failed.
  ~PngWrite() {
    if (png != nullptr) {
      png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    }
    if (file != nullptr) {
      std::fclose(file);
    }
  }
};

// Undoes cairo's premultiplied alpha for one pixel, as PNG stores straight
// alpha.
void Unpremultiply(std::uint32_t argb, unsigned char* rgba) {
  const unsigned a = argb >> 24;
  unsigned r = (argb >> 16) & 0xFF;
  unsigned g = (argb >> 8) & 0xFF;
  unsigned b = argb & 0xFF;
  if (a != 0 && a != 255) {
    // Adding a/2 rounds to the nearest value: a = 128 and r = 64 give (16320 + 64) / 128 = 128.
    // Alpha 0 and 255 need no division.
    r = (r * 255 + a / 2) / a;
    g = (g * 255 + a / 2) / a;
    b = (b * 255 + a / 2) / a;
  }
  // The clamp limits any channel larger than its alpha, which premultiplied data should not
  // contain.
  rgba[0] = static_cast<unsigned char>(r > 255 ? 255 : r);
  rgba[1] = static_cast<unsigned char>(g > 255 ? 255 : g);
  rgba[2] = static_cast<unsigned char>(b > 255 ? 255 : b);
  rgba[3] = static_cast<unsigned char>(a);
}

bool WriteRows(PngWrite& w, int width, int height, const std::vector<unsigned char>& pixels) {
  // libpng reports errors by longjmp back to this point. Because setjmp sits in this small frame,
  // the jump skips no C++ destructors in WriteFastPng.
  if (setjmp(png_jmpbuf(w.png)) != 0) {
    return false;
  }
  png_init_io(w.png, w.file);
  png_set_IHDR(w.png, w.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(w.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE | PNG_FILTER_SUB | PNG_FILTER_UP);
  png_set_compression_level(w.png, 6);
  png_write_info(w.png, w.info);
  for (int y = 0; y < height; ++y) {
    png_write_row(w.png, pixels.data() + static_cast<std::size_t>(y) * width * 4);
  }
  png_write_end(w.png, nullptr);
  return true;
}

}  // namespace

std::string WriteFastPng(cairo_surface_t* surface, const std::string& path) {
  // Flushing makes pending drawing visible through the data pointer before it is read.
  cairo_surface_flush(surface);
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  if (data == nullptr || width <= 0 || height <= 0) {
    return "not an image surface";
  }
  // cairo rows may be padded to the stride, but libpng expects rows of exactly width * 4 bytes, so
  // the pixels are repacked.
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
    unsigned char* out = pixels.data() + static_cast<std::size_t>(y) * width * 4;
    for (int x = 0; x < width; ++x) {
      Unpremultiply(row[x], out + x * 4);
    }
  }
  PngWrite w;
  w.file = std::fopen(path.c_str(), "wb");
  if (w.file == nullptr) {
    return "cannot open " + path + " for writing";
  }
  w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  w.info = w.png != nullptr ? png_create_info_struct(w.png) : nullptr;
  if (w.info == nullptr || !WriteRows(w, width, height, pixels)) {
    return "cannot encode " + path;
  }
  // Flushing here brings buffered write errors to light before success is reported.
  if (std::fflush(w.file) != 0) {
    return "cannot write " + path;
  }
  return "";
}
