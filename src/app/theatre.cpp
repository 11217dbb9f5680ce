/*
 * Runs the replay theatre, where the player watches a replay. OpenTheatre must run first: it
 * resets the speed and held counters, loads the two displays and the snapshot cap from the
 * settings, and surveys the replay for its length and marks. After that, TheatreFrame runs once
 * per display frame. It reads the theatre's keys from the keyboard and pad and counts how long
 * each is held. Fresh presses leave, pause, change speed, toggle the displays, take over or seek.
 * It then steps the replay by the speed, draws the world with its panel or moves to the scene the
 * replay led to, and times both parts. State kept between frames lives in the replay's
 * TheatreState and in App's paused, windowActive and transitionLatch.
 */
#include "app/theatre.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/boards_play.h"
#include "app/main_loop.h"
#include "app/online_play.h"
#include "app/replay.h"
#include "app/settings.h"
#include "assets/image_bank.h"
#include "core/globals.h"
#include "core/input.h"
#include "platform/input.h"
#include "platform/sound.h"
#include "platform/window.h"
#include "view/lettering.h"
#include "view/result_scene.h"
#include "view/theatre_draw.h"
#include "view/title_scene.h"
#include "view/world_draw.h"
#include "world/world.h"

namespace {

// Bit numbers in InputReading::padButtons; the d-pad scrubs and changes speed, and the shoulders
// jump to the start and end.
constexpr int kPadButtonDpadDown = 12;
constexpr int kPadButtonDpadLeft = 13;
constexpr int kPadLeftShoulder = 9;
constexpr int kPadRightShoulder = 10;

// Indexed by speed; each step doubles the rate, matching the powers of two in
// TheatreStepsThisFrame.
constexpr const char* kSpeedNames[kTheatreSpeedCount] = {"1/4x", "1/2x", "1x", "2x",
                                                         "4x",   "8x",   "16x"};

bool Raw(const InputReading& input, int code) {
  return code >= 0 && code < 256 && input.rawKeys[code] != 0;
}

// A button number outside 0..kPadButtonCount-1 counts as up, so an unusable binding never fires.
bool Button(const InputReading& input, int button) {
  return button >= 0 && button < kPadButtonCount && (input.padButtons & (1u << button)) != 0;
}

// Which of the theatre's keys are down: the player's bound keys on the
// keyboard as it is (the replay owns the game keys' counters), and the pad's
// buttons.
void ReadTheatreKeys(const InputReading& input, bool down[kTheatreKeyCount]) {
  down[kTheatrePause] = input.pauseDown || Button(input, padBindings.pause);
  down[kTheatreBack] = Raw(input, keyBindings.left) || Button(input, kPadButtonDpadLeft);
  down[kTheatreForward] = Raw(input, keyBindings.right) || Button(input, kPadButtonDpadRight);
  down[kTheatreFaster] = Raw(input, keyBindings.up) || Button(input, kPadButtonDpadUp);
  down[kTheatreSlower] = Raw(input, keyBindings.down) || Button(input, kPadButtonDpadDown);
  down[kTheatreStart] = Raw(input, keyBindings.replayStart) || Button(input, kPadLeftShoulder);
  down[kTheatreEnd] = Raw(input, keyBindings.replayEnd) || Button(input, kPadRightShoulder);
  down[kTheatreTakeOver] = Raw(input, keyBindings.takeOver) || Button(input, padBindings.shot);
  down[kTheatreInputDisplay] = Raw(input, keyBindings.inputDisplay) || Button(input, kPadButtonY);
  down[kTheatreHitCircle] = Raw(input, keyBindings.hitCircle) || Button(input, padBindings.sword);
  down[kTheatreLeave] =
      Raw(input, kKeyEscape) || Button(input, kPadButtonB) || Button(input, kPadButtonBack);
}

// Frames a held Left or Right moves the paused replay by in this display
// frame: one as it goes down, then, after a short wait, one a frame, then
// ever more, so holding it runs along the whole bar in a few seconds.
std::uint64_t ScrubFrames(int held) {
  // `held` counts frames down, including this one. Frame 1 gives 1, frames 2..19 give 0 as a wait,
  // 20..59 give 1 each, 60..119 give 10 each, and from 120 on 60 each.
  if (held == 1) {
    return 1;
  }
  if (held < 20) {
    return 0;
  }
  if (held < 60) {
    return 1;
  }
  if (held < 120) {
    return 10;
  }
  return 60;
}

// A key with no name shows as "?" rather than leaving a gap in the hint.
std::string Name(int code) {
  const char* name = KeyName(code);
  return name != nullptr ? name : "?";
}

// Sign and magnitude are split so the division truncates the same both ways: 3725 frames is 62 s,
// "1:02"; -3725 is "-1:02".
std::string ClockText(int frames) {
  const int seconds = (frames < 0 ? -frames : frames) / 60;
  char text[32];
  std::snprintf(text, sizeof text, "%s%d:%02d", frames < 0 ? "-" : "", seconds / 60, seconds % 60);
  return text;
}

std::string TitleLine(const ReplayState& st) {
  const Replay& replay = st.playback;
  std::string kind =
      replay.practice ? "stage " + std::to_string(replay.stage) + " practice" : "full game";
  if (!st.theatre.player.empty()) {
    return "Replay: " + st.theatre.player + ", " + kind;
  }
  return "Replay: " + kind;
}

// The hint below says whether it is paused; the line keeps to the panel.
std::string StatusLine(const TheatreState& t, const Playback& pb, const World& world) {
  // snprintf cuts the line at 127 characters rather than overrunning the buffer.
  char text[128];
  std::snprintf(text, sizeof text, "%llu/%llu  stage %d %s  %s",
                static_cast<unsigned long long>(pb.framesPlayed),
                static_cast<unsigned long long>(t.seek.length), world.stageNumber,
                ClockText(FrameCounter).c_str(), TheatreSpeedName(t.speed));
  return text;
}

// The keys that work now, as bound.
std::string HintLine(bool paused, int width) {
  // Left/Right step single frames while paused and jump while playing, so the hint changes with
  // `paused`.
  const std::string back = Name(keyBindings.left) + "/" + Name(keyBindings.right);
  std::vector<HintPart> parts;
  if (paused) {
    parts.push_back({Name(keyBindings.pause) + " play", 0});
    parts.push_back({back + " frame", 0});
    parts.push_back({Name(keyBindings.takeOver) + " play from here", 1});
  } else {
    parts.push_back({Name(keyBindings.pause) + " pause", 0});
    parts.push_back({back + " 5 s", 0});
  }
  parts.push_back({Name(keyBindings.up) + "/" + Name(keyBindings.down) + " speed", 2});
  parts.push_back({Name(keyBindings.replayStart) + "/" + Name(keyBindings.replayEnd), 3});
  parts.push_back({Name(keyBindings.inputDisplay) + " keys", 4});
  parts.push_back({Name(keyBindings.hitCircle) + " circle", 4});
  return FitHint(parts, width);
}

// Bit k is set when game key k's counter is positive; the replay feeds those counters, so this
// shows the replayed keys, not the player's.
unsigned HeldKeys() {
  unsigned keys = 0;
  for (int k = 0; k < kGameKeyCount; ++k) {
    if (keyHeld[kGameKeyCodes[k]] > 0) {
      keys |= 1u << k;
    }
  }
  return keys;
}

void Draw(App* app) {
  ReplayState* st = app->replay;
  TheatreState& t = st->theatre;
  if (!app->drawWorld) {
    return;
  }
  // Drawing explosions turns the sheet counter; a frame drawn again while
  // paused gives it back, so playing on looks as it would have.
  const int sheet = TheImageBank != nullptr ? TheImageBank->explosionSheet : 0;
  DrawWorld(app->world);
  if (app->paused && TheImageBank != nullptr) {
    TheImageBank->explosionSheet = sheet;
  }
  TheatreView view;
  view.title = TitleLine(*st);
  view.status = StatusLine(t, *st, *app->world);
  // The panel's place depends on the ship's position; the hint gets the panel's width less 12.
  const PanelBox box = TheatrePanelBox(app->world->player.x, app->world->player.y);
  view.hint = HintLine(app->paused, box.w - 12);
  view.frame = st->framesPlayed;
  view.length = t.seek.length;
  for (const ReplayMark& mark : t.seek.marks) {
    view.marks.push_back({mark.frame, mark.kind == ReplayMarkKind::Boss, mark.stage});
  }
  view.showInput = t.showInput;
  view.keysHeld = HeldKeys();
  view.showHitCircle = t.showHitCircle;
  DrawTheatre(*app->world, view);
}

// The replay ended in the frame just stepped: the scene it led to, and the
// end of the loop or the way back to the boards, as a replay always ended.
void ReplayEnded(App* app) {
  // A practice clear's result number counts from PracticeClear1: that state gives 1, and the
  // following states give 2 and so on; an all clear gives 4.
  ReplayState* st = app->replay;
  switch (st->endedAs) {
    case ReplayEnding::GameOver:
      EnterTitle(app->title);
      app->scene = SceneId::Title;
      break;
    case ReplayEnding::PracticeClear:
      OpenResult(app->result, app->world->flowState - PracticeClear1 + 1);
      app->scene = SceneId::Result;
      break;
    case ReplayEnding::AllClear:
      OpenResult(app->result, 4);
      app->scene = SceneId::Result;
      break;
    case ReplayEnding::Quit:
      break;
  }
  // A replay opened from the boards returns there; any other replay ends the loop.
  st->runEndedThisFrame = true;
  app->quitRequested = !st->fromBoards;
}

// The two displays are remembered in the settings, and written at once (a
// watched replay may end the game): the only settings watching changes.
void RememberDisplays(App* app) {
  // With no settings the toggle lives only in the theatre. With no path it is kept in memory only.
  // A failed save is reported, and the toggle still holds.
  const TheatreState& t = app->replay->theatre;
  Settings* settings = app->settings;
  if (settings == nullptr) {
    return;
  }
  settings->replayInputDisplay = t.showInput;
  settings->replayHitCircle = t.showHitCircle;
  if (app->settingsPath.empty()) {
    return;
  }
  const std::string problem = SaveSettingsFile(app->settingsPath, *settings);
  if (!problem.empty()) {
    std::fprintf(stderr, "korvane: the replay's displays are not saved: %s\n", problem.c_str());
  }
}

void Seek(App* app, std::uint64_t frame) {
  ReplayState* st = app->replay;
  SeekReplay(&st->theatre.seek, app->world, st, &app->transitionLatch, frame);
}

// The last frame the theatre stops at: the one before the replay's end, as
// its last frame ends the watching.
std::uint64_t LastFrame(const TheatreState& t) {
  // Guards the unsigned subtraction: a length of 0 would otherwise wrap to the largest value.
  return t.seek.length > 0 ? t.seek.length - 1 : 0;
}

}  // namespace

