#include "core/input.h"

#include <cstring>

#include "platform/input.h"

PadStateValues PadState = {};
int keyHeld[256] = {};
int padPresent = 0;
// Home, End, T, I and H for the watched replay's keys.
const KeyBindings kDefaultKeyBindings = {kKeyLeft, kKeyUp, kKeyRight, kKeyDown, kKeyZ, kKeyX,
                                         kKeyP,    0xC7,   0xCF,      0x14,     0x17,  0x23};
KeyBindings keyBindings = kDefaultKeyBindings;
int pauseHeld = 0;
PadMenuButtons padMenuHeld = {};
const PadBindings kDefaultPadBindings = {kPadButtonA, kPadButtonX, kPadButtonStart};
PadBindings padBindings = kDefaultPadBindings;

const int kGameKeyCodes[kGameKeyCount] = {kKeyLeft, kKeyUp, kKeyRight, kKeyDown,
                                          kKeyZ,    kKeyX,  kKeyEnter};
const int kGameKeyPadBits[kGameKeyCount - 1] = {kPadLeft, kPadUp,      kPadRight,
                                                kPadDown, kPadButton1, kPadButton3};

namespace {

// The joypad changes last acted on; a different count from the platform
// means one was connected or removed since.
int seenPadChanges = 0;

const GameKeyStates* overridden = nullptr;

PadProfile padProfiles[kPadProfileCapacity];
int padProfileCount = 0;
char padInUse[33] = "";

// The bindings for the pad in use: its own, else the defaults.
void ChoosePadBindings() {
  padBindings = kDefaultPadBindings;
  if (padPresent != 1 || GetPadGuid(1, padInUse) != 0) {
    padInUse[0] = '\0';
    return;
  }
  for (int i = 0; i < padProfileCount; ++i) {
    if (std::strcmp(padProfiles[i].guid, padInUse) == 0) {
      padBindings = padProfiles[i].buttons;
    }
  }
}

bool ButtonDown(unsigned buttons, int button) {
  return button >= 0 && button < kPadButtonCount && (buttons & (1u << button)) != 0;
}

// The first pad's directions with its bound shot and sword buttons as the
// pad bits the snapshot reads.
int BoundPadMask() {
  const unsigned buttons = GetPadButtons(1);
  int mask = GetPadInput(1) & (kPadUp | kPadDown | kPadLeft | kPadRight);
  if (ButtonDown(buttons, padBindings.shot)) {
    mask |= kPadButton1;
  }
  if (ButtonDown(buttons, padBindings.sword)) {
    mask |= kPadButton3;
  }
  return mask;
}

// The first pad's bit mask, or the replay's in its place.
int PadInput() {
  if (overridden == nullptr) {
    return BoundPadMask();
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

struct NamedKey {
  const char* name;
  int code;
};

// Every key the platform reports, by the name a settings file gives it.
constexpr NamedKey kKeyNames[] = {
    {"Escape", 0x01},     {"1", 0x02},         {"2", 0x03},        {"3", 0x04},
    {"4", 0x05},          {"5", 0x06},         {"6", 0x07},        {"7", 0x08},
    {"8", 0x09},          {"9", 0x0A},         {"0", 0x0B},        {"Minus", 0x0C},
    {"Equals", 0x0D},     {"Backspace", 0x0E}, {"Tab", 0x0F},      {"Q", 0x10},
    {"W", 0x11},          {"E", 0x12},         {"R", 0x13},        {"T", 0x14},
    {"Y", 0x15},          {"U", 0x16},         {"I", 0x17},        {"O", 0x18},
    {"P", 0x19},          {"Enter", 0x1C},     {"LeftCtrl", 0x1D}, {"A", 0x1E},
    {"S", 0x1F},          {"D", 0x20},         {"F", 0x21},        {"G", 0x22},
    {"H", 0x23},          {"J", 0x24},         {"K", 0x25},        {"L", 0x26},
    {"LeftShift", 0x2A},  {"Z", 0x2C},         {"X", 0x2D},        {"C", 0x2E},
    {"V", 0x2F},          {"B", 0x30},         {"N", 0x31},        {"M", 0x32},
    {"RightShift", 0x36}, {"LeftAlt", 0x38},   {"Space", 0x39},    {"F1", 0x3B},
    {"F2", 0x3C},         {"F3", 0x3D},        {"F4", 0x3E},       {"F5", 0x3F},
    {"F6", 0x40},         {"F7", 0x41},        {"F8", 0x42},       {"F9", 0x43},
    {"F10", 0x44},        {"F11", 0x57},       {"F12", 0x58},      {"KeypadEnter", 0x9C},
    {"RightCtrl", 0x9D},  {"RightAlt", 0xB8},  {"Up", 0xC8},       {"Left", 0xCB},
    {"Right", 0xCD},      {"Down", 0xD0},      {"Home", 0xC7},     {"End", 0xCF},
};

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace

void ReadInput(InputReading* reading) {
  char raw[256];
  std::memset(raw, 0, sizeof raw);
  GetKeyStates(raw);
  std::memcpy(reading->keys, raw, sizeof raw);
  std::memcpy(reading->rawKeys, raw, sizeof raw);
  // Each game key reads its bound key as it was before any rebinding moved
  // it, so two game keys may swap their keys.
  const int gameKeys[6] = {kKeyLeft, kKeyUp, kKeyRight, kKeyDown, kKeyZ, kKeyX};
  const int bound[6] = {keyBindings.left, keyBindings.up,   keyBindings.right,
                        keyBindings.down, keyBindings.shot, keyBindings.sword};
  for (int i = 0; i < 6; ++i) {
    reading->keys[gameKeys[i]] = bound[i] >= 0 && bound[i] < 256 ? raw[bound[i]] : 0;
  }
  reading->pauseDown =
      keyBindings.pause >= 0 && keyBindings.pause < 256 && raw[keyBindings.pause] != 0;
  if (overridden != nullptr) {
    // A replay plays: the game's keys come from it, everything else (Escape)
    // from the keyboard.
    for (int k = 0; k < kGameKeyCount; ++k) {
      reading->keys[kGameKeyCodes[k]] = (overridden->keyboard & (1u << k)) != 0 ? 1 : 0;
    }
  }

  if (JoypadChangeCount() != seenPadChanges) {
    seenPadChanges = JoypadChangeCount();
    padPresent = GetJoypadCount() == 1 ? 1 : 0;
    ChoosePadBindings();
  } else if ((padPresent == 1) != (padInUse[0] != '\0')) {
    // Start-up decides padPresent without a change to notice.
    ChoosePadBindings();
  }
  std::memset(reading->padQueries, 0, sizeof reading->padQueries);
  // The buttons are read from the pad itself whenever one is connected,
  // also while a replay says whether a pad was in use: its B or Back still
  // leaves a replay watched from the boards.
  reading->padButtons = GetJoypadCount() == 1 ? GetPadButtons(1) : 0;
  if (padPresent == 1) {
    // One query per key, in the order the pad pass uses them, as the pad may
    // change between them.
    for (int& query : reading->padQueries) {
      query = PadInput();
    }
    if (ButtonDown(reading->padButtons, padBindings.pause)) {
      reading->pauseDown = true;
    }
  }
  ClearInputTaps();
}

namespace {

// The pad pass: one reading of the pad per key, in this order.
void DrivePadCounters(const int* pad) {
  DriveCounter(&keyHeld[kKeyUp], (pad[0] & kPadUp) != 0);
  DriveCounter(&keyHeld[kKeyDown], (pad[1] & kPadDown) != 0);
  DriveCounter(&keyHeld[kKeyLeft], (pad[2] & kPadLeft) != 0);
  DriveCounter(&keyHeld[kKeyRight], (pad[3] & kPadRight) != 0);
  DriveCounter(&keyHeld[kKeyX], (pad[4] & kPadButton3) != 0);
  DriveCounter(&keyHeld[kKeyZ], (pad[5] & kPadButton1) != 0);
}

// The pad's view of the keys, which the stage reads.
void CopyKeysToPadState() {
  PadState.left = keyHeld[kKeyLeft];
  PadState.up = keyHeld[kKeyUp];
  PadState.right = keyHeld[kKeyRight];
  PadState.down = keyHeld[kKeyDown];
  PadState.shot = keyHeld[kKeyZ];
  PadState.sword = keyHeld[kKeyX];
  PadState.enter = keyHeld[kKeyEnter];
}

}  // namespace

void ApplyInput(const InputReading& reading) {
  for (int i = 0; i < 256; ++i) {
    if (reading.keys[i] != 0) {
      keyHeld[i] += 1;
    } else if (padPresent == 1 && IsPadKey(i)) {
      // Left as it is: the pad pass below drives it.
    } else {
      keyHeld[i] = 0;
    }
  }

  if (padPresent == 1) {
    DrivePadCounters(reading.padQueries);
  }
  // A button the player bound to shot, sword or pause does that alone.
  const auto menuButton = [&reading](int button) {
    return ButtonDown(reading.padButtons, button) && button != padBindings.shot &&
           button != padBindings.sword && button != padBindings.pause;
  };
  DriveCounter(&padMenuHeld.east, menuButton(kPadButtonB));
  DriveCounter(&padMenuHeld.north, menuButton(kPadButtonY));
  DriveCounter(&padMenuHeld.back, menuButton(kPadButtonBack));

  CopyKeysToPadState();
}

void CountPauseKey(const InputReading& reading) {
  DriveCounter(&pauseHeld, reading.pauseDown);
}

void SnapshotInput() {
  InputReading reading;
  ReadInput(&reading);
  CountPauseKey(reading);
  ApplyInput(reading);
}

void OverrideGameKeys(const GameKeyStates* states) {
  overridden = states;
}

void ApplyGameKeys(const GameKeyStates& states) {
  for (int k = 0; k < kGameKeyCount; ++k) {
    const int code = kGameKeyCodes[k];
    if ((states.keyboard & (1u << k)) != 0) {
      keyHeld[code] += 1;
    } else if (!(padPresent == 1 && IsPadKey(code))) {
      keyHeld[code] = 0;
    }
  }
  if (padPresent == 1) {
    int mask = 0;
    for (int k = 0; k < kGameKeyCount - 1; ++k) {
      if ((states.pad & (1u << k)) != 0) {
        mask |= kGameKeyPadBits[k];
      }
    }
    const int pad[] = {mask, mask, mask, mask, mask, mask};
    DrivePadCounters(pad);
  }
  CopyKeysToPadState();
}

void ResetInputState() {
  overridden = nullptr;
  std::memset(keyHeld, 0, sizeof keyHeld);
  PadState = {};
  padPresent = 0;
  pauseHeld = 0;
  padMenuHeld = {};
  keyBindings = kDefaultKeyBindings;
  padBindings = kDefaultPadBindings;
  padProfileCount = 0;
  padInUse[0] = '\0';
  seenPadChanges = JoypadChangeCount();
}

void SetPadProfiles(const PadProfile* profiles, int count) {
  padProfileCount = 0;
  for (int i = 0; i < count && padProfileCount < kPadProfileCapacity; ++i) {
    padProfiles[padProfileCount++] = profiles[i];
  }
  ChoosePadBindings();
}

const char* PadInUseGuid() {
  return padInUse;
}

const char* PadButtonName(int button) {
  static const char* const kNames[kPadButtonCount] = {"A",
                                                      "B",
                                                      "X",
                                                      "Y",
                                                      "Back",
                                                      "Guide",
                                                      "Start",
                                                      "LeftStick",
                                                      "RightStick",
                                                      "LeftShoulder",
                                                      "RightShoulder",
                                                      "DpadUp",
                                                      "DpadDown",
                                                      "DpadLeft",
                                                      "DpadRight",
                                                      "Misc",
                                                      "Paddle1",
                                                      "Paddle2",
                                                      "Paddle3",
                                                      "Paddle4",
                                                      "Touchpad"};
  return button >= 0 && button < kPadButtonCount ? kNames[button] : "?";
}

const char* KeyName(int scanCode) {
  for (const NamedKey& key : kKeyNames) {
    if (key.code == scanCode) {
      return key.name;
    }
  }
  return nullptr;
}

int KeyByName(std::string_view name) {
  for (const NamedKey& key : kKeyNames) {
    if (SameNameIgnoringCase(key.name, name)) {
      return key.code;
    }
  }
  return -1;
}
