// The per-frame input snapshot: how many consecutive frames each key has been
// held (0 when up). Held: count > 0; pressed this frame: count == 1; pressed
// with auto-repeat: count % 10 == 1 (frames 1, 11, 21, ...).
#pragma once

#include <string_view>

struct PadStateValues {
  int left;   // Left arrow
  int up;     // Up arrow
  int right;  // Right arrow
  int down;   // Down arrow
  int shot;   // Z
  int sword;  // X
  int enter;  // Enter: holds back scene changes
};

extern PadStateValues PadState;
// Held-frame counters by DirectInput scan code.
extern int keyHeld[256];
// 1 while exactly one joypad is connected: decided at start-up and again
// whenever a joypad is connected or removed.
extern int padPresent;

// The physical keys, by scan code, that act as the six game keys and as the
// pause key. The game's counters stay indexed by the game keys (the Left
// counter is still keyHeld[0xCB]), so a rebinding is invisible to the rest
// of the game.
//
// The last five are a watched replay's own keys, beyond those it shares
// with play (the pause key pauses, the bound arrows step, jump and change
// the speed): to its first and last frame, to take the ship over at a
// paused frame, and to show or hide the held keys and the ship's hit
// circle. Stage play never reads them.
struct KeyBindings {
  int left;
  int up;
  int right;
  int down;
  int shot;
  int sword;
  int pause;
  int replayStart;
  int replayEnd;
  int takeOver;
  int inputDisplay;
  int hitCircle;
};
extern const KeyBindings kDefaultKeyBindings;
extern KeyBindings keyBindings;

// The joypad buttons, by SDL game-controller number (platform/input.h),
// that act as shot, sword and pause. Kept per pad by its GUID: whenever the
// pad in use changes, the bindings of its GUID apply, or the defaults (SDL's
// mapping: A, X, Start) for a pad without its own.
struct PadBindings {
  int shot;
  int sword;
  int pause;
};
extern const PadBindings kDefaultPadBindings;
// The bindings of the pad in use (the defaults while none is).
extern PadBindings padBindings;
struct PadProfile {
  char guid[33];
  PadBindings buttons;
};
constexpr int kPadProfileCapacity = 32;
// The per-pad bindings the settings name; copied (at most
// kPadProfileCapacity), and applied at once to the pad in use.
void SetPadProfiles(const PadProfile* profiles, int count);
// The GUID of the pad in use ("" when none is) and whether the profiles
// name it.
const char* PadInUseGuid();
// The readable name of an SDL game-controller button ("A", "Back",
// "LeftShoulder"), "?" for a number outside them.
const char* PadButtonName(int button);

// Frames the pause key (or, with a pad in use, its Start button) has been
// held. Unlike keyHeld it advances on every frame, paused or not, so the key
// that pauses can also resume.
extern int pauseHeld;

// Frames each of the pad's menu buttons has been held, for the front-end
// screens: its east face button (B on an Xbox pad), its north face button
// (Y) and Back, each unless it is bound to shot, sword or pause. 0 without
// a pad. Stage play never reads them, so replays neither keep nor feed them:
// a watched replay can still be left with them.
struct PadMenuButtons {
  int east;
  int north;
  int back;
};
extern PadMenuButtons padMenuHeld;

// What the platform reports in one frame, before any counter moves: the
// keyboard with the bindings applied, the six pad queries of the snapshot in
// their order, and the pause key.
struct InputReading {
  char keys[256];
  int padQueries[6];
  bool pauseDown;
  // The keyboard as it is, before the bindings move the game keys, and the
  // pad's buttons by SDL number (0 without exactly one pad connected): for
  // screens that ask for any key or button, such as the options.
  char rawKeys[256];
  unsigned padButtons;
};

// Reads the keyboard and pad once (taps since the last reading included, and
// then forgotten) and decides again about the pad when one was connected or
// removed.
void ReadInput(InputReading* reading);
// Advances keyHeld and PadState from a reading. Paused frames skip it, so
// the counters stand still with the World.
void ApplyInput(const InputReading& reading);
// Advances pauseHeld from a reading.
void CountPauseKey(const InputReading& reading);

// Once per frame, after the back buffer is cleared and before the scene runs:
// ReadInput, CountPauseKey and ApplyInput at once.
void SnapshotInput();

// The game's keys in the order a replay stores them, by scan code.
constexpr int kGameKeyCount = 7;
extern const int kGameKeyCodes[kGameKeyCount];  // left up right down shot sword enter
// Pad bit of each of the first six game keys (Enter has none).
extern const int kGameKeyPadBits[kGameKeyCount - 1];

// What the keyboard and the first joypad gave for the game's keys in one
// frame: bit k of `keyboard` is game key k down, bit k of `pad` the pad's
// button or direction for it.
struct GameKeyStates {
  unsigned keyboard;
  unsigned pad;
};
// While set, SnapshotInput reads the game's keys from here instead of the
// platform (a replay is playing); Escape and every other key still come
// from the keyboard. nullptr: the platform again.
void OverrideGameKeys(const GameKeyStates* states);

// ApplyInput for the game's seven keys alone, from `states` instead of the
// platform: a replay stepped without a frame of its own (a seek) moves the
// counters the game reads exactly as the frame loop would, and leaves every
// other key, the pad's menu buttons and the platform's taps alone.
void ApplyGameKeys(const GameKeyStates& states);

// Back to the start-up state (all counters 0, no pad, default bindings).
// Tests use it.
void ResetInputState();

// The readable name of a scan code ("Left", "Z", "F1", "Space") and back,
// for the keys the platform can report; nullptr and -1 for others. Names
// match regardless of letter case.
const char* KeyName(int scanCode);
int KeyByName(std::string_view name);
