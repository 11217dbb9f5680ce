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

// Back to the start-up state (all counters 0, no pad). Tests use it.
void ResetInputState();
