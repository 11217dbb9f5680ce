// Going to any frame of a replay being watched: the replay is played through
// once, headless, as it begins (a full game takes a fraction of a second),
// which fills the snapshot store and finds where each stage and each boss
// begins, so the seek bar is marked from the first frame and every frame is
// at once within reach; a seek then restores the nearest snapshot at or
// before the frame and steps from there.
#pragma once

#include <cstdint>
#include <vector>

#include "play/snapshot.h"

struct World;

enum class ReplayMarkKind : int { Stage, Boss };

struct ReplayMark {
  std::uint64_t frame;  // frames played when it began
  ReplayMarkKind kind;
  int stage;  // 1..3
};

struct ReplaySeek {
  SnapshotStore store;
  std::vector<ReplayMark> marks;
  // Frames the replay plays when watched to its end (it may end before its
  // recorded length, by leaving stage play).
  std::uint64_t length = 0;
  // Where the sound bank's music stood after the last seek changed it, for
  // the caller to start the right track.
  bool musicChanged = false;
};

// Plays the replay `pb` holds from its start (BeginPlayback has run, no
// frame played) to its end, taking a snapshot every kSnapshotInterval
// frames and noting the marks, then comes back to its first frame. No sound
// plays meanwhile.
void SurveyReplay(ReplaySeek* seek, World* world, Playback* pb, bool* latch);
// Puts the World, the globals, `pb` and `latch` at `frame` frames played
// (clamped to the replay's length). When the frame lies ahead within the
// snapshots' reach it steps on from where it stands. Silent.
void SeekReplay(ReplaySeek* seek, World* world, Playback* pb, bool* latch, std::uint64_t frame);
// One frame of the replay with its sound, as watching plays it.
PlayExit PlayReplayFrame(World* world, Playback* pb, bool* latch);
