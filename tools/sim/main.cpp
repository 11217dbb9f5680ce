// korvane-sim: runs the game's own frame loop without a window, with
// scripted input, JSON state dumps, screenshots and a timing summary.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/boards_play.h"
#include "app/main_loop.h"
#include "app/online_play.h"
#include "app/replay.h"
#include "app/theatre.h"
#include "assets/image_bank.h"
#include "assets/image_catalogue.h"
#include "assets/sound_bank.h"
#include "core/globals.h"
#include "data/game_folder.h"
#include "data/save_folder.h"
#include "input_script.h"
#include "latency_probe.h"
#include "online/outbox.h"
#include "platform/draw.h"
#include "platform/headless.h"
#include "platform/window.h"
#include "state_dump.h"
#include "tool_options.h"
#include "view/result_scene.h"
#include "world/data_fingerprint.h"
#include "world/world.h"

namespace {

// Printed as it stands by --help. The options listed here are kept apart from ParseOptions, so
// both need changing together.
constexpr const char* kUsage = R"(Usage: korvane-sim [options]

Runs the game's frame loop headless (no window, silent sound; or in a real
window with --window) from a game directory, with scripted input, and
reports what happened.

Options:
  --game DIR           working directory to run in (its edit/, save/ and
                       asset archives); default: the current directory, or
                       where the game finds its data when that holds none
                       (an installed game's rankings and replays go to
                       $XDG_DATA_HOME/korvane, never into its data folder)
  --frames N           stop after N frames (default 600)
  --input FILE         scripted input: lines "FROM-TO KEY..." with frames
                       counted from 1, inclusive ("F KEY..." for one frame);
                       keys: up down left right shot sword enter escape,
                       pause tab backspace boards (the B key), home end
                       keys circle (a watched replay's I and H), and pad.up
                       pad.down pad.left pad.right pad.shot pad.sword for a
                       joypad; a line "pads N" connects N joypads at
                       start-up; "#" starts a comment
  --seed S             fix the shared random generator's seed
  --dump-at F1,F2,...  print the state after these frames, one JSON object
                       per line on standard output
  --dump-every K       print the state after every K-th frame
  --screenshot F:FILE  save the frame drawn in frame F as a PNG (repeatable)
  --start              start a full game at stage 1 at once, as the title's
                       Start does
  --practice N         start a practice of stage N (1..3) at once, as the
                       title's area choice does
  --dump-lists         dumps also list every live enemy, player shot, enemy
                       bullet and effect, field by field
  --result MODE        open the result scene in mode 1..4 (rankings of stage
                       1..3, or the whole game with the credits first) on the
                       game directory's save/ instead of starting on the title
  --record FILE        record the run (--start, --practice, or one begun
                       from the title) as a replay into FILE and stop
                       when it ends
  --replay FILE        play a recorded run instead of the input script and
                       print its final score (status 1 when it differs from
                       the recorded one, 2 when the file cannot be played)
  --replay-speed X     watch the replay at X (1/4, 1/2, 1, 2, 4, 8 or 16)
                       times its speed, as the game's Up and Down set it
  --dump-run-end       print the state after the frame the recorded or
                       replayed run ended in
  --list-assets        load every picture and sound as the game does, print
                       one JSON object per asset, and exit
  --window             run in a real window paced at 60 Hz with sound, as
                       the game does, still fed by the input script
  --frame-times FILE   write one line per frame: its number, its own work
                       in ms (the frame less its waits for its input
                       moment and its 60 Hz slot) and the ms between its
                       present and the previous one (the spacing a player
                       sees)
  --late-frames FILE   write the number of every frame presented after its
                       1/60 s slot (or its retrace), one a line
  --latency FILE       with --window: press Up and Down in turn at random
                       moments within frames, as a keyboard would, and
                       write for each press when SDL had it and when the
                       first frame whose World read it was presented; the
                       last line on standard error sums them up
  --no-late-input      read the input right after the previous present, as
                       the game's late_input = no does, not as late as the
                       frame's work allows
  --server URL         play online against the scoreboard at URL, as the
                       game does with online = yes: a recorded run is sent
                       when it ends, the token and outbox live in the game
                       directory's save/, and the outbox goes at start;
                       headless, a frame on the boards screen (the B key)
                       first waits up to 10 s for the answers to what the
                       screen asked, so the input script meets the same
                       screen however fast the server answers (the game
                       and --window never wait)
  --player NAME        the name to register with --server (default Player)
  --online-wait S      before exiting, wait up to S seconds (default 30)
                       for every run to be settled or back in the outbox
  --version            print the version
  --help               this text

At the end it says on standard error why it stopped (the frame loop ended:
Escape, shut down, window closed; or the frame limit) and the mean and worst
time of the scenes' update and draw steps.
)";

