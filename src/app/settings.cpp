/*
 * Reads, writes and updates the game's settings text, where each line reads "name = value". The
 * table kSettings drives it: SetRowValue parses a row's value, RowValueText prints it,
 * FormatSettings lists the rows for a fresh file, and the Settings constructor sets every non-key
 * row by parsing its defaultText. Joypad buttons sit outside the table as "pad.<GUID>.<action>"
 * names, held in Settings::pads through PadProfileFor. ParseSettings keeps the first line that
 * sets a name and gathers problem messages. UpdateSettingsText rewrites an existing text in place,
 * touching only the lines whose value changed and appending any setting the file lacks;
 * SaveSettingsFile and LoadUserSettings put these on disk.
 */
#include "app/settings.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string_view>
#include <system_error>
#include <utility>

#include "core/key_refusal.h"
#include "data/game_folder.h"
#include "data/save_folder.h"
#include "online/protocol.h"
#include "platform/input.h"
#include "platform/os_folders.h"
#include "platform/sound.h"
#include "platform/window.h"

namespace {

// Text pieces joined into one message; built by appending, which also keeps
// GCC 12 from a false overlap warning on chains of string additions.
std::string Join(std::initializer_list<std::string_view> pieces) {
  std::string joined;
  for (std::string_view piece : pieces) {
    joined += piece;
  }
  return joined;
}

// Strips spaces, tabs and carriage returns at both ends. A view with nothing else gives an empty
// view, so "  a b\r" becomes "a b" and " \t" becomes "".
std::string_view Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) {
    return {};
  }
  const std::size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// Folds ASCII A-Z only. Every other byte, UTF-8 ones included, passes through unchanged, so a
// name's multibyte characters stay intact.
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return lower;
}

// A line's own text inside a message: a random or binary file must not
// flood the terminal with long lines or control bytes.
constexpr std::size_t kMostQuotedChars = 40;
// Keeps at most the first 40 bytes and shows every control or non-ASCII byte as '?'. Each byte of
// a UTF-8 character therefore becomes one '?'. Longer text gets "..." after the closing quote.
std::string Quote(std::string_view text) {
  std::string quoted = "\"";
  for (std::size_t i = 0; i < text.size() && i < kMostQuotedChars; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    quoted += c < 0x20 || c >= 0x7F ? '?' : static_cast<char>(c);
  }
  quoted += text.size() > kMostQuotedChars ? "\"..." : "\"";
  return quoted;
}

