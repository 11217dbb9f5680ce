#include "app/replay.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "app/main_loop.h"
#include "core/globals.h"
#include "data/edit_files.h"
#include "data/save_folder.h"
#include "data/score_table.h"
#include "platform/datafile.h"
#include "platform/sound.h"
#include "platform/window.h"
#include "view/result_scene.h"
#include "world/world.h"

namespace {

constexpr int kEnterKey = kGameKeyCount - 1;

// What the snapshot made of key k between two frames, back into the keys
// that make it so. Without a pad a counter is 0 (up) or one more (down).
// With one the pad decides: 0 is the pad's key up, one more the pad's key
// down, two more the pad's and the keyboard's both down.
ReplayKeys KeysFromCounters(const std::int32_t* before, bool pad) {
  ReplayKeys keys = 0;
  for (int k = 0; k < kGameKeyCount; ++k) {
    const std::int32_t now = keyHeld[kGameKeyCodes[k]];
    if (now == 0) {
      continue;
    }
    if (!pad || k == kEnterKey) {
      keys |= static_cast<ReplayKeys>(1u << k);
    } else {
      keys |= static_cast<ReplayKeys>(1u << (7 + k));
      if (now > before[k] + 1) {
        keys |= static_cast<ReplayKeys>(1u << k);
      }
    }
  }
  return keys;
}

void TakeCounters(std::int32_t* counters) {
  for (int k = 0; k < kGameKeyCount; ++k) {
    counters[k] = keyHeld[kGameKeyCodes[k]];
  }
}

void SaveRun(ReplayState* st) {
  std::string error;
  if (!st->recordFile.empty()) {
    const int failure = WriteFileAtomically(st->recordFile, EncodeReplay(st->run, st->frames));
    if (failure == 0) {
      st->lastSaved = st->recordFile;
      st->runsSaved += 1;
    } else {
      error = "cannot save the replay " + st->recordFile + ": " + std::strerror(failure);
    }
  } else if (HasSaveFolder()) {
    st->lastSaved = SaveReplay(st->run, st->frames, SavePath("replays"),
                               static_cast<long long>(time(nullptr)), kKeptNewestReplays, &error);
    if (error.empty()) {
      st->runsSaved += 1;
    }
  }
  // A full disk would say so after every run: once is enough.
  if (!error.empty() && !st->saveFailureReported) {
    std::fprintf(stderr, "korvane: %s\n", error.c_str());
    st->saveFailureReported = true;
  }
}

void EndRecording(ReplayState* st, ReplayEnding ending) {
  st->recording = false;
  st->runEndedThisFrame = true;
  st->lastSavedBranched = st->branched;
  if (st->branched) {
    // The practice wrote no ranking; the player's next run does again.
    st->branched = false;
    SetRankingsWritable(true);
  }
  if (st->frames.frames == 0) {
    return;  // quit in the frame after the start: nothing to play again
  }
  st->run.ending = ending;
  st->run.finalScore = st->lastScore;
  SaveRun(st);
}

// Where the Play frame just run led, told from the scene it left for.
PlayExit ExitOf(const App& app) {
  if (app.scene == SceneId::Play) {
    return PlayExit::Stay;
  }
  if (app.scene == SceneId::Title) {
    return PlayExit::ToTitle;
  }
  return app.world->flowState == AllClear ? PlayExit::AllClear : PlayExit::PracticeClear;
}

// The World's score after a frame of the run. A game over resets the World
// in its last frame; the score it ended with is the one before.
void NoteScore(const App& app, std::int32_t* score) {
  if (app.scene != SceneId::Title) {
    *score = app.world->score;
  }
}

void RecordFrame(App* app, SceneId before) {
  ReplayState* st = app->replay;
  if (before != SceneId::Play) {
    return;
  }
  AppendReplayFrame(&st->frames, KeysFromCounters(st->lastCounters, st->run.padPresent));
  TakeCounters(st->lastCounters);
  NoteScore(*app, &st->lastScore);
  if (app->scene == SceneId::Result && st->branched) {
    app->result->note = kPracticeFromReplayNote;
  }
  if (app->scene != SceneId::Play) {
    EndRecording(st, EndingOfExit(ExitOf(*app)));
  }
}

void PlayFrame(App* app) {
  if (AdvancePlayback(app->replay, *app->world, ExitOf(*app))) {
    app->replay->runEndedThisFrame = true;
    app->quitRequested = !app->replay->fromBoards;
  }
}

}  // namespace

void ReplayBeforeSnapshot(App* app) {
  ReplayState* st = app->replay;
  if (st == nullptr) {
    return;
  }
  st->runEndedThisFrame = false;
  if (st->playing) {
    FeedPlaybackKeys(st);
  }
}