// Holds the parsed command line. For resultMode and practice, 0 means not asked for, and
// replaySpeed is an index into the theatre's speeds, not a factor. screenshots maps a frame to
// every file to be saved after it.
struct Options {
  std::string gameDir;
  long long frames = 600;
  std::string inputFile;
  bool seedGiven = false;
  unsigned seed = 0;
  std::set<long long> dumpAt;
  long long dumpEvery = 0;
  std::map<long long, std::vector<std::string>> screenshots;
  int resultMode = 0;
  bool start = false;
  int practice = 0;
  bool dumpLists = false;
  bool listAssets = false;
  bool window = false;
  std::string frameTimes;
  std::string latencyFile;
  std::string lateFramesFile;
  bool lateInput = true;
  std::string recordFile;
  std::string replayFile;
  int replaySpeed = kTheatreNormalSpeed;
  bool dumpRunEnd = false;
  std::string server;
  std::string player = "Player";
  double onlineWait = 30.0;
};

// Caps --frames, and serves as the frame limit of a replay run, which ignores --frames.
constexpr long long kMostFrames = 1LL << 40;

// Is the one option reader that Fail and the Parse helpers all report through. ParseOptions sets
// its argc and argv before reading anything.
OptionReader args{"korvane-sim", 0, nullptr};

