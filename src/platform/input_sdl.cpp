// Keyboard and joypad on SDL2, in the DirectInput scan-code numbering.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/headless.h"
#include "platform/input.h"
#include "platform/platform_internal.h"

namespace {

using platform::GetCore;

// Pairs an SDL scancode with its DirectInput number; each number must stay below 256, as it
// indexes the 256-byte key arrays. CodeOf reads the table from SDL to game numbering,
// HeadlessQueueKeyDown from game numbering back to SDL.
struct KeyMapping {
  SDL_Scancode sdl;
  int code;
};

// Every key the game reads, plus the letters, digits, arrows, function keys
// and modifiers a player may press.
constexpr KeyMapping kKeyMap[] = {
    {SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_1, 0x02},         {SDL_SCANCODE_2, 0x03},
    {SDL_SCANCODE_3, 0x04},      {SDL_SCANCODE_4, 0x05},         {SDL_SCANCODE_5, 0x06},
    {SDL_SCANCODE_6, 0x07},      {SDL_SCANCODE_7, 0x08},         {SDL_SCANCODE_8, 0x09},
    {SDL_SCANCODE_9, 0x0A},      {SDL_SCANCODE_0, 0x0B},         {SDL_SCANCODE_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, 0x0D}, {SDL_SCANCODE_BACKSPACE, 0x0E}, {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10},      {SDL_SCANCODE_W, 0x11},         {SDL_SCANCODE_E, 0x12},
    {SDL_SCANCODE_R, 0x13},      {SDL_SCANCODE_T, 0x14},         {SDL_SCANCODE_Y, 0x15},
    {SDL_SCANCODE_U, 0x16},      {SDL_SCANCODE_I, 0x17},         {SDL_SCANCODE_O, 0x18},
    {SDL_SCANCODE_P, 0x19},      {SDL_SCANCODE_RETURN, 0x1C},    {SDL_SCANCODE_LCTRL, 0x1D},
    {SDL_SCANCODE_A, 0x1E},      {SDL_SCANCODE_S, 0x1F},         {SDL_SCANCODE_D, 0x20},
    {SDL_SCANCODE_F, 0x21},      {SDL_SCANCODE_G, 0x22},         {SDL_SCANCODE_H, 0x23},
    {SDL_SCANCODE_J, 0x24},      {SDL_SCANCODE_K, 0x25},         {SDL_SCANCODE_L, 0x26},
    {SDL_SCANCODE_LSHIFT, 0x2A}, {SDL_SCANCODE_Z, 0x2C},         {SDL_SCANCODE_X, 0x2D},
    {SDL_SCANCODE_C, 0x2E},      {SDL_SCANCODE_V, 0x2F},         {SDL_SCANCODE_B, 0x30},
    {SDL_SCANCODE_N, 0x31},      {SDL_SCANCODE_M, 0x32},         {SDL_SCANCODE_RSHIFT, 0x36},
    {SDL_SCANCODE_LALT, 0x38},   {SDL_SCANCODE_SPACE, 0x39},     {SDL_SCANCODE_F1, 0x3B},
    {SDL_SCANCODE_F2, 0x3C},     {SDL_SCANCODE_F3, 0x3D},        {SDL_SCANCODE_F4, 0x3E},
    {SDL_SCANCODE_F5, 0x3F},     {SDL_SCANCODE_F6, 0x40},        {SDL_SCANCODE_F7, 0x41},
    {SDL_SCANCODE_F8, 0x42},     {SDL_SCANCODE_F9, 0x43},        {SDL_SCANCODE_F10, 0x44},
    {SDL_SCANCODE_F11, 0x57},    {SDL_SCANCODE_F12, 0x58},       {SDL_SCANCODE_KP_ENTER, 0x9C},
    {SDL_SCANCODE_RCTRL, 0x9D},  {SDL_SCANCODE_RALT, 0xB8},      {SDL_SCANCODE_UP, 0xC8},
    {SDL_SCANCODE_LEFT, 0xCB},   {SDL_SCANCODE_RIGHT, 0xCD},     {SDL_SCANCODE_DOWN, 0xD0},
    {SDL_SCANCODE_HOME, 0xC7},   {SDL_SCANCODE_END, 0xCF},
};

// Headless key states set by HeadlessSetKey; GetKeyStates copies them whole instead of SDL's
// keyboard when the core is headless.
char injectedKeys[256];
// What GetJoypadCount and GetPadInput report when headless, set by HeadlessSetPads and
// HeadlessPlugPads.
int injectedPadCount = 0;
int injectedPadMask = 0;

// Presses seen since the last snapshot, kept until it has read them.
char tappedKeys[256];
// GetPadInput bits pressed since the last ClearInputTaps, from button events and stick motion of
// the open pad, or from HeadlessTapPad.
int tappedPadMask = 0;
// Grows on each controller added or removed event and on each HeadlessPlugPads; JoypadChangeCount
// returns it.
int padChanges = 0;
// Extra headless buttons in SDL numbering, ORed with the taps and the buttons implied by the mask.
unsigned injectedPadButtons = 0;
unsigned tappedPadButtons = 0;
// Empty makes GetPadGuid fall back to its fixed string while headless pads are connected.
std::string injectedPadGuid;
// Typed text not yet taken; bounded, as a game that never asks for it must
// not gather a keyboard's worth of memory.
std::string typedText;
// A text that would take the buffer past this is dropped whole, not cut: with 250 bytes held a
// 6-byte text fits exactly, a 7-byte one is lost.
constexpr std::size_t kTypedTextLimit = 256;

// Settings files store these numbers, so a mismatch with SDL's fails the build instead of
// misreading stored buttons.
static_assert(kPadButtonCount == SDL_CONTROLLER_BUTTON_MAX, "SDL's game-controller buttons");
static_assert(kPadButtonBack == SDL_CONTROLLER_BUTTON_BACK &&
                  kPadButtonStart == SDL_CONTROLLER_BUTTON_START &&
                  kPadButtonDpadUp == SDL_CONTROLLER_BUTTON_DPAD_UP &&
                  kPadButtonDpadRight == SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
              "the numbers a settings file stores are SDL's");

// The buttons a headless pad mask stands for.
unsigned ButtonsOfMask(int mask) {
  // Example: mask 0x90 (Start and Button1) gives bits 0 and 6, 0x41.
  unsigned buttons = 0;
  if ((mask & kPadButton1) != 0) {
    buttons |= 1u << kPadButtonA;
  }
  if ((mask & kPadButton3) != 0) {
    buttons |= 1u << kPadButtonX;
  }
  if ((mask & kPadStart) != 0) {
    buttons |= 1u << kPadButtonStart;
  }
  return buttons;
}

// The single controller read; padCount counts every connected game controller, not only this one.
SDL_GameController* pad = nullptr;
int padCount = 0;

// Counts the connected game controllers and keeps the first one open.
void OpenPads() {
  // The count is rebuilt each call, while an already open pad is kept rather than reopened;
  // joysticks SDL does not know as game controllers are neither counted nor opened.
  padCount = 0;
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (SDL_IsGameController(i) == SDL_FALSE) {
      continue;
    }
    padCount += 1;
    if (pad == nullptr) {
      pad = SDL_GameControllerOpen(i);
    }
  }
}

