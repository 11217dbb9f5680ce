// Watching a replay: the frame loop's Play frames while a replay plays (from
// `korvane --replay`, the boards or the replays list). It pauses and
// resumes, steps one frame either way, plays at ¼× to 16×, jumps 5 s, seeks
// along a bar marked with the stages and bosses, goes to the first or last
// frame, and shows the caption, the held keys and the ship's hit circle; at
// a paused frame the player can take the ship over and play on.
//
// The keys: the pause key pauses and resumes; the bound Left and Right step
// one frame while paused (held, they run along the seek bar, faster the
// longer they are held) and jump 5 s while playing; Up and Down change the
// speed; the theatre keys (core/input.h) go to the ends, take over and show
// or hide the displays. On a pad: the d-pad as the arrows, Start pauses, the
// shoulders go to the ends, the shot button takes over, Y and the sword
// button show or hide the displays, B or Back leave.
#pragma once

#include <cstdint>
#include <string>

#include "play/replay_seek.h"

struct App;
struct InputReading;

// ¼×, ½×, 1×, 2×, 4×, 8×, 16×.
constexpr int kTheatreSpeedCount = 7;
constexpr int kTheatreNormalSpeed = 2;
// A jump, 5 s of play.
constexpr std::uint64_t kTheatreJumpFrames = 300;

enum TheatreKey : int {
  kTheatrePause,
  kTheatreBack,
  kTheatreForward,
  kTheatreFaster,
  kTheatreSlower,
  kTheatreStart,
  kTheatreEnd,
  kTheatreTakeOver,
  kTheatreInputDisplay,
  kTheatreHitCircle,
  kTheatreLeave,
  kTheatreKeyCount,
};

struct TheatreState {
  ReplaySeek seek;
  bool open = false;
  int speed = kTheatreNormalSpeed;
  int slowFrames = 0;  // display frames since the last step at ¼× and ½×
  int held[kTheatreKeyCount] = {};
  bool showInput = false;
  bool showHitCircle = false;
  // Whose run it is, when the boards know (the name on the board).
  std::string player;
};

// Surveys the replay StartPlayback has just begun, for the seek bar and the
// snapshots.
void OpenTheatre(App* app);
// Whether this frame is the theatre's: a replay plays in stage play.
bool TheatreRuns(const App& app);
// One frame of it, the input read and counted: keys, stepping, drawing.
// False when the loop must end (Escape, or the replay ended and the game
// quits with it).
bool TheatreFrame(App* app, const InputReading& input);
// "1x", "1/4x": the speed as the caption shows it.
const char* TheatreSpeedName(int speed);
// Frames stepped at `speed` in a display frame, `slowFrames` counting the
// display frames of the slow speeds.
int TheatreStepsThisFrame(int speed, int* slowFrames);
