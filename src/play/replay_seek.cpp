#include "play/replay_seek.h"

#include <cstring>

#include "assets/sound_bank.h"
#include "core/globals.h"
#include "platform/sound.h"
#include "world/world.h"

namespace {

// While frames are stepped to reach another one, the World plays into a bank
// whose handles are silent; its music flags still move as they would, and go
// back to the real bank afterwards.
struct SilentSound {
  SoundBank* real = nullptr;
  SoundBank silent{};
  std::uint8_t before[kMusicCount] = {};

  void Begin() {
    real = TheSoundBank;
    for (int& handle : silent.effects) {
      handle = -1;
    }
    for (int& handle : silent.music) {
      handle = -1;
    }
    if (real != nullptr) {
      std::memcpy(silent.musicPlaying, real->musicPlaying, sizeof silent.musicPlaying);
      std::memcpy(before, real->musicPlaying, sizeof before);
      TheSoundBank = &silent;
    }
  }

  // Hands the flags back and starts or stops the tracks whose flag the
  // frames stepped changed. True when one did.
  bool End() {
    TheSoundBank = real;
    if (real == nullptr) {
      return false;
    }
    std::memcpy(real->musicPlaying, silent.musicPlaying, sizeof before);
    bool changed = false;
    for (int i = 0; i < kMusicCount; ++i) {
      if (before[i] == real->musicPlaying[i]) {
        continue;
      }
      changed = true;
      if (before[i] != 0) {
        StopSoundHandle(real->music[i]);
      } else {
        const int type = i == static_cast<int>(Music::Stage1) ? kPlayBackground : kPlayLoop;
        PlaySoundHandle(real->music[i], type, 1);
      }
    }
    return changed;
  }
};

void NoteMarks(ReplaySeek* seek, const World& world, int* lastStage, int* lastBoss,
               std::uint64_t frame) {
  if (world.stageNumber != *lastStage && world.flowState != ToTitle) {
    seek->marks.push_back({frame, ReplayMarkKind::Stage, world.stageNumber});
    *lastStage = world.stageNumber;
  }
  if (BossActive != 0 && *lastBoss == 0) {
    seek->marks.push_back({frame, ReplayMarkKind::Boss, world.stageNumber});
  }
  *lastBoss = BossActive;
}

}  // namespace

void SurveyReplay(ReplaySeek* seek, World* world, Playback* pb, bool* latch) {
  ClearSnapshots(&seek->store);
  seek->marks.clear();
  SilentSound sound;
  sound.Begin();
  int lastStage = 0;
  int lastBoss = 0;
  NoteMarks(seek, *world, &lastStage, &lastBoss, 0);
  TakeSnapshot(&seek->store, *world, *pb, *latch);
  while (!pb->finished) {
    StepReplayFrame(world, pb, latch);
    if (!pb->finished) {
      NoteMarks(seek, *world, &lastStage, &lastBoss, pb->framesPlayed);
    }
    if (pb->framesPlayed % kSnapshotInterval == 0 || pb->finished) {
      TakeSnapshot(&seek->store, *world, *pb, *latch);
    }
  }
  seek->length = pb->framesPlayed;
  RestoreSnapshot(seek->store.snapshots.front(), world, pb, latch);
  // The survey's music flags are the end's; the start's are the snapshot's,
  // which the restore put into the silent bank.
  sound.End();
  seek->musicChanged = false;
}

void SeekReplay(ReplaySeek* seek, World* world, Playback* pb, bool* latch, std::uint64_t frame) {
  if (frame > seek->length) {
    frame = seek->length;
  }
  SilentSound sound;
  sound.Begin();
  const Snapshot* from = SnapshotAtOrBefore(seek->store, frame);
  const bool stepOn = pb->framesPlayed <= frame && !pb->finished &&
                      (from == nullptr || from->frame <= pb->framesPlayed);
  if (!stepOn && from != nullptr) {
    RestoreSnapshot(*from, world, pb, latch);
  }
  while (pb->framesPlayed < frame && !pb->finished) {
    StepReplayFrame(world, pb, latch);
  }
  seek->musicChanged = sound.End();
}

PlayExit PlayReplayFrame(World* world, Playback* pb, bool* latch) {
  return StepReplayFrame(world, pb, latch);
}