// A stick counts as a direction once it is pushed about half way.
constexpr Sint16 kStickThreshold = 16000;

// Linear search; -1 for keys outside the table, which HandleInputEvent then ignores.
int CodeOf(SDL_Scancode scancode) {
  for (const KeyMapping& mapping : kKeyMap) {
    if (mapping.sdl == scancode) {
      return mapping.code;
    }
  }
  return -1;
}

// Events from any other connected controller are ignored, so only the open pad leaves taps.
bool FromOpenPad(SDL_JoystickID which) {
  return pad != nullptr && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) == which;
}

// Buttons with no GetPadInput bit give 0 here, yet still reach tappedPadButtons.
int PadBitOf(Uint8 button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return kPadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return kPadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return kPadRight;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return kPadUp;
    case SDL_CONTROLLER_BUTTON_A:
      return kPadButton1;
    case SDL_CONTROLLER_BUTTON_X:
      return kPadButton3;
    case SDL_CONTROLLER_BUTTON_START:
      return kPadStart;
    default:
      return 0;
  }
}

// Left stick only. Example: LEFTY at -20000 is past -16000 and gives kPadUp; 10000 gives nothing.
// A return of 0 never clears a tap, as taps only build up until ClearInputTaps.
int StickBitsOf(Uint8 axis, Sint16 value) {
  if (axis == SDL_CONTROLLER_AXIS_LEFTX) {
    return value < -kStickThreshold ? kPadLeft : (value > kStickThreshold ? kPadRight : 0);
  }
  if (axis == SDL_CONTROLLER_AXIS_LEFTY) {
    return value < -kStickThreshold ? kPadUp : (value > kStickThreshold ? kPadDown : 0);
  }
  return 0;
}

}  // namespace