// The settings, in the order a fresh file lists them. Adding a setting is
// adding its field to Settings and one row here; a key the player may
// rebind is a field of KeyBindings (with its default in kDefaultKeyBindings)
// and a Key row. docs/conventions.md says the rest.
constexpr SettingRow kSettings[] = {
    {.name = "left",
     .kind = SettingKind::Key,
     .key = &KeyBindings::left,
     .use = KeyUse::Moves,
     .noun = "move left",
     .comment = "\n# Keys: a letter (A-Z but B), a digit (0-9), F1-F10, F12, Space, Minus,\n"
                "# Equals, LeftShift, RightShift, LeftCtrl, RightCtrl, LeftAlt or RightAlt;\n"
                "# the arrows for moving, KeypadEnter for shot. Escape, Enter, F11, Tab,\n"
                "# Backspace and B keep their own jobs. A joypad's Start button also pauses;\n"
                "# the options screen (Tab on the title) sets a pad's buttons and adds them\n"
                "# below.\n"},
    {.name = "right",
     .kind = SettingKind::Key,
     .key = &KeyBindings::right,
     .use = KeyUse::Moves,
     .noun = "move right"},
    {.name = "up",
     .kind = SettingKind::Key,
     .key = &KeyBindings::up,
     .use = KeyUse::Moves,
     .noun = "move up"},
    {.name = "down",
     .kind = SettingKind::Key,
     .key = &KeyBindings::down,
     .use = KeyUse::Moves,
     .noun = "move down"},
    {.name = "shot",
     .kind = SettingKind::Key,
     .key = &KeyBindings::shot,
     .use = KeyUse::Fires,
     .noun = "fire, confirm"},
    {.name = "sword",
     .kind = SettingKind::Key,
     .key = &KeyBindings::sword,
     .noun = "swing the sword"},
    {.name = "pause",
     .kind = SettingKind::Key,
     .key = &KeyBindings::pause,
     .noun = "pause and resume stage play"},
    {.name = "replay_first",
     .kind = SettingKind::Key,
     .key = &KeyBindings::replayStart,
     .noun = "watched replay: to its first frame",
     .comment =
         "\n# A watched replay's own keys (it also pauses with pause, steps a frame while\n"
         "# paused or jumps 5 s with left and right, and changes speed with up and down).\n"},
    {.name = "replay_last",
     .kind = SettingKind::Key,
     .key = &KeyBindings::replayEnd,
     .noun = "watched replay: to its last frame"},
    {.name = "take_over",
     .kind = SettingKind::Key,
     .key = &KeyBindings::takeOver,
     .noun = "watched replay: take the ship over at a paused frame"},
    {.name = "keys_toggle",
     .kind = SettingKind::Key,
     .key = &KeyBindings::inputDisplay,
     .noun = "watched replay: show or hide the held keys"},
    {.name = "circle_toggle",
     .kind = SettingKind::Key,
     .key = &KeyBindings::hitCircle,
     .noun = "watched replay: show or hide the ship's hit circle"},
    {.name = "music_volume",
     .kind = SettingKind::Number,
     .number = &Settings::musicVolume,
     .low = 0,
     .high = 100,
     .defaultText = "100",
     .noun = "volume",
     .comment = "\n# Loudness in percent, 0 (silent) to 100 (full).\n"},
    {.name = "effect_volume",
     .kind = SettingKind::Number,
     .number = &Settings::effectVolume,
     .low = 0,
     .high = 100,
     .defaultText = "100",
     .noun = "volume"},
    {.name = "window_scale",
     .kind = SettingKind::Number,
     .number = &Settings::windowScale,
     .low = 1,
     .high = kMaxWindowScale,
     .autoZero = true,
     .defaultText = "auto",
     .noun = "window scale",
     .comment = "\n# Window size as a whole multiple of 640 x 480 (1 to {high}),\n"
                "# or auto: the largest that fits the screen.\n"},
    {.name = "fullscreen",
     .kind = SettingKind::YesNo,
     .flag = &Settings::fullscreen,
     .defaultText = "no",
     .comment = "# Start in borderless fullscreen (yes or no); F11 switches while playing.\n"},
    {.name = "vsync",
     .kind = SettingKind::YesNo,
     .flag = &Settings::vsync,
     .defaultText = "yes",
     .comment =
         "# Wait for the display's vertical retrace on a 60 Hz display (yes or no); with\n"
         "# no, a timer paces the game, which then runs at 60 frames a second all the same.\n"},
    {.name = "late_input",
     .kind = SettingKind::YesNo,
     .flag = &Settings::lateInput,
     .defaultText = "yes",
     .comment = "# Read the keys as late before each frame is shown as its drawing allows (yes),\n"
                "# or at once after the previous frame is shown (no, a frame more of delay).\n"},
    {.name = "renderer",
     .kind = SettingKind::Renderer,
     .renderer = &Settings::renderer,
     .defaultText = "auto",
     .noun = "renderer",
     .comment = "# How the window is drawn: auto (the graphics card when it can), software or\n"
                "# accelerated.\n"},
    {.name = "online",
     .kind = SettingKind::YesNo,
     .flag = &Settings::online,
     .defaultText = "no",
     .comment = "\n# Online scoreboard: with online = yes every run saved as a replay is sent to\n"
                "# the server and counts on its boards under your name (no \"#\" in it).\n"},
    {.name = "server",
     .kind = SettingKind::Address,
     .text = &Settings::server,
     .defaultText = "http://127.0.0.1:8080",
     .noun = "server address"},
    {.name = "name",
     .kind = SettingKind::Text,
     .text = &Settings::name,
     .low = 1,
     .high = api::kMaxNameCodePoints,
     .defaultText = "Player",
     .noun = "player name"},
    {.name = "replay_shows_keys",
     .kind = SettingKind::YesNo,
     .flag = &Settings::replayInputDisplay,
     .defaultText = "no",
     .comment = "\n# A watched replay: show the held keys and the ship's hit circle (yes or no;\n"
                "# their keys above switch them and the game remembers them here), and the\n"
                "# memory in MiB its snapshots for seeking may take (the oldest thin out).\n"},
    {.name = "replay_shows_circle",
     .kind = SettingKind::YesNo,
     .flag = &Settings::replayHitCircle,
     .defaultText = "no"},
    {.name = "replay_snapshot_mib",
     .kind = SettingKind::Number,
     .number = &Settings::replaySnapshotMegabytes,
     .low = 8,
     .high = 1024,
     .defaultText = "48",
     .noun = "memory size"},
};

// The compare is exact and case-sensitive, so callers pass names already lowered. A name not in
// the table, a pad name among them, gives nullptr.
const SettingRow* FindRow(std::string_view name) {
  for (const SettingRow& row : kSettings) {
    if (name == row.name) {
      return &row;
    }
  }
  return nullptr;
}

// Key rows in the table's order, for the checks that compare keys.
std::vector<const SettingRow*> KeyRows() {
  std::vector<const SettingRow*> rows;
  for (const SettingRow& row : kSettings) {
    if (row.kind == SettingKind::Key) {
      rows.push_back(&row);
    }
  }
  return rows;
}

// A whole decimal number within [low, high], nothing else on the line.
bool ReadWholeNumber(std::string_view text, int low, int high, int* value) {
  // The 9-digit cap keeps the number below 10^9, so the sum never overflows an int. Signs, spaces
  // and decimals fail, while leading zeros are taken ("007" reads as 7). `value` is written only
  // on success, so a refused text leaves the setting as it was.
  if (text.empty() || text.size() > 9) {
    return false;
  }
  int number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') {
      return false;
    }
    number = number * 10 + (c - '0');
  }
  if (number < low || number > high) {
    return false;
  }
  *value = number;
  return true;
}

