// Recording runs and playing them back.
//
// A run is recorded from the frame it begins in (the title's Start or a
// practice choice: the World is reset in that frame) to the frame it ends in
// (game over back at the title, a practice clear, the whole game cleared) or
// to the last frame played before the program quit. What is stored per frame
// is what the input snapshot made of the game's seven keys, so that playback
// feeds the same keys through the same snapshot and every held-frame counter
// runs as it did. The shared random generator is seeded afresh as the run
// begins, so its state there is known and stored.
#pragma once

#include <cstdint>
#include <string>

#include "app/theatre.h"
#include "core/input.h"
#include "data/replay_file.h"
#include "play/playback.h"
#include "world/data_fingerprint.h"

struct App;
enum class SceneId : int;

// Replays the game keeps of its own runs: the newest, besides the best of
// each kind.
constexpr int kKeptNewestReplays = 10;

// Playback's own state (play/playback.h) comes first: the game plays a
// replay through the same steps as the headless verifier.
struct ReplayState : Playback {
  // Recording: the game records every run into <save folder>/replays; the
  // headless runner records only when given a file.
  bool recordRuns = false;
  std::string recordFile;  // when set, each run is written here instead
  bool recording = false;
  int runsBegun = 0;
  Replay run;  // the header; the frames go to `frames`
  ReplayFrameLog frames;
  std::int32_t lastCounters[kGameKeyCount] = {};
  std::int32_t lastScore = 0;  // the World's score after the last frame of the run
  std::string lastSaved;       // the file the last finished run went to
  int runsSaved = 0;           // runs written so far; the online side sends each new one
  bool saveFailureReported = false;

  // A replay plays instead of the player.
  bool playing = false;
  // It was chosen on the boards screen: when it ends the game goes back
  // there instead of ending (app/boards_play.h).
  bool fromBoards = false;
  // Replays watched from the boards: a run begun after one draws a fresh
  // seed, never the watched run's.
  int replaysWatched = 0;

  // The run being recorded or played ended in the frame just run.
  bool runEndedThisFrame = false;
  // The run recorded is a practice taken over from the replay watched
  // (run.branchFrame says where): it goes to no ranking and no board.
  bool branched = false;
  // The last run saved was such a practice: the online side sends nothing.
  bool lastSavedBranched = false;

  // How the replay playing is watched (app/theatre.h).
  TheatreState theatre;
};

// The scene switch's hooks. Before the input snapshot: a replay that plays
// hands the snapshot this frame's keys. After the scene's step (`before` is
// the scene the frame began in): a run that began or ended is noted, and a
// played frame of a recorded run is recorded.
void ReplayBeforeSnapshot(App* app);
void ReplayAfterStep(App* app, SceneId before);
// A run begun other than through the title (the headless runner's --start
// and --practice): recorded from here on when recording is on.
void ReplayRunBegan(App* app);
// Has a display that goes away for good save the run as quitting does (the
// process cannot go on without it); ReplayQuit takes the guard away.
void ReplayGuardDisplayLoss(App* app);
// Ends a recording cut short by quitting, and hands input and rankings back
// after a playback (shutdown calls it).
void ReplayQuit(App* app);

// Prepares the App to play `replay` instead of reading the player: the run
// begins as it began when recorded, rankings stay untouched, and the frame
// loop ends with the run. False, with `error`, when the replay comes from
// another game version or other stage data.
bool StartPlayback(App* app, const Replay& replay, std::string* error);
// At a paused frame of a watched replay: the player takes the ship from
// exactly that state and plays on; the run is recorded as a replay that
// carries the watched one's frames up to here and says it branched from it.
// False (nothing changes) at the replay's first frame, where there is
// nothing to branch from.
bool ReplayTakeOver(App* app);
// After the loop: whether the run played as recorded (same final score,
// same ending, same number of frames), with a line that says how it ended.
bool PlaybackMatches(const App& app, std::string* summary);
