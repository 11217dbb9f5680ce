/*
 * Lays out and draws strings with bitmap glyph sheets. Each byte maps to a glyph index through
 * GlyphOf. The face chosen by size gives per-glyph advances, the line height and a padding offset,
 * and the sheet chosen by size and tone gives the pictures. TextWidth and DrawText walk the bytes
 * the same way, so a measured width matches what is drawn. FitHint builds on TextWidth to shorten
 * a line of hints until it fits a width.
 */
#include "view/lettering.h"

#include "assets/image_bank.h"
#include "core/globals.h"
#include "platform/draw.h"

namespace {

// Face 1 belongs to the caption; every other size, Body included, uses face 0.
const LetteringFace& FaceOf(TextSize size) {
  return kLetteringFaces[size == TextSize::Caption ? 1 : 0];
}

// The caption has a single sheet, so its tone is ignored; a tone outside the three cases falls
// through to the plain body sheet.
Pic SheetOf(TextSize size, TextTone tone) {
  if (size == TextSize::Caption) {
    return Pic::FontCaption;
  }
  switch (tone) {
    case TextTone::Gold:
      return Pic::FontBodyGold;
    case TextTone::Red:
      return Pic::FontBodyRed;
    case TextTone::Plain:
      break;
  }
  return Pic::FontBody;
}

}  // namespace

int GlyphOf(unsigned char byte) {
  // Continuation bytes (0x80 to 0xBF) give -1 and are skipped by both the measure and the drawing.
  // A lead byte (0xC0 and up) is out of range and becomes '?', so "é", bytes 0xC3 0xA9, draws one
  // '?'.
  if (byte >= 0x80 && byte < 0xc0) {
    return -1;
  }
  if (byte < kLetteringFirstChar || byte >= kLetteringFirstChar + kLetteringGlyphs) {
    return '?' - kLetteringFirstChar;
  }
  return byte - kLetteringFirstChar;
}

int TextWidth(std::string_view text, TextSize size) {
  const LetteringFace& face = FaceOf(size);
  int width = 0;
  for (const char c : text) {
    const int glyph = GlyphOf(static_cast<unsigned char>(c));
    if (glyph >= 0) {
      // Only bytes with a glyph add width, in step with DrawText, which skips the same bytes.
      width += face.advance[glyph];
    }
  }
  return width;
}

int TextHeight(TextSize size) {
  return FaceOf(size).lineHeight;
}

void DrawText(int x, int y, std::string_view text, TextSize size, int alpha) {
  DrawText(x, y, text, size, alpha, TextTone::Plain);
}

void DrawText(int x, int y, std::string_view text, TextSize size, int alpha, TextTone tone) {
  const LetteringFace& face = FaceOf(size);
  const Pic sheet = SheetOf(size, tone);
  SetBlendMode(kBlendAlpha, alpha);
  int penX = x;
  for (const char c : text) {
    const int glyph = GlyphOf(static_cast<unsigned char>(c));
    if (glyph < 0) {
      continue;
    }
    // Space has an empty cell: nothing to draw, only the pen to move.
    if (glyph != 0) {
      // Cells are drawn up and left by the face's padding, so the text box rather than the cell's
      // edge sits at (x, y).
      DrawImage(penX - face.padding, y - face.padding, ImageOf(TheImageBank, sheet, glyph), 1);
    }
    penX += face.advance[glyph];
  }
  SetBlendMode(kBlendNone, 0);
}

void DrawTextCentred(int centreX, int y, std::string_view text, TextSize size, int alpha,
                     TextTone tone) {
  DrawText(centreX - TextWidth(text, size) / 2, y, text, size, alpha, tone);
}

std::string FitHint(const std::vector<HintPart>& parts, int width) {
  std::vector<bool> shown(parts.size(), true);
  const auto join = [&]() {
    std::string line;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (shown[i] && !parts[i].text.empty()) {
        line += (line.empty() ? "" : "  ") + parts[i].text;
      }
    }
    return line;
  };
  std::string line = join();
  while (TextWidth(line, TextSize::Body) > width) {
    std::size_t drop = parts.size();
    for (std::size_t i = 0; i < parts.size(); ++i) {
      // Ties on dropRank go to the later part because of >=. Parts of rank 0 are never chosen, so
      // with ranks 3, 2, 0, 0 the rank-3 part goes first, then the rank-2 part.
      if (shown[i] && parts[i].dropRank > 0 &&
          (drop == parts.size() || parts[i].dropRank >= parts[drop].dropRank)) {
        drop = i;
      }
    }
    if (drop == parts.size()) {
      // Nothing is left to drop, so characters come off the end until the line plus "..." fits.
      // When the width is below that of "..." alone, the result is just "...".
      while (!line.empty() && TextWidth(line + "...", TextSize::Body) > width) {
        line.pop_back();
      }
      return line + "...";
    }
    shown[drop] = false;
    line = join();
  }
  return line;
}
