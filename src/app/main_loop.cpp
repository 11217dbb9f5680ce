#include "app/main_loop.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "app/boards_play.h"
#include "app/online_play.h"
#include "app/options_play.h"
#include "app/replay.h"
#include "app/settings.h"
#include "app/theatre.h"
#include "assets/image_bank.h"
#include "assets/image_catalogue.h"
#include "assets/sound_bank.h"
#include "assets/sound_catalogue.h"
#include "core/globals.h"
#include "core/input.h"
#include "data/game_folder.h"
#include "data/score_table.h"
#include "enemies/enemy_holder.h"
#include "platform/datafile.h"
#include "platform/draw.h"
#include "platform/input.h"
#include "platform/sound.h"
#include "platform/window.h"
#include "play/play_step.h"
#include "view/boards_scene.h"
#include "view/options_screen.h"
#include "view/pause_overlay.h"
#include "view/result_scene.h"
#include "view/title_scene.h"
#include "view/world_draw.h"
#include "world/world.h"

namespace {

constexpr int kWindowIconResource = 101;

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Times one update and one draw call into the App's frame timing.
template <typename Update, typename Draw>
void TimedStep(App* app, Update update, Draw draw) {
  const Clock::time_point start = Clock::now();
  update();
  const Clock::time_point drawStart = Clock::now();
  app->lastUpdateSeconds = std::chrono::duration<double>(drawStart - start).count();
  draw();
  app->lastDrawSeconds = SecondsSince(drawStart);
}

void TitleStep(App* app) {
  TimedStep(
      app, [&] { UpdateTitle(app->title); },
      [&] {
        DrawTitle(app->title);
        const int overlay = TitleOverlayOpacity(app->title);
        DrawTitleKeyHint(overlay >= 255 ? 0 : 255 - (overlay < 0 ? 0 : overlay));
      });
  if (app->transitionLatch) {
    return;
  }
  const TitleScene& title = *app->title;
  if (title.fadeOutCountdown <= 0 && title.chosenItem == 0) {
    ResetWorld(app->world);
    app->scene = SceneId::Play;
  } else if (title.fadeOutCountdown <= 0 && title.chosenItem >= 3 && title.chosenItem <= 5) {
    StartPractice(app->world, title.chosenItem - 2);
    app->scene = SceneId::Play;
  } else if (TitleChoice(app->title) == 2) {
    app->quitRequested = true;
  } else if (TitleAsksForBoards(*app)) {
    OpenBoardsScreen(app);
  }
  app->transitionLatch = true;
}

void PlayStep(App* app) {
  TimedStep(
      app, [&] { UpdatePlayFrame(app->world); },
      [&] {
        if (app->drawWorld) {
          DrawWorld(app->world);
        }
      });
  switch (FinishPlayFrame(app->world, &app->transitionLatch)) {
    case PlayExit::ToTitle:
      EnterTitle(app->title);
      app->scene = SceneId::Title;
      break;
    case PlayExit::PracticeClear:
      OpenResult(app->result, app->world->flowState - PracticeClear1 + 1);
      app->scene = SceneId::Result;
      break;
    case PlayExit::AllClear:
      OpenResult(app->result, 4);
      app->scene = SceneId::Result;
      break;
    case PlayExit::Stay:
      break;
  }
}

// Decides whether this frame of stage play is paused, before any counter
// moves: the frame the pause key goes down is the first frame that stands
// still, and the frame it goes down again runs the World as the next frame
// would have run without the pause.
bool PauseStep(App* app) {
  const bool active = IsWindowActive() != 0;
  const bool focusLost = app->windowActive && !active;
  app->windowActive = active;
  if (app->scene != SceneId::Play) {
    return false;
  }
  const bool pausePressed = pauseHeld == 1;
  if (!app->paused && (pausePressed || focusLost)) {
    app->paused = true;
    SetSoundsPaused(1);
  } else if (app->paused && pausePressed) {
    app->paused = false;
    SetSoundsPaused(0);
  }
  return app->paused;
}

void DrawPausedFrame(App* app) {
  // Drawing explosions turns the catalogue's sheet counter; a paused frame
  // gives it back, so the frames after the pause look as they would have.
  const int explosionSheet = TheImageBank != nullptr ? TheImageBank->explosionSheet : 0;
  DrawPausedWorld(app->world);
  if (TheImageBank != nullptr) {
    TheImageBank->explosionSheet = explosionSheet;
  }
  DrawPauseOverlay();
  app->lastUpdateSeconds = 0.0;
  app->lastDrawSeconds = 0.0;
}

void ResultStep(App* app) {
  TimedStep(
      app, [&] { UpdateResult(app->result); }, [&] { DrawResult(app->result); });
  if (!app->transitionLatch) {
    // The World is left as the cleared game left it; the next start resets it.
    if (app->result->phase == 0) {
      EnterTitle(app->title);
      app->scene = SceneId::Title;
    }
    app->transitionLatch = true;
  }
}

// Adds what is wrong with `path` to `problems` unless an earlier file had
// the same trouble: a missing archive is named once, not once per picture.
void NoteProblem(const char* path, const char* whenReadable, std::vector<std::string>* problems) {
  std::string problem = DataFileProblem(path);
  if (problem.empty()) {
    problem = std::string(path) + " " + whenReadable;
  }
  for (const std::string& known : *problems) {
    if (known == problem) {
      return;
    }
  }
  problems->push_back(problem);
}

// Names every picture that did not load; true when all did.
bool ReportMissingPictures(const ImageBank* bank) {
  if (bank == nullptr) {
    std::fprintf(stderr, "korvane: out of memory for the pictures\n");
    return false;
  }
  std::vector<std::string> problems;
  for (int i = 0; i < kPictureCount; ++i) {
    const PictureEntry& entry = kPictureCatalogue[i];
    for (int cell = 0; cell < entry.cells; ++cell) {
      if (ImageOf(bank, static_cast<Pic>(i), cell) <= 0) {
        NoteProblem(entry.path, "is damaged: it does not decode into the picture the game needs",
                    &problems);
        break;
      }
    }
  }
  // A folder of loose pictures may lack them all: the first few say enough.
  constexpr std::size_t kNamedAtMost = 10;
  for (std::size_t i = 0; i < problems.size() && i < kNamedAtMost; ++i) {
    std::fprintf(stderr, "korvane: %s\n", problems[i].c_str());
  }
  if (problems.size() > kNamedAtMost) {
    std::fprintf(stderr, "korvane: and %zu more pictures\n", problems.size() - kNamedAtMost);
  }
  if (!problems.empty()) {
    std::fprintf(stderr, "korvane: cannot show the game without its pictures\n");
  }
  return problems.empty();
}

// Keeps the pictures that load behind the title coming: a few textures a
// frame on the title and result screens, all that is left before a frame of
// stage play, so play never waits on a picture. False when one turned out
// damaged and the game must stop.
bool LoadPicturesBehind(App* app) {
  // A slice of the frame's 16.7 ms that the title, drawing little, can spare.
  constexpr double kTextureBudgetMs = 4.0;
  if (app->scene == SceneId::Play) {
    FinishImageLoads();
  } else {
    PumpImageLoads(kTextureBudgetMs);
  }
  const std::vector<std::string> failed = TakeFailedImageLoads();
  if (failed.empty() || !app->strictPictures) {
    return true;
  }
  for (const std::string& path : failed) {
    std::fprintf(stderr,
                 "korvane: %s is damaged: it does not decode into the picture the game needs\n",
                 path.c_str());
  }
  std::fprintf(stderr, "korvane: cannot show the game without its pictures\n");
  app->picturesFailed = true;
  return false;
}

// Names every sound that did not load; the game plays on without them.
void ReportMissingSounds(const SoundBank* bank) {
  if (bank == nullptr) {
    return;
  }
  std::vector<std::string> problems;
  for (int i = 0; i < kMusicCount; ++i) {
    if (MusicHandle(bank, static_cast<Music>(i)) <= 0) {
      NoteProblem(kMusicPaths[i], "is damaged: it is no Ogg Vorbis sound", &problems);
    }
  }
  for (int i = 0; i < kEffectCount; ++i) {
    if (EffectHandle(bank, static_cast<Sfx>(i)) <= 0) {
      NoteProblem(kEffectPaths[i], "is damaged: it is no Ogg Vorbis sound", &problems);
    }
  }
  for (const std::string& problem : problems) {
    std::fprintf(stderr, "korvane: %s; the game plays on without that sound\n", problem.c_str());
  }
}

// The one point of the frame where input is taken: as late before the
// frame's present as its work allows, with the window's messages (and so the
// keys that went down) fetched right then. False once the program must end.
bool AwaitInputMoment() {
  WaitForInputMoment();
  return PumpMessages() == 0;
}

}  // namespace

