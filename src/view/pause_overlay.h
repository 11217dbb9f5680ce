// What a paused stage shows over its frozen field: the field dimmed and the
// caption "PAUSED" in the middle, in the game's heading lettering.
#pragma once

// Opacity of the black picture over the field: dim, yet the ship and the
// bullets around it stay readable.
constexpr int kPauseDimOpacity = 160;

constexpr const char* kPauseCaption = "PAUSED";
// Top of the caption's box: the caption is centred on the field.
constexpr int kPauseCaptionTop = (480 - 37) / 2;

// Dims the field and draws the caption; leaves the blend at (0, 0).
void DrawPauseOverlay();
