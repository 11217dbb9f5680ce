#include "app/boards_play.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "app/main_loop.h"
#include "app/replay.h"
#include "app/settings.h"
#include "assets/sound_bank.h"
#include "core/globals.h"
#include "core/input.h"
#include "data/score_table.h"
#include "platform/input.h"
#include "platform/sound.h"
#include "view/boards_scene.h"
#include "view/title_scene.h"

namespace {

using Clock = std::chrono::steady_clock;

// What is being watched, for stderr: a board's run, or a file of the
// Replays page.
std::string WatchedName(const BoardsScene& boards) {
  if (boards.board == kReplaysPage) {
    return "the replay " + boards.replays.watching;
  }
  return "run " + std::to_string(boards.chosen.runId) + " by " + boards.chosen.name;
}

bool Watching(const App& app) {
  return app.replay != nullptr && app.replay->playing && app.replay->fromBoards;
}

// Back to the boards from a watched replay, whether it ended or was left:
// the player's keys, the rankings and the real pad come back, the stage's
// music stops, and stderr says how the run played.
void StopWatching(App* app) {
  ReplayState* st = app->replay;
  const std::string watched = WatchedName(*app->boards);
  std::string summary;
  const bool matches = PlaybackMatchesRecording(*st, &summary);
  if (!st->finished) {
    std::fprintf(stderr, "korvane: stopped watching %s after %llu frames\n", watched.c_str(),
                 static_cast<unsigned long long>(st->framesPlayed));
  } else {
    std::fprintf(stderr, "korvane: watched %s: %s%s\n", watched.c_str(), summary.c_str(),
                 matches ? "" : "; it did not play as recorded");
  }
  st->playing = false;
  st->fromBoards = false;
  st->replaysWatched += 1;
  OverrideGameKeys(nullptr);
  SetRankingsWritable(true);
  // The replay said whether a pad was in use; the player's own pad counts
  // again.
  padPresent = GetJoypadCount() == 1 ? 1 : 0;
  StopMusic(TheSoundBank);
  if (app->paused) {
    app->paused = false;
    SetSoundsPaused(0);
  }
  app->scene = SceneId::Boards;
  app->transitionLatch = true;
  ReturnToBoards(app->boards);
}

void StartWatching(App* app) {
  BoardsScene* boards = app->boards;
  boards->watchReady = false;
  std::string error;
  // The screen has checked the replay against this game already; should
  // that ever change, the screen says so rather than play it.
  if (!StartPlayback(app, boards->watch, &error)) {
    (boards->board == kReplaysPage ? boards->replays.notice : boards->notice) =
        "Cannot watch this run: " + error + ".";
    std::fprintf(stderr, "korvane: cannot watch %s: %s\n", WatchedName(*boards).c_str(),
                 error.c_str());
    return;
  }
  // Playback begins the run as in the frame before its first, clock step
  // included; begun inside a frame, that frame's own step is the one.
  FrameCounter = (FrameCounter - 1) % kFrameWrap;
  app->replay->fromBoards = true;
  app->replay->theatre.player = boards->chosen.name;
  boards->watch = Replay{};
}

}  // namespace

bool TitleAsksForBoards(const App& app) {
  const TitleScene& title = *app.title;
  return title.chosenItem == -1 && (keyHeld[kKeyB] == 1 || padMenuHeld.north == 1);
}

void OpenBoardsScreen(App* app) {
  app->boards->onlineNextStart = app->online == nullptr && app->settings->online;
  OpenBoards(app->boards, app->online);
  app->scene = SceneId::Boards;
}

void BoardsStep(App* app) {
  const Clock::time_point start = Clock::now();
  UpdateBoards(app->boards, app->online, ReadBoardsKeys());
  const Clock::time_point drawStart = Clock::now();
  app->lastUpdateSeconds = std::chrono::duration<double>(drawStart - start).count();
  DrawBoards(app->boards);
  app->lastDrawSeconds = std::chrono::duration<double>(Clock::now() - drawStart).count();
  if (app->transitionLatch) {
    return;
  }
  if (app->boards->leave) {
    CloseBoards(app->boards, app->online);
    app->scene = SceneId::Title;
  } else if (app->boards->watchReady) {
    StartWatching(app);
  }
  app->transitionLatch = true;
}

bool BoardsBeforeStep(App* app) {
  if (Watching(*app)) {
    const bool left = keyHeld[kKeyEscape] == 1 || padMenuHeld.east == 1 || padMenuHeld.back == 1;
    if (left) {
      StopWatching(app);
    }
    return left;
  }
  return app->scene == SceneId::Boards;
}

bool LeaveWatchedReplay(App* app) {
  if (!Watching(*app)) {
    return false;
  }
  StopWatching(app);
  return true;
}

void BoardsAfterFrame(App* app) {
  if (Watching(*app) && app->replay->finished) {
    StopWatching(app);
  }
}

bool WaitForBoardsAnswers(App* app, double seconds) {
  const Clock::time_point deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                        std::chrono::duration<double>(seconds));
  while (app->scene == SceneId::Boards && app->online != nullptr &&
         BoardsAwaitingAnswers(*app->boards, app->online) &&
         OnlineBusySeconds(app->online) <= 0.0) {
    if (Clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}