namespace platform {

// Headless runs open no controllers, so pad stays null and every pad query takes its injected
// branch.
void InitInput() {
  std::memset(injectedKeys, 0, sizeof injectedKeys);
  ClearInputTaps();
  if (!GetCore().headless) {
    OpenPads();
  }
}

// Closing the pad and zeroing the count leaves GetPadInput, GetPadButtons and GetPadGuid reporting
// no pad.
void EndInput() {
  if (pad != nullptr) {
    SDL_GameControllerClose(pad);
    pad = nullptr;
  }
  padCount = 0;
}

// Only presses are recorded; held state is polled from SDL when a snapshot is read, so releases
// need no handling.
void HandleInputEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
      if (const int code = CodeOf(event.key.keysym.scancode); code >= 0) {
        tappedKeys[code] = 1;
      }
      break;
    case SDL_CONTROLLERBUTTONDOWN:
      if (FromOpenPad(event.cbutton.which)) {
        tappedPadMask |= PadBitOf(event.cbutton.button);
        // Keeps the shift inside the 21 bits SDL defines.
        if (event.cbutton.button < kPadButtonCount) {
          tappedPadButtons |= 1u << event.cbutton.button;
        }
      }
      break;
    case SDL_TEXTINPUT:
      if (typedText.size() + std::strlen(event.text.text) <= kTypedTextLimit) {
        typedText += event.text.text;
      }
      break;
    case SDL_CONTROLLERAXISMOTION:
      if (FromOpenPad(event.caxis.which)) {
        tappedPadMask |= StickBitsOf(event.caxis.axis, event.caxis.value);
      }
      break;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
      // Counted afresh each time: the game reads a pad only while exactly one
      // is connected, and the one it reads is the first still attached.
      if (pad != nullptr && SDL_GameControllerGetAttached(pad) == SDL_FALSE) {
        SDL_GameControllerClose(pad);
        pad = nullptr;
        // Taps of the removed pad are dropped so they are not credited to whichever pad OpenPads
        // opens next.
        tappedPadMask = 0;
        tappedPadButtons = 0;
      }
      OpenPads();
      padChanges += 1;
      break;
    default:
      break;
  }
}

}  // namespace platform

// Returns -1 with every key zeroed when neither headless nor initialised; otherwise 0, with taps
// ORed into either source.
int GetKeyStates(char keys[256]) {
  std::memset(keys, 0, 256);
  if (GetCore().headless) {
    std::memcpy(keys, injectedKeys, 256);
  } else if (!GetCore().initialised) {
    return -1;
  } else {
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    for (const KeyMapping& mapping : kKeyMap) {
      // SDL's state array holds count entries; a scancode past it reads as up.
      if (mapping.sdl < count && state[mapping.sdl] != 0) {
        keys[mapping.code] = 1;
      }
    }
  }
  for (int i = 0; i < 256; ++i) {
    keys[i] = static_cast<char>(keys[i] | tappedKeys[i]);
  }
  return 0;
}

int GetJoypadCount() {
  if (GetCore().headless) {
    return injectedPadCount;
  }
  return padCount;
}

// Only pad 1 exists; a direction counts when the d-pad or the left stick past the threshold shows
// it.
int GetPadInput(int padNumber) {
  if (padNumber != 1) {
    return 0;
  }
  if (GetCore().headless) {
    return injectedPadMask | tappedPadMask;
  }
  if (pad == nullptr) {
    return 0;
  }
  auto button = [](SDL_GameControllerButton b) { return SDL_GameControllerGetButton(pad, b) != 0; };
  const Sint16 stickX = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX);
  const Sint16 stickY = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY);
  int mask = 0;
  if (button(SDL_CONTROLLER_BUTTON_DPAD_DOWN) || stickY > kStickThreshold) {
    mask |= kPadDown;
  }
  if (button(SDL_CONTROLLER_BUTTON_DPAD_LEFT) || stickX < -kStickThreshold) {
    mask |= kPadLeft;
  }
  if (button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT) || stickX > kStickThreshold) {
    mask |= kPadRight;
  }
  if (button(SDL_CONTROLLER_BUTTON_DPAD_UP) || stickY < -kStickThreshold) {
    mask |= kPadUp;
  }
  if (button(SDL_CONTROLLER_BUTTON_A)) {
    mask |= kPadButton1;
  }
  if (button(SDL_CONTROLLER_BUTTON_X)) {
    mask |= kPadButton3;
  }
  if (button(SDL_CONTROLLER_BUTTON_START)) {
    mask |= kPadStart;
  }
  return mask | tappedPadMask;
}

