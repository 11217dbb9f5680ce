// korvane-bot: plays the game headless with a bot at the keys and prints one
// JSON line per stage it clears.
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/main_loop.h"
#include "bot_brain.h"
#include "core/globals.h"
#include "data/game_folder.h"
#include "enemies/enemy.h"
#include "enemies/enemy_types.h"
#include "frame_driver.h"
#include "key_record.h"
#include "platform/headless.h"
#include "platform/input.h"
#include "platform/window.h"
#include "stage_stats.h"
#include "tool_options.h"
#include "world/data_fingerprint.h"
#include "world/world.h"

namespace {

// Plays a whole headless game, or one practice stage, with a bot choosing the keys each frame, and
// reports each cleared stage as a JSON line. main parses the options, opens its outputs early,
// moves into a scratch copy of the game directory and starts the app with a fixed seed. It then
// loops: choose keys from the previous frame's state, press and record them, run the frame, save
// any planned screenshot, write a state hash and feed the StageTracker. The loop ends on the
// result scene, the frame limit, an over-limit stage, a stage without events or a fall back to the
// title. The outputs are then finished and the scratch directory removed.
constexpr const char* kUsage = R"(Usage: korvane-bot [options]

Plays the game headless (no window, silent sound) with a bot at the keys and
prints one JSON line per stage on standard output: frames from the stage's
first play frame to its clear, the frame limit (the stage's length plus two
minutes), continues used, hits taken, stage score, total score, multiplier
peak, pickups collected and bullets cancelled by the sword.

Options:
  --game DIR        working directory to run in (its edit/, save/ and asset
                    archives); default: the current directory
  --bot KIND        plain: fires, lines up with its target, swings at bullet
                    clusters and answers yes to every continue; dodge (the
                    default): the same, but steers clear of bullets, beams and
                    enemy bodies first and picks up power-ups
  --seed S          the seed of the game's shared random generator and of
                    the bot's own whims (where it stands), default 1
  --practice N      play stage N (1..3) as the title's area choice would;
                    without it the bot starts a full game from the title and
                    plays all three stages
  --draw            draw every frame, as the game does (slower; without it
                    play frames skip drawing, which changes nothing in the
                    game's state)
  --frames N        stop after N frames, reporting the stages cleared by
                    then (for comparing the first frames of runs); exit
                    status 0 unless something else failed
  --hash FILE       write "FRAME HASH" for every frame: a 64-bit FNV-1a of the
                    frame's full state dump, for comparing runs
  --record-keys FILE
                    write the keys the bot held, as a korvane-sim --input
                    script (replay it with the same --seed and entry)
  --shots DIR       save PNG screenshots: stageN-play.png in the thick of each
                    stage, stageN-midboss.png and stageN-boss.png during each
                    boss fight
  --keep-save       play in the game directory itself, reading and adding to
                    its rankings in save/; without it the bot plays in a
                    scratch directory that links to the game directory's
                    files but starts with no rankings (so every run with the
                    same seed is the same run) and is removed at the end
  --version         print the version
  --help            this text

Exit status: 0 when every stage cleared within its limit; 1 when a stage ran
over its limit or the game left stage play otherwise; 2 for a bad option.
A summary with the frame rate goes to standard error.
)";

// The parsed command line. Empty strings mean the option was not given, and practice 0 means a
// full game from the title.
struct Options {
  std::string gameDir;
  BotKind bot = BotKind::Dodge;
  unsigned seed = 1;
  int practice = 0;
  bool draw = false;
  std::string hashFile;
  std::string recordFile;
  std::string shotsDir;
  bool keepSave = false;
  long long frames = 0;  // 0: play to the end
};

// Shared by ParseOptions and Fail so that failures carry the program name. argc and argv are
// filled in when parsing starts.
OptionReader args{"korvane-bot", 0, nullptr};

[[noreturn]] void Fail(const std::string& message) {
  OptionFail(args, message);
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  args.argc = argc;
  args.argv = argv;
  std::string arg;
  while (NextOption(&args, &arg)) {
    auto value = [] { return OptionValue(&args); };
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else if (arg == "--version") {
      std::printf("korvane-bot %s\n", GameVersion());
      std::exit(0);
    } else if (arg == "--game") {
      options.gameDir = value();
    } else if (arg == "--bot") {
      const std::string kind = value();
      if (kind == "plain") {
        options.bot = BotKind::Plain;
      } else if (kind == "dodge") {
        options.bot = BotKind::Dodge;
      } else {
        Fail("--bot takes plain or dodge, not \"" + kind + "\"");
      }
    } else if (arg == "--seed") {
      // The seed is range-checked as a long long before narrowing, so a negative or too-large
      // number is refused instead of wrapping.
      const long long seed = ParseWholeNumber(args, value(), "--seed");
      if (seed < 0 || seed > 4294967295LL) {
        Fail("--seed takes 0..4294967295");
      }
      options.seed = static_cast<unsigned>(seed);
    } else if (arg == "--practice") {
      const long long stage = ParseWholeNumber(args, value(), "--practice");
      if (stage < 1 || stage > 3) {
        Fail("--practice takes a stage 1..3");
      }
      options.practice = static_cast<int>(stage);
    } else if (arg == "--frames") {
      // At least 1 is required, because 0 stands for playing to the end.
      options.frames = ParseWholeNumber(args, value(), "--frames");
      if (options.frames < 1) {
        Fail("--frames must be at least 1");
      }
    } else if (arg == "--draw") {
      options.draw = true;
    } else if (arg == "--hash") {
      options.hashFile = value();
    } else if (arg == "--record-keys") {
      options.recordFile = value();
    } else if (arg == "--shots") {
      options.shotsDir = value();
    } else if (arg == "--keep-save") {
      options.keepSave = true;
    } else {
      Fail("unknown option " + arg);
    }
  }
  return options;
}

// Output files are opened, and the screenshot folder checked, before the
// run: a bad path is found out at once, not after a whole game.
FILE* OpenOutput(const std::string& path, const char* what) {
  FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) {
    // Fail does not return, so a null file is never handed back.
    Fail(std::string(what) + ": cannot write " + path + ": " + std::strerror(errno));
  }
  return file;
}

