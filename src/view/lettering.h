// Words on screen, in the game's own lettering: the generated glyph sheets
// (one cell per printable ASCII character) laid out by the catalogue's
// advance table. Used where a screen is made of words rather than of
// prepared pictures: the pause caption, the options and the boards.
#pragma once

#include <string>
#include <string_view>
#include <vector>

enum class TextSize : int { Body = 0, Caption = 1 };

// Colours of the body letters; the caption has one look only and draws every
// tone in it.
enum class TextTone : int { Plain = 0, Gold = 1, Red = 2 };

// Width in pixels of `text` laid out in `size`: the sum of its advances.
int TextWidth(std::string_view text, TextSize size);
// Height of a line of `size`, from the top of its box to the bottom of its
// descenders; a good distance between lines is a few pixels more.
int TextHeight(TextSize size);

// Draws `text` with the top-left of its box at (x, y), blended at `alpha`
// (0..255); leaves the blend at (0, 0). Bytes outside printable ASCII draw
// as '?', one '?' per UTF-8 character.
void DrawText(int x, int y, std::string_view text, TextSize size, int alpha = 255);
void DrawText(int x, int y, std::string_view text, TextSize size, int alpha, TextTone tone);
// The same, centred on x.
void DrawTextCentred(int centreX, int y, std::string_view text, TextSize size, int alpha = 255,
                     TextTone tone = TextTone::Plain);

// The glyph index (0 for space) that `byte` draws with; '?' for anything
// without a glyph. A UTF-8 continuation byte gives -1: it draws nothing, so
// a many-byte character is one '?'.
int GlyphOf(unsigned char byte);

// A line of key hints ("Enter/Z set", "Tab/X back"), joined by two spaces.
// Parts that do not fit `width` in body lettering are left out, the one
// with the highest `dropRank` first (0: never); a line still too wide is
// cut with "...". Key names the player binds vary in width, so hints are
// laid out here rather than written to a width.
struct HintPart {
  std::string text;
  int dropRank = 0;
};
std::string FitHint(const std::vector<HintPart>& parts, int width);
// The room a hint line has on a 640-pixel screen.
constexpr int kHintWidth = 600;
