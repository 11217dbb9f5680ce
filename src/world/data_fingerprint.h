// What a replay must match to play back the same: the game version that
// recorded it and the stage data it was played on. The game, the headless
// tools and the score server all judge replays by these two.
#pragma once

#include <cstdint>

// The version a replay must have been recorded with (a build setting).
const char* GameVersion();
// A fingerprint of the stage data as the game loads it now (the bullet
// table, the enemy prototypes, the movement patterns and the events of the
// three stages, field by field in a fixed byte order): a replay plays the
// same only on the same tables. Edits the readers pass over (comments,
// blank lines, CRLF line ends, a key spelt another way) keep it; the same
// in every build.
std::uint64_t EditDataFingerprint();
