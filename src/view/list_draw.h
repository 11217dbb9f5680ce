// Pieces the list screens (the boards, the replays) draw with: one look for
// their rows, cursor, messages and wrapped lines.
#pragma once

#include <string>
#include <vector>

#include "assets/image_bank.h"
#include "view/lettering.h"

// Rows of a list, top to top.
constexpr int kListRowStep = 21;

// 255 down to 95 and back over 80 frames: a cursor that breathes.
int Blink(int frames);
// A band of `picture` (a plain white or black one), blended at `alpha`.
void Band(int x, int y, int width, int height, Pic picture, int alpha);
// Words broken into lines no wider than `width`; a word wider than that
// stands on a line of its own.
std::vector<std::string> Wrap(const std::string& text, int width, TextSize size);
// Body text with its right edge at `right`.
void DrawRight(int right, int y, const std::string& text, int alpha, TextTone tone);
// Lines centred on the screen, from `y` down.
void DrawLines(const std::vector<std::string>& lines, int y, int alpha, TextTone tone);
// A message over the rows: a download under way, or why a choice came to
// nothing (`trouble`: in red).
void DrawMessageBox(const std::string& text, bool trouble);
// The cursor's band over a row whose text starts at `y`.
void DrawCursorBand(int y, int frames);
