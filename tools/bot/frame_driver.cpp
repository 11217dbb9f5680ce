/*
 * Steps the game for the bots: enters a practice stage the way the title does, runs one main-loop
 * frame with drawing on or off, and hashes a frame's full state dump.
 */
#include "frame_driver.h"

#include "app/main_loop.h"
#include "core/globals.h"
#include "state_dump.h"
#include "world/world.h"

void EnterPracticeAsTitleWould(App* app, int stage) {
  StartPractice(app->world, stage);
  app->scene = SceneId::Play;
  app->transitionLatch = true;
  // Advances the frame clock by the one step the loop takes after the title's frame, wrapping at
  // kFrameWrap.
  FrameCounter = (FrameCounter + 1) % kFrameWrap;
}

bool RunBotFrame(App* app, bool draw) {
  app->drawWorld = draw;
  return RunFrame(app);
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