// Case-insensitive ("YES" and "On" both count). On failure `value` is untouched.
bool ReadYesNo(std::string_view text, bool* value) {
  const std::string word = Lower(text);
  if (word == "yes" || word == "on" || word == "true" || word == "1") {
    *value = true;
    return true;
  }
  if (word == "no" || word == "off" || word == "false" || word == "0") {
    *value = false;
    return true;
  }
  return false;
}

const char* YesNo(bool value) {
  return value ? "yes" : "no";
}

// These words are also what SetRowValue matches when it reads a renderer, so the written and the
// read names stay the same. Auto and any other value print as "auto".
const char* RendererName(PlatformOptions::Renderer renderer) {
  switch (renderer) {
    case PlatformOptions::Renderer::Software:
      return "software";
    case PlatformOptions::Renderer::Accelerated:
      return "accelerated";
    default:
      return "auto";
  }
}

// The joypad button settings: "pad.<GUID>.<action>".
struct PadSetting {
  const char* action;
  int PadBindings::*field;
};
// The order here is the order of each pad's three lines in OwnedNames, and so in the file.
constexpr PadSetting kPadSettings[] = {
    {"shot", &PadBindings::shot},
    {"sword", &PadBindings::sword},
    {"pause", &PadBindings::pause},
};
constexpr std::string_view kPadPrefix = "pad.";
constexpr std::size_t kGuidLength = 32;

// Exactly 32 hex digits, in either case. The stored profiles keep them lowered.
bool IsGuid(std::string_view text) {
  if (text.size() != kGuidLength) {
    return false;
  }
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
      return false;
    }
  }
  return true;
}

// Splits "pad.<GUID>.<action>" into the GUID and the action's field; false
// for any other name.
bool SplitPadName(const std::string& name, std::string* guid, int PadBindings::** field) {
  // rfind(prefix, 0) is a starts-with test. The GUID runs from the prefix to the next dot, and the
  // action is everything after it. So "pad.<guid>.shot" splits, but "pad.<guid>.shot.x" does not,
  // because "shot.x" names no action. `guid` is written even when the result is false.
  if (name.rfind(kPadPrefix, 0) != 0) {
    return false;
  }
  const std::size_t dot = name.find('.', kPadPrefix.size());
  if (dot == std::string::npos) {
    return false;
  }
  *guid = name.substr(kPadPrefix.size(), dot - kPadPrefix.size());
  const std::string action = name.substr(dot + 1);
  for (const PadSetting& setting : kPadSettings) {
    if (action == setting.action && IsGuid(*guid)) {
      *field = setting.field;
      return true;
    }
  }
  return false;
}

// Both sides are lowered: a file may spell the GUID in upper case while stored profiles hold it
// lowered.
const PadProfile* FindPadProfile(const Settings& settings, const std::string& guid) {
  for (const PadProfile& profile : settings.pads) {
    if (Lower(profile.guid) == Lower(guid)) {
      return &profile;
    }
  }
  return nullptr;
}

// What a row's setting holds, as the file writes it.
std::string RowValueText(const Settings& settings, const SettingRow& row) {
  // An autoZero number that is 0 prints as "auto", the word SetRowValue reads back as 0. Text and
  // address settings are printed exactly as stored.
  switch (row.kind) {
    case SettingKind::Key:
      return KeyName(settings.keys.*row.key);
    case SettingKind::Number:
      return row.autoZero && settings.*row.number == 0 ? std::string("auto")
                                                       : std::to_string(settings.*row.number);
    case SettingKind::YesNo:
      return YesNo(settings.*row.flag);
    case SettingKind::Renderer:
      return RendererName(settings.*row.renderer);
    case SettingKind::Address:
    case SettingKind::Text:
      return settings.*row.text;
  }
  return "";
}

// What a setting holds now, as the file would write it.
std::string ValueText(const Settings& settings, const std::string& name) {
  // A pad name whose pad has no profile reports the default binding of that action, which is what
  // the pad would use. A name that is neither a pad name nor a table row gives "".
  std::string guid;
  int PadBindings::*padField = nullptr;
  if (SplitPadName(name, &guid, &padField)) {
    const PadProfile* profile = FindPadProfile(settings, guid);
    return std::to_string(profile != nullptr ? profile->buttons.*padField
                                             : kDefaultPadBindings.*padField);
  }
  const SettingRow* row = FindRow(name);
  return row != nullptr ? RowValueText(settings, *row) : std::string();
}

enum class SetResult { Set, BadValue, UnknownName };

