#include "view/pause_overlay.h"

#include <cstring>

#include "assets/image_bank.h"
#include "core/globals.h"
#include "platform/draw.h"
#include "platform/window.h"

// "PAUSED" in letters five blocks wide, one block apart.
const char* const kPauseCaption[kPauseCaptionRows] = {
    "####...###..#...#..####.#####.####.",  //
    "#...#.#...#.#...#.#.....#.....#...#",  //
    "#...#.#...#.#...#.#.....#.....#...#",  //
    "####..#####.#...#..###..####..#...#",  //
    "#.....#...#.#...#.....#.#.....#...#",  //
    "#.....#...#.#...#.....#.#.....#...#",  //
    "#.....#...#..###..####..#####.####.",  //
};

namespace {

// Each horizontal run of lit blocks is one cut of `image`, so the caption
// costs a few dozen draws rather than one per block.
void DrawCaptionBlocks(int left, int top, int image) {
  for (int row = 0; row < kPauseCaptionRows; ++row) {
    const char* line = kPauseCaption[row];
    const int length = static_cast<int>(std::strlen(line));
    int column = 0;
    while (column < length) {
      if (line[column] != '#') {
        ++column;
        continue;
      }
      const int start = column;
      while (column < length && line[column] == '#') {
        ++column;
      }
      DrawImageRect(left + start * kPauseCaptionBlock, top + row * kPauseCaptionBlock, 0, 0,
                    (column - start) * kPauseCaptionBlock, kPauseCaptionBlock, image, 1, 0);
    }
  }
}

}  // namespace

void DrawPauseOverlay() {
  const int black = ImageOf(TheImageBank, Pic::EtcBlack);
  SetBlendMode(kBlendAlpha, kPauseDimOpacity);
  DrawImage(0, 0, black, 1);
  SetBlendMode(kBlendNone, 0);

  const int width = static_cast<int>(std::strlen(kPauseCaption[0])) * kPauseCaptionBlock;
  const int height = kPauseCaptionRows * kPauseCaptionBlock;
  const int left = (kScreenWidth - width) / 2;
  const int top = (kScreenHeight - height) / 2;
  DrawCaptionBlocks(left + kPauseCaptionShadow, top + kPauseCaptionShadow, black);
  DrawCaptionBlocks(left, top, ImageOf(TheImageBank, Pic::EtcWhite));
}