// Never returns. It is also used after parsing, for file and start-up errors in main.
[[noreturn]] void Fail(const std::string& message) {
  OptionFail(args, message);
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  args.argc = argc;
  args.argv = argv;
  std::string arg;
  while (NextOption(&args, &arg)) {
    // Takes the next argument each time it is called, so each branch below calls it exactly once.
    auto value = [] { return OptionValue(&args); };
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else if (arg == "--version") {
      std::printf("korvane-sim %s\n", GameVersion());
      std::exit(0);
    } else if (arg == "--game") {
      options.gameDir = value();
    } else if (arg == "--frames") {
      // Lets 0 through, so --frames 0 runs no frame at all: the loop test frame < frameLimit fails
      // at once.
      options.frames = ParseWholeNumber(args, value(), "--frames");
      if (options.frames < 0) {
        Fail("--frames must not be negative");
      }
      // At 60 frames a second this is over a thousand years of play.
      if (options.frames > kMostFrames) {
        Fail("--frames takes at most " + std::to_string(kMostFrames));
      }
    } else if (arg == "--input") {
      options.inputFile = value();
    } else if (arg == "--seed") {
      options.seedGiven = true;
      const long long seed = ParseWholeNumber(args, value(), "--seed");
      // Allows the range of an unsigned 32-bit value, so the cast below loses nothing.
      if (seed < 0 || seed > 0xFFFFFFFFLL) {
        Fail("--seed takes 0.." + std::to_string(0xFFFFFFFFLL));
      }
      options.seed = static_cast<unsigned>(seed);
    } else if (arg == "--dump-at") {
      // Treats each comma-separated item as a frame number; the set drops duplicates, so "5,5"
      // dumps frame 5 once.
      std::stringstream list(value());
      std::string item;
      while (std::getline(list, item, ',')) {
        options.dumpAt.insert(ParseFrameNumber(args, item, "--dump-at"));
      }
    } else if (arg == "--dump-every") {
      options.dumpEvery = ParseWholeNumber(args, value(), "--dump-every");
      if (options.dumpEvery < 1) {
        Fail("--dump-every must be at least 1");
      }
    } else if (arg == "--screenshot") {
      const std::string spec = value();
      const std::size_t colon = spec.find(':');
      // Splits at the first colon, so "12:shot.png" gives frame "12" and file "shot.png". Text
      // with no colon, or with nothing after it as in "12:", is refused.
      if (colon == std::string::npos || colon + 1 >= spec.size()) {
        Fail("--screenshot wants F:FILE.png");
      }
      // Checks the file before the frame number is parsed. Saves for the same frame build up, so
      // one frame can be written to several files.
      RequireWritableFile(args, spec.substr(colon + 1), "--screenshot");
      options.screenshots[ParseFrameNumber(args, spec.substr(0, colon), "--screenshot")].push_back(
          spec.substr(colon + 1));
    } else if (arg == "--result") {
      options.resultMode = static_cast<int>(ParseWholeNumber(args, value(), "--result"));
      if (options.resultMode < 1 || options.resultMode > 4) {
        Fail("--result takes a mode 1..4");
      }
    } else if (arg == "--start") {
      options.start = true;
    } else if (arg == "--practice") {
      const long long stage = ParseWholeNumber(args, value(), "--practice");
      if (stage < 1 || stage > 3) {
        Fail("--practice takes a stage 1..3");
      }
      options.practice = static_cast<int>(stage);
    } else if (arg == "--dump-lists") {
      options.dumpLists = true;
    } else if (arg == "--record") {
      options.recordFile = value();
      // A mistyped folder is refused, never made.
      RequireWritableFile(args, options.recordFile, "--record");
    } else if (arg == "--replay") {
      options.replayFile = value();
    } else if (arg == "--replay-speed") {
      const std::string speed = value();
      // Finds a speed by adding "x" to the given text and comparing it with each TheatreSpeedName.
      // If several names matched, the last index found would be kept.
      int found = -1;
      for (int i = 0; i < kTheatreSpeedCount; ++i) {
        if (speed + "x" == TheatreSpeedName(i)) {
          found = i;
        }
      }
      // Leaves the default kTheatreNormalSpeed in place only when the option is absent; a given
      // value that matches no name fails.
      if (found < 0) {
        Fail("--replay-speed takes 1/4, 1/2, 1, 2, 4, 8 or 16");
      }
      options.replaySpeed = found;
    } else if (arg == "--dump-run-end") {
      options.dumpRunEnd = true;
    } else if (arg == "--list-assets") {
      options.listAssets = true;
    } else if (arg == "--window") {
      options.window = true;
    } else if (arg == "--server") {
      options.server = value();
    } else if (arg == "--player") {
      options.player = value();
    } else if (arg == "--online-wait") {
      const long long seconds = ParseWholeNumber(args, value(), "--online-wait");
      if (seconds < 0 || seconds > 3600) {
        Fail("--online-wait takes 0 to 3600 seconds");
      }
      options.onlineWait = static_cast<double>(seconds);
    } else if (arg == "--frame-times") {
      options.frameTimes = value();
      RequireWritableFile(args, options.frameTimes, "--frame-times");
    } else if (arg == "--late-frames") {
      options.lateFramesFile = value();
      RequireWritableFile(args, options.lateFramesFile, "--late-frames");
    } else if (arg == "--no-late-input") {
      options.lateInput = false;
    } else if (arg == "--latency") {
      options.latencyFile = value();
      RequireWritableFile(args, options.latencyFile, "--latency");
    } else {
      Fail("unknown option " + arg);
    }
  }
  // Counts the options that choose the first scene. Two of them would each set where the first
  // frame starts, so more than one is refused.
  const int entries = (options.start ? 1 : 0) + (options.practice != 0 ? 1 : 0) +
                      (options.resultMode != 0 ? 1 : 0) + (options.replayFile.empty() ? 0 : 1);
  if (entries > 1) {
    Fail("--start, --practice, --result and --replay each choose where the run begins: give one");
  }
  // Refuses --latency without --window, because the probe needs a real window.
  if (!options.latencyFile.empty() && !options.window) {
    Fail("--latency measures a window: add --window");
  }
  return options;
}

// Reads the whole file as binary, so its text is returned unchanged. Every failure ends the
// program through Fail.
std::string ReadWholeFile(const std::string& path) {
  struct stat info;
  // Calls stat first so the message can carry errno's text for a missing or unreadable path.
  if (stat(path.c_str(), &info) != 0) {
    Fail("cannot read " + path + ": " + std::strerror(errno));
  }
  // Refuses anything that is not a regular file, such as a directory, before trying to open it.
  if (!S_ISREG(info.st_mode)) {
    Fail("cannot read " + path + ": not a file");
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Fail("cannot read " + path);
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) {
    Fail("cannot read " + path);
  }
  return buffer.str();
}

