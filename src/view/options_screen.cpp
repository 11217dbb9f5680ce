/*
 * Runs the options screen one frame at a time. OpenOptions copies the settings into a working set
 * (values) and a snapshot taken at opening (atOpen), and UpdateOptions must follow it each frame.
 * UpdateOptions counts how long each screen control has been held, hands the frame to the handler
 * of the current mode (browsing rows, capturing a key, capturing a pad button, or editing text),
 * and then records this frame's keys and pad buttons so the capture modes can spot new presses.
 * Every change goes into values; rows applied at the next start are compared with atOpen to word
 * their messages. The remaining public functions turn the state into labels, values and conflict
 * flags for the drawing.
 */
#include "view/options_screen.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>

#include "assets/sound_bank.h"
#include "core/globals.h"
#include "online/protocol.h"
#include "platform/input.h"
#include "platform/sound.h"
#include "platform/window.h"

namespace {

// Each Left or Right step moves a volume by 5, clamped to 0..100 in ChangeValue.
constexpr int kVolumeStep = 5;
// The score server's limit; the screen takes plain characters alone, one
// byte each.
constexpr std::size_t kMaxNameLength = api::kMaxNameCodePoints;
// Limit in bytes for the server address, checked both when typing and when the pad adds a letter.
constexpr std::size_t kMaxServerLength = 120;

// Letters a pad alone can pick, in the order Up steps through them.
constexpr std::string_view kNameLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 ._-!?'()+=&%<>:/";
// Lowercase comes first here, so a pad user starting an address with Right gets 'a'.
constexpr std::string_view kServerLetters =
    "abcdefghijklmnopqrstuvwxyz0123456789.:/-_ABCDEFGHIJKLMNOPQRSTUVWXYZ?=&%+'()!<>";

// Indexed by OptionsRow and also used in the messages, so the order must match the enum.
constexpr const char* kRowLabels[] = {
    "Move left",
    "Move up",
    "Move right",
    "Move down",
    "Shot",
    "Sword",
    "Pause",
    "Replay: first frame",
    "Replay: last frame",
    "Replay: take over",
    "Replay: held keys",
    "Replay: hit circle",
    "Pad shot",
    "Pad sword",
    "Pad pause",
    "Music volume",
    "Effect volume",
    "Window scale",
    "Fullscreen",
    "Vsync",
    "Renderer",
    "Online play",
    "Player name",
    "Server",
    "Back",
};
static_assert(std::size(kRowLabels) == kOptionsRowCount, "a label for every row");

// The key rows from OptionsRow::KeyLeft down: the binding each sets, and
// which of the screens' keys it may share (KeyRefusal).
struct KeyRow {
  // Member pointer into KeyBindings: KeyField and KeyOf reach a binding through it by row index.
  int KeyBindings::*field;
  // This flag and the next are handed to KeyRefusal when a key is captured for the row.
  bool movesTheShip;
  bool fires;
};
// The position in this table is the row's offset from KeyLeft and also its bit in the mask that
// OptionsKeyConflicts returns.
constexpr KeyRow kKeyRows[] = {
    {&KeyBindings::left, true, false},          {&KeyBindings::up, true, false},
    {&KeyBindings::right, true, false},         {&KeyBindings::down, true, false},
    {&KeyBindings::shot, false, true},          {&KeyBindings::sword, false, false},
    {&KeyBindings::pause, false, false},        {&KeyBindings::replayStart, false, false},
    {&KeyBindings::replayEnd, false, false},    {&KeyBindings::takeOver, false, false},
    {&KeyBindings::inputDisplay, false, false}, {&KeyBindings::hitCircle, false, false},
};
// Holds only while KeyBindings is nothing but ints; a new binding needs a new entry here.
static_assert(sizeof(KeyBindings) == sizeof(int) * std::size(kKeyRows),
              "a row of the screen for every key the settings bind");
constexpr int kKeyRowCount = static_cast<int>(std::size(kKeyRows));
static_assert(static_cast<int>(OptionsRow::KeyLeft) == 0 &&
                  static_cast<int>(OptionsRow::PadShot) == kKeyRowCount,
              "a key row of the screen for every entry of kKeyRows");

// The pad rows from OptionsRow::PadShot down.
constexpr int PadBindings::*kPadRows[] = {&PadBindings::shot, &PadBindings::sword,
                                          &PadBindings::pause};
constexpr int kPadRowCount = static_cast<int>(std::size(kPadRows));
static_assert(static_cast<int>(OptionsRow::MusicVolume) ==
                  static_cast<int>(OptionsRow::PadShot) + kPadRowCount,
              "a pad row of the screen for every entry of kPadRows");

// -1 for any row outside the key block; every caller tests for a value of 0 or more before
// indexing.
int KeyRowIndex(OptionsRow row) {
  const int index = static_cast<int>(row) - static_cast<int>(OptionsRow::KeyLeft);
  return index >= 0 && index < kKeyRowCount ? index : -1;
}

int* KeyField(KeyBindings* keys, int index) {
  return &(keys->*kKeyRows[index].field);
}
int KeyOf(const OptionsValues& values, int index) {
  return values.keys.*kKeyRows[index].field;
}

int PadRowIndex(OptionsRow row) {
  const int index = static_cast<int>(row) - static_cast<int>(OptionsRow::PadShot);
  return index >= 0 && index < kPadRowCount ? index : -1;
}
int* PadField(PadBindings* pad, int index) {
  return &(pad->*kPadRows[index]);
}
int PadOf(const OptionsValues& values, int index) {
  return values.pad.*kPadRows[index];
}

// These rows report "Takes effect at the next start" and show "(next start)" once changed.
bool RestartBound(OptionsRow row) {
  return row == OptionsRow::WindowScale || row == OptionsRow::Fullscreen ||
         row == OptionsRow::Vsync || row == OptionsRow::Renderer || row == OptionsRow::Online ||
         row == OptionsRow::Name || row == OptionsRow::Server;
}

const char* YesNo(bool value) {
  return value ? "yes" : "no";
}

const char* RendererWord(int renderer) {
  // Values 1 and 2 name a renderer; 0 and any other value show "auto".
  return renderer == 1 ? "software" : renderer == 2 ? "accelerated" : "auto";
}

// Rows that are not restart-bound give "", so comparing them with atOpen always finds them equal.
std::string RestartValue(const OptionsValues& values, OptionsRow row) {
  switch (row) {
    case OptionsRow::WindowScale:
      return values.windowScale == 0 ? std::string("auto")
                                     : std::to_string(values.windowScale) + "x";
    case OptionsRow::Fullscreen:
      return YesNo(values.fullscreen);
    case OptionsRow::Vsync:
      return YesNo(values.vsync);
    case OptionsRow::Renderer:
      return RendererWord(values.renderer);
    case OptionsRow::Online:
      return YesNo(values.online);
    case OptionsRow::Name:
      return values.name;
    case OptionsRow::Server:
      return values.server;
    default:
      return "";
  }
}

bool Down(const OptionsInput& input, int key) {
  // Codes outside 0..255 read as up rather than indexing out of the array.
  return key >= 0 && key < 256 && input.keys[key] != 0;
}
bool PadDown(const OptionsInput& input, int button) {
  // Reads as up with no pad present; each button is one bit of padButtons.
  return input.padPresent && button >= 0 && button < kPadButtonCount &&
         (input.padButtons & (1u << button)) != 0;
}

// Which of the screen's controls are down, as the mode reads them. While
// text is typed the letter keys are letters, so only keys that type nothing
// steer; the arrows still pick letters, as the pad's d-pad does.
void ControlsDown(const OptionsScreen& screen, const OptionsInput& in,
                  bool down[static_cast<int>(OptionsControl::Count)]) {
  const KeyBindings& keys = screen.values.keys;
  const PadBindings& pad = screen.values.pad;
  const bool typing = screen.mode == OptionsMode::EditText;
  // The arrows, Enter and Backspace always count, while the bound keys count only outside text
  // editing. Backspace feeds both Back and Erase, and the options key both Back and Cancel; each
  // mode reads only the controls it needs.
  auto set = [&](OptionsControl c, bool value) { down[static_cast<int>(c)] = value; };
  const bool padUp = in.padPresent && (in.padDirections & kPadUp) != 0;
  const bool padDown = in.padPresent && (in.padDirections & kPadDown) != 0;
  const bool padLeft = in.padPresent && (in.padDirections & kPadLeft) != 0;
  const bool padRight = in.padPresent && (in.padDirections & kPadRight) != 0;
  set(OptionsControl::Up, Down(in, kKeyUp) || (!typing && Down(in, keys.up)) || padUp);
  set(OptionsControl::Down, Down(in, kKeyDown) || (!typing && Down(in, keys.down)) || padDown);
  set(OptionsControl::Left, Down(in, kKeyLeft) || (!typing && Down(in, keys.left)) || padLeft);
  set(OptionsControl::Right, Down(in, kKeyRight) || (!typing && Down(in, keys.right)) || padRight);
  set(OptionsControl::Confirm, Down(in, kKeyEnter) || Down(in, kKeyKeypadEnter) ||
                                   (!typing && Down(in, keys.shot)) || PadDown(in, kPadButtonA) ||
                                   PadDown(in, pad.shot));
  set(OptionsControl::Back, Down(in, kKeyBackspace) || Down(in, kOptionsKey) ||
                                (!typing && Down(in, keys.sword)) || PadDown(in, kPadButtonB) ||
                                PadDown(in, kPadButtonBack));
  set(OptionsControl::Erase, Down(in, kKeyBackspace) || PadDown(in, kPadButtonB));
  set(OptionsControl::Cancel, Down(in, kOptionsKey) || PadDown(in, kPadButtonBack));
}

// Controls already down count as pressed before: after a mode change the key
// that made it must go up before it acts again.
void Settle(OptionsScreen* screen, const OptionsInput& in) {
  // Runs after a mode change, so it reads the controls the way the new mode does. Without it, a
  // bound key that was typing a letter and is still down would become Back on the first Browse
  // frame and close the screen.
  bool down[static_cast<int>(OptionsControl::Count)] = {};
  ControlsDown(*screen, in, down);
  for (int c = 0; c < static_cast<int>(OptionsControl::Count); ++c) {
    // A count of 2 is never Pressed (which needs 1). A held arrow still repeats: the count climbs
    // to 11 nine frames later, and Repeated fires. Longer counts are kept as they are.
    if (down[c] && screen->held[c] < 2) {
      screen->held[c] = 2;
    }
  }
}

bool Pressed(const OptionsScreen& screen, OptionsControl c) {
  // True only on the first frame a control is down.
  return screen.held[static_cast<int>(c)] == 1;
}
// The first frame, then every tenth, as the title's cursor repeats.
bool Repeated(const OptionsScreen& screen, OptionsControl c) {
  // Fires at counts 1, 11, 21 and so on.
  return screen.held[static_cast<int>(c)] % 10 == 1;
}

bool HasPad(const OptionsScreen& screen) {
  // Tests the pad recorded in values, not whether a pad sends input this frame (in.padPresent).
  return screen.values.padGuid[0] != '\0';
}

void Say(OptionsScreen* screen, std::string text, bool warning) {
  // Saying "" without a warning lets the foot line go back to showing the key hints.
  screen->message = std::move(text);
  screen->messageIsWarning = warning;
}

void MoveSound() {
  PlayEffect(TheSoundBank, Sfx::Pi38);
}
void DecideSound() {
  PlayDecideSound(TheSoundBank);
}

// The music row plays the music while it is chosen, so its loudness can be
// heard; over a paused stage the stage's own music is held and must stay so.
void PreviewMusic(OptionsScreen* screen, bool on) {
  // Over a paused stage, or without a sound bank, the preview never starts or stops anything.
  if (screen->fromPause || TheSoundBank == nullptr) {
    return;
  }
  // Music the screen did not start (the ending theme that played on from a
  // result screen) is left alone.
  bool anyPlaying = false;
  for (const std::uint8_t playing : TheSoundBank->musicPlaying) {
    anyPlaying = anyPlaying || playing != 0;
  }
  // The previewing flag makes the stop branch end only music this function started.
  if (on && !screen->previewing && !anyPlaying) {
    StartMusic(TheSoundBank, Music::Ending, kPlayLoop);
    screen->previewing = true;
  } else if (!on && screen->previewing) {
    StopMusic(TheSoundBank);
    screen->previewing = false;
  }
}

void ApplyVolumes(const OptionsValues& values) {
  SetSoundVolumes(values.musicVolume, values.effectVolume);
}

// why must point to a string; it gets the reason when the text is refused. rfind(prefix, 0) tests
// that the text starts with the prefix.
bool EditedTextValid(const OptionsScreen& screen, std::string* why) {
  const std::string& text = screen.editText;
  if (screen.cursor == static_cast<int>(OptionsRow::Name)) {
    // Lengths are in bytes, which equal characters because TypeText accepts only ASCII.
    if (text.empty() || text.size() > kMaxNameLength) {
      *why = "A name has 1 to " + std::to_string(kMaxNameLength) + " characters";
      return false;
    }
    return true;
  }
  if (text.rfind("http://", 0) != 0 && text.rfind("https://", 0) != 0) {
    *why = "A server address starts with http:// or https://";
    return false;
  }
  return true;
}

// Adds typed characters the field can hold; says why any other is refused.
void TypeText(OptionsScreen* screen, const std::string& typed) {
  const bool name = screen->cursor == static_cast<int>(OptionsRow::Name);
  const std::size_t limit = name ? kMaxNameLength : kMaxServerLength;
  for (const char c : typed) {
    const unsigned char byte = static_cast<unsigned char>(c);
    // A refused lead byte has already produced the message, so its continuation bytes are passed
    // over silently.
    if (byte >= 0x80 && byte < 0xC0) {
      continue;  // the rest of a character already refused
    }
    // Control characters, DEL and every non-ASCII lead byte are refused.
    if (byte < 0x20 || byte >= 0x7F) {
      Say(screen, "Only plain letters, digits and signs can be shown", true);
    } else if (c == '#') {
      Say(screen, "# starts a comment in the settings file", true);
    } else if (c == ' ' && !name) {
      Say(screen, "A server address has no spaces", true);
    } else if (screen->editText.size() >= limit) {
      // Checked per character, so a pasted run stops adding at the limit while the warning stands.
      Say(screen, name ? "A name has at most 16 characters" : "That address is too long", true);
    } else {
      screen->editText += c;
    }
  }
}

// The pad's letter picker: the last letter steps through the alphabet.
void StepLastLetter(OptionsScreen* screen, int step) {
  // The letter set depends on the row. Up or Down on empty text starts with the set's first or
  // last letter. A last character missing from the set counts as index 0. In the name set, 'Z'
  // stepped up gives 'a', and 'A' stepped down wraps to '/'.
  const std::string_view letters =
      screen->cursor == static_cast<int>(OptionsRow::Name) ? kNameLetters : kServerLetters;
  const int count = static_cast<int>(letters.size());
  if (screen->editText.empty()) {
    screen->editText += letters[step > 0 ? 0 : count - 1];
    return;
  }
  const std::size_t at = letters.find(screen->editText.back());
  const int index = at == std::string_view::npos ? 0 : static_cast<int>(at);
  // Adding count before the modulo keeps index - 1 from going negative at index 0.
  screen->editText.back() = letters[(index + step + count) % count];
}

void UpdateEditText(OptionsScreen* screen, const OptionsInput& in) {
  // Kept so the clearing step below can tell whether this frame changed the text and whether any
  // step set a new message.
  const std::string textBefore = screen->editText;
  const std::string messageBefore = screen->message;
  TypeText(screen, in.typed);
  const bool name = screen->cursor == static_cast<int>(OptionsRow::Name);
  if (Repeated(*screen, OptionsControl::Up)) {
    StepLastLetter(screen, 1);
  }
  if (Repeated(*screen, OptionsControl::Down)) {
    StepLastLetter(screen, -1);
  }
  if (Pressed(*screen, OptionsControl::Right)) {
    // Right appends the set's first letter ('A' for a name, 'a' for a server) for Up and Down to
    // change.
    if (screen->editText.size() < (name ? kMaxNameLength : kMaxServerLength)) {
      screen->editText += (name ? kNameLetters : kServerLetters).front();
    }
  }
  // Left erases as Backspace does, with repeat while held.
  if ((Repeated(*screen, OptionsControl::Erase) || Repeated(*screen, OptionsControl::Left)) &&
      !screen->editText.empty()) {
    screen->editText.pop_back();
  }
  // A refusal from an earlier frame stands until the text changes: then it
  // is answered, and the hint comes back.
  if (screen->editText != textBefore && screen->messageIsWarning &&
      screen->message == messageBefore) {
    Say(screen, "", false);
  }
  // Cancel is handled before Confirm. The draft is dropped and values are left untouched.
  if (Pressed(*screen, OptionsControl::Cancel)) {
    screen->mode = OptionsMode::Browse;
    Say(screen, "Left as it was", false);
    Settle(screen, in);
    return;
  }
  if (Pressed(*screen, OptionsControl::Confirm)) {
    std::string why;
    // A refused draft keeps the editor open and shows the reason in red.
    if (!EditedTextValid(*screen, &why)) {
      Say(screen, why, true);
      return;
    }
    (name ? screen->values.name : screen->values.server) = screen->editText;
    screen->mode = OptionsMode::Browse;
    DecideSound();
    Say(screen, "Takes effect at the next start", false);
    Settle(screen, in);
  }
}

void UpdateCaptureKey(OptionsScreen* screen, const OptionsInput& in) {
  const int index = KeyRowIndex(static_cast<OptionsRow>(screen->cursor));
  // Only a new press of pad B cancels; a B held since before the capture does nothing.
  if (PadDown(in, kPadButtonB) && (screen->padBefore & (1u << kPadButtonB)) == 0) {
    screen->mode = OptionsMode::Browse;
    Say(screen, "Left as it was", false);
    Settle(screen, in);
    return;
  }
  // Takes the lowest key code that is down now and was up last frame, one key per frame. Backspace
  // and the options key are candidates like any other, subject to KeyRefusal.
  for (int key = 0; key < 256; ++key) {
    if (in.keys[key] == 0 || screen->keysBefore[key] != 0) {
      continue;
    }
    // A refusal leaves the mode at CaptureKey, so another key can be pressed straight away.
    if (const char* refusal =
            KeyRefusal(key, kKeyRows[index].movesTheShip, kKeyRows[index].fires)) {
      Say(screen, std::string(refusal) + ": press another key", true);
      return;
    }
    if (KeyName(key) == nullptr) {
      Say(screen, "That key cannot be bound", true);
      return;
    }
    *KeyField(&screen->values.keys, index) = key;
    screen->mode = OptionsMode::Browse;
    DecideSound();
    // A shared key is kept, but every other row bound to it is named and the message turns red.
    const unsigned conflicts =
        OptionsKeyConflicts(screen->values, static_cast<OptionsRow>(screen->cursor));
    std::string text = std::string(kRowLabels[screen->cursor]) + " is now " + KeyName(key);
    if (conflicts != 0) {
      for (int row = 0; row < kKeyRowCount; ++row) {
        if ((conflicts & (1u << row)) != 0) {
          text += std::string(", as is ") + kRowLabels[row];
        }
      }
      text += ": that key does both";
    }
    Say(screen, text, conflicts != 0);
    Settle(screen, in);
    return;
  }
}

void UpdateCapturePad(OptionsScreen* screen, const OptionsInput& in) {
  const int index = PadRowIndex(static_cast<OptionsRow>(screen->cursor));
  // Unplugging the pad ends the capture, since no button could arrive.
  if (!in.padPresent) {
    screen->mode = OptionsMode::Browse;
    Say(screen, "The pad is gone", true);
    Settle(screen, in);
    return;
  }
  // A new press of Backspace, the options key or pad B cancels, so B can never be captured here.
  if ((Down(in, kKeyBackspace) && screen->keysBefore[kKeyBackspace] == 0) ||
      (Down(in, kOptionsKey) && screen->keysBefore[kOptionsKey] == 0) ||
      ((in.padButtons & (1u << kPadButtonB)) != 0 &&
       (screen->padBefore & (1u << kPadButtonB)) == 0)) {
    screen->mode = OptionsMode::Browse;
    Say(screen, "Left as it was", false);
    Settle(screen, in);
    return;
  }
  // The lowest newly pressed button wins.
  for (int button = 0; button < kPadButtonCount; ++button) {
    const unsigned bit = 1u << button;
    if ((in.padButtons & bit) == 0 || (screen->padBefore & bit) != 0) {
      continue;
    }
    if (const char* refusal = PadButtonRefusal(button)) {
      std::string text = std::string(refusal) + ": press another button";
      // The refusal text is capitalised to open the message.
      text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
      Say(screen, text, true);
      return;
    }
    *PadField(&screen->values.pad, index) = button;
    screen->mode = OptionsMode::Browse;
    DecideSound();
    // Sharing a button with another pad row only warns; the binding stays.
    bool shared = false;
    for (int other = 0; other < kPadRowCount; ++other) {
      shared = shared || (other != index && PadOf(screen->values, other) == button);
    }
    Say(screen,
        std::string(kRowLabels[screen->cursor]) + " is now " + PadButtonName(button) +
            (shared ? ", which another action uses too" : ""),
        shared);
    Settle(screen, in);
    return;
  }
}

void ChangeValue(OptionsScreen* screen, int step) {
  OptionsValues& v = screen->values;
  const OptionsRow row = static_cast<OptionsRow>(screen->cursor);
  switch (row) {
    case OptionsRow::MusicVolume:
    case OptionsRow::EffectVolume: {
      int& volume = row == OptionsRow::MusicVolume ? v.musicVolume : v.effectVolume;
      const int before = volume;
      volume += step * kVolumeStep;
      // 100 + 5 clamps back to 100, so nothing changes and no volume is applied or sound played.
      volume = volume < 0 ? 0 : volume > 100 ? 100 : volume;
      if (volume != before) {
        ApplyVolumes(v);
        if (row == OptionsRow::EffectVolume) {
          // The effect row plays a sound at the new loudness; the music row is heard through its
          // preview.
          DecideSound();
        }
      }
      if (row == OptionsRow::MusicVolume && screen->fromPause) {
        Say(screen, "The stage's music plays at this loudness once play resumes", false);
      }
      return;
    }
    case OptionsRow::WindowScale:
      // Cycles 0..kMaxWindowScale, with 0 meaning auto; adding kMaxWindowScale + 1 first lets 0
      // step down to kMaxWindowScale.
      v.windowScale = (v.windowScale + step + kMaxWindowScale + 1) % (kMaxWindowScale + 1);
      break;
    case OptionsRow::Fullscreen:
      v.fullscreen = !v.fullscreen;
      break;
    case OptionsRow::Vsync:
      v.vsync = !v.vsync;
      break;
    case OptionsRow::Renderer:
      // Three renderers: stepping down from 0 gives 2.
      v.renderer = (v.renderer + step + 3) % 3;
      break;
    case OptionsRow::Online:
      v.online = !v.online;
      break;
    default:
      // Rows this function does not handle return without a sound or message.
      return;
  }
  MoveSound();
  // The message reflects the difference from atOpen, so stepping back to the value at opening
  // clears it.
  if (RestartValue(v, row) != RestartValue(screen->atOpen, row)) {
    Say(screen,
        row == OptionsRow::Fullscreen ? "Takes effect at the next start; F11 switches now"
                                      : "Takes effect at the next start",
        false);
  } else {
    Say(screen, "", false);
  }
}

// Confirm on a row: capture, edit, toggle or leave. True when leaving.
bool ChooseRow(OptionsScreen* screen, const OptionsInput& in) {
  const OptionsRow row = static_cast<OptionsRow>(screen->cursor);
  if (KeyRowIndex(row) >= 0) {
    screen->mode = OptionsMode::CaptureKey;
    Say(screen,
        std::string("Press the key for ") + kRowLabels[screen->cursor] +
            (HasPad(*screen) ? "  (pad B: leave it)" : ""),
        false);
  } else if (PadRowIndex(row) >= 0) {
    // Needs both a pad sending input now and a recorded pad.
    if (!in.padPresent || screen->values.padGuid[0] == '\0') {
      Say(screen, "Connect one pad (only one) to set its buttons", true);
      return false;
    }
    screen->mode = OptionsMode::CapturePad;
    Say(screen,
        std::string("Press the pad button for ") + kRowLabels[screen->cursor] +
            "  (B or Tab: leave it)",
        false);
  } else if (row == OptionsRow::Name || row == OptionsRow::Server) {
    screen->mode = OptionsMode::EditText;
    // The editor starts from the current value, and values stays unchanged until Confirm.
    screen->editText = row == OptionsRow::Name ? screen->values.name : screen->values.server;
    Say(screen, "", false);
  } else if (row == OptionsRow::Back) {
    return true;
  } else if (row == OptionsRow::MusicVolume || row == OptionsRow::EffectVolume) {
    if (row == OptionsRow::EffectVolume) {
      DecideSound();
    }
    return false;
  } else {
    // The remaining rows (fullscreen, vsync, renderer, online, window scale) step forward by one,
    // as Right does.
    ChangeValue(screen, 1);
    return false;
  }
  // Only the three branches that enter a mode reach here.
  DecideSound();
  Settle(screen, in);
  return false;
}

// Scrolls the list as little as keeps the cursor's row and its neighbours
// in view, so a row beyond the edge shows before the cursor reaches it.
void FollowCursor(OptionsScreen* screen) {
  // Keeps the cursor no nearer the window's edge than its second or second-to-last row, then
  // clamps to the list. Wrapping from the last row to row 0 gives highest = -1, clamped to 0;
  // wrapping up from row 0 puts the window at its last position.
  const int lowest = screen->cursor + 2 - kOptionsRowsShown;
  const int highest = screen->cursor - 1;
  int first = screen->firstShown;
  first = first < lowest ? lowest : first > highest ? highest : first;
  const int last = kOptionsRowCount - kOptionsRowsShown;
  screen->firstShown = first < 0 ? 0 : first > last ? last : first;
}

bool UpdateBrowse(OptionsScreen* screen, const OptionsInput& in) {
  // Back is handled first, so the frame that leaves does nothing else.
  if (Pressed(*screen, OptionsControl::Back)) {
    return true;
  }
  const int before = screen->cursor;
  if (Repeated(*screen, OptionsControl::Up)) {
    screen->cursor = (screen->cursor + kOptionsRowCount - 1) % kOptionsRowCount;
  }
  if (Repeated(*screen, OptionsControl::Down)) {
    screen->cursor = (screen->cursor + 1) % kOptionsRowCount;
  }
  if (screen->cursor != before) {
    FollowCursor(screen);
    MoveSound();
    const OptionsRow row = static_cast<OptionsRow>(screen->cursor);
    // Restart-bound rows always give the reminder, changed or not; pad rows with no pad present
    // say how to use them.
    Say(screen,
        RestartBound(row)                         ? "Takes effect at the next start"
        : PadRowIndex(row) >= 0 && !in.padPresent ? "Connect one pad (only one) to set its buttons"
                                                  : "",
        false);
    // The music preview runs only while the cursor is on the music row.
    PreviewMusic(screen, row == OptionsRow::MusicVolume);
  }
  // Left and Right repeat on every row; ChangeValue ignores rows it does not handle.
  if (Repeated(*screen, OptionsControl::Left)) {
    ChangeValue(screen, -1);
  }
  if (Repeated(*screen, OptionsControl::Right)) {
    ChangeValue(screen, 1);
  }
  if (Pressed(*screen, OptionsControl::Confirm)) {
    return ChooseRow(screen, in);
  }
  return false;
}

}  // namespace

