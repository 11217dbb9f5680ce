#include "core/input.h"

#include <cstring>

#include "platform/input.h"

PadStateValues PadState = {};
int keyHeld[256] = {};
int padPresent = 0;

const int kGameKeyCodes[kGameKeyCount] = {kKeyLeft, kKeyUp, kKeyRight, kKeyDown,
                                          kKeyZ,    kKeyX,  kKeyEnter};
const int kGameKeyPadBits[kGameKeyCount - 1] = {kPadLeft, kPadUp,      kPadRight,
                                                kPadDown, kPadButton1, kPadButton3};

namespace {

const GameKeyStates* overridden = nullptr;

// The first pad's bit mask, or the replay's in its place.
int PadInput() {
  if (overridden == nullptr) {
    return GetPadInput(1);
  }
  int mask = 0;
  for (int k = 0; k < kGameKeyCount - 1; ++k) {
    if ((overridden->pad & (1u << k)) != 0) {
      mask |= kGameKeyPadBits[k];
    }
  }
  return mask;
}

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
  if (overridden != nullptr) {
    for (int k = 0; k < kGameKeyCount; ++k) {
      keys[kGameKeyCodes[k]] = (overridden->keyboard & (1u << k)) != 0 ? 1 : 0;
    }
  }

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
    DriveCounter(&keyHeld[kKeyUp], (PadInput() & kPadUp) != 0);
    DriveCounter(&keyHeld[kKeyDown], (PadInput() & kPadDown) != 0);
    DriveCounter(&keyHeld[kKeyLeft], (PadInput() & kPadLeft) != 0);
    DriveCounter(&keyHeld[kKeyRight], (PadInput() & kPadRight) != 0);
    DriveCounter(&keyHeld[kKeyX], (PadInput() & kPadButton3) != 0);
    DriveCounter(&keyHeld[kKeyZ], (PadInput() & kPadButton1) != 0);
  }

  PadState.left = keyHeld[kKeyLeft];
  PadState.up = keyHeld[kKeyUp];
  PadState.right = keyHeld[kKeyRight];
  PadState.down = keyHeld[kKeyDown];
  PadState.shot = keyHeld[kKeyZ];
  PadState.sword = keyHeld[kKeyX];
  PadState.enter = keyHeld[kKeyEnter];
}

void OverrideGameKeys(const GameKeyStates* states) {
  overridden = states;
}

void ResetInputState() {
  overridden = nullptr;
  std::memset(keyHeld, 0, sizeof keyHeld);
  PadState = {};
  padPresent = 0;
}
