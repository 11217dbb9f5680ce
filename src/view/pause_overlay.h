// What a paused stage shows over its frozen field: the field dimmed and the
// caption "PAUSED" in the middle. The catalogue holds no lettering, so the
// caption is built from blocks of the plain white and black pictures.
#pragma once

// Opacity of the black picture over the field: dim, yet the ship and the
// bullets around it stay readable.
constexpr int kPauseDimOpacity = 160;
// One pixel of the caption's 5 x 7 letters, in screen pixels.
constexpr int kPauseCaptionBlock = 8;
// The caption's drop shadow, down and right, in screen pixels.
constexpr int kPauseCaptionShadow = 3;

// The caption's letters, one string per row of blocks, '#' lit.
constexpr int kPauseCaptionRows = 7;
extern const char* const kPauseCaption[kPauseCaptionRows];

// Dims the field and draws the caption; leaves the blend at (0, 0).
void DrawPauseOverlay();