const char* OptionsRowLabel(OptionsRow row) {
  const int index = static_cast<int>(row);
  // An out-of-range row gets an empty label.
  return index >= 0 && index < kOptionsRowCount ? kRowLabels[index] : "";
}

bool OptionsRowConflicts(const OptionsValues& values, OptionsRow row) {
  if (OptionsKeyConflicts(values, row) != 0) {
    return true;
  }
  const int index = PadRowIndex(row);
  // Pad rows count as conflicting only while a pad is recorded.
  if (index < 0 || values.padGuid[0] == '\0') {
    return false;
  }
  for (int other = 0; other < kPadRowCount; ++other) {
    if (other != index && PadOf(values, other) == PadOf(values, index)) {
      return true;
    }
  }
  return false;
}

unsigned OptionsKeyConflicts(const OptionsValues& values, OptionsRow row) {
  const int index = KeyRowIndex(row);
  if (index < 0) {
    return 0;
  }
  // One bit per other key row. If Shot and Sword share a key, asking about Shot gives 1u << 5 =
  // 32.
  unsigned rows = 0;
  for (int other = 0; other < kKeyRowCount; ++other) {
    if (other != index && KeyOf(values, other) == KeyOf(values, index)) {
      rows |= 1u << other;
    }
  }
  return rows;
}

