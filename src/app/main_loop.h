// Start-up, the frame loop with its scene switch, and shutdown.
//
// The game binary runs StartUp, then RunFrame until it returns false, then
// ShutDown. The headless runner drives the very same functions one frame at
// a time, so a scripted run is the game itself.
#pragma once

#include <string>

#include "play/play_step.h"

struct TitleScene;
struct OptionsScreen;
struct Settings;
struct World;
struct ResultScene;
struct ReplayState;
struct OnlineClient;
struct BoardsScene;

enum class SceneId : int { Title = 0, Play = 1, Result = 3, Boards = 5 };

struct App {
  SceneId scene;
  bool quitRequested;
  // Scene changes are checked only while clear; set after every check and
  // cleared on a frame whose Enter counter is 0, so holding Enter suspends
  // every transition while the scene keeps running.
  bool transitionLatch;
  // False once the loop has ended (or when it never starts).
  bool running;
  // Stage play is paused: the World, the stage clock and the input counters
  // stand still, the sounds are held, and the frozen field is drawn dimmed.
  // The pause key toggles it; the window losing the focus or being minimised
  // sets it. Title and result scenes never pause.
  bool paused;
  // The window had the focus (and was not minimised) in the last frame, so
  // only the moment it is lost pauses: a window that never had the focus
  // (some desktops give none) does not hold the game paused.
  bool windowActive;
  // Time the last frame spent in its scene's update and in its drawing, for
  // the headless runner's timing summary.
  // Stage play is drawn while set (the default); the bots clear it to play
  // faster, as drawing changes nothing in the World.
  bool drawWorld;
  double lastUpdateSeconds;
  double lastDrawSeconds;
  // The game's start-up found no window or not every picture; it said so on
  // stderr and wrote nothing. The loop does not run.
  bool startFailed;
  // A picture loading behind the title would not decode: the game named it
  // and ended the loop, and exits with failure.
  bool picturesFailed;
  // Pictures that fail to load stop the game (its own start-up) rather than
  // draw nothing (the headless runner and tests).
  bool strictPictures;
  TitleScene* title;
  World* world;
  ResultScene* result;
  // Recording of runs and playback of a replay (app/replay.h).
  ReplayState* replay;
  // The scoreboard client while playing online (app/online_play.h), else
  // null; the ticket of the last run handed to it and the saved runs seen.
  OnlineClient* online;
  int onlineTicket;
  int runsSavedSeen;
  // The settings in force (the defaults unless the game binary hands in the
  // player's) and where the options screen saves them: "" saves nothing, as
  // the tests and tools run on the defaults.
  Settings* settings;
  std::string settingsPath;
  // The options screen (app/options_play.h): run instead of the scene while
  // open, over the title or over a paused stage.
  OptionsScreen* options;
  bool optionsOpen;
  bool optionsKeyDown;  // Tab or the pad's Back was down in the last frame
  // The scoreboard's boards, opened from the title (app/boards_play.h).
  BoardsScene* boards;
};

// How much start-up insists on. The game needs a window it can be seen in and
// every picture: without them it would show a black screen, so it names what
// is wrong on stderr and stops before it reads or writes any ranking, and it
// names every sound that will stay silent. The headless runner and tests
// start from whatever folder they are given and stay quiet.
// The game also records every run it plays as a replay.
enum class StartUpMode { Lenient, Game };

// Prepares the platform and every long-lived object, in the game's start-up
// order. The returned App is never null; a window that closed before the
// first frame leaves `running` false, a failed game start-up `startFailed`.
App* StartUp(StartUpMode mode = StartUpMode::Lenient);
// One frame: present, clear, wait for the input moment, snapshot the input, Escape, the scene's
// step, the clock, messages. A paused frame reads the input, ends the loop on Escape and redraws;
// nothing else moves. False once the loop has ended.
bool RunFrame(App* app);
// Platform end first, then the objects, in the game's shutdown order.
void ShutDown(App* app);
