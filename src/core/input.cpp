#include "core/input.h"

#include <cstring>

#include "platform/input.h"

PadStateValues PadState = {};
int keyHeld[256] = {};
int padPresent = 0;

namespace {

// The six keys a joypad takes over. The keyboard pass leaves them alone so
// the pad pass alone decides them.
bool IsPadKey(int code) {
  return code == kKeyZ || code == kKeyX || code == kKeyUp || code == kKeyLeft ||
         code == kKeyRight || code == kKeyDown;
}

void DriveCounter(int* counter, bool down) {
  if (down) {
    *counter += 1;
  } else {
    *counter = 0;
  }
}

}  // namespace

void SnapshotInput() {
  char keys[256];
  std::memset(keys, 0, sizeof keys);
  GetKeyStates(keys);

  for (int i = 0; i < 256; ++i) {
    if (keys[i] != 0) {
      keyHeld[i] += 1;
    } else if (padPresent == 1 && IsPadKey(i)) {
      // Left as it is: the pad pass below drives it.
    } else {
      keyHeld[i] = 0;
    }
  }

  if (padPresent == 1) {
    // One query per key, in this order, as the pad may change between them.
    DriveCounter(&keyHeld[kKeyUp], (GetPadInput(1) & kPadUp) != 0);
    DriveCounter(&keyHeld[kKeyDown], (GetPadInput(1) & kPadDown) != 0);
    DriveCounter(&keyHeld[kKeyLeft], (GetPadInput(1) & kPadLeft) != 0);
    DriveCounter(&keyHeld[kKeyRight], (GetPadInput(1) & kPadRight) != 0);
    DriveCounter(&keyHeld[kKeyX], (GetPadInput(1) & kPadButton3) != 0);
    DriveCounter(&keyHeld[kKeyZ], (GetPadInput(1) & kPadButton1) != 0);
  }

  PadState.left = keyHeld[kKeyLeft];
  PadState.up = keyHeld[kKeyUp];
  PadState.right = keyHeld[kKeyRight];
  PadState.down = keyHeld[kKeyDown];
  PadState.shot = keyHeld[kKeyZ];
  PadState.sword = keyHeld[kKeyX];
  PadState.enter = keyHeld[kKeyEnter];
}

void ResetInputState() {
  std::memset(keyHeld, 0, sizeof keyHeld);
  PadState = {};
  padPresent = 0;
}