// Counts pickups by their sound: each recorded Play call for sound/power14.dat counts as one.
// Clearing the record afterwards keeps a call from being counted twice, so this is read once per
// frame, after the frame has run.
int PickupsCollectedSinceLastLook() {
  int n = 0;
  for (const SoundCall& call : RecordedSoundCalls()) {
    if (call.kind == SoundCallKind::Play && call.path == "sound/power14.dat") {
      n += 1;
    }
  }
  ClearRecordedSoundCalls();
  return n;
}

// The docs' pictures: one in the thick of each stage, one into each boss fight.
struct ShotPlanner {
  std::string dir;
  // The stage the flags below belong to; a new stage resets them all.
  int stage = 0;
  bool playTaken = false;
  int bossType = -1;         // boss-class enemy being fought, -1 between fights
  long long bossFrames = 0;  // frames since it appeared
  bool bossTaken = false;
  // Numbers the midboss pictures: the first is -midboss, the second -midboss2, and so on.
  int midbossesTaken = 0;
};

// A boss fight's picture waits this many frames into the fight, then for a
// busy screen, for the boss to be half beaten, or for the latest frame,
// whichever comes first, so a quickly beaten boss still gets its picture.
constexpr long long kBossShotEarliest = 60;
constexpr long long kBossShotLatest = 600;
// A stage's picture waits until this share of its length has run and for a
// busy screen; from the later share on, any screen with enemies does.
constexpr double kPlayShotShare = 0.2;
constexpr double kPlayShotFallbackShare = 0.6;
// The bullet count that makes a screen busy, used for both the stage picture and the boss
// pictures.
constexpr int kBusyBullets = 8;

// Returns the type of the first boss-class enemy that is not dying, or -1 if there is none.
// PlanShot treats any change in this value as the start or end of a fight.
int LiveBossType(const World& world) {
  for (int i = 0; i < world.enemyCount; ++i) {
    const Enemy& e = LiveEnemy(&world, i);
    if (IsBossClass(e.type) && e.deathTimer == 0) {
      return e.type;
    }
  }
  return -1;
}