// Sets a row's setting from its value, or says in `reason` why not.
SetResult SetRowValue(Settings* settings, const SettingRow& row, std::string_view value,
                      std::string* reason) {
  // The range as text, used only in the messages below.
  const std::string low = std::to_string(row.low);
  const std::string high = std::to_string(row.high);
  switch (row.kind) {
    case SettingKind::Key: {
      // A negative code means the text names no key.
      const int code = KeyByName(value);
      if (code < 0) {
        *reason = Join({Quote(value), " is no key name (docs/playing.md lists them)"});
        return SetResult::BadValue;
      }
      // KeyRefusal is told whether the row moves or fires, since the keys it allows depend on the
      // use. A non-null result is the refusal message, and the key is not changed.
      if (const char* refusal =
              KeyRefusal(code, row.use == KeyUse::Moves, row.use == KeyUse::Fires)) {
        *reason = Join({refusal, ", so it cannot ", row.noun});
        return SetResult::BadValue;
      }
      settings->keys.*row.key = code;
      return SetResult::Set;
    }
    case SettingKind::Number:
      // Only autoZero rows take "auto", in any case, and store it as 0.
      if (row.autoZero && Lower(value) == "auto") {
        settings->*row.number = 0;
        return SetResult::Set;
      }
      // Parses straight into the field, which stays unchanged when the text is not a whole number
      // in [low, high].
      if (!ReadWholeNumber(value, row.low, row.high, &(settings->*row.number))) {
        *reason =
            row.autoZero
                ? Join({Quote(value), " is no ", row.noun, " (auto, or ", low, " to ", high, ")"})
                : Join({Quote(value), " is no ", row.noun, " (a whole number ", low, " to ", high,
                        ")"});
        return SetResult::BadValue;
      }
      return SetResult::Set;
    case SettingKind::YesNo:
      if (!ReadYesNo(value, &(settings->*row.flag))) {
        *reason = Join({Quote(value), " is neither yes nor no"});
        return SetResult::BadValue;
      }
      return SetResult::Set;
    case SettingKind::Renderer: {
      // The match is case-insensitive against the same names RendererName writes.
      const std::string word = Lower(value);
      for (const PlatformOptions::Renderer renderer :
           {PlatformOptions::Renderer::Auto, PlatformOptions::Renderer::Software,
            PlatformOptions::Renderer::Accelerated}) {
        if (word == RendererName(renderer)) {
          settings->*row.renderer = renderer;
          return SetResult::Set;
        }
      }
      *reason = Join({Quote(value), " is no ", row.noun, " (auto, software or accelerated)"});
      return SetResult::BadValue;
    }
    case SettingKind::Address:
      if (value.rfind("http://", 0) != 0 && value.rfind("https://", 0) != 0) {
        *reason = Join({Quote(value), " is no ", row.noun, " (http://host:port)"});
        return SetResult::BadValue;
      }
      settings->*row.text = std::string(value);
      return SetResult::Set;
    // Only the length is checked, in code points. For example "Zoë" is 4 bytes but 3 characters,
    // since the 0xAB byte of "ë" is a continuation. The bytes themselves are not checked.
    case SettingKind::Text: {
      // UTF-8 continuation bytes are no characters of their own.
      int characters = 0;
      for (const char c : value) {
        characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
      }
      if (characters < row.low || characters > row.high) {
        *reason =
            Join({Quote(value), " is no ", row.noun, " (", low, " to ", high, " characters)"});
        return SetResult::BadValue;
      }
      settings->*row.text = std::string(value);
      return SetResult::Set;
    }
  }
  *reason = "no kind";
  return SetResult::BadValue;
}

// Sets one setting from its value. On failure `reason` says why; what the
// setting ends up as is only known once the whole file is read.
SetResult SetValue(Settings* settings, const std::string& name, std::string_view value,
                   std::string* reason) {
  // Table names come first; only a name no row has is tried as a pad name.
  if (const SettingRow* row = FindRow(name)) {
    return SetRowValue(settings, *row, value, reason);
  }
  std::string guid;
  int PadBindings::*padField = nullptr;
  if (SplitPadName(name, &guid, &padField)) {
    int button = -1;
    // A button may be given by name in any case. The loop does not stop early, so if two names
    // matched, the later button would win. SDL's number is the fallback.
    for (int b = 0; b < kPadButtonCount; ++b) {
      if (Lower(PadButtonName(b)) == Lower(value)) {
        button = b;
      }
    }
    if (button < 0 && !ReadWholeNumber(value, 0, kPadButtonCount - 1, &button)) {
      *reason = Join({Quote(value), " is no joypad button (0 to ",
                      std::to_string(kPadButtonCount - 1), ", SDL's numbering, or its name)"});
      return SetResult::BadValue;
    }
    // Buttons that keep a fixed job are refused here, before any profile is made.
    if (const char* refusal = PadButtonRefusal(button)) {
      *reason = Join({refusal, ", so it cannot be bound"});
      return SetResult::BadValue;
    }
    // This creates the pad's profile on its first line. Only the capacity can make it fail, since
    // SplitPadName already checked the GUID.
    PadProfile* profile = PadProfileFor(settings, guid.c_str());
    if (profile == nullptr) {
      *reason = Join({"too many joypads; the line is ignored"});
      return SetResult::BadValue;
    }
    profile->buttons.*padField = button;
    return SetResult::Set;
  }
  *reason = Join({"unknown setting ", Quote(name), "; the line is ignored"});
  return SetResult::UnknownName;
}