// Headless buttons join three sources: the explicit set, taps, and those implied by the injected
// and tapped masks.
unsigned GetPadButtons(int padNumber) {
  if (padNumber != 1) {
    return 0;
  }
  if (GetCore().headless) {
    return injectedPadButtons | tappedPadButtons | ButtonsOfMask(injectedPadMask | tappedPadMask);
  }
  if (pad == nullptr) {
    return 0;
  }
  unsigned buttons = 0;
  for (int b = 0; b < kPadButtonCount; ++b) {
    if (SDL_GameControllerGetButton(pad, static_cast<SDL_GameControllerButton>(b)) != 0) {
      buttons |= 1u << b;
    }
  }
  return buttons | tappedPadButtons;
}

// The buffer is emptied first, so every -1 return leaves "".
int GetPadGuid(int padNumber, char guid[33]) {
  guid[0] = '\0';
  if (padNumber != 1) {
    return -1;
  }
  if (GetCore().headless) {
    if (injectedPadCount == 0) {
      return -1;
    }
    const std::string& id =
        injectedPadGuid.empty() ? std::string("0300000000000000000000000000a000") : injectedPadGuid;
    std::snprintf(guid, 33, "%s", id.c_str());
    return 0;
  }
  if (pad == nullptr) {
    return -1;
  }
  const SDL_JoystickGUID id = SDL_JoystickGetGUID(SDL_GameControllerGetJoystick(pad));
  SDL_JoystickGetGUIDString(id, guid, 33);
  return 0;
}

// Example: capacity 4 with 10 bytes held copies 3, terminates, returns 3, and the other 7 are lost
// since the buffer is cleared either way.
int TakeTypedText(char* text, int capacity) {
  if (capacity <= 0) {
    return 0;
  }
  const std::size_t count = std::min(typedText.size(), static_cast<std::size_t>(capacity - 1));
  std::memcpy(text, typedText.data(), count);
  text[count] = '\0';
  typedText.clear();
  return static_cast<int>(count);
}

// Typed text is not cleared here; only TakeTypedText empties it.
void ClearInputTaps() {
  std::memset(tappedKeys, 0, sizeof tappedKeys);
  tappedPadMask = 0;
  tappedPadButtons = 0;
}

int JoypadChangeCount() {
  return padChanges;
}

// Codes outside 0 to 255 are ignored rather than written past the array.
void HeadlessSetKey(int scanCode, bool down) {
  if (scanCode >= 0 && scanCode < 256) {
    injectedKeys[scanCode] = down ? 1 : 0;
  }
}

void HeadlessReleaseAllKeys() {
  std::memset(injectedKeys, 0, sizeof injectedKeys);
}

void HeadlessSetPads(int count, int mask) {
  injectedPadCount = count;
  injectedPadMask = mask;
}

void HeadlessTapKey(int scanCode) {
  if (scanCode >= 0 && scanCode < 256) {
    tappedKeys[scanCode] = 1;
  }
}

// ORed into the taps, so it lasts until the next ClearInputTaps while HeadlessSetPads' mask
// persists.
void HeadlessTapPad(int mask) {
  tappedPadMask |= mask;
}

void HeadlessSetPadButtons(unsigned buttons) {
  injectedPadButtons = buttons;
}

void HeadlessSetPadGuid(const char* guid) {
  injectedPadGuid = guid != nullptr ? guid : "";
}

// Unlike HeadlessSetPads, bumping padChanges lets JoypadChangeCount show the game that pads
// changed.
void HeadlessPlugPads(int count, int mask) {
  HeadlessSetPads(count, mask);
  padChanges += 1;
}

// A code missing from the table leaves the scancode as SDL_SCANCODE_UNKNOWN, which CodeOf maps to
// -1, so the event adds no key.
double HeadlessQueueKeyDown(int scanCode, unsigned* sdlMs) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.state = SDL_PRESSED;
  for (const KeyMapping& mapping : kKeyMap) {
    if (mapping.code == scanCode) {
      event.key.keysym.scancode = mapping.sdl;
      event.key.keysym.sym = SDL_GetKeyFromScancode(mapping.sdl);
    }
  }
  SDL_PushEvent(&event);
  // Taken once the event is on the queue, so a frame whose input moment
  // comes later is sure to fetch it. SDL stamps the copy it queues, not
  // ours: its millisecond clock read now is that stamp within a millisecond.
  const Uint64 queued = SDL_GetPerformanceCounter();
  *sdlMs = SDL_GetTicks();
  // Seconds on the performance counter, the clock LastPresentSeconds uses, so the two can be
  // subtracted.
  return static_cast<double>(queued) / static_cast<double>(SDL_GetPerformanceFrequency());
}