void ReplayAfterStep(App* app, SceneId before) {
  ReplayState* st = app->replay;
  if (st == nullptr) {
    return;
  }
  if (st->playing) {
    // A replay begun in this frame's scene step (one chosen on the boards
    // screen) moves on from the next frame, its first.
    if (!st->finished && before == SceneId::Play) {
      PlayFrame(app);
    }
    return;
  }
  if (st->recording) {
    RecordFrame(app, before);
  } else if (before == SceneId::Title && app->scene == SceneId::Play) {
    ReplayRunBegan(app);
  }
}

void ReplayRunBegan(App* app) {
  ReplayState* st = app->replay;
  if (st == nullptr || st->playing || !st->recordRuns) {
    return;
  }
  // The first run keeps the seed the session began with (a seeded headless
  // run plays as it always did); later ones, and any after a replay watched
  // from the boards (whose seed the generator took), draw theirs from the
  // generator, which the runs before have moved on.
  unsigned seed = SharedRandomSeed();
  if (st->runsBegun > 0 || st->replaysWatched > 0) {
    seed = (static_cast<unsigned>(SharedRandom()) << 16) ^ static_cast<unsigned>(SharedRandom());
  }
  st->runsBegun += 1;
  FixSharedRandomSeed(seed);

  const World& world = *app->world;
  Replay& run = st->run;
  run = Replay{};
  st->frames = ReplayFrameLog{};
  run.gameVersion = GameVersion();
  run.dataFingerprint = EditDataFingerprint();
  run.seed = seed;
  run.practice = world.practice != 0;
  run.stage = run.practice ? world.stageNumber : 1;
  run.padPresent = padPresent == 1;
  TakeCounters(run.startCounters);
  TakeCounters(st->lastCounters);
  run.swordLockout = world.player.swordLockout;
  run.backdropStage = world.backdrop.stage;
  run.backdropSkyOffset = world.backdrop.skyOffset;
  for (int i = 0; i < world.backdrop.layerCount && i < kMaxBackdropLayers; ++i) {
    run.backdropOffsets.push_back(world.backdrop.layerOffsets[i]);
  }
  st->lastScore = world.score;
  st->recording = true;
}

namespace {

// The App whose run a lost display must still save.
App* guardedApp = nullptr;

void SaveRunOnDisplayLoss() {
  if (guardedApp != nullptr) {
    ReplayQuit(guardedApp);
  }
}

}  // namespace

void ReplayGuardDisplayLoss(App* app) {
  guardedApp = app;
  SetDisplayLostHook(app != nullptr ? &SaveRunOnDisplayLoss : nullptr);
}

void ReplayQuit(App* app) {
  if (guardedApp == app) {
    ReplayGuardDisplayLoss(nullptr);
  }
  ReplayState* st = app->replay;
  if (st == nullptr) {
    return;
  }
  if (st->recording) {
    EndRecording(st, ReplayEnding::Quit);
  }
  if (st->playing) {
    // The snapshot must not read a replay that is about to go.
    OverrideGameKeys(nullptr);
    SetRankingsWritable(true);
  }
}

bool StartPlayback(App* app, const Replay& replay, std::string* error) {
  if (!ReplayFitsThisGame(replay, error)) {
    return false;
  }
  ReplayState* st = app->replay;
  BeginPlayback(st, app->world, replay);
  st->playing = true;
  st->recording = false;
  SetRankingsWritable(false);
  OpenTheatre(app);
  app->scene = SceneId::Play;
  app->transitionLatch = true;
  return true;
}

bool ReplayTakeOver(App* app) {
  ReplayState* st = app->replay;
  if (st == nullptr || !st->playing || st->finished || st->framesPlayed == 0) {
    return false;
  }
  Replay& run = st->run;
  run = st->playback;
  run.runs.clear();
  run.ending = ReplayEnding::Quit;
  run.finalScore = 0;
  run.branchFrame = static_cast<std::uint32_t>(st->framesPlayed);
  run.branchSource = ReplayChecksum(st->playback);
  st->frames = ReplayFrameLog{};
  std::uint64_t left = st->framesPlayed;
  for (const ReplayRun& keys : st->playback.runs) {
    for (std::uint32_t i = 0; i < keys.frames && left > 0; ++i, --left) {
      AppendReplayFrame(&st->frames, keys.keys);
    }
    if (left == 0) {
      break;
    }
  }
  TakeCounters(st->lastCounters);
  st->lastScore = app->world->score;
  st->playing = false;
  st->fromBoards = false;
  st->theatre.open = false;
  st->recording = true;
  st->branched = true;
  st->replaysWatched += 1;
  // The keys are the player's from the next frame on; the rankings stay shut
  // for the practice. The joypad keeps the replay's word (a run records
  // keyboard or pad keys, not both kinds by turns).
  OverrideGameKeys(nullptr);
  app->paused = false;
  SetSoundsPaused(0);
  return true;
}

bool PlaybackMatches(const App& app, std::string* summary) {
  return PlaybackMatchesRecording(*app.replay, summary);
}
