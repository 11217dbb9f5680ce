/*
 * Steps one frame of stage play, split around drawing: UpdatePlayFrame keeps stage 1's music going
 * and updates the World, FinishPlayFrame closes the frame and reports where the stage flow leads,
 * and StepFrameClock advances the frame counter afterwards.
 */
#include "play/play_step.h"

#include "assets/sound_bank.h"
#include "core/globals.h"
#include "core/input.h"
#include "platform/sound.h"
#include "world/world.h"

void ReleaseTransitionLatch(bool* latch) {
  if (*latch && PadState.enter == 0) {
    *latch = false;
  }
}

void UpdatePlayFrame(World* world) {
  // Stage 1's track plays once and is restarted here whenever it has ended,
  // for as long as nothing has stopped the music.
  SoundBank* sounds = TheSoundBank;
  if (sounds != nullptr && sounds->musicPlaying[static_cast<int>(Music::Stage1)] != 0 &&
      IsSoundPlaying(MusicHandle(sounds, Music::Stage1)) == 0) {
    PlaySoundHandle(MusicHandle(sounds, Music::Stage1), kPlayBackground, 1);
  }
  UpdateWorld(world);
}

PlayExit FinishPlayFrame(World* world, bool* latch) {
  FinishWorldFrame(world);
  // A set latch skips the flow check; otherwise the check sets it, so no further transition is
  // reported until Enter reads 0 again.
  if (*latch) {
    return PlayExit::Stay;
  }
  *latch = true;
  switch (world->flowState) {
    case ToTitle:
      ResetWorld(world);
      return PlayExit::ToTitle;
    case PracticeClear1:
    case PracticeClear2:
    case PracticeClear3:
      return PlayExit::PracticeClear;
    case AllClear:
      return PlayExit::AllClear;
    default:
      return PlayExit::Stay;
  }
}

void StepFrameClock() {
  FrameCounter = (FrameCounter + 1) % kFrameWrap;
}
