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
#include "platform/window.h"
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
    } else {
      error = "cannot save the replay " + st->recordFile + ": " + std::strerror(failure);
    }
  } else if (HasSaveFolder()) {
    st->lastSaved = SaveReplay(st->run, st->frames, SavePath("replays"),
                               static_cast<long long>(time(nullptr)), kKeptNewestReplays, &error);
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
  if (st->frames.frames == 0) {
    return;  // quit in the frame after the start: nothing to play again
  }
  st->run.ending = ending;
  st->run.finalScore = st->lastScore;
  SaveRun(st);
}

// How the run that left the Play scene in this frame ended.
ReplayEnding EndingOf(const App& app) {
  if (app.scene == SceneId::Title) {
    return ReplayEnding::GameOver;
  }
  return app.world->flowState == AllClear ? ReplayEnding::AllClear : ReplayEnding::PracticeClear;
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
  if (app->scene != SceneId::Play) {
    EndRecording(st, EndingOf(*app));
  }
}

void PlayFrame(App* app) {
  ReplayState* st = app->replay;
  st->framesPlayed += 1;
  st->framesIntoRun += 1;
  if (st->runIndex < st->playback.runs.size() &&
      st->framesIntoRun >= st->playback.runs[st->runIndex].frames) {
    st->runIndex += 1;
    st->framesIntoRun = 0;
  }
  NoteScore(*app, &st->finalScore);
  const bool left = app->scene != SceneId::Play;
  if (left || st->framesPlayed >= ReplayFrameCount(st->playback)) {
    st->finished = true;
    st->endedAs = left ? EndingOf(*app) : ReplayEnding::Quit;
    st->runEndedThisFrame = true;
    app->quitRequested = true;
    OverrideGameKeys(nullptr);
  }
}

}  // namespace

void ReplayBeforeSnapshot(App* app) {
  ReplayState* st = app->replay;
  if (st == nullptr) {
    return;
  }
  st->runEndedThisFrame = false;
  if (!st->playing || st->finished || st->runIndex >= st->playback.runs.size()) {
    return;
  }
  const ReplayKeys keys = st->playback.runs[st->runIndex].keys;
  st->feed.keyboard = keys & kReplayKeyboardBits;
  st->feed.pad = (keys & kReplayPadBits) >> 7;
  OverrideGameKeys(&st->feed);
}

void ReplayAfterStep(App* app, SceneId before) {
  ReplayState* st = app->replay;
  if (st == nullptr) {
    return;
  }
  if (st->playing) {
    if (!st->finished) {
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
  // run plays as it always did); later ones draw theirs from the generator,
  // which the runs before have moved on.
  unsigned seed = SharedRandomSeed();
  if (st->runsBegun > 0) {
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

bool ReplayVersionMatches(const Replay& replay, std::string* error) {
  if (replay.gameVersion != GameVersion()) {
    *error =
        "it was recorded by Korvane " + replay.gameVersion + "; this is Korvane " + GameVersion();
    return false;
  }
  return true;
}

bool ReplayDataMatches(const Replay& replay, std::string* error) {
  if (replay.dataFingerprint != EditDataFingerprint()) {
    *error = "it was recorded with other stage data (the edit files differ)";
    return false;
  }
  return true;
}

bool StartPlayback(App* app, const Replay& replay, std::string* error) {
  if (!ReplayVersionMatches(replay, error)) {
    return false;
  }
  if (!ReplayDataMatches(replay, error)) {
    return false;
  }
  ReplayState* st = app->replay;
  st->playing = true;
  st->recording = false;
  st->playback = replay;
  SetRankingsWritable(false);

  // The run begins as the title began it, in the frame before the first one
  // stored: the World reset, the clock step, the transition latch set.
  FixSharedRandomSeed(replay.seed);
  padPresent = replay.padPresent ? 1 : 0;
  World* world = app->world;
  if (replay.practice) {
    StartPractice(world, replay.stage);
  } else {
    ResetWorld(world);
  }
  world->player.swordLockout = replay.swordLockout;
  world->backdrop.stage = replay.backdropStage;
  world->backdrop.skyOffset = replay.backdropSkyOffset;
  world->backdrop.layerCount = static_cast<int>(replay.backdropOffsets.size());
  for (std::size_t i = 0; i < replay.backdropOffsets.size(); ++i) {
    world->backdrop.layerOffsets[i] = replay.backdropOffsets[i];
  }
  for (int k = 0; k < kGameKeyCount; ++k) {
    keyHeld[kGameKeyCodes[k]] = replay.startCounters[k];
  }
  PadState = {keyHeld[kGameKeyCodes[0]], keyHeld[kGameKeyCodes[1]], keyHeld[kGameKeyCodes[2]],
              keyHeld[kGameKeyCodes[3]], keyHeld[kGameKeyCodes[4]], keyHeld[kGameKeyCodes[5]],
              keyHeld[kGameKeyCodes[6]]};
  app->scene = SceneId::Play;
  app->transitionLatch = true;
  FrameCounter = (FrameCounter + 1) % kFrameWrap;
  st->finalScore = world->score;
  return true;
}

const char* EndingName(ReplayEnding ending) {
  switch (ending) {
    case ReplayEnding::Quit:
      return "quit";
    case ReplayEnding::GameOver:
      return "game over";
    case ReplayEnding::PracticeClear:
      return "practice clear";
    case ReplayEnding::AllClear:
      return "all clear";
  }
  return "?";
}

bool PlaybackMatches(const App& app, std::string* summary) {
  const ReplayState& st = *app.replay;
  const std::uint64_t recordedFrames = ReplayFrameCount(st.playback);
  const bool matches = st.finished && st.finalScore == st.playback.finalScore &&
                       st.endedAs == st.playback.ending && st.framesPlayed == recordedFrames;
  char line[256];
  std::snprintf(line, sizeof line,
                "final score %d (recorded %d), %s after %llu frames (recorded: %s after %llu)",
                st.finalScore, st.playback.finalScore, st.finished ? EndingName(st.endedAs) : "cut",
                static_cast<unsigned long long>(st.framesPlayed), EndingName(st.playback.ending),
                static_cast<unsigned long long>(recordedFrames));
  *summary = line;
  return matches;
}