bool OptionsTakesEveryKey(const OptionsScreen* screen) {
  // Only while capturing a key does the screen want every key, including ones the game would
  // otherwise act on.
  return screen->mode == OptionsMode::CaptureKey;
}

void OpenOptions(OptionsScreen* screen, const OptionsValues& values, const OptionsInput& now,
                 bool fromPause) {
  screen->values = values;
  screen->atOpen = values;
  screen->cursor = 0;
  screen->firstShown = 0;
  screen->mode = OptionsMode::Browse;
  screen->editText.clear();
  screen->fromPause = fromPause;
  screen->previewing = false;
  // Other fields of the screen not reset here (such as the row window and message) are set just
  // above, so reopening starts fresh.
  screen->frames = 0;
  for (int& count : screen->held) {
    count = 0;
  }
  Say(screen, "", false);
  // Controls held when the screen opens, such as the key that opened it, must be released before
  // they act.
  Settle(screen, now);
  // A key already down at opening is never a new press for the capture modes.
  std::memcpy(screen->keysBefore, now.keys, sizeof screen->keysBefore);
  screen->padBefore = now.padPresent ? now.padButtons : 0;
}

OptionsExit UpdateOptions(OptionsScreen* screen, const OptionsInput& input) {
  // 720720 divides by 20 and by 180 with even quotients, so the blink and the hint turns do not
  // jump at the wrap.
  screen->frames = (screen->frames + 1) % 720720;
  bool down[static_cast<int>(OptionsControl::Count)] = {};
  ControlsDown(*screen, input, down);
  for (int c = 0; c < static_cast<int>(OptionsControl::Count); ++c) {
    screen->held[c] = down[c] ? screen->held[c] + 1 : 0;
    // Very long holds drop to 2, not 0, so they stay held without a fresh Pressed.
    if (screen->held[c] > 720720) {
      screen->held[c] = 2;
    }
  }
  // A pad that came or went: its rows show the new one's buttons from the
  // app, and a capture for a pad that left ends.
  bool leave = false;
  switch (screen->mode) {
    case OptionsMode::Browse:
      leave = UpdateBrowse(screen, input);
      break;
    case OptionsMode::CaptureKey:
      UpdateCaptureKey(screen, input);
      break;
    case OptionsMode::CapturePad:
      UpdateCapturePad(screen, input);
      break;
    case OptionsMode::EditText:
      UpdateEditText(screen, input);
      break;
  }
  // Recorded after the mode handler, so the handlers compare with the previous frame.
  std::memcpy(screen->keysBefore, input.keys, sizeof screen->keysBefore);
  screen->padBefore = input.padPresent ? input.padButtons : 0;
  if (leave) {
    DecideSound();
    // Leaving stops any music the preview started.
    PreviewMusic(screen, false);
    return OptionsExit::Leave;
  }
  return OptionsExit::Stay;
}

