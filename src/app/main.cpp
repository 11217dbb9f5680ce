// Korvane: the game. It finds the folder that holds its data ("edit", the
// asset archives), wherever it was started from, and runs there with the
// player's settings file applied; it keeps its rankings and replays in the
// save folder (data/game_folder.h says where). With --replay FILE it plays a
// recorded run in the window instead of reading the player.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/main_loop.h"
#include "app/online_play.h"
#include "app/replay.h"
#include "app/settings.h"
#include "data/game_folder.h"
#include "data/save_folder.h"
#include "online/submit_command.h"

namespace {

constexpr const char* kUsage = R"(Usage: korvane [--replay FILE | --submit FILE [--wait SECONDS]]

Plays Korvane. Every run is recorded as a replay in the save folder's
"replays" folder (the last 10 and the best of each stage are kept).

  --replay FILE  play a recorded run back in the window (Escape stops it)
                 and say whether it ended with the recorded score
  --submit FILE  send a saved replay to the settings' server (no window),
                 wait for its check and print the outcome and its rank;
                 exit 0 accepted, 1 rejected, 2 a bad file or no server,
                 3 no verdict in time
  --wait SECONDS how long --submit waits for the check (default 120)
  --download-run N FILE
                 fetch run N's replay from the settings' server into FILE
  --version      print the version
  --help         this text

Exit status: 0; 1 when the game cannot start or a replay played otherwise
than recorded; 2 for a bad command line or a replay that cannot be played
(missing, damaged, cut short, from another version or other stage data).
)";

[[noreturn]] void Refuse(const std::string& message) {
  std::fprintf(stderr, "korvane: %s\n", message.c_str());
  std::exit(2);
}

// The value after option argv[i], as the usage writes it: there must be
// one, and another option is no value (`--submit --wait 0 FILE` would
// otherwise send a file named "--wait").
const char* ValueOf(int argc, char** argv, int i, const char* option, const char* usage) {
  if (i + 1 >= argc || std::strncmp(argv[i + 1], "--", 2) == 0) {
    Refuse(std::string(option) + " needs " + usage + " (see korvane --help)");
  }
  return argv[i + 1];
}

