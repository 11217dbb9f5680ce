// Keyboard and joypad.
#pragma once

// Keys in the DirectInput scan-code numbering the game's counters use.
constexpr int kKeyEscape = 0x01;
constexpr int kKeyEnter = 0x1C;
constexpr int kKeyZ = 0x2C;
constexpr int kKeyX = 0x2D;
constexpr int kKeyP = 0x19;
constexpr int kKeyB = 0x30;
constexpr int kKeyF11 = 0x57;
constexpr int kKeyUp = 0xC8;
constexpr int kKeyLeft = 0xCB;
constexpr int kKeyRight = 0xCD;
constexpr int kKeyDown = 0xD0;

// Bits of GetPadInput.
constexpr int kPadDown = 0x01;
constexpr int kPadLeft = 0x02;
constexpr int kPadRight = 0x04;
constexpr int kPadUp = 0x08;
constexpr int kPadButton1 = 0x10;  // south face button
constexpr int kPadButton3 = 0x40;  // west face button
constexpr int kPadStart = 0x80;    // the Start (menu) button

// Buttons of a game controller in SDL's game-controller numbering, which a
// settings file stores (pad.<GUID>.shot = 2).
constexpr int kPadButtonA = 0;  // south face button
constexpr int kPadButtonB = 1;  // east
constexpr int kPadButtonX = 2;  // west
constexpr int kPadButtonY = 3;  // north
constexpr int kPadButtonBack = 4;
constexpr int kPadButtonGuide = 5;
constexpr int kPadButtonStart = 6;
constexpr int kPadButtonLeftShoulder = 9;
constexpr int kPadButtonRightShoulder = 10;
constexpr int kPadButtonDpadUp = 11;
constexpr int kPadButtonDpadRight = 14;
constexpr int kPadButtonCount = 21;

// Fills 256 bytes, indexed by scan code: nonzero for each key held down, and
// for each key that went down since the last ClearInputTaps even if it is up
// again, so a tap shorter than a frame is never lost.
int GetKeyStates(char keys[256]);
// Joypads connected now, counting those plugged in or removed while the game
// runs.
int GetJoypadCount();
// Bit mask of the first joypad (pad 1); 0 when there is none. Like the keys,
// a button pressed since the last ClearInputTaps reads as down.
int GetPadInput(int pad);
// Bit b set for each button b (kPadButton*) of the first joypad that is down
// or was pressed since the last ClearInputTaps; 0 when there is none.
unsigned GetPadButtons(int pad);
// SDL's GUID of the first joypad as 32 lower-case hex digits into `guid`
// (33 bytes with the terminator). Returns 0, or -1 (and "") when there is no
// pad.
int GetPadGuid(int pad, char guid[33]);
// Text typed since the last call (UTF-8, as the keyboard layout and input
// method produce it), at most `capacity` - 1 bytes and a terminator; returns
// the byte count. The rest of a longer text is dropped.
int TakeTypedText(char* text, int capacity);
// Forgets the presses remembered since the last call: the input snapshot
// calls it once it has read everything of one frame.
void ClearInputTaps();
// Grows by one each time a joypad is connected or removed, so the game can
// decide again whether it reads one.
int JoypadChangeCount();