// Prints one JSON line per picture, then per music track, then per sound effect, each in catalogue
// index order. This relies on start-up having filled TheImageBank and TheSoundBank.
void ListAssets() {
  for (int i = 0; i < kPictureCount; ++i) {
    const PictureEntry& entry = kPictureCatalogue[i];
    bool loaded = true;
    // Counts a picture as loaded only when every one of its cells has a positive handle. Because
    // of &&, later cells are not asked for once one is missing.
    for (int cell = 0; cell < entry.cells; ++cell) {
      loaded = loaded && ImageOf(TheImageBank, static_cast<Pic>(i), cell) > 0;
    }
    int width = 0;
    int height = 0;
    // Takes the size from cell 0 alone, even when other cells failed to load.
    GetImageSize(ImageOf(TheImageBank, static_cast<Pic>(i), 0), &width, &height);
    JsonWriter json;
    json.BeginObject();
    json.FieldStr("path", entry.path);
    json.FieldStr("kind", "picture");
    json.FieldBool("loaded", loaded);
    json.Field("width", width);
    json.Field("height", height);
    json.Field("cells", entry.cells);
    json.EndObject();
    WriteJsonLine(stdout, json);
  }
  // Counts a sound as loaded when its handle is positive.
  auto printSound = [](const char* path, int handle) {
    JsonWriter json;
    json.BeginObject();
    json.FieldStr("path", path);
    json.FieldStr("kind", "sound");
    json.FieldBool("loaded", handle > 0);
    json.EndObject();
    WriteJsonLine(stdout, json);
  };
  for (int i = 0; i < kMusicCount; ++i) {
    printSound(kMusicPaths[i], MusicHandle(TheSoundBank, static_cast<Music>(i)));
  }
  for (int i = 0; i < kEffectCount; ++i) {
    printSound(kEffectPaths[i], EffectHandle(TheSoundBank, static_cast<Sfx>(i)));
  }
}

// Resident memory of this process in MiB, from the kernel's status file.
// A memory figure of /proc/self/status in MiB: "VmRSS:" now, "VmHWM:" the
// peak so far.
double StatusMiB(const char* key) {
  // Reads the number after `key` and divides it by 1024, since these lines give kB. For example,
  // "VmRSS:  20480 kB" gives 20.0.
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t length = std::strlen(key);
  while (std::getline(status, line)) {
    // Matches `key` only at the start of a line, so the key text must include its colon.
    if (line.compare(0, length, key) == 0) {
      return std::strtod(line.c_str() + length, nullptr) / 1024.0;
    }
  }
  // Returns 0 when the file cannot be read or has no such line.
  return 0.0;
}

double ResidentMiB() {
  return StatusMiB("VmRSS:");
}

using Clock = std::chrono::steady_clock;

// Adds up the seconds the update and draw steps took each frame and keeps the worst of each. The
// means are worked out only at the end, by dividing by `frames`.
struct Timing {
  double updateSum = 0.0;
  double updateWorst = 0.0;
  double drawSum = 0.0;
  double drawWorst = 0.0;
  long long frames = 0;

  void Add(double update, double draw) {
    updateSum += update;
    drawSum += draw;
    updateWorst = std::max(updateWorst, update);
    drawWorst = std::max(drawWorst, draw);
    frames += 1;
  }
};

}  // namespace

