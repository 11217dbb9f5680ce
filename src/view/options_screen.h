// The options screen: the game keys and the pad's buttons, loudness, the
// window and the online settings, set from inside the game with the keyboard
// alone or a pad alone. It works on its own copy of the values; the app
// hands them in when it opens the screen and takes them back (applies and
// saves them) when the screen is left.
#pragma once

#include <string>
#include <vector>

#include "core/input.h"
#include "core/key_refusal.h"
#include "platform/input.h"

// What the screen edits: the settings file's values that a player sets by
// hand, in the screen's own record (the file belongs to the app).
struct OptionsValues {
  KeyBindings keys;
  // The pad in use: its GUID ("" when no single pad is connected) and its
  // buttons.
  char padGuid[33];
  PadBindings pad;
  int musicVolume;   // percent
  int effectVolume;  // percent
  int windowScale;   // 0 auto, 1 to 8
  bool fullscreen;
  bool vsync;
  int renderer;  // 0 auto, 1 software, 2 accelerated
  bool online;
  std::string name;
  std::string server;
};

// The rows, top to bottom.
enum class OptionsRow : int {
  KeyLeft,
  KeyUp,
  KeyRight,
  KeyDown,
  KeyShot,
  KeySword,
  KeyPause,
  // A watched replay's own keys (core/input.h).
  KeyReplayStart,
  KeyReplayEnd,
  KeyTakeOver,
  KeyInputDisplay,
  KeyHitCircle,
  PadShot,
  PadSword,
  PadPause,
  MusicVolume,
  EffectVolume,
  WindowScale,
  Fullscreen,
  Vsync,
  Renderer,
  Online,
  Name,
  Server,
  Back,
};
constexpr int kOptionsRowCount = static_cast<int>(OptionsRow::Back) + 1;
// The rows do not all fit 640 x 480 at once: this many are shown, and the
// list scrolls to keep the cursor's row and one row either side in view.
constexpr int kOptionsRowsShown = 18;
static_assert(kOptionsRowsShown >= 3 && kOptionsRowsShown <= kOptionsRowCount);

enum class OptionsMode : int {
  Browse,      // moving between rows, changing values
  CaptureKey,  // waiting for the key a game key is to be
  CapturePad,  // waiting for the pad button an action is to be
  EditText,    // typing (or picking letters for) the name or the server
};

// One frame of what the player does, as the screen reads it: the keyboard
// and the pad as they are (not through the bindings, which the screen may be
// changing), and the text typed since the last frame.
struct OptionsInput {
  char keys[256];       // by scan code, nonzero while down
  bool padPresent;      // exactly one pad is in use
  unsigned padButtons;  // bit b: SDL game-controller button b down
  int padDirections;    // kPadUp, kPadDown, kPadLeft, kPadRight of the d-pad and stick
  std::string typed;    // UTF-8
};

// Held-frame counters of the screen's own controls, so that a key held on
// repeats and a key held into the screen does nothing until it goes down
// again.
enum class OptionsControl : int { Up, Down, Left, Right, Confirm, Back, Erase, Cancel, Count };

struct OptionsScreen {
  OptionsValues values;
  OptionsValues atOpen;  // to tell a restart-bound change and whether to save
  int cursor;            // an OptionsRow
  int firstShown;        // the row at the top of the scrolled list
  OptionsMode mode;
  std::string editText;  // the text being edited, EditText only
  // A line at the foot: what a choice did or why it was refused.
  std::string message;
  bool messageIsWarning;
  int held[static_cast<int>(OptionsControl::Count)];
  char keysBefore[256];  // the keys of the last frame, to see a key go down
  unsigned padBefore;
  bool fromPause;   // opened over a paused stage
  bool previewing;  // the music row's preview is playing (started here)
  int frames;       // since opening, for the blinking cursor
};

enum class OptionsExit : int { Stay, Leave };

// Opens the screen on `values`; the keys and buttons held now count as held
// before, so the press that opened the screen does nothing in it.
void OpenOptions(OptionsScreen* screen, const OptionsValues& values, const OptionsInput& now,
                 bool fromPause);
// One frame. Leave once the player goes back (Back row, Backspace, Tab, the
// pad's B or Back button); the app then takes `values`.
OptionsExit UpdateOptions(OptionsScreen* screen, const OptionsInput& input);
// The panel and its rows over whatever the app drew behind.
void DrawOptions(const OptionsScreen* screen);

// While a key is being captured every key is the screen's, Escape too (it
// is refused there rather than quitting the game).
bool OptionsTakesEveryKey(const OptionsScreen* screen);

// The text a row shows as its value, and its label.
std::string OptionsValueText(const OptionsScreen* screen, OptionsRow row);
const char* OptionsRowLabel(OptionsRow row);

// The game keys bound to the same key as `row` (a key row), as a bit set of
// rows; 0 when the key is its own.
unsigned OptionsKeyConflicts(const OptionsValues& values, OptionsRow row);
// Whether `row` is shown in red: a key shared with another game key, or a
// pad button shared with another of the pad's actions.
bool OptionsRowConflicts(const OptionsValues& values, OptionsRow row);

// The line at the foot as drawn: what the last choice did or why it was
// refused, else the keys the mode takes (and, when a pad is in use, its
// buttons, named apart) as the values bind them now; fitted to the line.
std::string OptionsFootLine(const OptionsScreen* screen);
// The title's two corner hints, the pad's buttons named when one is in use.
std::string TitleOptionsHint();
std::string TitleBoardsHint();

// The small line on the title naming the keys that open the options and the
// boards, at the opacity the title's fades allow.
void DrawTitleKeyHint(int alpha);
// The keys the hint names: Tab or the pad's Back for the options, B or the
// pad's Y for the boards.
constexpr int kOptionsKey = kKeyTab;
constexpr int kBoardsKey = kKeyB;