// Every setting name the game writes for `settings`, in the file's order.
std::vector<std::string> OwnedNames(const Settings& settings) {
  // Every table row comes first, then three lines per known pad with the GUID lowered.
  // UpdateSettingsText makes sure each of these names has a line.
  std::vector<std::string> names;
  for (const SettingRow& row : kSettings) {
    names.emplace_back(row.name);
  }
  for (const PadProfile& profile : settings.pads) {
    for (const PadSetting& pad : kPadSettings) {
      names.push_back(Join({kPadPrefix, Lower(profile.guid), ".", pad.action}));
    }
  }
  return names;
}

// Two actions on one key both act when it is pressed: legal, but rarely
// meant, so it is named.
void NoteSharedKeys(const Settings& settings, const std::string& fileName,
                    const std::vector<std::pair<std::string, int>>& keyLines,
                    std::vector<std::string>* problems) {
  // Each pair of key rows is checked once, the earlier in table order first. The line named is the
  // later of the lines that set either key. It is 0 when neither was set in the file, as when two
  // defaults share a key.
  const std::vector<const SettingRow*> keys = KeyRows();
  for (std::size_t later = 0; later < keys.size(); ++later) {
    for (std::size_t earlier = 0; earlier < later; ++earlier) {
      const SettingRow& a = *keys[earlier];
      const SettingRow& b = *keys[later];
      if (settings.keys.*a.key != settings.keys.*b.key) {
        continue;
      }
      int line = 0;
      for (const auto& [name, number] : keyLines) {
        if (name == a.name || name == b.name) {
          line = std::max(line, number);
        }
      }
      problems->push_back(
          Join({fileName, ":", std::to_string(line), ": ", a.name, " and ", b.name, " are both ",
                KeyName(settings.keys.*a.key), "; that key does both"}));
    }
  }
}

}  // namespace

// Reads `text` line by line into a fresh Settings that starts at the defaults. Every problem goes
// into `problems` as "file:line: message", and no problem stops the reading.
Settings ParseSettings(const std::string& text, const std::string& fileName,
                       std::vector<std::string>* problems) {
  Settings settings;
  // Only names whose line set them are kept. A later line for a name already here is a repeat, so
  // the first good line wins.
  std::vector<std::pair<std::string, int>> seen;  // setting name, line
  // A bad value's message ends with what its setting ends up as, which a
  // later line may still change: problem index and setting name.
  std::vector<std::pair<std::size_t, std::string>> badValues;
  std::istringstream lines(text);
  std::string rawLine;
  int lineNumber = 0;
  while (std::getline(lines, rawLine)) {
    ++lineNumber;
    std::string_view line = rawLine;
    // A '#' anywhere ends the line's content, so no value can hold a '#'.
    if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) {
      line = line.substr(0, hash);
    }
    line = Trim(line);
    // Lines that begin with ';' are comments as well.
    if (line.empty() || line.front() == ';') {
      continue;
    }
    const std::string where = Join({fileName, ":", std::to_string(lineNumber), ": "});
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      problems->push_back(Join(
          {where, Quote(line), " is no setting (a line reads name = value); the line is ignored"}));
      continue;
    }
    // Names are compared lowered ("Left" is left); the value keeps its case for names and
    // addresses.
    const std::string name = Lower(Trim(line.substr(0, equals)));
    const std::string_view value = Trim(line.substr(equals + 1));
    bool repeated = false;
    // Only lines that set the name count as earlier, so a bad line never blocks a later good one
    // for the same setting.
    for (const auto& [seenName, seenLine] : seen) {
      if (seenName == name) {
        problems->push_back(Join({where, name, " is already set on line ", std::to_string(seenLine),
                                  "; this line is ignored"}));
        repeated = true;
        break;
      }
    }
    if (repeated) {
      continue;
    }
    std::string reason;
    const SetResult result = SetValue(&settings, name, value, &reason);
    if (result == SetResult::Set) {
      seen.emplace_back(name, lineNumber);
      continue;
    }
    // Only bad values get the final-value suffix below. An unknown name's message stands as it is.
    if (result == SetResult::BadValue) {
      badValues.emplace_back(problems->size(), name);
    }
    problems->push_back(where + reason);
  }
  for (const auto& [index, name] : badValues) {
    int setOnLine = 0;
    for (const auto& [seenName, seenLine] : seen) {
      if (seenName == name) {
        setOnLine = seenLine;
      }
    }
    const std::string value = ValueText(settings, name);
    (*problems)[index] +=
        setOnLine == 0
            ? Join({"; ", name, " stays ", value})
            : Join({"; ", name, " is ", value, " from line ", std::to_string(setOnLine)});
  }
  NoteSharedKeys(settings, fileName, seen, problems);
  return settings;
}

