// What only the operating system knows about where the game's files are:
// the running program's own path, and the folder a system sets aside for a
// program's player files where it has one the game must use.
#pragma once

#include <filesystem>
#include <string>

// The running executable, or an empty path when the system cannot tell.
std::filesystem::path RunningExecutablePath();

// Where the player's rankings, replays and settings go when the game runs
// from `gameFolder`, if the system decides it: on Windows the folder SDL's
// pref path names (%APPDATA%\korvane) for the game folder beside the
// executable, as a player's unpacked zip has it. "" leaves the choice to the
// game's own rules (always on Linux, and for any other folder on Windows,
// such as the one a test hands korvane-sim).
std::string SystemSaveFolder(const std::filesystem::path& gameFolder);