// Where --download-run writes: a folder that is not there is named, not
// made, so a mistyped path leaves nothing behind.
void CheckFolderOf(const std::string& file) {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::absolute(file, error).parent_path();
  if (!std::filesystem::is_directory(folder, error)) {
    Refuse("--download-run cannot write " + file + ": the folder " + folder.string() +
           " does not exist");
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string replayPath;
  std::string submitPath;
  double waitSeconds = 120.0;
  long long downloadRun = 0;
  std::string downloadPath;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("korvane %s\n", GameVersion());
      return 0;
    }
    if (std::strcmp(argv[i], "--replay") == 0 && i + 1 == argc) {
      Refuse("--replay needs a file: korvane --replay FILE");
    }
    if (std::strcmp(argv[i], "--replay") == 0 && !replayPath.empty()) {
      Refuse("--replay given twice: the game plays one replay");
    }
    if (std::strcmp(argv[i], "--replay") == 0) {
      replayPath = argv[++i];
    } else if (std::strcmp(argv[i], "--submit") == 0 && submitPath.empty()) {
      submitPath =
          ValueOf(argc, argv, i, "--submit", "a file: korvane --submit FILE [--wait SECONDS]");
      ++i;
    } else if (std::strcmp(argv[i], "--download-run") == 0 && downloadPath.empty()) {
      const char* usage = "a run number and a file: korvane --download-run N FILE";
      char* end = nullptr;
      downloadRun = std::strtoll(ValueOf(argc, argv, i, "--download-run", usage), &end, 10);
      ++i;
      if (end == argv[i] || *end != '\0' || downloadRun <= 0) {
        Refuse(std::string("--download-run takes a run number, not ") + argv[i]);
      }
      downloadPath = ValueOf(argc, argv, i, "--download-run", usage);
      ++i;
      CheckFolderOf(downloadPath);
    } else if (std::strcmp(argv[i], "--wait") == 0) {
      char* end = nullptr;
      waitSeconds = std::strtod(ValueOf(argc, argv, i, "--wait", "seconds: --wait SECONDS"), &end);
      ++i;
      if (end == argv[i] || *end != '\0' || !(waitSeconds > 0.0 && waitSeconds <= 3600.0)) {
        Refuse(std::string("--wait takes seconds from 1 to 3600, not ") + argv[i]);
      }
    } else {
      Refuse(std::string("unknown option ") + argv[i] + " (see korvane --help)");
    }
  }

  if ((!submitPath.empty()) + (!replayPath.empty()) + (!downloadPath.empty()) > 1) {
    Refuse("--submit, --replay and --download-run do not go together");
  }
  std::error_code ignored;
  if (!submitPath.empty() || !downloadPath.empty()) {
    // The file is named from where the player stands; the token lives in the
    // save folder.
    const std::string file =
        std::filesystem::absolute(submitPath.empty() ? downloadPath : submitPath, ignored).string();
    std::string problem;
    if (!EnterGameFolder(argv[0], &problem)) {
      std::fprintf(stderr, "korvane: %s\n", problem.c_str());
      return 2;
    }
    std::string noSaves;
    const std::string saveFolder =
        SaveFolderFor(std::filesystem::current_path(ignored), std::getenv("XDG_DATA_HOME"),
                      std::getenv("HOME"), &noSaves);
    // The token lives in the save folder: without one there is nothing to
    // sign the upload with.
    if (saveFolder.empty()) {
      std::fprintf(stderr, "korvane: cannot go online: %s\n", noSaves.c_str());
      return 2;
    }
    SetSaveFolder(saveFolder);
    const Settings settings = LoadUserSettings();
    const OnlineConfig config = OnlineConfigFor(settings.server, settings.name);
    if (!downloadPath.empty()) {
      return DownloadRunReplay(config, downloadRun, file, waitSeconds);
    }
    return SubmitReplayFile(config, file, waitSeconds);
  }

  // Read before the game folder becomes the working directory, so a path
  // relative to where the player stands works.
  Replay replay;
  if (!replayPath.empty()) {
    std::string problem;
    if (!LoadReplayFile(replayPath, &replay, &problem) || !ReplayVersionMatches(replay, &problem)) {
      Refuse("the replay " + replayPath + " cannot be played: " + problem);
    }
  }

  std::string error;
  if (!EnterGameFolder(argv[0], &error)) {
    std::fprintf(stderr, "korvane: %s\n", error.c_str());
    return 1;
  }
  // The stage data is known now: a replay of other data is refused before
  // any window opens.
  if (!replayPath.empty() && !ReplayDataMatches(replay, &error)) {
    Refuse("the replay " + replayPath + " cannot be played: " + error);
  }
  std::string noSaves;
  const std::string saveFolder =
      SaveFolderFor(std::filesystem::current_path(ignored), std::getenv("XDG_DATA_HOME"),
                    std::getenv("HOME"), &noSaves);
  if (saveFolder.empty()) {
    SetNoSaveFolder();
    std::fprintf(stderr, "korvane: rankings and replays are not saved: %s\n", noSaves.c_str());
  } else {
    SetSaveFolder(saveFolder);
  }
  // The window and sound settings apply to a replay too; it brings its own
  // keys.
  const Settings settings = LoadUserSettings();
  ApplySettings(settings);
  App* app = StartUp(StartUpMode::Game);
  if (app->startFailed) {
    ShutDown(app);
    return 1;
  }
  // The options screen starts from these and saves into the same file.
  *app->settings = settings;
  app->settingsPath = SettingsPath();
  // A replay watched is no run of the player's: nothing is sent then.
  if (settings.online && replayPath.empty()) {
    OpenOnlinePlay(app, OnlineConfigFor(settings.server, settings.name));
  }
  if (!replayPath.empty() && !StartPlayback(app, replay, &error)) {
    ShutDown(app);
    Refuse("the replay " + replayPath + " cannot be played: " + error);
  }
  while (RunFrame(app)) {
  }
  int status = 0;
  if (!replayPath.empty() && app->replay->run.branchFrame != 0) {
    std::printf("korvane: took the ship over from %s at frame %u\n", replayPath.c_str(),
                app->replay->run.branchFrame);
  } else if (!replayPath.empty()) {
    std::string summary;
    // A viewer who stops the replay with Escape has seen nothing go wrong.
    const bool matches = PlaybackMatches(*app, &summary);
    status = matches || !app->replay->finished ? 0 : 1;
    std::printf("korvane: replay %s: %s\n", replayPath.c_str(), summary.c_str());
  }
  if (app->picturesFailed) {
    status = 1;
  }
  ShutDown(app);
  return status;
}
