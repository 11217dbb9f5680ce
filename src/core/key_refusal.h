// The keys and pad buttons no game action may take. Escape, Enter and F11 have jobs of
// their own, and the keys the screens are steered with would lock a player
// out of them if they did something else too; so would the pad buttons
// that steer them. The settings file and the options screen refuse them
// with the same reasons.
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

// Why SDL game-controller button `button` cannot be a pad action's
// (shot, sword, pause), or nullptr when it can: the d-pad moves the ship and
// the screens' cursor, B goes back, Y opens the boards from the title, Back
// opens and leaves the options and Guide is the system's. A, X, Start, the
// sticks and the shoulders may be bound. The reason names the button and
// its job ("B goes back on the screens"), in lower case where it starts
// with the d-pad.
const char* PadButtonRefusal(int button);