std::vector<std::string> SettingsReport(const std::vector<std::string>& problems,
                                        const std::string& fileName) {
  // Past the cap, one extra line counts the rest, since that many problems suggests a file that is
  // not settings at all.
  if (problems.size() <= kMostProblemsShown) {
    return problems;
  }
  std::vector<std::string> report(problems.begin(), problems.begin() + kMostProblemsShown);
  report.push_back(Join({fileName, ": ", std::to_string(problems.size() - kMostProblemsShown),
                         " more problems not shown; is this a settings file?"}));
  return report;
}

std::string FormatSettings(const Settings& settings) {
  std::string text =
      "# Korvane settings, read when the game starts. Each line is \"name = value\";\n"
      "# \"#\" starts a comment. A line the game cannot use is named when it starts\n"
      "# and that setting keeps its default. Delete this file to get the defaults back.\n";
  for (const SettingRow& row : kSettings) {
    std::string comment = row.comment;
    // Only the first "{high}" is replaced, with the row's own upper bound; for window_scale that
    // is kMaxWindowScale.
    if (const std::size_t at = comment.find("{high}"); at != std::string::npos) {
      comment.replace(at, 6, std::to_string(row.high));
    }
    text += comment;
    text += Join({row.name, " = ", RowValueText(settings, row)});
    // Key rows carry a trailing comment with the action's noun, since a key name alone does not
    // say what it does.
    text += row.kind == SettingKind::Key ? Join({"  # ", row.noun, "\n"}) : std::string("\n");
  }
  return text;
}

// Keys start from kDefaultKeyBindings, and every other row reads its defaultText through the same
// reader a file uses. That way, a default text and what the reader accepts can never disagree. A
// refusal aborts at once, since it can come only from the table itself.
Settings::Settings() : keys(kDefaultKeyBindings) {
  for (const SettingRow& row : kSettings) {
    std::string reason;
    if (row.kind != SettingKind::Key &&
        SetRowValue(this, row, row.defaultText, &reason) != SetResult::Set) {
      // A default the reader refuses is the table's own fault.
      std::fprintf(stderr, "korvane: the default of %s: %s\n", row.name, reason.c_str());
      std::abort();
    }
  }
}

std::span<const SettingRow> SettingsTable() {
  return kSettings;
}

// Gives nullptr for a null or non-GUID text, and when the list is full and the pad is new. A new
// pad gets a lowered GUID and the default buttons. The pointer points into settings->pads, so
// adding another profile may move it.
PadProfile* PadProfileFor(Settings* settings, const char* guid) {
  if (guid == nullptr || !IsGuid(guid)) {
    return nullptr;
  }
  for (PadProfile& profile : settings->pads) {
    if (Lower(profile.guid) == Lower(guid)) {
      return &profile;
    }
  }
  if (settings->pads.size() >= static_cast<std::size_t>(kPadProfileCapacity)) {
    return nullptr;
  }
  PadProfile profile{};
  std::snprintf(profile.guid, sizeof profile.guid, "%s", Lower(guid).c_str());
  profile.buttons = kDefaultPadBindings;
  settings->pads.push_back(profile);
  return &settings->pads.back();
}

namespace {

// One line of a settings text as the reader takes it: the setting it names
// ("" for a comment, a blank or a line without "="), and whether it is the
// line that gave the setting its value (a bad value or a repeat is not).
struct LineRole {
  // The line as it stands in the text, its line end included.
  std::string_view text;
  // Where '=' is, before any '#'; npos for lines that name no setting.
  std::size_t equals = std::string_view::npos;
  // The offset where the line's '#' comment starts, or the line's length when it has none.
  std::size_t body = 0;
  std::string name;
  bool sets = false;
};

// Splits the text as ParseSettings does, but keeps each line's raw bytes and line end. It also
// replays SetValue on a scratch Settings, so `sets` marks exactly the line ParseSettings would
// have taken: the first good one, with refusals and a full pad list counted the same.
std::vector<LineRole> ReadLineRoles(const std::string& text) {
  std::vector<LineRole> roles;
  Settings scratch;
  std::vector<std::string> seen;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // A last line without "\n" runs to the end of the text.
    end = end == std::string::npos ? text.size() : end + 1;
    LineRole role;
    role.text = std::string_view(text.data() + start, end - start);
    start = end;
    const std::size_t hash = role.text.find('#');
    role.body = hash == std::string_view::npos ? role.text.size() : hash;
    role.equals = role.text.substr(0, role.body).find('=');
    // The trimmed part cannot be empty here, since it holds the '=', so front() is safe. A leading
    // ';' makes the line a comment, as in ParseSettings.
    if (role.equals != std::string_view::npos &&
        Trim(role.text.substr(0, role.body)).front() != ';') {
      role.name = Lower(Trim(role.text.substr(0, role.equals)));
      const bool repeated = std::find(seen.begin(), seen.end(), role.name) != seen.end();
      std::string reason;
      std::string_view value = role.text.substr(role.equals + 1, role.body - role.equals - 1);
      if (!value.empty() && value.back() == '\n') {
        value.remove_suffix(1);  // the reader's lines end before their "\n"
      }
      value = Trim(value);
      if (!repeated && SetValue(&scratch, role.name, value, &reason) == SetResult::Set) {
        role.sets = true;
        seen.push_back(role.name);
      }
    } else {
      // Comments, blanks and lines without '=' keep an empty name, so no owned setting ever maps
      // to them.
      role.equals = std::string_view::npos;
    }
    roles.push_back(std::move(role));
  }
  return roles;
}