const char* TheatreSpeedName(int speed) {
  return speed >= 0 && speed < kTheatreSpeedCount ? kSpeedNames[speed] : "?";
}

// Above normal speed it steps 2^(speed-normal) frames per call. Below normal it steps one frame
// every 2^(normal-speed) calls, counted in *slowFrames. For example, two below normal returns 1 on
// every fourth call and resets the count.
int TheatreStepsThisFrame(int speed, int* slowFrames) {
  if (speed >= kTheatreNormalSpeed) {
    return 1 << (speed - kTheatreNormalSpeed);
  }
  const int every = 1 << (kTheatreNormalSpeed - speed);
  *slowFrames += 1;
  if (*slowFrames >= every) {
    *slowFrames = 0;
    return 1;
  }
  return 0;
}

void OpenTheatre(App* app) {
  ReplayState* st = app->replay;
  TheatreState& t = st->theatre;
  t.open = true;
  t.speed = kTheatreNormalSpeed;
  t.slowFrames = 0;
  // With counts at zero, a key found down on the next frame counts as a fresh press.
  for (int& held : t.held) {
    held = 0;
  }
  const Settings* settings = app->settings;
  t.showInput = settings != nullptr && settings->replayInputDisplay;
  t.showHitCircle = settings != nullptr && settings->replayHitCircle;
  // Megabytes to bytes: 64 gives 67108864.
  t.seek.store.capBytes =
      static_cast<std::size_t>(settings != nullptr ? settings->replaySnapshotMegabytes
                                                   : static_cast<int>(kDefaultSnapshotMegabytes)) *
      1024 * 1024;
  t.player.clear();
  // The survey gets its own latch, so App's transitionLatch is left as the game had it.
  bool latch = true;
  SurveyReplay(&t.seek, app->world, st, &latch);
}

