// The player's settings file: key bindings, loudness and the window, read
// by the game binary alone at start-up. Tests and the headless runner never
// read it, so they always run on the defaults, which are the game's
// behaviour without a settings file.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "core/input.h"
#include "platform/window.h"

// Every field but `pads` is one row of the settings table below, which
// also gives its default: a new Settings holds the table's defaults.
struct Settings {
  Settings();
  KeyBindings keys;
  int musicVolume;   // percent
  int effectVolume;  // percent
  int windowScale;   // whole multiples of 640 x 480; 0 = fit the display
  bool fullscreen;
  bool vsync;
  // Input read as late in the frame as its measured work allows.
  bool lateInput;
  PlatformOptions::Renderer renderer;
  bool online;         // submit runs to `server` and read its boards
  std::string server;  // http:// or https://, host and port
  std::string name;    // the name on the boards, 1 to 16 characters
  // A watched replay shows the held keys, the ship's hit circle; its
  // snapshots for seeking hold at most this many MiB.
  bool replayInputDisplay;
  bool replayHitCircle;
  int replaySnapshotMegabytes;
  // Joypad buttons per pad, by SDL GUID ("pad.<GUID>.shot = 2"); a pad not
  // listed keeps SDL's mapping (A, X, Start).
  std::vector<PadProfile> pads;
};

// How a setting's value is written and read.
enum class SettingKind {
  Key,       // a key name (KeyName), refused as KeyRefusal says
  Number,    // a whole number from `low` to `high`
  YesNo,     // yes/no (on/off, true/false, 1/0 read too)
  Renderer,  // auto, software or accelerated
  Address,   // a server address starting http:// or https://
  Text,      // `low` to `high` characters of UTF-8
};
// What a key setting's key does, which decides the screens' keys it may
// share (KeyRefusal): the arrows may move the ship, KeypadEnter may fire.
enum class KeyUse { Acts, Moves, Fires };

// One setting: the one place its name, kind, range, default and comment are
// written. The reader, the writer, the line finder of UpdateSettingsText and
// a new Settings all walk SettingsTable(), in the file's order. Only the
// member pointer of the row's kind is set.
struct SettingRow {
  const char* name = "";  // as the file spells it, lower case
  SettingKind kind = SettingKind::Number;
  int KeyBindings::*key = nullptr;                          // Key
  int Settings::*number = nullptr;                          // Number
  bool Settings::*flag = nullptr;                           // YesNo
  PlatformOptions::Renderer Settings::*renderer = nullptr;  // Renderer
  std::string Settings::*text = nullptr;                    // Address, Text
  int low = 0;                                              // Number, Text
  int high = 0;                                             // Number, Text
  // Number: 0 is written and read as "auto", and `low`..`high` are the rest.
  bool autoZero = false;
  KeyUse use = KeyUse::Acts;  // Key
  // The default as the file writes it; a key's default is
  // kDefaultKeyBindings, which the headless runner plays with too.
  const char* defaultText = "";
  // A bad value reads "... is no <noun> (...)"; a key's noun is its action,
  // written after it in the file ("shot = Z  # fire, confirm").
  const char* noun = "";
  // The lines a fresh file writes above the setting (each ending "\n"; a
  // leading "\n" opens a group); "{high}" stands for `high`.
  const char* comment = "";
};
std::span<const SettingRow> SettingsTable();

// The profile of `guid` in `settings`, made with the defaults when missing
// (nullptr for a GUID that is not 32 hex digits).
PadProfile* PadProfileFor(Settings* settings, const char* guid);

// Reads a settings text. Every line it cannot use (no "=", an unknown
// setting, a bad value, a setting given twice) adds one message
// "file:line: reason" to `problems` and leaves that setting as it was; a
// bad value's message ends with what the setting ends up as once the whole
// file is read.
Settings ParseSettings(const std::string& text, const std::string& fileName,
                       std::vector<std::string>* problems);
// What the game prints of `problems`: the first kMostProblemsShown, then
// one line that counts the rest, so a file that is no settings file at all
// cannot flood the terminal.
constexpr std::size_t kMostProblemsShown = 20;
std::vector<std::string> SettingsReport(const std::vector<std::string>& problems,
                                        const std::string& fileName);
// The text of a settings file holding `settings`, with a comment on every
// setting; ParseSettings reads it back to the same values.
std::string FormatSettings(const Settings& settings);

// `text` (a settings file as it stands) with every setting the game owns set
// to its value in `settings`: a line that sets it gets the new value in place
// of the old, keeping its name's spelling, spacing and comment; a setting the
// file lacks is added at the end. Comments, blank lines, unknown settings,
// bad lines and the order of lines stay as they are. ParseSettings of the
// result gives `settings` back (unknown lines still reported).
std::string UpdateSettingsText(const std::string& text, const Settings& settings);

// $XDG_CONFIG_HOME/korvane/settings.ini, or ~/.config/korvane/settings.ini
// when XDG_CONFIG_HOME is unset, empty or not absolute; "" when neither it
// nor HOME says where (HOME unset, relative, or a folder that does not
// exist). Where the system keeps the player's files (platform/os_folders.h:
// Windows' %APPDATA%\korvane), settings.ini there instead.
std::string SettingsPath();

// Reads the player's settings file, first writing one with the defaults when
// there is none. Every problem (a bad line, a file that cannot be read or
// written) is named on stderr, and the defaults stand in for what it spoils.
Settings LoadUserSettings();

// Writes `settings` into the player's settings file with
// UpdateSettingsText, atomically; a missing file is written whole with
// FormatSettings. Returns "" or what went wrong, naming the file.
std::string SaveUserSettings(const Settings& settings);
std::string SaveSettingsFile(const std::string& path, const Settings& settings);

// Hands the settings to the input snapshot and the platform; before
// PlatformInit, for the window fields to take effect.
void ApplySettings(const Settings& settings);
