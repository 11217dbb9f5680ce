// Start-up, the frame loop with its scene switch, and shutdown.
//
// The game binary runs StartUp, then RunFrame until it returns false, then
// ShutDown. The headless runner drives the very same functions one frame at
// a time, so a scripted run is the game itself.
#pragma once

struct TitleScene;
struct World;
struct ResultScene;

enum class SceneId : int { Title = 0, Play = 1, Result = 3 };

// The archive key the game's archives are scrambled with; a build setting.
const char* GameArchiveKey();

struct App {
  SceneId scene;
  bool quitRequested;
  // Scene changes are checked only while clear; set after every check and
  // cleared on a frame whose Enter counter is 0, so holding Enter suspends
  // every transition while the scene keeps running.
  bool transitionLatch;
  // False once the loop has ended (or when it never starts).
  bool running;
  // Time the last frame spent in its scene's update and in its drawing, for
  // the headless runner's timing summary.
  double lastUpdateSeconds;
  double lastDrawSeconds;
  TitleScene* title;
  World* world;
  ResultScene* result;
};

// Prepares the platform and every long-lived object, in the game's start-up
// order. The returned App is never null; a window that closed before the
// first frame leaves `running` false.
App* StartUp();
// One frame: present, clear, snapshot the input, Escape, the scene's step,
// the clock, messages. False once the loop has ended.
bool RunFrame(App* app);
// Platform end first, then the objects, in the game's shutdown order.
void ShutDown(App* app);