namespace {

// The World's records are built while the platform opens the window and the
// sound device, which mostly wait on the display server: on two cores that
// takes their cost off the first frame. The page has a single thread.
struct WorldBuild {
  World* block = nullptr;
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  void Start() {}
  World* Finish() {
    return FinishWorld(AllocateWorld());
  }
#else
  std::thread worker;
  void Start() {
    worker = std::thread([this] { block = AllocateWorld(); });
  }
  World* Finish() {
    worker.join();
    return FinishWorld(block);
  }
#endif
};

}  // namespace

App* StartUp(StartUpMode mode) {
  const bool game = mode == StartUpMode::Game;
  WorldBuild worldBuild;
  worldBuild.Start();
  SetWindowIconResource(kWindowIconResource);
  SetWindowedMode(1);
  if (PlatformInit() != 0 && game) {
    std::fprintf(stderr, "korvane: %s\n", PlatformInitError());
    DestroyWorld(worldBuild.Finish());
    App* failed = new App{};
    failed->startFailed = true;
    return failed;
  }
  SetDrawTargetBack();
  SetWindowTitle("Korvane");
  SetArchiveKey(GameArchiveKey());
  if (GetJoypadCount() == 1) {
    padPresent = 1;
  }

  // The three scenes live for the whole run; the App is the entry function's
  // frame, moved to the heap with them so the World's 50 MB never sit on a
  // stack.
  App* app = new App{};
  app->quitRequested = false;
  app->drawWorld = true;
  app->scene = SceneId::Title;
  app->title = new TitleScene{};
  ConstructTitle(app->title);
  app->world = worldBuild.Finish();
  app->result = new ResultScene{};
  ConstructResult(app->result);
  app->boards = new BoardsScene();
  app->paused = false;
  app->windowActive = IsWindowActive() != 0;
  app->replay = new ReplayState{};
  app->replay->recordRuns = game;
  ReplayGuardDisplayLoss(app);
  app->settings = new Settings{};
  app->options = new OptionsScreen{};
  app->optionsOpen = false;
  app->optionsKeyDown = false;

  app->strictPictures = game;
  TheImageBank = CreateImageBank();
  if (game && !ReportMissingPictures(TheImageBank)) {
    app->startFailed = true;
    return app;
  }
  EnemyHolder = CreateEnemyHolder();
  TheSoundBank = CreateSoundBank();
  if (game) {
    ReportMissingSounds(TheSoundBank);
  }
  BossActive = 0;
  for (int i = 0; i < 3; ++i) {
    LoadScoreTable(&app->title->rankings[i], i + 1);
  }

  app->running = app->world != nullptr && PumpMessages() == 0;
  return app;
}

