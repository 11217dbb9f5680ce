#include "data/game_folder.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "data/save_folder.h"
#include "platform/os_folders.h"

namespace fs = std::filesystem;

const char* GameArchiveKey() {
  return KORVANE_ARCHIVE_KEY;
}

bool HoldsGameData(const fs::path& dir) {
  std::error_code error;
  // A folder called "image" is common enough elsewhere; beside "edit" it is
  // the game's.
  return fs::is_regular_file(dir / "image.kpk", error) ||
         (fs::is_directory(dir / "image", error) && fs::is_directory(dir / "edit", error));
}

namespace {

// One spelling per folder: "a/b", "a/b/" and "a/c/../b" are the same place.
fs::path Spelled(const fs::path& folder) {
  const fs::path normal = folder.lexically_normal();
  return normal.filename().empty() && normal.has_relative_path() ? normal.parent_path() : normal;
}

}  // namespace

std::vector<fs::path> GameFolderCandidates(const fs::path& current, const fs::path& exeDir) {
  std::vector<fs::path> candidates;
  // Started from the folder above the executable's (build/korvane run from
  // the source tree), the current folder comes round again: it is looked in,
  // and named, once.
  auto add = [&candidates](const fs::path& folder) {
    const fs::path spelled = Spelled(folder);
    if (std::find(candidates.begin(), candidates.end(), spelled) == candidates.end()) {
      candidates.push_back(spelled);
    }
  };
  add(current);
  if (!exeDir.empty()) {
    const fs::path exe = Spelled(exeDir);
    add(exe / "game");
    add(exe);
    add(exe.parent_path());
    add(exe.parent_path() / "share" / "korvane");
    // Debian's games layout: /usr/games/korvane with /usr/share/games/korvane
    // (and the server in /usr/sbin beside the same data).
    add(exe.parent_path() / "share" / "games" / "korvane");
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
  const fs::path self = RunningExecutablePath();
  if (!self.empty()) {
    return self.parent_path();
  }
  if (argv0 == nullptr || std::strchr(argv0, '/') == nullptr) {
    return {};
  }
  std::error_code error;
  const fs::path absolute = fs::absolute(argv0, error);
  return error ? fs::path{} : absolute.parent_path();
}

bool EnterGameFolder(const char* argv0, std::string* error) {
  std::error_code failure;
  const fs::path current = fs::current_path(failure);
  const fs::path exeDir = ExecutableFolder(argv0);
  const fs::path folder = FindGameFolder(failure ? fs::path(".") : current, exeDir);
  if (folder.empty()) {
    *error = "cannot find the game's data (image.kpk, or the image and edit folders); looked in";
    for (const fs::path& candidate : GameFolderCandidates(current, exeDir)) {
      *error += "\n  " + candidate.string();
    }
    return false;
  }
  if (chdir(folder.c_str()) != 0) {
    *error = "cannot enter the game folder " + folder.string() + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

const char* XdgUnset(const char* variable) {
  return variable == nullptr || variable[0] == '\0' ? "is not set" : "is not an absolute path";
}

std::string HomeProblem(const char* home) {
  if (home == nullptr || home[0] == '\0') {
    return "HOME is not set";
  }
  if (home[0] != '/') {
    return std::string("HOME (") + home + ") is not an absolute path";
  }
  std::error_code error;
  if (!fs::is_directory(home, error)) {
    return std::string("the home folder ") + home + " (HOME) does not exist";
  }
  return "";
}

std::string SaveFolderFor(const fs::path& gameFolder, const char* xdgDataHome, const char* home,
                          std::string* problem) {
  const fs::path folder = gameFolder.lexically_normal();
  // Where the system has a place for a player's files, the game uses it.
  if (std::string system = SystemSaveFolder(folder); !system.empty()) {
    return system;
  }
  const fs::path named = folder.filename().empty() ? folder.parent_path() : folder;
  const fs::path above = named.parent_path();
  const bool installed =
      named.filename() == "korvane" &&
      (above.filename() == "share" ||
       (above.filename() == "games" && above.parent_path().filename() == "share"));
  if (!installed) {
    // Absolute, so that a message about a save names the file wherever the
    // player stands.
    return (named / "save").string();
  }
  // XDG base directories must be absolute; a relative one is ignored. The
  // XDG folder itself may still be made; a home folder never is.
  if (xdgDataHome != nullptr && xdgDataHome[0] == '/') {
    return (fs::path(xdgDataHome) / "korvane").string();
  }
  const std::string homeProblem = HomeProblem(home);
  if (homeProblem.empty()) {
    return (fs::path(home) / ".local" / "share" / "korvane").string();
  }
  if (problem != nullptr) {
    *problem = homeProblem + " and XDG_DATA_HOME " + XdgUnset(xdgDataHome) +
               ", and an installed game never writes into its data folder " + named.string();
  }
  return "";
}

bool KeepSavesOutOfInstalledData(std::string* problem) {
  std::error_code error;
  const fs::path here = fs::current_path(error);
  if (error) {
    return true;
  }
  const std::string folder =
      SaveFolderFor(here, std::getenv("XDG_DATA_HOME"), std::getenv("HOME"), problem);
  if (folder.empty()) {
    SetNoSaveFolder();
    return false;
  }
  if (folder != (here / "save").string()) {
    SetSaveFolder(folder);
  }
  return true;
}
