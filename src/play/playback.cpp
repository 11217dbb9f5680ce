/*
 * Replays a recorded run without drawing. ReplayFitsThisGame checks the version and the stage
 * data. BeginPlayback restores the run's start. On each frame, FeedPlaybackKeys injects the
 * recorded keys before input is read, and AdvancePlayback counts the frame, walks the key runs and
 * decides when the run has ended. PlaybackMatchesRecording compares the outcome with the
 * recording. PlayReplay drives the whole loop headless, in the frame loop's order.
 */
#include "play/playback.h"

#include <cstdio>

#include "core/globals.h"
#include "world/data_fingerprint.h"
#include "world/world.h"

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

bool ReplayFitsThisGame(const Replay& replay, std::string* error) {
  // The && stops at a version mismatch, so that reason is reported alone and the data fingerprint
  // is not checked.
  return ReplayVersionMatches(replay, error) && ReplayDataMatches(replay, error);
}

void BeginPlayback(Playback* pb, World* world, const Replay& replay) {
  *pb = Playback{};
  pb->playback = replay;
  pb->totalFrames = ReplayFrameCount(replay);
  FixSharedRandomSeed(replay.seed);
  padPresent = replay.padPresent ? 1 : 0;
  if (replay.practice) {
    StartPractice(world, replay.stage);
  } else {
    ResetWorld(world);
  }
  // Set after the reset or the practice start, so the values the recorded run inherited are the
  // ones in force.
  world->player.swordLockout = replay.swordLockout;
  world->backdrop.stage = replay.backdropStage;
  world->backdrop.skyOffset = replay.backdropSkyOffset;
  world->backdrop.layerCount = static_cast<int>(replay.backdropOffsets.size());
  for (std::size_t i = 0; i < replay.backdropOffsets.size(); ++i) {
    world->backdrop.layerOffsets[i] = replay.backdropOffsets[i];
  }
  for (int k = 0; k < kGameKeyCount; ++k) {
    // The start counters go into keyHeld, and PadState is then built from them in kGameKeyCodes
    // order.
    keyHeld[kGameKeyCodes[k]] = replay.startCounters[k];
  }
  PadState = {keyHeld[kGameKeyCodes[0]], keyHeld[kGameKeyCodes[1]], keyHeld[kGameKeyCodes[2]],
              keyHeld[kGameKeyCodes[3]], keyHeld[kGameKeyCodes[4]], keyHeld[kGameKeyCodes[5]],
              keyHeld[kGameKeyCodes[6]]};
  StepFrameClock();
  // Starts from the World's score, so a run cut before its first frame reports the starting score.
  pb->finalScore = world->score;
}

void FeedPlaybackKeys(Playback* pb) {
  // Once the run has finished or its key runs are used up, nothing new is fed.
  if (pb->finished || pb->runIndex >= pb->playback.runs.size()) {
    return;
  }
  const ReplayKeys keys = pb->playback.runs[pb->runIndex].keys;
  pb->feed.keyboard = keys & kReplayKeyboardBits;
  // Each recorded key word packs both devices; the pad bits are shifted down by 7 into their own
  // field.
  pb->feed.pad = (keys & kReplayPadBits) >> 7;
  OverrideGameKeys(&pb->feed);
}

ReplayEnding EndingOfExit(PlayExit exit) {
  switch (exit) {
    case PlayExit::ToTitle:
      return ReplayEnding::GameOver;
    case PlayExit::AllClear:
      return ReplayEnding::AllClear;
    case PlayExit::PracticeClear:
      return ReplayEnding::PracticeClear;
    case PlayExit::Stay:
      break;
  }
  return ReplayEnding::Quit;
}

bool AdvancePlayback(Playback* pb, const World& world, PlayExit exit) {
  pb->framesPlayed += 1;
  pb->framesIntoRun += 1;
  // The run index moves on once the current key run's frames are used up. For runs of 3 and 5
  // frames, the third call sets runIndex to 1 and framesIntoRun to 0.
  if (pb->runIndex < pb->playback.runs.size() &&
      pb->framesIntoRun >= pb->playback.runs[pb->runIndex].frames) {
    pb->runIndex += 1;
    pb->framesIntoRun = 0;
  }
  // A game over resets the World in its last frame; the score it ended
  // with is the one before.
  if (exit != PlayExit::ToTitle) {
    pb->finalScore = world.score;
  }
  const bool left = exit != PlayExit::Stay;
  // When the run reaches its recorded length without leaving Play, exit is Stay, so the ending is
  // Quit.
  if (left || pb->framesPlayed >= pb->totalFrames) {
    pb->finished = true;
    pb->endedAs = EndingOfExit(exit);
    OverrideGameKeys(nullptr);
    return true;
  }
  return false;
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

bool PlaybackMatchesRecording(const Playback& pb, std::string* summary) {
  const std::uint64_t recordedFrames = pb.totalFrames;
  // A run matches only when it finished and its score, ending and frame count all equal the
  // recording's, so a run stopped by a frame cap never matches.
  const bool matches = pb.finished && pb.finalScore == pb.playback.finalScore &&
                       pb.endedAs == pb.playback.ending && pb.framesPlayed == recordedFrames;
  char line[256];
  std::snprintf(line, sizeof line,
                "final score %d (recorded %d), %s after %llu frames (recorded: %s after %llu)",
                pb.finalScore, pb.playback.finalScore, pb.finished ? EndingName(pb.endedAs) : "cut",
                static_cast<unsigned long long>(pb.framesPlayed), EndingName(pb.playback.ending),
                static_cast<unsigned long long>(recordedFrames));
  *summary = line;
  return matches;
}

void PlayReplay(World* world, const Replay& replay, std::uint64_t frameCap,
                PlayReplayResult* result, PlayFrameObserver observe, void* observer) {
  *result = PlayReplayResult{};
  // On a mismatch, fits stays false and error holds the reason.
  if (!ReplayFitsThisGame(replay, &result->error)) {
    return;
  }
  result->fits = true;
  Playback pb;
  BeginPlayback(&pb, world, replay);
  // The latch starts set, so no transition is checked until a frame whose Enter counter reads 0.
  bool latch = true;
  // The frame loop's order for a frame of stage play (app/main_loop.cpp's
  // RunFrame): keys, snapshot, latch, the Play step, the clock. Nothing is
  // drawn and there is no window to pause or quit.
  while (!pb.finished && pb.framesPlayed < frameCap) {
    FeedPlaybackKeys(&pb);
    InputReading input;
    ReadInput(&input);
    CountPauseKey(input);
    ApplyInput(input);
    ReleaseTransitionLatch(&latch);
    UpdatePlayFrame(world);
    const PlayExit exit = FinishPlayFrame(world, &latch);
    if (observe != nullptr) {
      // framesPlayed is read before AdvancePlayback increments it, so the observer sees indices
      // from 0.
      observe(*world, pb.framesPlayed, observer);
    }
    AdvancePlayback(&pb, *world, exit);
    StepFrameClock();
  }
  // Hands the keys back here too, for when the frame cap stopped the loop before AdvancePlayback
  // did.
  OverrideGameKeys(nullptr);
  result->ended = pb.finished;
  result->ending = pb.endedAs;
  result->score = pb.finalScore;
  result->frames = pb.framesPlayed;
  result->matches = PlaybackMatchesRecording(pb, &result->summary);
}