bool TheatreRuns(const App& app) {
  return app.replay != nullptr && app.replay->playing && app.replay->theatre.open &&
         !app.replay->finished && app.scene == SceneId::Play;
}

bool TheatreFrame(App* app, const InputReading& input) {
  ReplayState* st = app->replay;
  TheatreState& t = st->theatre;
  bool down[kTheatreKeyCount];
  ReadTheatreKeys(input, down);
  // A key's count is 0 while up and the number of frames down otherwise; `pressed` is true only on
  // its first frame.
  for (int k = 0; k < kTheatreKeyCount; ++k) {
    t.held[k] = down[k] ? t.held[k] + 1 : 0;
  }
  const auto pressed = [&t](int key) { return t.held[key] == 1; };

  // Leaving is checked before anything else, so no other key acts in the frame that leaves.
  if (pressed(kTheatreLeave)) {
    if (LeaveWatchedReplay(app)) {
      return true;
    }
    return false;
  }
  // Losing focus pauses a playing replay but never resumes a paused one.
  const bool active = IsWindowActive() != 0;
  const bool focusLost = app->windowActive && !active;
  app->windowActive = active;
  if (pressed(kTheatrePause) || (focusLost && !app->paused)) {
    app->paused = !app->paused;
    SetSoundsPaused(app->paused ? 1 : 0);
  }
  if (pressed(kTheatreFaster) && t.speed + 1 < kTheatreSpeedCount) {
    t.speed += 1;
  }
  if (pressed(kTheatreSlower) && t.speed > 0) {
    t.speed -= 1;
  }
  if (pressed(kTheatreInputDisplay)) {
    t.showInput = !t.showInput;
    RememberDisplays(app);
  }
  if (pressed(kTheatreHitCircle)) {
    t.showHitCircle = !t.showHitCircle;
    RememberDisplays(app);
  }
  // Take-over needs a pause and succeeds only as ReplayTakeOver says. The world is then drawn
  // bare, without the theatre panel.
  if (app->paused && pressed(kTheatreTakeOver) && ReplayTakeOver(app)) {
    if (app->drawWorld) {
      DrawWorld(app->world);
    }
    return true;
  }
  // Start and End win over scrubbing. While paused, Left and Right held together cancel each
  // other.
  const std::uint64_t at = st->framesPlayed;
  if (pressed(kTheatreStart)) {
    Seek(app, 0);
  } else if (pressed(kTheatreEnd)) {
    Seek(app, LastFrame(t));
  } else if (app->paused) {
    const std::uint64_t back = ScrubFrames(t.held[kTheatreBack]);
    const std::uint64_t forward = ScrubFrames(t.held[kTheatreForward]);
    if (back > 0 && forward == 0) {
      // Clamped at frame 0 without going below zero in the unsigned type.
      Seek(app, at > back ? at - back : 0);
    } else if (forward > 0 && back == 0) {
      Seek(app, std::min(at + forward, LastFrame(t)));
    }
  } else if (pressed(kTheatreBack)) {
    Seek(app, at > kTheatreJumpFrames ? at - kTheatreJumpFrames : 0);
  } else if (pressed(kTheatreForward)) {
    Seek(app, std::min(at + kTheatreJumpFrames, LastFrame(t)));
  }

  if (!app->paused) {
    const int steps = TheatreStepsThisFrame(t.speed, &t.slowFrames);
    const auto start = std::chrono::steady_clock::now();
    // Seeking steps-1 frames and then playing one normally leaves only the last frame with sound
    // and effects.
    if (steps > 1) {
      // All but the last stepped silently, as a seek: sixteen frames of
      // explosions at once would be noise.
      Seek(app, st->framesPlayed + static_cast<std::uint64_t>(steps - 1));
    }
    // A seek or an earlier frame may already have finished the replay, so no frame is played past
    // its end.
    if (steps > 0 && !st->finished) {
      PlayReplayFrame(app->world, st, &app->transitionLatch);
    }
    app->lastUpdateSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  } else {
    app->lastUpdateSeconds = 0.0;
  }
  const auto drawStart = std::chrono::steady_clock::now();
  // ReplayEnded may switch the scene; the world is drawn only if play is still the scene.
  if (st->finished) {
    ReplayEnded(app);
    if (app->drawWorld && app->scene == SceneId::Play) {
      DrawWorld(app->world);
    }
  } else {
    Draw(app);
  }
  app->lastDrawSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - drawStart).count();
  BoardsAfterFrame(app);
  OnlineAfterFrame(app);
  // False ends the loop: set by ReplayEnded for a replay not opened from the boards, or by the
  // hooks above.
  return !app->quitRequested;
}
