/*
 * Drawing helpers shared by the list screens, built on the lettering functions and plain white or
 * black pictures: a breathing alpha value, blended bands, word wrapping, right-aligned and centred
 * lines, a boxed message and a cursor band.
 */
#include "view/list_draw.h"

#include <cstdlib>

#include "core/globals.h"
#include "platform/draw.h"
#include "platform/window.h"

int Blink(int frames) {
  // Frames 0 gives 95 + 160 = 255, frames 40 gives 95 + 0 = 95, and frames 80 wraps back to 255.
  return 95 + std::abs(160 - (frames * 4) % 320);
}

void Band(int x, int y, int width, int height, Pic picture, int alpha) {
  SetBlendMode(kBlendAlpha, alpha);
  DrawImageRect(x, y, 0, 0, width, height, ImageOf(TheImageBank, picture), 1, 0);
  // The blend is put back to none afterwards, as DrawText does.
  SetBlendMode(kBlendNone, 0);
}

std::vector<std::string> Wrap(const std::string& text, int width, TextSize size) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string::npos) {
      end = text.size();
    }
    const std::string word = text.substr(at, end - at);
    const std::string longer = line.empty() ? word : line + " " + word;
    // The first word of a line is always taken, so a word wider than width stands alone. Words are
    // split at each space.
    if (!line.empty() && TextWidth(longer, size) > width) {
      lines.push_back(line);
      line = word;
    } else {
      line = longer;
    }
    at = end + 1;
  }
  if (!line.empty()) {
    lines.push_back(line);
  }
  return lines;
}

void DrawRight(int right, int y, const std::string& text, int alpha, TextTone tone) {
  DrawText(right - TextWidth(text, TextSize::Body), y, text, TextSize::Body, alpha, tone);
}

void DrawLines(const std::vector<std::string>& lines, int y, int alpha, TextTone tone) {
  for (const std::string& line : lines) {
    DrawTextCentred(kScreenWidth / 2, y, line, TextSize::Body, alpha, tone);
    y += kListRowStep + 2;
  }
}

void DrawMessageBox(const std::string& text, bool trouble) {
  const std::vector<std::string> lines = Wrap(text, 520, TextSize::Body);
  // Rows are kListRowStep + 2 = 23 pixels apart, as in DrawLines, plus 28 of margin. Two lines
  // give 74, so the box starts at 240 - 37 = 203 and its text 14 lower.
  const int height = static_cast<int>(lines.size()) * (kListRowStep + 2) + 28;
  const int top = 240 - height / 2;
  Band(40, top, kScreenWidth - 80, height, Pic::EtcBlack, 235);
  Band(40, top, kScreenWidth - 80, 2, Pic::EtcWhite, 120);
  Band(40, top + height - 2, kScreenWidth - 80, 2, Pic::EtcWhite, 120);
  DrawLines(lines, top + 14, 255, trouble ? TextTone::Red : TextTone::Plain);
}

void DrawCursorBand(int y, int frames) {
  // Blink / 4 keeps the band's alpha between 23 and 63, faint under the row's text; the band
  // starts one pixel above the text.
  Band(20, y - 1, kScreenWidth - 40, kListRowStep, Pic::EtcWhite, Blink(frames) / 4);
}
