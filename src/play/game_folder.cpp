/*
 * Finds the folder that holds the game's data, makes it the working directory, and picks where
 * saves go. EnterGameFolder asks ExecutableFolder for the program's folder, tries each path from
 * GameFolderCandidates in order through HoldsGameData, and changes into the first that passes; if
 * none passes, it lists every path it tried. SaveFolderFor keeps saves in a relative "save" folder
 * unless the game folder is named share/korvane.
 */
#include "play/game_folder.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace fs = std::filesystem;

// The error_code overloads make a missing or unreadable path count as no data instead of throwing.
bool HoldsGameData(const fs::path& dir) {
  std::error_code error;
  // A folder called "image" is common enough elsewhere; beside "edit" it is
  // the game's.
  return fs::is_regular_file(dir / "image.kpk", error) ||
         (fs::is_directory(dir / "image", error) && fs::is_directory(dir / "edit", error));
}

std::vector<fs::path> GameFolderCandidates(const fs::path& current, const fs::path& exeDir) {
  // The order is the priority: the working directory, then "game" beside the executable, the
  // executable's folder, its parent, and the parent's share/korvane.
  std::vector<fs::path> candidates{current};
  if (!exeDir.empty()) {
    candidates.push_back(exeDir / "game");
    candidates.push_back(exeDir);
    candidates.push_back(exeDir.parent_path());
    candidates.push_back(exeDir.parent_path() / "share" / "korvane");
  }
  return candidates;
}

fs::path FindGameFolder(const fs::path& current, const fs::path& exeDir) {
  for (const fs::path& candidate : GameFolderCandidates(current, exeDir)) {
    if (HoldsGameData(candidate)) {
      return candidate;
    }
  }
  return {};
}

fs::path ExecutableFolder(const char* argv0) {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (!error && !self.empty()) {
    return self.parent_path();
  }
  // A bare name carries no folder, so it gives nothing to make absolute.
  if (argv0 == nullptr || std::strchr(argv0, '/') == nullptr) {
    return {};
  }
  const fs::path absolute = fs::absolute(argv0, error);
  return error ? fs::path{} : absolute.parent_path();
}

bool EnterGameFolder(const char* argv0, std::string* error) {
  std::error_code failure;
  const fs::path current = fs::current_path(failure);
  const fs::path exeDir = ExecutableFolder(argv0);
  // When the working directory cannot be read, the relative path "." is searched instead.
  const fs::path folder = FindGameFolder(failure ? fs::path(".") : current, exeDir);
  if (folder.empty()) {
    *error = "cannot find the game's data (image.kpk, or the image and edit folders); looked in";
    for (const fs::path& candidate : GameFolderCandidates(current, exeDir)) {
      *error += "\n  " + candidate.lexically_normal().string();
    }
    return false;
  }
  if (chdir(folder.c_str()) != 0) {
    *error = "cannot enter the game folder " + folder.string() + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

std::string SaveFolderFor(const fs::path& gameFolder, const char* xdgDataHome, const char* home) {
  const fs::path folder = gameFolder.lexically_normal();
  // A trailing slash leaves an empty filename, so the parent is used: "/usr/share/korvane/"
  // becomes "/usr/share/korvane", whose name is "korvane" under "share", so it counts as
  // installed.
  const fs::path named = folder.filename().empty() ? folder.parent_path() : folder;
  const bool installed = named.filename() == "korvane" && named.parent_path().filename() == "share";
  if (!installed) {
    return "save";
  }
  // XDG base directories must be absolute; a relative one is ignored.
  if (xdgDataHome != nullptr && xdgDataHome[0] == '/') {
    return (fs::path(xdgDataHome) / "korvane").string();
  }
  if (home != nullptr && home[0] == '/') {
    return (fs::path(home) / ".local" / "share" / "korvane").string();
  }
  return "save";
}