// `line` with its value replaced by `value`, keeping the name's spelling,
// the spacing, the comment and the line end.
std::string WithValue(const LineRole& line, const std::string& value) {
  // Only the value's bytes between the spacing are replaced. For example, "left =  A   # x\n" with
  // "S" becomes "left =  S   # x\n". An empty value gets a space before it when '=' touches it,
  // and a space after it when a '#' follows, so "left =# c" becomes "left = S # c".
  const std::string_view text = line.text;
  std::size_t valueStart = line.equals + 1;
  while (valueStart < line.body && (text[valueStart] == ' ' || text[valueStart] == '\t')) {
    ++valueStart;
  }
  std::size_t valueEnd = line.body;
  // Without a comment the body runs to the line end, so "\r" and "\n" are left out of the value
  // here and kept in the tail.
  while (valueEnd > valueStart && (text[valueEnd - 1] == ' ' || text[valueEnd - 1] == '\t' ||
                                   text[valueEnd - 1] == '\r' || text[valueEnd - 1] == '\n')) {
    --valueEnd;
  }
  const bool wasEmpty = valueStart == valueEnd;
  std::string out(text.substr(0, valueStart));
  if (wasEmpty && valueStart == line.equals + 1) {
    out += ' ';
  }
  out += value;
  if (wasEmpty && valueEnd < text.size() && text[valueEnd] == '#') {
    out += ' ';
  }
  out += text.substr(valueEnd);
  return out;
}

}  // namespace

// Gives `text` with `settings` written into it. `inFile` is what the text itself gives each
// setting; it is compared below so that a line is rewritten only when its setting's value changed.
// From an empty text every line is appended, in OwnedNames order.
std::string UpdateSettingsText(const std::string& text, const Settings& settings) {
  const std::vector<std::string> owned = OwnedNames(settings);
  const std::vector<LineRole> lines = ReadLineRoles(text);
  std::vector<std::string> ignored;
  const Settings inFile = ParseSettings(text, "", &ignored);
  // Each setting is written into one line at most: the line that gave it
  // its value, else the first line that tried to. A line is touched only
  // when the setting's value differs from what the file gives it, so a
  // line the game could not read stays as the player wrote it until that
  // very setting is changed.
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  // For each owned name, the index of the line it goes into, or kNone when the text has no line
  // for it.
  std::vector<std::size_t> lineOf(owned.size(), kNone);
  for (std::size_t i = 0; i < owned.size(); ++i) {
    for (std::size_t l = 0; l < lines.size(); ++l) {
      if (lines[l].name != owned[i]) {
        continue;
      }
      if (lines[l].sets) {
        lineOf[i] = l;
        break;
      }
      if (lineOf[i] == kNone) {
        lineOf[i] = l;
      }
    }
  }
  std::vector<std::string> replacement(lines.size());
  std::vector<bool> replaced(lines.size(), false);
  std::vector<bool> written(owned.size(), false);
  // Settings with a line are marked written even when unchanged, so only settings missing from the
  // text are appended below.
  for (std::size_t i = 0; i < owned.size(); ++i) {
    if (lineOf[i] == kNone) {
      continue;
    }
    written[i] = true;
    const std::string value = ValueText(settings, owned[i]);
    if (value != ValueText(inFile, owned[i])) {
      replacement[lineOf[i]] = WithValue(lines[lineOf[i]], value);
      replaced[lineOf[i]] = true;
    }
  }
  std::string out;
  out.reserve(text.size() + 256);
  for (std::size_t l = 0; l < lines.size(); ++l) {
    out += replaced[l] ? std::string_view(replacement[l]) : lines[l].text;
  }
  // The joypad comment heads the first pad line appended, once, and is not added again when pad
  // lines already exist in the text.
  bool padCommentWritten = false;
  for (std::size_t i = 0; i < owned.size(); ++i) {
    if (written[i]) {
      continue;
    }
    // A text whose last line lacks "\n" gets one, so the first appended line starts on its own
    // line.
    if (!out.empty() && out.back() != '\n') {
      out += '\n';
    }
    std::string guid;
    int PadBindings::*padField = nullptr;
    if (SplitPadName(owned[i], &guid, &padField)) {
      if (!padCommentWritten) {
        out +=
            "\n# Joypad buttons by pad (SDL's GUID) in SDL's numbering: 0 A, 2 X, 6 Start,\n"
            "# 7/8 sticks, 9/10 shoulders (B, Y, Back and the d-pad steer the screens).\n";
        padCommentWritten = true;
      }
      const std::string value = ValueText(settings, owned[i]);
      // The trailing comment names the button; the value is the number ValueText printed.
      out += Join({owned[i], " = ", value, "  # ", PadButtonName(std::atoi(value.c_str())), "\n"});
      continue;
    }
    out += Join({owned[i], " = ", ValueText(settings, owned[i]), "\n"});
  }
  return out;
}

