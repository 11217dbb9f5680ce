// The sound catalogue: every sound effect and music track the game loads, by
// asset path. The asset generator checks its output against this list and
// the SoundBank loads from it, so the two can never disagree.
#pragma once

constexpr int kEffectCount = 12;
constexpr int kMusicCount = 5;

// Effects in the SoundBank's field order.
extern const char* const kEffectPaths[kEffectCount];
// Tracks: stage 1, stage 2, stage 3, boss, ending.
extern const char* const kMusicPaths[kMusicCount];
