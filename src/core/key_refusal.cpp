/*
 * Looks a key or pad button up among the reserved ones before it is bound to a game action; a
 * refusal is the reason text to show, and nullptr means the binding may stand.
 */
#include "core/key_refusal.h"

#include "platform/input.h"

const char* KeyRefusal(int scanCode, bool movesTheShip, bool fires) {
  struct Reserved {
    int code;
    const char* reason;
    bool movementMay;
    bool shotMay;
  };
  static constexpr Reserved kReserved[] = {
      {kKeyEscape, "Escape quits the game", false, false},
      {kKeyEnter, "Enter holds back scene changes", false, false},
      {kKeyF11, "F11 switches fullscreen", false, false},
      {kKeyTab, "Tab opens and leaves the options", false, false},
      {kKeyBackspace, "Backspace leaves the options and erases", false, false},
      {kKeyB, "B opens and leaves the boards", false, false},
      {kKeyKeypadEnter, "KeypadEnter confirms on the screens", false, true},
      {kKeyUp, "Up steers the screens", true, false},
      {kKeyDown, "Down steers the screens", true, false},
      {kKeyLeft, "Left steers the screens", true, false},
      {kKeyRight, "Right steers the screens", true, false},
  };
  for (const Reserved& r : kReserved) {
    if (r.code == scanCode) {
      // The two flags only reopen what a row allows: with movesTheShip the arrows pass, and with
      // fires the keypad's Enter passes. Up with only fires set is still refused, and a key
      // outside the table always passes.
      const bool allowed = (movesTheShip && r.movementMay) || (fires && r.shotMay);
      return allowed ? nullptr : r.reason;
    }
  }
  return nullptr;
}

const char* PadButtonRefusal(int button) {
  // Every number from kPadButtonDpadUp through kPadButtonDpadRight counts as d-pad.
  if (button >= kPadButtonDpadUp && button <= kPadButtonDpadRight) {
    return "the d-pad moves the ship";
  }
  switch (button) {
    case kPadButtonB:
      return "B goes back on the screens";
    case kPadButtonY:
      return "Y opens the boards";
    case kPadButtonBack:
      return "Back opens and leaves the options";
    case kPadButtonGuide:
      return "Guide belongs to the system";
    default:
      return nullptr;
  }
}