bool RunFrame(App* app) {
  if (!app->running) {
    return false;
  }
  app->running = false;
  if (PresentFrame() != 0) {
    return false;
  }
  if (ClearDrawTarget() != 0) {
    return false;
  }
  ReadInputAtOnce(TheatreRuns(*app));
  if (!AwaitInputMoment()) {
    return false;
  }
  // A replay hands in this frame's keys before they are read; a paused frame
  // neither records nor moves the replay on.
  ReplayBeforeSnapshot(app);
  InputReading input;
  ReadInput(&input);
  CountPauseKey(input);
  OptionsInput optionsInput;
  ReadOptionsInput(input, &optionsInput);
  const bool optionsKey = OptionsKeyPressed(app, input);
  if (app->optionsOpen) {
    // Over the title the counters keep counting, so a key held while the
    // screen closes decides nothing there; over a pause they stand still
    // with the World.
    const bool fromPause = app->options->fromPause;
    if (!fromPause) {
      ApplyInput(input);
    }
    const bool escape = fromPause ? input.keys[kKeyEscape] != 0 : keyHeld[kKeyEscape] == 1;
    if (escape && !OptionsTakesEveryKey(app->options)) {
      return false;
    }
    if (!fromPause && !LoadPicturesBehind(app)) {
      return false;
    }
    OptionsFrame(app, optionsInput);
    if (!fromPause) {
      OnlineAfterFrame(app);
    }
    app->lastUpdateSeconds = 0.0;
    app->lastDrawSeconds = 0.0;
    if (PumpMessages() != 0) {
      return false;
    }
    app->running = true;
    return true;
  }
  if (TheatreRuns(*app)) {
    if (!LoadPicturesBehind(app) || !TheatreFrame(app, input)) {
      return false;
    }
    if (PumpMessages() != 0) {
      return false;
    }
    app->running = true;
    return true;
  }
  if (PauseStep(app)) {
    // Escape was up in the last played frame, or the loop would have ended:
    // down now, it has just gone down.
    if (input.keys[kKeyEscape] != 0 && !LeaveWatchedReplay(app)) {
      return false;
    }
    if (optionsKey) {
      OpenOptionsScreen(app, optionsInput, true);
      OptionsFrame(app, optionsInput);
    } else {
      DrawPausedFrame(app);
    }
    if (PumpMessages() != 0) {
      return false;
    }
    app->running = true;
    return true;
  }
  ApplyInput(input);
  const bool escapeTaken = BoardsBeforeStep(app);
  if (keyHeld[kKeyEscape] == 1 && !escapeTaken) {
    return false;
  }
  ReleaseTransitionLatch(&app->transitionLatch);

  if (!LoadPicturesBehind(app)) {
    return false;
  }
  // The options open from the title at rest, not once a choice is fading
  // out; the title itself stands still while they are open.
  if (app->scene == SceneId::Title && optionsKey && app->title->chosenItem == -1 &&
      !app->transitionLatch) {
    OpenOptionsScreen(app, optionsInput, false);
    OptionsFrame(app, optionsInput);
    if (PumpMessages() != 0) {
      return false;
    }
    app->running = true;
    return true;
  }
  const SceneId sceneBefore = app->scene;
  switch (app->scene) {
    case SceneId::Title:
      TitleStep(app);
      break;
    case SceneId::Play:
      PlayStep(app);
      break;
    case SceneId::Result:
      ResultStep(app);
      break;
    case SceneId::Boards:
      BoardsStep(app);
      break;
  }
  ReplayAfterStep(app, sceneBefore);
  BoardsAfterFrame(app);
  OnlineAfterFrame(app);

  StepFrameClock();
  if (app->quitRequested) {
    return false;
  }
  if (PumpMessages() != 0) {
    return false;
  }
  app->running = true;
  return true;
}

void ShutDown(App* app) {
  ReplayQuit(app);
  CloseOnlinePlay(app);
  PlatformEnd();
  if (app->world != nullptr) {
    ResetWorld(app->world);
  }
  DestroyImageBank(TheImageBank);
  TheImageBank = nullptr;
  DestroyEnemyHolder(EnemyHolder);
  EnemyHolder = nullptr;
  // The platform has already released every sound; only the bank goes.
  DestroySoundBank(TheSoundBank);
  TheSoundBank = nullptr;
  if (app->world != nullptr) {
    DestroyWorld(app->world);
  }
  delete app->boards;
  delete app->result;
  delete app->title;
  delete app->replay;
  delete app->options;
  delete app->settings;
  delete app;
}