// Returns "" on success or a message saying what failed. An existing file is merged with
// UpdateSettingsText and read in binary, so its line ends survive as they were. Otherwise the
// fresh FormatSettings text is passed through it too: the rows already hold the same values, so
// only the pad lines are added. An error from exists counts as no file.
std::string SaveSettingsFile(const std::string& path, const Settings& settings) {
  std::error_code error;
  std::string text;
  if (std::filesystem::exists(path, error)) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream old;
    old << in.rdbuf();
    if (!in) {
      return Join({"cannot read ", path, ": ", std::strerror(errno), "; nothing was saved"});
    }
    text = UpdateSettingsText(old.str(), settings);
  } else {
    // A folder that cannot be made goes unreported here; the write below then fails and says so.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    text = UpdateSettingsText(FormatSettings(settings), settings);
  }
  const int failure = WriteFileAtomically(path, text);
  if (failure != 0) {
    return Join({"cannot write ", path, ": ", std::strerror(failure)});
  }
  return "";
}

// Without a path there is nowhere to save. The message says why, from HomeProblem.
std::string SaveUserSettings(const Settings& settings) {
  const std::string path = SettingsPath();
  if (path.empty()) {
    return Join({HomeProblem(std::getenv("HOME")), ", so there is no settings file to save"});
  }
  return SaveSettingsFile(path, settings);
}

// The system's save folder comes first. Failing that, XDG_CONFIG_HOME is used only when it is an
// absolute path, else $HOME/.config when HomeProblem finds nothing wrong with HOME. Otherwise ""
// means no settings file.
std::string SettingsPath() {
  // Where the system keeps the player's files (Windows' %APPDATA%\korvane
  // for the game beside korvane.exe), the settings go with the saves.
  std::error_code noFolder;
  const std::string system = SystemSaveFolder(std::filesystem::current_path(noFolder));
  if (!system.empty()) {
    return (std::filesystem::path(system) / "settings.ini").string();
  }
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::filesystem::path folder;
  if (xdg != nullptr && xdg[0] == '/') {
    folder = xdg;
  } else if (const char* home = std::getenv("HOME"); HomeProblem(home).empty()) {
    folder = std::filesystem::path(home) / ".config";
  } else {
    return "";
  }
  return (folder / "korvane" / "settings.ini").string();
}

// Always returns settings usable as they are: the defaults whenever the file is missing,
// unreadable or not a regular file. A missing file is created holding the default text (no pad
// lines), and a failed write only prints a note. The problems of a read file go to stderr, capped
// by SettingsReport.
Settings LoadUserSettings() {
  const std::string path = SettingsPath();
  if (path.empty()) {
    // A home that is not there is not made up: the game would otherwise
    // create it, at the filesystem's root if need be.
    std::fprintf(stderr,
                 "korvane: %s and XDG_CONFIG_HOME %s, so there is no settings file and none is "
                 "saved; the defaults apply\n",
                 HomeProblem(std::getenv("HOME")).c_str(),
                 XdgUnset(std::getenv("XDG_CONFIG_HOME")));
    return Settings{};
  }
  std::error_code error;
  if (!std::filesystem::exists(path, error)) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    const int failure = WriteFileAtomically(path, FormatSettings(Settings{}));
    if (failure != 0) {
      // A failure to make the folder is the likelier cause, so its message goes first.
      std::fprintf(stderr, "korvane: cannot write %s: %s; the defaults apply\n", path.c_str(),
                   error ? error.message().c_str() : std::strerror(failure));
    }
    return Settings{};
  }
  if (!std::filesystem::is_regular_file(path, error)) {
    std::fprintf(stderr, "korvane: cannot read %s: it is no file; the defaults apply\n",
                 path.c_str());
    return Settings{};
  }
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in) {
    std::fprintf(stderr, "korvane: cannot read %s: %s; the defaults apply\n", path.c_str(),
                 std::strerror(errno));
    return Settings{};
  }
  std::vector<std::string> problems;
  Settings settings = ParseSettings(text.str(), path, &problems);
  for (const std::string& problem : SettingsReport(problems, path)) {
    std::fprintf(stderr, "korvane: %s\n", problem.c_str());
  }
  return settings;
}

// Pushes every setting to the platform, the window options included, which go to
// SetPlatformOptions. The options screen's live apply leaves those out and sets only keys, pads
// and volumes.
void ApplySettings(const Settings& settings) {
  keyBindings = settings.keys;
  PlatformOptions options;
  options.windowScale = settings.windowScale;
  options.startFullscreen = settings.fullscreen;
  options.vsync = settings.vsync;
  options.lateInput = settings.lateInput;
  options.renderer = settings.renderer;
  SetPlatformOptions(options);
  SetSoundVolumes(settings.musicVolume, settings.effectVolume);
  SetPadProfiles(settings.pads.data(), static_cast<int>(settings.pads.size()));
}