std::string OptionsValueText(const OptionsScreen* screen, OptionsRow row) {
  const OptionsValues& v = screen->values;
  const bool here = screen->cursor == static_cast<int>(row);
  if (const int index = KeyRowIndex(row); index >= 0) {
    if (here && screen->mode == OptionsMode::CaptureKey) {
      return "press a key...";
    }
    const char* name = KeyName(KeyOf(v, index));
    std::string text = name != nullptr ? name : "?";
    const unsigned conflicts = OptionsKeyConflicts(v, row);
    for (int other = 0; other < kKeyRowCount; ++other) {
      if ((conflicts & (1u << other)) != 0) {
        // Only the first other row sharing the key is named, to keep the value short.
        text += std::string("  (also ") + kRowLabels[other] + ")";
        break;
      }
    }
    return text;
  }
  if (const int index = PadRowIndex(row); index >= 0) {
    // With no pad recorded the row says so, even during a capture.
    if (v.padGuid[0] == '\0') {
      return "no pad";
    }
    if (here && screen->mode == OptionsMode::CapturePad) {
      return "press a button...";
    }
    return PadButtonName(PadOf(v, index));
  }
  switch (row) {
    case OptionsRow::MusicVolume:
      return std::to_string(v.musicVolume) + "%";
    case OptionsRow::EffectVolume:
      return std::to_string(v.effectVolume) + "%";
    case OptionsRow::Back:
      return "";
    case OptionsRow::Name:
    case OptionsRow::Server:
      // While editing, the row shows the draft instead of the stored value.
      if (here && screen->mode == OptionsMode::EditText) {
        return screen->editText;
      }
      break;
    default:
      break;
  }
  std::string text = RestartValue(v, row);
  // "(next start)" appears only while the value differs from the one at opening.
  if (RestartBound(row) && text != RestartValue(screen->atOpen, row)) {
    text += "  (next start)";
  }
  return text;
}
