// What a paused stage shows over its frozen field: the field dimmed and the
// caption "PAUSED" in the middle, in the game's heading lettering, over a
// line naming the keys that resume and that open the options.
#pragma once

#include <string>

// Opacity of the black picture over the field: dim, yet the ship and the
// bullets around it stay readable.
constexpr int kPauseDimOpacity = 160;

constexpr const char* kPauseCaption = "PAUSED";
// Top of the caption's box: the caption is centred on the field.
constexpr int kPauseCaptionTop = (480 - 37) / 2;

// Top of the line under the caption naming the keys that resume and that
// open the options.
constexpr int kPauseHintTop = kPauseCaptionTop + 48;

// Dims the field and draws the caption; leaves the blend at (0, 0).
void DrawPauseOverlay();
// The line under the caption: the keys that resume and open the options,
// and with a pad in use its buttons, named apart.
std::string PauseHint();
