// Writes the generator's pictures as PNG files that load fast.
#pragma once

#include <cairo.h>

#include <string>

// Writes `surface` (cairo ARGB32, premultiplied) as an 8-bit RGBA PNG.
// Rows are filtered only with the cheap-to-undo filters (none, sub, up):
// the game decodes every picture at start-up, and undoing the Paeth and
// average filters that general-purpose writers favour costs it more than the
// few percent of file size they save. Returns "" or an error message.
std::string WriteFastPng(cairo_surface_t* surface, const std::string& path);
