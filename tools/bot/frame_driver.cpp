#include "frame_driver.h"

#include <cstdio>

#include "app/main_loop.h"
#include "app/replay.h"
#include "assets/sound_bank.h"
#include "core/globals.h"
#include "core/input.h"
#include "platform/input.h"
#include "platform/sound.h"
#include "platform/window.h"
#include "state_dump.h"
#include "view/result_scene.h"
#include "view/title_scene.h"
#include "world/world.h"

namespace {

// The Play scene's step of the main loop, without DrawWorld. Kept in step
// with the loop's own by a test that compares whole runs frame by frame.
void PlayStepWithoutDrawing(App* app) {
  SoundBank* sounds = TheSoundBank;
  if (sounds != nullptr && sounds->musicPlaying[static_cast<int>(Music::Stage1)] != 0 &&
      IsSoundPlaying(MusicHandle(sounds, Music::Stage1)) == 0) {
    PlaySoundHandle(MusicHandle(sounds, Music::Stage1), kPlayBackground, 1);
  }
  UpdateWorld(app->world);
  FinishWorldFrame(app->world);
  if (app->transitionLatch) {
    return;
  }
  switch (app->world->flowState) {
    case ToTitle:
      ResetWorld(app->world);
      EnterTitle(app->title);
      app->scene = SceneId::Title;
      break;
    case PracticeClear1:
    case PracticeClear2:
    case PracticeClear3:
      OpenResult(app->result, app->world->flowState - PracticeClear1 + 1);
      app->scene = SceneId::Result;
      break;
    case AllClear:
      OpenResult(app->result, 4);
      app->scene = SceneId::Result;
      break;
    default:
      break;
  }
  app->transitionLatch = true;
}

}  // namespace

void EnterPracticeAsTitleWould(App* app, int stage) {
  StartPractice(app->world, stage);
  app->scene = SceneId::Play;
  app->transitionLatch = true;
  FrameCounter = (FrameCounter + 1) % kFrameWrap;
}

bool RunBotFrame(App* app, bool draw) {
  // A paused game, or one about to pause because its window lost focus,
  // takes the loop's own frame: the pause belongs to the loop alone.
  if (draw || app->scene != SceneId::Play || app->paused || IsWindowActive() == 0) {
    return RunFrame(app);
  }
  if (!app->running) {
    return false;
  }
  app->running = false;
  // Nothing is drawn, so the back buffer is neither cleared nor looked at;
  // presenting still advances the platform's frame clock, which the silent
  // sound's timeline runs on.
  if (PresentFrame() != 0) {
    return false;
  }
  app->windowActive = true;
  ReplayBeforeSnapshot(app);
  InputReading input;
  ReadInput(&input);
  CountPauseKey(input);
  if (pauseHeld == 1) {
    // The bots never press the pause key; a frame that would pause here
    // cannot be run without the loop's own pause step.
    std::fprintf(stderr, "korvane-bot: the pause key went down in a frame without drawing\n");
    return false;
  }
  ApplyInput(input);
  if (keyHeld[kKeyEscape] == 1) {
    return false;
  }
  if (app->transitionLatch && PadState.enter == 0) {
    app->transitionLatch = false;
  }
  app->lastUpdateSeconds = 0.0;
  app->lastDrawSeconds = 0.0;
  PlayStepWithoutDrawing(app);
  ReplayAfterStep(app, SceneId::Play);
  FrameCounter = (FrameCounter + 1) % kFrameWrap;
  if (app->quitRequested) {
    return false;
  }
  if (PumpMessages() != 0) {
    return false;
  }
  app->running = true;
  return true;
}

std::uint64_t Fnv1a(const char* data, std::size_t size) {
  std::uint64_t hash = 14695981039346656037ull;
  for (std::size_t i = 0; i < size; ++i) {
    hash ^= static_cast<unsigned char>(data[i]);
    hash *= 1099511628211ull;
  }
  return hash;
}

std::uint64_t FrameStateHash(const App& app, long long frame) {
  JsonWriter json;
  DumpFrameState(json, frame, app, true);
  return Fnv1a(json.Text().data(), json.Text().size());
}