// Decides, from the frame just run, whether the next frame is drawn and
// saved; returns the file name, or "" for none.
std::string PlanShot(ShotPlanner* plan, const World& world) {
  if (plan->dir.empty() || world.flowState != Playing) {
    return "";
  }
  // A new stage starts a fresh plan that keeps only the folder.
  if (world.stageNumber != plan->stage) {
    *plan = ShotPlanner{plan->dir, world.stageNumber};
  }
  const std::string prefix = plan->dir + "/stage" + std::to_string(plan->stage);
  const int boss = LiveBossType(world);
  // Any change of boss type, including the fight ending, restarts the frame count and allows a new
  // picture.
  if (boss != plan->bossType) {
    plan->bossType = boss;
    plan->bossFrames = 0;
    plan->bossTaken = false;
  }
  if (boss >= 0) {
    plan->bossFrames += 1;
    const Enemy* fought = nullptr;
    // Takes the first enemy of the fought type, dying or not, to read its hit points.
    for (int i = 0; i < world.enemyCount && fought == nullptr; ++i) {
      if (LiveEnemy(&world, i).type == boss) {
        fought = &LiveEnemy(&world, i);
      }
    }
    // Half beaten means hit points at or below half the maximum; for example, 150 of 300 counts.
    const bool halfBeaten = fought != nullptr && fought->hitPoints * 2 <= fought->maxHitPoints;
    // For example, a healthy boss with few bullets on screen is shot at its 600th frame, while
    // eight bullets on screen at frame 75 gives a picture at frame 75. Nothing is taken before
    // frame 60.
    const bool ready =
        plan->bossFrames >= kBossShotEarliest &&
        (world.bulletCount >= kBusyBullets || halfBeaten || plan->bossFrames >= kBossShotLatest);
    if (ready && !plan->bossTaken) {
      plan->bossTaken = true;
      // Stage bosses get the -boss name; every other boss-class enemy is counted as a midboss.
      if (IsStageBoss(boss)) {
        return prefix + "-boss.png";
      }
      plan->midbossesTaken += 1;
      return prefix + "-midboss" +
             (plan->midbossesTaken > 1 ? std::to_string(plan->midbossesTaken) : "") + ".png";
    }
    return "";
  }
  // The share of the stage that has run: FrameCounter over StageLengthFrames. For example, 1800 of
  // 9000 frames gives 0.2.
  const double played = static_cast<double>(FrameCounter) / StageLengthFrames(world);
  const bool busy =
      played >= kPlayShotShare && world.bulletCount >= kBusyBullets && world.enemyCount >= 2;
  const bool late = played >= kPlayShotFallbackShare && world.enemyCount >= 1;
  // At most one play picture is taken per stage. It is taken on a busy screen after 20% of the
  // stage, or on any screen with an enemy after 60%.
  if (!plan->playTaken && (busy || late)) {
    plan->playTaken = true;
    return prefix + "-play.png";
  }
  return "";
}

// Releasing every key first makes each frame's input exactly these keys. Shot is Z and sword is X.
void PressKeys(const BotKeys& keys) {
  HeadlessReleaseAllKeys();
  HeadlessSetKey(kKeyUp, keys.up);
  HeadlessSetKey(kKeyDown, keys.down);
  HeadlessSetKey(kKeyLeft, keys.left);
  HeadlessSetKey(kKeyRight, keys.right);
  HeadlessSetKey(kKeyZ, keys.shot);
  HeadlessSetKey(kKeyX, keys.sword);
}

using Clock = std::chrono::steady_clock;

