// The keys no game action may take. Escape, Enter and F11 have jobs of
// their own, and the keys the screens are steered with would lock a player
// out of them if they did something else too. The settings file and the
// options screen refuse them with the same reasons.
#pragma once

// Scan codes of the screens' own keys, in the numbering of platform/input.h.
constexpr int kKeyBackspace = 0x0E;
constexpr int kKeyTab = 0x0F;
constexpr int kKeyKeypadEnter = 0x9C;

// Why `scanCode` cannot be the key of an action, or nullptr when it can:
// Tab, Backspace, B, the keypad's Enter and the arrows steer the title, the
// options and the boards. The arrows may still move the ship
// (`movesTheShip`), and the keypad's Enter may fire (`fires`), which it
// confirms with anyway. The reason names the key and its job ("Tab opens
// and leaves the options").
const char* KeyRefusal(int scanCode, bool movesTheShip, bool fires);
