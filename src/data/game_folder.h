// Where the game's data lives and the key its archives are read with. Every
// path the game opens is relative to its working directory, so before
// anything loads the game moves into the folder that holds its data,
// wherever it was started from.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The archive key the game's archives are scrambled with; a build setting.
const char* GameArchiveKey();

// True when `dir` holds the game's pictures: the archive "image.kpk", or a
// loose "image" folder beside the "edit" folder.
bool HoldsGameData(const std::filesystem::path& dir);

// The folders looked at, in order: the current one, then "game" beside the
// executable and the executable's own folder (where ./run.sh lays the game
// out: build/korvane with build/game), then the folder above it, and last
// the installed data folders "<prefix>/share/korvane" for "<prefix>/bin" and
// "<prefix>/share/games/korvane" for "<prefix>/games" (Debian's layout).
std::vector<std::filesystem::path> GameFolderCandidates(const std::filesystem::path& current,
                                                        const std::filesystem::path& exeDir);

// The first candidate that holds the game's data, or an empty path.
std::filesystem::path FindGameFolder(const std::filesystem::path& current,
                                     const std::filesystem::path& exeDir);

// The folder of the running executable ("" when it cannot be told).
std::filesystem::path ExecutableFolder(const char* argv0);

// Finds the game folder and makes it the working directory. False, with
// `error` naming every folder looked at, when there is none or it cannot be
// entered.
bool EnterGameFolder(const char* argv0, std::string* error);

// Why `home` (the HOME variable, may be null) cannot hold the player's files:
// unset or empty, not an absolute path, or no existing folder; "" when it can.
// The game never creates a home folder.
std::string HomeProblem(const char* home);

// "is not set" or "is not an absolute path": why an XDG base directory
// variable (may be null) that the game ignores says nothing.
const char* XdgUnset(const char* variable);

// Where the game keeps its rankings and replays. Beside its data ("save" in
// the game folder, as an absolute path when the game folder is one) when it runs from where it was
// built; for an installed game (a game folder ".../share/korvane" or ".../share/games/korvane",
// which its player cannot write)
// "$XDG_DATA_HOME/korvane", or "$HOME/.local/share/korvane" when
// XDG_DATA_HOME is unset or not an absolute path. Either variable may be
// null. "" when there is no such place (an installed game with neither
// variable usable): the game then saves nothing, and never into its
// installed data; `problem`, when given, then says why. Before all of these:
// a folder the system sets aside for the player (platform/os_folders.h; on
// Windows %APPDATA%\korvane for the game folder beside korvane.exe).
std::string SaveFolderFor(const std::filesystem::path& gameFolder, const char* xdgDataHome,
                          const char* home, std::string* problem = nullptr);

// For the headless tools, which run in the game folder and save into its
// "save" folder: when the working directory is an installed data folder,
// points the save folder where SaveFolderFor says (XDG_DATA_HOME and HOME
// from the environment), or to none at all. True when it changed nothing or
// pointed it elsewhere; false, with `problem`, when nothing will be saved.
bool KeepSavesOutOfInstalledData(std::string* problem);
