// Playing a recorded run back, without drawing: starting the run from the
// replay's header, feeding its keys to the input snapshot frame by frame,
// telling when and how the run ended, and comparing that with the recording.
// The game's `--replay` and `korvane-sim --replay` drive it from the frame
// loop; the score server drives it headless with PlayReplay, through the
// same Play-frame functions (play/play_step.h).
#pragma once

#include <cstdint>
#include <string>

#include "core/input.h"
#include "data/replay_file.h"
#include "play/play_step.h"

struct World;

struct Playback {
  Replay playback;
  std::size_t runIndex = 0;
  std::uint32_t framesIntoRun = 0;
  std::uint64_t framesPlayed = 0;
  // The replay's whole length, counted once at the start: counting its key
  // runs every frame would make a replay of many key changes cost frames x
  // changes to play.
  std::uint64_t totalFrames = 0;
  GameKeyStates feed = {};
  bool finished = false;
  ReplayEnding endedAs = ReplayEnding::Quit;
  std::int32_t finalScore = 0;
};

// False, with a sentence in `error`, when `replay` was recorded by another
// game version.
bool ReplayVersionMatches(const Replay& replay, std::string* error);
// False, with a sentence in `error`, when `replay` was recorded on other
// stage data than the edit files read now.
bool ReplayDataMatches(const Replay& replay, std::string* error);
// False, with a sentence in `error`, when `replay` was recorded by another
// version or on other stage data than the data read now.
bool ReplayFitsThisGame(const Replay& replay, std::string* error);

// Begins the run as the title began it, in the frame before the first one
// stored: the generator seeded, the World reset (or the practice stage
// begun), the key counters and what the run inherited restored, the frame
// clock stepped. The caller puts its scene in Play with the transition latch
// set. Checks nothing: call ReplayFitsThisGame first.
void BeginPlayback(Playback* pb, World* world, const Replay& replay);
// Before the input snapshot: this frame's recorded keys replace the player's.
void FeedPlaybackKeys(Playback* pb);
// After the Play frame (`exit` is where it led): the run moves on a frame;
// true when it ended in this frame, by leaving the Play scene or by running
// out of recorded frames (quit). The player's keys are handed back then.
bool AdvancePlayback(Playback* pb, const World& world, PlayExit exit);
// Whether the run played as recorded (same final score, same ending, same
// number of frames), with a line that says how it ended.
bool PlaybackMatchesRecording(const Playback& pb, std::string* summary);
const char* EndingName(ReplayEnding ending);
// How the run that left the Play scene by `exit` ended.
ReplayEnding EndingOfExit(PlayExit exit);

// A whole replay re-played headless, as the score server judges it.
struct PlayReplayResult {
  bool fits = false;  // false: not played, `error` says why
  std::string error;
  bool ended = false;  // false: the frame cap came first
  bool matches = false;
  ReplayEnding ending = ReplayEnding::Quit;
  std::int32_t score = 0;
  std::uint64_t frames = 0;
  std::string summary;
};
// Called after every frame a replay plays headless, with the World as that
// frame left it and the frame's index from 0: the server watches the play
// itself through it, not only the final score.
using PlayFrameObserver = void (*)(const World& world, std::uint64_t frame, void* user);

// Plays `replay` on `world` (the World, the enemy holder and the shared
// globals of one process, which it leaves changed) for at most `frameCap`
// frames, with no window, sound or picture needed. `observe`, when given,
// sees every frame played.
void PlayReplay(World* world, const Replay& replay, std::uint64_t frameCap,
                PlayReplayResult* result, PlayFrameObserver observe = nullptr,
                void* observer = nullptr);