// Parses options, reads the script and replay, finds and enters the game folder, starts the app,
// and sets up the first scene and any recording, online play or playback. It then runs frames
// until a stop condition, reports on standard error, and returns 2 if any output failed, 1 if a
// replay differed, else 0.
int main(int argc, char** argv) {
  const Clock::time_point processStart = Clock::now();
  // Takes processStart before this, so every start-up figure includes option parsing.
  const Options options = ParseOptions(argc, argv);

  // Reads the script before the chdir below, so a relative --input path is read from where the
  // tool was started.
  InputScript script;
  if (!options.inputFile.empty()) {
    std::string error;
    if (!ParseInputScript(ReadWholeFile(options.inputFile), &script, &error)) {
      Fail(options.inputFile + ": " + error);
    }
  }

  // Takes the start directory before the chdir, so FromStartDirectory can later resolve output
  // paths against the place the tool was run from.
  const std::string startDir = StartDirectory();
  Replay replay;
  std::string replayError;
  if (!options.replayFile.empty() && !LoadReplayFile(options.replayFile, &replay, &replayError)) {
    Fail("the replay " + options.replayFile + " cannot be played: " + replayError);
  }
  // As the game does: a folder without the game's data is no place to run
  // (it would draw black frames and make a save/ folder there).
  // Without --game, an installed korvane-sim finds the installed data as the
  // game does; the current folder still comes first.
  std::string gameDir = options.gameDir.empty() ? "." : options.gameDir;
  // Searches for the data only when --game is absent and "." lacks it. An explicit --game is never
  // replaced, and a failed search leaves "." to be refused below.
  if (options.gameDir.empty() && !HoldsGameData(gameDir)) {
    std::error_code ignored;
    const std::filesystem::path found =
        FindGameFolder(std::filesystem::current_path(ignored), ExecutableFolder(argv[0]));
    if (!found.empty()) {
      gameDir = found.string();
    }
  }
  // Checks once more whatever folder was chosen, so both an explicit --game without data and a
  // failed search end here.
  if (!HoldsGameData(gameDir)) {
    Fail("cannot find the game's data (image.kpk, or the image and edit folders) in " + gameDir);
  }
  // Changes directory from here on, so every relative path the game opens is taken inside the game
  // folder.
  if (chdir(gameDir.c_str()) != 0) {
    Fail("cannot enter game directory " + options.gameDir);
  }
  // An installed data folder is never written into: rankings and replays go
  // where the installed game keeps them. A build's folder keeps its save/.
  std::string noSaves;
  // Prints a warning here rather than failing: the run goes on, only without saving.
  if (!KeepSavesOutOfInstalledData(&noSaves)) {
    std::fprintf(stderr, "korvane-sim: rankings and replays are not saved: %s\n", noSaves.c_str());
  }

  // Sets the mode before StartUp: headless unless --window. A window takes injected input, so the
  // script still drives it.
  PlatformOptions platformOptions;
  platformOptions.headless = !options.window;
  platformOptions.injectedInput = options.window;
  platformOptions.lateInput = options.lateInput;
  SetPlatformOptions(platformOptions);
  // Connects the script's joypads with no buttons held before start-up, so the game finds them
  // from its first frame.
  HeadlessSetPads(script.pads, 0);
  // Fixes the seed only with --seed; otherwise the shared generator is left as it is.
  if (options.seedGiven) {
    FixSharedRandomSeed(options.seed);
  }

  App* app = StartUp();
  // Treats an empty renderer name after StartUp as a failed window: it reports the platform's
  // error, shuts down, and exits with status 2.
  if (options.window && RendererName()[0] == '\0') {
    std::fprintf(stderr, "korvane-sim: --window: %s\n", PlatformInitError());
    ShutDown(app);
    return 2;
  }
  std::FILE* frameTimes = nullptr;
  if (!options.frameTimes.empty()) {
    // Opens the file after the chdir, so the path is resolved against the start directory, and
    // writes a header line first.
    const std::string path = FromStartDirectory(startDir, options.frameTimes);
    frameTimes = std::fopen(path.c_str(), "w");
    if (frameTimes == nullptr) {
      Fail("--frame-times: cannot write " + path + ": " + std::strerror(errno));
    }
    std::fprintf(frameTimes, "# frame work_ms interval_ms\n");
  }
  std::FILE* lateFrames = nullptr;
  if (!options.lateFramesFile.empty()) {
    const std::string path = FromStartDirectory(startDir, options.lateFramesFile);
    lateFrames = std::fopen(path.c_str(), "w");
    if (lateFrames == nullptr) {
      Fail("--late-frames: cannot write " + path + ": " + std::strerror(errno));
    }
  }
  // Ends the program here with --list-assets, after start-up has loaded the assets and before any
  // frame runs; status 2 means standard output failed.
  if (options.listAssets) {
    ListAssets();
    ShutDown(app);
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
      std::fprintf(stderr, "korvane-sim: could not write the list to standard output\n");
      return 2;
    }
    return 0;
  }
  // Replaces the first scene with the result scene before frame 1 runs.
  if (options.resultMode != 0) {
    OpenResult(app->result, options.resultMode);
    app->scene = SceneId::Result;
  }
  if (options.start || options.practice != 0) {
    // What the title does when its choice is taken: the World is reset in
    // that frame, the loop's clock step follows, and the stage's intro
    // starts with the next frame, with the transition latch set.
    if (options.start) {
      ResetWorld(app->world);
    } else {
      StartPractice(app->world, options.practice);
    }
    app->scene = SceneId::Play;
    app->transitionLatch = true;
    // Advances the frame counter once, wrapping at kFrameWrap, as the clock step after the title's
    // choice would.
    FrameCounter = (FrameCounter + 1) % kFrameWrap;
  }
  if (!options.recordFile.empty()) {
    // Records every run. With --start or --practice, the run already began above without the
    // title, so its start is marked here.
    app->replay->recordRuns = true;
    app->replay->recordFile = FromStartDirectory(startDir, options.recordFile);
    if (options.start || options.practice != 0) {
      ReplayRunBegan(app);
    }
  }
  if (!options.server.empty()) {
    OpenOnlinePlay(app, OnlineConfigFor(options.server, options.player));
  }
  // Starts playback only after recording and online setup. On failure the app is shut down before
  // Fail ends the program.
  if (!options.replayFile.empty() && !StartPlayback(app, replay, &replayError)) {
    ShutDown(app);
    Fail("the replay " + options.replayFile + " cannot be played: " + replayError);
  }
  if (!options.replayFile.empty()) {
    // Applies the speed only to a replay; without one, replaySpeed is unused.
    app->replay->theatre.speed = options.replaySpeed;
  }
  // Ignores --frames for a replay, which runs until the loop ends or kMostFrames.
  const long long frameLimit = options.replayFile.empty() ? options.frames : kMostFrames;
  LatencyProbe latency;
  if (!options.latencyFile.empty()) {
    std::string error;
    // Seeds the injector from --seed, or 1 without it, so the random press moments repeat from run
    // to run.
    if (!StartLatencyProbe(&latency, FromStartDirectory(startDir, options.latencyFile),
                           options.seedGiven ? options.seed : 1u, &error)) {
      Fail("--latency: " + error);
    }
  }

  // A screenshot or state dump that could not be written fails the run.
  bool outputFailed = false;
  Timing timing;
  double startUpMs = 0.0;
  double startUpMiB = 0.0;
  double firstPresentedMs = -1.0;
  double picturesReadyMs = -1.0;  // when the last picture loading behind the title was done
  // Runs no frame at all if start-up left the app not running.
  bool loopEnded = !app->running;
  long long frame = 0;
  std::vector<int> keys;
  Clock::time_point lastFrameEnd = Clock::now();
  double lastPresented = 0.0;
  long long lateSeen = 0;
  bool recordedRunEnded = false;
  // Runs each pass in this order: apply the script's input, run one frame, then take timings,
  // screenshots and dumps.
  while (!loopEnded && frame < frameLimit) {
    frame += 1;
    int padMask = 0;
    // Counts frames from 1 here, matching the script's numbering.
    HeldInFrame(script, frame, &keys, &padMask);
    // Releases every key and then sets the frame's keys again, so a key drops as soon as no span
    // covers the frame; the pads are set anew the same way.
    HeadlessReleaseAllKeys();
    for (int key : keys) {
      HeadlessSetKey(key, true);
    }
    HeadlessSetPads(script.pads, padMask);

    // Waits only when headless. A timeout is reported, but the frame still runs.
    if (!options.window && !WaitForBoardsAnswers(app, 10.0)) {
      std::fprintf(stderr, "korvane-sim: frame %lld: the boards screen's answers are late\n",
                   frame);
    }
    // Zeroes both figures so that a frame which does not set them adds zero to the timing instead
    // of the previous frame's value.
    app->lastUpdateSeconds = 0.0;
    app->lastDrawSeconds = 0.0;
    const Clock::time_point frameStart = Clock::now();
    loopEnded = !RunFrame(app);
    const Clock::time_point frameEnd = Clock::now();
    // Counts a run's end as a stop only with --record; otherwise the end of a run does not stop
    // the loop here.
    recordedRunEnded = !options.recordFile.empty() && app->replay->runEndedThisFrame;
    // Writes a single line when LateFrameCount rises, whatever the size of the rise.
    if (lateFrames != nullptr && LateFrameCount() > lateSeen) {
      // This frame began by presenting the previous one after its slot.
      lateSeen = LateFrameCount();
      std::fprintf(lateFrames, "%lld\n", frame - 1);
      std::fflush(lateFrames);
    }
    if (!options.latencyFile.empty()) {
      LatencyAfterFrame(&latency, frame);
    }
    timing.Add(app->lastUpdateSeconds, app->lastDrawSeconds);
    if (frameTimes != nullptr) {
      using Ms = std::chrono::duration<double, std::milli>;
      // Computes the frame's own work as the wall time of RunFrame less the time its present spent
      // waiting.
      const double work = Ms(frameEnd - frameStart).count() - LastPresentWaitSeconds() * 1000.0;
      // The spacing a player sees is between presents; the previous frame's
      // end would also count the difference between two frames' work.
      const double presented = LastPresentSeconds();
      // Falls back to the time since the previous frame's end until a present time has been seen;
      // for frame 1 that counts from just before the loop.
      std::fprintf(frameTimes, "%lld %.3f %.3f\n", frame, work,
                   lastPresented > 0.0 ? (presented - lastPresented) * 1000.0
                                       : Ms(frameEnd - lastFrameEnd).count());
      lastPresented = presented;
      // A script watching the file learns how far the run has got.
      std::fflush(frameTimes);
    }
    lastFrameEnd = frameEnd;
    // Measures start-up up to the end of the first frame, so it includes loading the assets and
    // running frame 1.
    if (frame == 1) {
      startUpMs = std::chrono::duration<double, std::milli>(Clock::now() - processStart).count();
      startUpMiB = ResidentMiB();
    }
    // Takes the first picture's present from frame 2: now minus how long ago the last present
    // returned.
    if (frame == 2 && options.window) {
      // This frame began by presenting the first one's picture.
      firstPresentedMs =
          std::chrono::duration<double, std::milli>(Clock::now() - processStart).count() -
          (PlatformNowSeconds() - LastPresentSeconds()) * 1000.0;
    }
    // Records the first frame after which no image loads are pending; once set, the figure is not
    // updated again.
    if (picturesReadyMs < 0.0 && PendingImageLoads() == 0) {
      picturesReadyMs =
          std::chrono::duration<double, std::milli>(Clock::now() - processStart).count();
    }

    // Saves the back buffer after the frame. A failed save does not stop the run, but the exit
    // status becomes 2.
    const auto shots = options.screenshots.find(frame);
    if (shots != options.screenshots.end()) {
      for (const std::string& file : shots->second) {
        const std::string path = FromStartDirectory(startDir, file);
        if (!SaveBackBufferPng(path.c_str())) {
          std::fprintf(stderr, "korvane-sim: could not write %s\n", path.c_str());
          outputFailed = true;
        }
      }
    }
    // Writes one line even when several conditions meet, for example a frame that is both in
    // --dump-at and a multiple of --dump-every.
    if (options.dumpAt.count(frame) != 0 ||
        (options.dumpEvery > 0 && frame % options.dumpEvery == 0) ||
        (options.dumpRunEnd && app->replay->runEndedThisFrame)) {
      JsonWriter json;
      DumpFrameState(json, frame, *app, options.dumpLists);
      WriteJsonLine(stdout, json);
    }
    // Breaks only after the screenshot and dump, so the frame the recorded run ended in is still
    // saved and dumped.
    if (recordedRunEnded) {
      break;
    }
  }

  // Checks the recorded run's end first, since that break leaves loopEnded false.
  if (recordedRunEnded) {
    std::fprintf(stderr, "korvane-sim: the recorded run ended in frame %lld\n", frame);
  } else if (loopEnded) {
    std::fprintf(stderr, "korvane-sim: the frame loop ended in frame %lld\n", frame);
  } else {
    std::fprintf(stderr, "korvane-sim: stopped after the frame limit of %lld frames\n", frame);
  }
  // Prints only the stop reason when no frame ran.
  if (timing.frames > 0) {
    std::fprintf(stderr,
                 "korvane-sim: start-up to the end of the first frame %.1f ms, resident %.1f MiB\n",
                 startUpMs, startUpMiB);
    if (firstPresentedMs >= 0.0) {
      std::fprintf(stderr, "korvane-sim: first frame presented in the window %.1f ms after start\n",
                   firstPresentedMs);
    }
    // A run shorter than the loading still says when it would have ended.
    const bool afterRun = picturesReadyMs < 0.0;
    // Finishes loads still pending after the last frame now, so a time can be given; that figure
    // then includes time after the loop.
    if (afterRun) {
      FinishImageLoads();
      picturesReadyMs =
          std::chrono::duration<double, std::milli>(Clock::now() - processStart).count();
    }
    std::fprintf(
        stderr, "korvane-sim: every picture ready %.1f ms after start%s; resident peak %.1f MiB\n",
        picturesReadyMs, afterRun ? " (finished after the last frame)" : "", StatusMiB("VmHWM:"));
    const double n = static_cast<double>(timing.frames);
    std::fprintf(stderr,
                 "korvane-sim: %lld frames; update mean %.3f ms, worst %.3f ms; draw mean %.3f ms, "
                 "worst %.3f ms\n",
                 timing.frames, timing.updateSum / n * 1000.0, timing.updateWorst * 1000.0,
                 timing.drawSum / n * 1000.0, timing.drawWorst * 1000.0);
  }
  // Prints the replay's final and recorded scores on standard output as one JSON line. A
  // difference gives exit status 1 unless some output also failed.
  bool replayDiffers = false;
  if (!options.replayFile.empty()) {
    std::string summary;
    replayDiffers = !PlaybackMatches(*app, &summary);
    std::printf("{\"finalScore\":%d,\"recordedScore\":%d,\"matches\":%s}\n",
                app->replay->finalScore, replay.finalScore, replayDiffers ? "false" : "true");
    std::fprintf(stderr, "korvane-sim: replay: %s\n", summary.c_str());
  }
  if (app->online != nullptr) {
    // A run cut short by the frame limit is saved now, as quitting would.
    if (app->replay->recording) {
      // Closes a recording still open when the loop stopped, so that run can go online too.
      ReplayQuit(app);
    }
    // Lets the wait time out: it only prints a message and does not change the exit status.
    if (!WaitForOnline(app, options.onlineWait)) {
      std::fprintf(stderr, "korvane-sim: online: still busy after %.0f s\n", options.onlineWait);
    }
    // Reports a run only when this session sent one, that is when onlineTicket is nonzero.
    if (app->onlineTicket != 0) {
      const RunReport report = RunReportOf(app->online, app->onlineTicket);
      std::fprintf(stderr, "korvane-sim: online: the run is %s (run %lld, rank %d)%s%s\n",
                   RunStandingName(report.standing), static_cast<long long>(report.runId),
                   report.rank, report.reason.empty() ? "" : ": ", report.reason.c_str());
    }
    std::fprintf(stderr, "korvane-sim: online: %zu runs in the outbox\n",
                 OutboxFiles(SavePath("outbox")).size());
  }
  // Reads the late-frame count before ShutDown and hands it to FinishLatencyProbe afterwards.
  const long long lateCount = LateFrameCount();
  ShutDown(app);
  // Counts a write error or a failed close of an output file as failed output, status 2.
  if (lateFrames != nullptr && (std::ferror(lateFrames) != 0 || std::fclose(lateFrames) != 0)) {
    std::fprintf(stderr, "korvane-sim: could not write %s\n", options.lateFramesFile.c_str());
    outputFailed = true;
  }
  // Finishes the probe after ShutDown; it stops the injector thread and prints its summary.
  if (!options.latencyFile.empty() && !FinishLatencyProbe(&latency, lateCount)) {
    outputFailed = true;
  }
  if (frameTimes != nullptr && (std::ferror(frameTimes) != 0 || std::fclose(frameTimes) != 0)) {
    std::fprintf(stderr, "korvane-sim: could not write %s\n", options.frameTimes.c_str());
    outputFailed = true;
  }
  // Flushes standard output last, so a failed dump or replay line is caught even if buffered.
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    std::fprintf(stderr, "korvane-sim: could not write the state dumps to standard output\n");
    outputFailed = true;
  }
  // Gives an output failure (2) precedence over a replay mismatch (1).
  return outputFailed ? 2 : (replayDiffers ? 1 : 0);
}
