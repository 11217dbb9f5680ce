// The per-frame input snapshot: how many consecutive frames each key has been
// held (0 when up). Held: count > 0; pressed this frame: count == 1; pressed
// with auto-repeat: count % 10 == 1 (frames 1, 11, 21, ...).
#pragma once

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
// 1 when exactly one joypad was connected at start-up; never changes after.
extern int padPresent;

// Once per frame, after the back buffer is cleared and before the scene runs.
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

// Back to the start-up state (all counters 0, no pad). Tests use it.
void ResetInputState();
