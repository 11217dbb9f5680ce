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
constexpr int kPadButton1 = 0x10;   // south face button
constexpr int kPadButton2 = 0x20;   // east face button
constexpr int kPadButton3 = 0x40;   // west face button
constexpr int kPadStart = 0x80;     // the Start (menu) button
constexpr int kPadButton4 = 0x100;  // north face button
constexpr int kPadBack = 0x200;     // the Back (view, select) button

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
// Forgets the presses remembered since the last call: the input snapshot
// calls it once it has read everything of one frame.
void ClearInputTaps();
// Grows by one each time a joypad is connected or removed, so the game can
// decide again whether it reads one.
int JoypadChangeCount();