// A working directory holding links to everything in the game directory
// except its rankings: the game reads and writes save/ relative to where it
// runs, and a run must neither see earlier runs' scores nor leave its own.
std::string MakeScratchGameDir(const std::string& gameDir) {
  namespace fs = std::filesystem;
  // Problems come back as error codes. A bad source folder fails like a bad option, while a failed
  // mkdtemp or link exits with status 1.
  std::error_code error;
  const fs::path source = fs::absolute(gameDir.empty() ? "." : gameDir, error);
  if (error || !fs::is_directory(source, error)) {
    Fail("cannot use game directory " + gameDir);
  }
  // mkdtemp fills in the trailing XXXXXX in place, so pattern becomes the path of the new folder.
  std::string pattern = (fs::temp_directory_path(error) / "korvane-bot-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::fprintf(stderr, "korvane-bot: cannot make a scratch directory: %s\n",
                 std::strerror(errno));
    std::exit(1);
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(source, error)) {
    // save is left out, so the game finds no rankings and writes any new ones inside the scratch
    // folder.
    if (entry.path().filename() == "save") {
      continue;
    }
    // source was made absolute, so the links stay valid after the chdir below.
    fs::create_symlink(entry.path(), fs::path(pattern) / entry.path().filename(), error);
    if (error) {
      std::fprintf(stderr, "korvane-bot: cannot link %s: %s\n", entry.path().c_str(),
                   error.message().c_str());
      std::exit(1);
    }
  }
  return pattern;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  const char* botName = options.bot == BotKind::Plain ? "plain" : "dodge";

  // Paths given on the command line are resolved against the starting folder, because the chdir
  // below changes the working directory.
  const std::string startDir = StartDirectory();
  FILE* hashOut = options.hashFile.empty()
                      ? nullptr
                      : OpenOutput(FromStartDirectory(startDir, options.hashFile), "--hash");
  if (!options.recordFile.empty()) {
    // The key record is written only at the end. Opening it now and closing it at once checks the
    // path up front.
    std::fclose(OpenOutput(FromStartDirectory(startDir, options.recordFile), "--record-keys"));
  }
  KeyRecord record;
  ShotPlanner shots;
  shots.dir = options.shotsDir.empty() ? "" : FromStartDirectory(startDir, options.shotsDir);
  if (!shots.dir.empty()) {
    RequireWritableFolder(args, shots.dir, "--shots");
  }
  // With --keep-save the run happens in the game directory itself; if none was given, it stays in
  // the current directory.
  const std::string scratchDir = options.keepSave ? "" : MakeScratchGameDir(options.gameDir);
  const std::string runDir = options.keepSave ? options.gameDir : scratchDir;
  if (!runDir.empty() && chdir(runDir.c_str()) != 0) {
    Fail("cannot enter game directory " + runDir);
  }
  // --keep-save on an installed data folder adds to the player's rankings,
  // where the installed game keeps them, never to the data folder.
  std::string noSaves;
  // A failure here is only reported; the run goes on.
  if (options.keepSave && !KeepSavesOutOfInstalledData(&noSaves)) {
    std::fprintf(stderr, "korvane-bot: rankings are not saved: %s\n", noSaves.c_str());
  }

  PlatformOptions platformOptions;
  platformOptions.headless = true;
  // The headless platform and the shared random seed are both set before StartUp builds the app,
  // so equal seeds start equal runs.
  SetPlatformOptions(platformOptions);
  FixSharedRandomSeed(options.seed);
  App* app = StartUp();
  if (options.practice != 0) {
    // Practice enters the stage directly, skipping the title's menus.
    EnterPracticeAsTitleWould(app, options.practice);
  }
  const int stagesToPlay = options.practice != 0 ? 1 : 3;

  Bot bot;
  bot.kind = options.bot;
  // The bot's own generator takes the same seed, so one seed fixes both the game and the bot's
  // whims.
  SeedBot(&bot, options.seed);
  StageTracker tracker;
  int stagesCleared = 0;
  int status = 0;
  std::string failure;
  long long frame = 0;
  std::string nextShot;
  const Clock::time_point start = Clock::now();
  // Sounds played during start-up are dropped, so pickups are counted only from the frames that
  // follow.
  ClearRecordedSoundCalls();
  while (true) {
    frame += 1;
    // The keys are chosen from the state the previous frame left, as a player would react to it.
    const BotKeys keys = app->scene == SceneId::Play ? PlayKeys(&bot, *app->world) : TitleKeys(bot);
    // PlayKeys stores its own last keys and TitleKeys does not, so the loop stores them here. This
    // keeps the shot taps alternating across scene changes.
    if (app->scene != SceneId::Play) {
      bot.last = keys;
    }
    PressKeys(keys);
    AppendKeys(&record, frame, keys);

    // The scene before the frame decides whether its results count as play, since the frame itself
    // may switch scenes.
    const SceneId sceneBefore = app->scene;
    // A frame whose picture was planned after the previous frame is drawn even without --draw,
    // then saved from the back buffer.
    const bool drawThis = options.draw || !nextShot.empty();
    if (!RunBotFrame(app, drawThis)) {
      failure = "the frame loop ended in frame " + std::to_string(frame);
      status = 1;
      break;
    }
    if (!nextShot.empty()) {
      if (!SaveBackBufferPng(nextShot.c_str())) {
        failure = "could not write " + nextShot;
        status = 1;
        break;
      }
      nextShot.clear();
    }
    if (hashOut != nullptr) {
      // One line per frame: the frame number and sixteen hex digits of the state hash.
      std::fprintf(hashOut, "%lld %016" PRIx64 "\n", frame, FrameStateHash(*app, frame));
    }
    // Read on every frame, in or out of play, so sounds never carry over into a later count.
    const int pickups = PickupsCollectedSinceLastLook();

    if (sceneBefore == SceneId::Play) {
      const World& world = *app->world;
      // Remembered so that the first frame of a stage can be caught below.
      const bool stageWasRunning = tracker.inStage;
      // A true result means the stage cleared this frame and its report is complete.
      if (TrackFrame(&tracker, world, pickups)) {
        WriteJsonLine(stdout, StageReportJson(tracker.report, botName, options.seed));
        stagesCleared += 1;
      } else if (!stageWasRunning && tracker.inStage && world.eventCount == 0) {
        // Start-up takes whatever folder it is given; a stage without events
        // would never clear, and saying so now beats waiting out its limit.
        failure = "stage " + std::to_string(world.stageNumber) +
                  " has no events: is the game directory's edit/ folder there?";
        status = 1;
        break;
      } else if (tracker.inStage && tracker.report.frames > tracker.report.limitFrames) {
        WriteJsonLine(stdout, StageReportJson(tracker.report, botName, options.seed));
        failure = "stage " + std::to_string(tracker.report.stage) + " did not clear within " +
                  std::to_string(tracker.report.limitFrames) + " frames";
        status = 1;
        break;
      }
      // The plan is made after this frame and carried out in the next one.
      nextShot = PlanShot(&shots, world);
    }
    // The result scene ends the run normally.
    if (app->scene == SceneId::Result) {
      break;
    }
    if (sceneBefore == SceneId::Play && app->scene == SceneId::Title) {
      failure = "the game went back to the title in frame " + std::to_string(frame);
      status = 1;
      break;
    }
    // frame starts at 1, so a limit of 0 never matches and the run plays to the end.
    if (frame == options.frames) {
      break;
    }
  }
  // A run stopped by --frames reports what it cleared by then and is not failed for the stages
  // left.
  const bool cutShort = options.frames != 0 && frame == options.frames;
  if (status == 0 && !cutShort && stagesCleared != stagesToPlay) {
    failure = "cleared " + std::to_string(stagesCleared) + " of " + std::to_string(stagesToPlay) +
              " stages";
    status = 1;
  }

  // Wall time since the loop began; the rate falls back to 0 if no time was measured.
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::fprintf(stderr, "korvane-bot: %s bot, seed %u: %lld frames in %.1f s (%.0f frames/s)\n",
               botName, options.seed, frame, seconds,
               seconds > 0.0 ? static_cast<double>(frame) / seconds : 0.0);
  if (!failure.empty()) {
    std::fprintf(stderr, "korvane-bot: %s\n", failure.c_str());
  }
  // Buffered hash lines can still fail to write at close, which counts as a failure.
  if (hashOut != nullptr && std::fclose(hashOut) != 0) {
    std::fprintf(stderr, "korvane-bot: could not finish %s\n", options.hashFile.c_str());
    status = 1;
  }
  if (!options.recordFile.empty()) {
    const std::string path = FromStartDirectory(startDir, options.recordFile);
    // The record is written even after a failed run, so the failure can be replayed.
    if (!WriteKeyRecord(record, path)) {
      std::fprintf(stderr, "korvane-bot: cannot write %s\n", path.c_str());
      status = 1;
    }
  }
  ShutDown(app);
  if (!scratchDir.empty()) {
    // Removes the links and the rankings written here, never what they point at.
    std::error_code error;
    std::filesystem::remove_all(scratchDir, error);
  }
  return status;
}
