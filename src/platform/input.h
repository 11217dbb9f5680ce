// Keyboard and joypad.
#pragma once

// Keys in the DirectInput scan-code numbering the game's counters use.
constexpr int kKeyEscape = 0x01;
constexpr int kKeyEnter = 0x1C;
constexpr int kKeyZ = 0x2C;
constexpr int kKeyX = 0x2D;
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

// Fills 256 bytes, indexed by scan code: nonzero for each key held down.
int GetKeyStates(char keys[256]);
int GetJoypadCount();
// Bit mask of the first joypad (pad 1); 0 when there is none.
int GetPadInput(int pad);
