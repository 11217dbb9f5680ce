// What a replay must match to play back the same: the game version that
// recorded it and the stage data it was played on. The game, the headless
// tools and the score server all judge replays by these two.
#pragma once

#include <cstdint>

// The version a replay must have been recorded with (a build setting).
const char* GameVersion();
// A fingerprint of the edit files as the game reads them now: a replay
// plays the same only on the same stage data.
std::uint64_t EditDataFingerprint();
