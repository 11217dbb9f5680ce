// The player's settings file: every line the reader cannot use is named with
// its file and line and leaves that setting at its default, and the file the
// game writes on first run reads back as the defaults.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/settings.h"
#include "core/input.h"
#include "platform/input.h"
#include "test_support.h"

namespace {

// Compares the key bindings, volumes, window, sync, input and renderer fields; it leaves out pads,
// online, server and name, so tests that touch those check them one by one after it.
bool SameSettings(const Settings& a, const Settings& b) {
  return a.keys.left == b.keys.left && a.keys.up == b.keys.up && a.keys.right == b.keys.right &&
         a.keys.down == b.keys.down && a.keys.shot == b.keys.shot && a.keys.sword == b.keys.sword &&
         a.keys.pause == b.keys.pause && a.musicVolume == b.musicVolume &&
         a.effectVolume == b.effectVolume && a.windowScale == b.windowScale &&
         a.fullscreen == b.fullscreen && a.vsync == b.vsync && a.lateInput == b.lateInput &&
         a.renderer == b.renderer;
}

// One line per setting shows what the reader accepts: a trailing # comment after the value, no
// spaces around "=", an upper-case setting name (RIGHT), lower-case key names (d) and yes/off/no
// spellings for switches.
TEST(SettingsReader, GoodLinesSetTheirValues) {
  const std::string text =
      "# comment\n"
      "\n"
      "left = A   # trailing comment\n"
      "RIGHT=d\n"
      "up = w\n"
      "down = S\n"
      "shot = Space\n"
      "sword = LeftShift\n"
      "pause = F1\n"
      "music_volume = 0\n"
      "effect_volume = 35\n"
      "window_scale = 3\n"
      "fullscreen = yes\n"
      "vsync = off\n"
      "late_input = no\n"
      "renderer = software\n";
  // The reader appends one message per unusable line to this vector and still returns a full
  // Settings.
  std::vector<std::string> problems;
  const Settings s = ParseSettings(text, "settings.ini", &problems);
  // The message after << is built only when the expectation fails, so front() is read only when
  // the vector is non-empty.
  EXPECT_TRUE(problems.empty()) << problems.front();
  // Each expected code is the value KeyByName gives for the name on that line: A for left, d for
  // right, and so on.
  EXPECT_EQ(s.keys.left, 0x1E);
  EXPECT_EQ(s.keys.right, 0x20);
  EXPECT_EQ(s.keys.up, 0x11);
  EXPECT_EQ(s.keys.down, 0x1F);
  EXPECT_EQ(s.keys.shot, 0x39);
  EXPECT_EQ(s.keys.sword, 0x2A);
  EXPECT_EQ(s.keys.pause, 0x3B);
  EXPECT_EQ(s.musicVolume, 0);
  EXPECT_EQ(s.effectVolume, 35);
  EXPECT_EQ(s.windowScale, 3);
  EXPECT_TRUE(s.fullscreen);
  EXPECT_FALSE(s.vsync);
  EXPECT_FALSE(s.lateInput);
  EXPECT_EQ(s.renderer, PlatformOptions::Renderer::Software);
}

// Each case is a one-line file whose only setting is refused; the message must name the file and
// line and contain the quoted words.
TEST(SettingsReader, BadLinesAreNamedOnceAndKeepTheDefault) {
  struct Case {
    const char* line;
    const char* said;  // part of the message
  };
  // Besides unreadable values, key rows refuse keys the game already uses for quitting, scene
  // changes, fullscreen and steering the screens, and the message says why.
  const Case cases[] = {
      {"shot = Zed", "\"Zed\" is no key name"},
      {"shot =", "\"\" is no key name"},
      {"shot = Escape", "Escape quits the game"},
      {"pause = Enter", "Enter holds back scene changes"},
      {"sword = F11", "F11 switches fullscreen"},
      // The keys the screens are steered with would lock a player out.
      {"shot = Tab", "Tab opens and leaves the options, so it cannot fire"},
      {"up = Backspace", "Backspace leaves the options"},
      {"sword = B", "B opens and leaves the boards"},
      {"pause = Up", "Up steers the screens, so it cannot pause"},
      {"shot = Left", "Left steers the screens"},
      {"sword = KeypadEnter", "KeypadEnter confirms on the screens"},
      {"sholt = Z", "unknown setting \"sholt\""},
      {"shot Z", "is no setting"},
      {"music_volume = 101", "is no volume"},
      {"music_volume = -1", "is no volume"},
      {"effect_volume = 50%", "is no volume"},
      {"effect_volume = 99999999999", "is no volume"},
      {"window_scale = 0", "is no window scale"},
      {"window_scale = 9", "is no window scale"},
      {"window_scale = 2x", "is no window scale"},
      {"fullscreen = maybe", "neither yes nor no"},
      {"vsync = ", "neither yes nor no"},
      {"late_input = later", "neither yes nor no; late_input stays yes"},
      {"renderer = opengl", "is no renderer"},
      {"online = sometimes", "neither yes nor no; online stays no"},
      {"server = ftp://x", "is no server address"},
      {"name = ", "is no player name (1 to 16 characters); name stays Player"},
      {"name = SeventeenLetters!", "is no player name"},
  };
  // A default-constructed Settings is the yardstick: a refused line must leave every compared
  // field at this value.
  const Settings defaults;
  for (const Case& c : cases) {
    std::vector<std::string> problems;
    const Settings s = ParseSettings(std::string("# first line\n") + c.line + "\n",
                                     "/cfg/settings.ini", &problems);
    ASSERT_EQ(problems.size(), 1u) << c.line;
    // rfind(prefix, 0) can match only at position 0, so a result of 0 means the message starts
    // with the file and line.
    EXPECT_EQ(problems[0].rfind("/cfg/settings.ini:2: ", 0), 0u) << problems[0];
    EXPECT_NE(problems[0].find(c.said), std::string::npos) << problems[0];
    EXPECT_TRUE(SameSettings(s, defaults)) << c.line;
  }
}

// Four lines, two of them refused: shot keeps its default Z, sword takes C, music_volume keeps its
// default 100 and effect_volume takes 20.
TEST(SettingsReader, ABadLineSpoilsOnlyItsOwnSetting) {
  std::vector<std::string> problems;
  const Settings s = ParseSettings(
      "shot = Zed\nsword = C\nmusic_volume = loud\neffect_volume = 20\n", "s.ini", &problems);
  // Only the two refused lines (1 and 3) produce messages; the two good lines add none.
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_NE(problems[0].find("shot stays Z"), std::string::npos) << problems[0];
  // The second message belongs to "music_volume = loud", the third line of the text.
  EXPECT_NE(problems[1].find("s.ini:3: "), std::string::npos) << problems[1];
  EXPECT_EQ(s.keys.shot, kKeyZ);
  EXPECT_EQ(s.keys.sword, 0x2E);
  EXPECT_EQ(s.musicVolume, 100);
  EXPECT_EQ(s.effectVolume, 20);
}

TEST(SettingsReader, ABadValueSaysWhatTheSettingEndsUpAs) {
  struct Case {
    const char* text;
    const char* said;
  };
  const Case cases[] = {
      {"shot = Zed\nshot = J\n",
       "s.ini:1: \"Zed\" is no key name (docs/playing.md lists them); shot is J from line 2"},
      {"shot = Zed\n",
       "s.ini:1: \"Zed\" is no key name (docs/playing.md lists them); shot stays Z"},
      {"shot = Zed\nshot = Escape\n",
       "s.ini:1: \"Zed\" is no key name (docs/playing.md lists them); shot stays Z"},
      {"vsync = often\n\nvsync = no\n",
       "s.ini:1: \"often\" is neither yes nor no; vsync is no from line 3"},
      {"music_volume = 200\nmusic_volume = 40\n", "music_volume is 40 from line 2"},
      {"window_scale = 0\nwindow_scale = 3\n", "window_scale is 3 from line 2"},
      {"renderer = gl\nrenderer = Software\n", "renderer is software from line 2"},
  };
  // Only the first message is checked, because that is the one about the refused line.
  for (const Case& c : cases) {
    std::vector<std::string> problems;
    ParseSettings(c.text, "s.ini", &problems);
    ASSERT_FALSE(problems.empty()) << c.text;
    EXPECT_NE(problems[0].find(c.said), std::string::npos) << problems[0];
  }
  std::vector<std::string> problems;
  const Settings s = ParseSettings("shot = Zed\nshot = J\n", "s.ini", &problems);
  EXPECT_EQ(s.keys.shot, KeyByName("J"));
  EXPECT_EQ(problems.size(), 1u);
}

// A report built from a huge message list is cut to a fixed length, and every line is kept short
// and printable.
TEST(SettingsReader, AFileOfJunkGivesAShortReport) {
  // 200 KB of random bytes: lines of any length, control bytes, no "=".
  std::string junk;
  // A fixed seed makes the same 200 KB on every run; the unsigned arithmetic wraps modulo 2^32 and
  // is well defined.
  unsigned state = 12345;
  for (int i = 0; i < 200 * 1024; ++i) {
    state = state * 1103515245u + 12345u;
    // Bits from 16 upward of the state become one byte, so any byte value from 0 to 255 can
    // appear, including newlines and control bytes.
    junk += static_cast<char>(state >> 16);
  }
  std::vector<std::string> problems;
  ParseSettings(junk, "s.ini", &problems);
  // At least 100 more problems than can be shown, so the report has to cut.
  ASSERT_GT(problems.size(), kMostProblemsShown + 100);
  const std::vector<std::string> report = SettingsReport(problems, "s.ini");
  // The report holds kMostProblemsShown lines plus one closing line that counts the rest.
  ASSERT_EQ(report.size(), kMostProblemsShown + 1);
  // For P problems the closing line says P - kMostProblemsShown more were not shown; the file name
  // leads it.
  EXPECT_EQ(report.back(), "s.ini: " + std::to_string(problems.size() - kMostProblemsShown) +
                               " more problems not shown; is this a settings file?");
  for (const std::string& line : report) {
    // Raw bytes from the junk must not reach the report: each line is at most 160 characters of
    // printable ASCII, 0x20 to 0x7E.
    EXPECT_LE(line.size(), 160u) << line;
    for (char c : line) {
      EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "a raw byte " << int(static_cast<unsigned char>(c));
    }
  }
  // A list at or under the limit passes through unchanged, with no closing line.
  EXPECT_EQ(SettingsReport({"a", "b"}, "s.ini"), (std::vector<std::string>{"a", "b"}));
}

TEST(SettingsReader, ASettingGivenTwiceKeepsItsFirstValue) {
  std::vector<std::string> problems;
  const Settings s = ParseSettings("shot = C\n\nshot = V\n", "s.ini", &problems);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("s.ini:3: shot is already set on line 1"), std::string::npos)
      << problems[0];
  EXPECT_EQ(s.keys.shot, 0x2E);
}

// A key bound to two actions is reported but both bindings stay, here sword on Z while shot keeps
// its default Z.
TEST(SettingsReader, TwoActionsOnOneKeyAreNamedButKept) {
  std::vector<std::string> problems;
  const Settings s = ParseSettings("sword = Z\n", "s.ini", &problems);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("s.ini:1: shot and sword are both Z"), std::string::npos)
      << problems[0];
  EXPECT_EQ(s.keys.sword, kKeyZ);

  problems.clear();
  // Clashes are judged after all lines are read, so moving shot to X and sword to Z gives no
  // message even though Z is shot's default.
  ParseSettings("shot = X\nsword = Z\n", "s.ini", &problems);
  EXPECT_TRUE(problems.empty()) << "a swap shares no key once both lines are read";
}

// FormatSettings of the defaults must parse with no messages back to the defaults, and each
// setting name must start a line of the form "name = ".
TEST(SettingsReader, TheWrittenDefaultsReadBackAsTheDefaults) {
  std::vector<std::string> problems;
  const std::string text = FormatSettings(Settings{});
  const Settings s = ParseSettings(text, "s.ini", &problems);
  EXPECT_TRUE(problems.empty()) << problems.front();
  EXPECT_TRUE(SameSettings(s, Settings{}));
  for (const char* name :
       {"left", "right", "up", "down", "shot", "sword", "pause", "music_volume", "effect_volume",
        "window_scale", "fullscreen", "vsync", "late_input", "renderer"}) {
    // The leading "\n" requires each name to begin a line after the first, so a name inside a
    // comment or value does not count.
    EXPECT_NE(text.find(std::string("\n") + name + " = "), std::string::npos) << name;
  }

  // Changes several fields from their defaults, including the renderer, so the round trip is
  // checked for non-default values too.
  Settings changed;
  changed.keys.pause = 0x39;
  changed.windowScale = 2;
  changed.vsync = false;
  changed.lateInput = false;
  changed.renderer = PlatformOptions::Renderer::Accelerated;
  const Settings back = ParseSettings(FormatSettings(changed), "s.ini", &problems);
  EXPECT_TRUE(problems.empty());
  EXPECT_TRUE(SameSettings(back, changed));
}

// The settings defaults must match the key constants and the PlatformOptions defaults, so a
// missing file changes nothing for the player.
TEST(SettingsReader, DefaultsAreTodaysKeysAndWindow) {
  const Settings s;
  EXPECT_EQ(s.keys.left, kKeyLeft);
  EXPECT_EQ(s.keys.up, kKeyUp);
  EXPECT_EQ(s.keys.right, kKeyRight);
  EXPECT_EQ(s.keys.down, kKeyDown);
  EXPECT_EQ(s.keys.shot, kKeyZ);
  EXPECT_EQ(s.keys.sword, kKeyX);
  const PlatformOptions platform;
  EXPECT_EQ(s.windowScale, platform.windowScale);
  EXPECT_EQ(s.fullscreen, platform.startFullscreen);
  EXPECT_EQ(s.vsync, platform.vsync);
  EXPECT_EQ(s.lateInput, platform.lateInput);
  EXPECT_TRUE(s.lateInput);
  EXPECT_EQ(s.renderer, platform.renderer);
}

// Environment variables set for one test and put back afterwards.
class SettingsFile : public ::testing::Test {
 protected:
  // Both variables are saved before each test so the tests below can set or unset them freely.
  void SetUp() override {
    Save("XDG_CONFIG_HOME", &xdg_);
    Save("HOME", &home_);
  }
  // Puts each variable back as it was, or unsets it if it did not exist, so later tests see the
  // process environment unchanged.
  void TearDown() override {
    Restore("XDG_CONFIG_HOME", xdg_);
    Restore("HOME", home_);
  }

  // The bool records whether the variable existed at all, so an unset variable is not restored as
  // an empty one.
  static void Save(const char* name, std::pair<bool, std::string>* saved) {
    const char* value = std::getenv(name);
    *saved = {value != nullptr, value != nullptr ? value : ""};
  }
  // setenv with overwrite 1 replaces any value the test left behind.
  static void Restore(const char* name, const std::pair<bool, std::string>& saved) {
    if (saved.first) {
      setenv(name, saved.second.c_str(), 1);
    } else {
      unsetenv(name);
    }
  }

  // gtest builds a new fixture for each test, so each test gets its own dir_ and reaches its
  // folder through Path().
  ScopedTempDir dir_{"korvane-settings"};
  std::pair<bool, std::string> xdg_;
  std::pair<bool, std::string> home_;
};

// XDG_CONFIG_HOME is used only when it is an absolute path; a relative, empty or unset value falls
// back to HOME/.config, and with no HOME the path is empty.
TEST_F(SettingsFile, ThePathFollowsXdgAndFallsBackToHome) {
  const std::string root = dir_.Path().string();
  std::filesystem::create_directories(root + "/home");  // a home must exist
  setenv("HOME", (root + "/home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root + "/xdg").c_str(), 1);
  EXPECT_EQ(SettingsPath(), root + "/xdg/korvane/settings.ini");
  setenv("XDG_CONFIG_HOME", "relative/path", 1);
  EXPECT_EQ(SettingsPath(), root + "/home/.config/korvane/settings.ini");
  setenv("XDG_CONFIG_HOME", "", 1);
  EXPECT_EQ(SettingsPath(), root + "/home/.config/korvane/settings.ini");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(SettingsPath(), root + "/home/.config/korvane/settings.ini");
  unsetenv("HOME");
  // An empty path is how SettingsPath reports that no settings location exists.
  EXPECT_EQ(SettingsPath(), "");
}

// A HOME that does not exist gives no path; loading then falls back to the defaults, explains why
// on stderr and creates no folders.
TEST_F(SettingsFile, AHomeThatDoesNotExistIsNeverMade) {
  unsetenv("XDG_CONFIG_HOME");
  const std::filesystem::path home = dir_.Path() / "nonexistent" / "x";
  setenv("HOME", home.c_str(), 1);
  EXPECT_EQ(SettingsPath(), "");
  testing::internal::CaptureStderr();
  EXPECT_TRUE(SameSettings(LoadUserSettings(), Settings{}));
  const std::string said = testing::internal::GetCapturedStderr();
  // The test's own folder may exist, but nothing under "nonexistent" may be created by the load.
  EXPECT_FALSE(std::filesystem::exists(dir_.Path() / "nonexistent"));
  EXPECT_NE(said.find("the home folder " + home.string() + " (HOME) does not exist"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("none is saved; the defaults apply"), std::string::npos) << said;

  // A relative HOME is refused too, not resolved against the current folder.
  setenv("HOME", "relative/home", 1);
  EXPECT_EQ(SettingsPath(), "") << "a relative HOME would write into the game folder";
}

// The first load, with no file present, writes the default text and returns the defaults; later
// loads read the file as the player edited it.
TEST_F(SettingsFile, TheFirstRunWritesTheDefaultsAndLaterRunsReadThem) {
  setenv("XDG_CONFIG_HOME", dir_.Path().c_str(), 1);
  const std::filesystem::path file = dir_.Path() / "korvane" / "settings.ini";
  ASSERT_FALSE(std::filesystem::exists(file));
  EXPECT_TRUE(SameSettings(LoadUserSettings(), Settings{}));
  ASSERT_TRUE(std::filesystem::exists(file));
  std::ifstream in(file);
  std::stringstream written;
  written << in.rdbuf();
  // The file written on first run matches FormatSettings of the defaults byte for byte.
  EXPECT_EQ(written.str(), FormatSettings(Settings{}));

  // Replaces the file with two hand-written lines; every setting not named keeps its default, as
  // shot does below.
  std::ofstream(file, std::ios::trunc) << "pause = Space\neffect_volume = 10\n";
  const Settings read = LoadUserSettings();
  EXPECT_EQ(read.keys.pause, 0x39);
  EXPECT_EQ(read.effectVolume, 10);
  EXPECT_EQ(read.keys.shot, kKeyZ);

  // What the options screen saves is what the next start reads, in the
  // same file, with the player's lines still in it.
  Settings changed = read;
  changed.keys.sword = KeyByName("V");
  // PadProfileFor gives a profile for that GUID that can be written through; after saving, exactly
  // one pad profile reads back.
  PadProfileFor(&changed, "030000005e0400008e02000010010000")->buttons.pause =
      kPadButtonLeftShoulder;
  // An empty string from SaveUserSettings means the save succeeded; otherwise it holds the problem
  // text.
  ASSERT_EQ(SaveUserSettings(changed), "");
  const Settings again = LoadUserSettings();
  EXPECT_TRUE(SameSettings(again, changed));
  ASSERT_EQ(again.pads.size(), 1u);
  EXPECT_EQ(again.pads[0].buttons.pause, kPadButtonLeftShoulder);
  std::ifstream saved(file);
  std::stringstream savedText;
  savedText << saved.rdbuf();
  // The player's two lines still open the file after the save, so the save updates the file rather
  // than replacing its text.
  EXPECT_EQ(savedText.str().rfind("pause = Space\neffect_volume = 10\n", 0), 0u);
}

// Every code from 0 to 255 that has a name must map back to that code, in the name's own case and
// in lower case.
TEST(KeyNames, EveryNameLeadsBackToItsKey) {
  for (int code = 0; code < 256; ++code) {
    const char* name = KeyName(code);
    // A null name means the code has no key name and is skipped.
    if (name == nullptr) {
      continue;
    }
    EXPECT_EQ(KeyByName(name), code) << name;
    std::string lower = name;
    for (char& c : lower) {
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    EXPECT_EQ(KeyByName(lower), code) << lower;
  }
  // Each default key needs a name, or FormatSettings could not spell it.
  for (int code : {kKeyLeft, kKeyUp, kKeyRight, kKeyDown, kKeyZ, kKeyX, kKeyP}) {
    EXPECT_NE(KeyName(code), nullptr) << "default key 0x" << std::hex << code;
  }
  // Unknown or empty names give -1.
  EXPECT_EQ(KeyByName("Lefty"), -1);
  EXPECT_EQ(KeyByName(""), -1);
}

}  // namespace

namespace {

TEST_F(SettingsFile, ProblemsReachStderrWithTheFileAndLine) {
  setenv("XDG_CONFIG_HOME", dir_.Path().c_str(), 1);
  const std::filesystem::path file = dir_.Path() / "korvane" / "settings.ini";
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << "shot = C\nvsync = sometimes\n";
  testing::internal::CaptureStderr();
  const Settings read = LoadUserSettings();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, "korvane: " + file.string() +
                      ":2: \"sometimes\" is neither yes nor no; vsync stays yes\n");
  EXPECT_EQ(read.keys.shot, 0x2E);
  EXPECT_TRUE(read.vsync);
}

// When the path cannot hold a file, loading still returns the defaults and names the cause on
// stderr.
TEST_F(SettingsFile, AFileThatCannotBeReadOrWrittenIsNamedAndTheDefaultsApply) {
  // A folder where the file should be: neither readable nor replaceable.
  setenv("XDG_CONFIG_HOME", dir_.Path().c_str(), 1);
  // A folder named settings.ini sits where the file should be.
  std::filesystem::create_directories(dir_.Path() / "korvane" / "settings.ini");
  testing::internal::CaptureStderr();
  EXPECT_TRUE(SameSettings(LoadUserSettings(), Settings{}));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("settings.ini: it is no file"),
            std::string::npos);

  // A plain file where the folder should be: nothing can be written.
  const std::filesystem::path blocked = dir_.Path() / "blocked";
  // A plain file stands where the korvane folder would have to be made, so nothing can be written
  // below it.
  std::ofstream(blocked) << "not a folder\n";
  setenv("XDG_CONFIG_HOME", blocked.c_str(), 1);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(SameSettings(LoadUserSettings(), Settings{}));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot write " + blocked.string()),
            std::string::npos);
}

}  // namespace

namespace {

// Each case is a one-line file; the other two online fields must stay at the defaults shown in the
// first row.
TEST(SettingsReader, OnlineRowsReadWriteAndRefuseBadValues) {
  const Settings defaults;
  // The message passed after << states the rule being checked.
  EXPECT_FALSE(defaults.online) << "playing online is opt-in";
  struct Case {
    const char* line;
    bool problem;
    bool online;
    const char* server;
    const char* name;
  };
  // A server needs an http or https scheme, so a bare host or ftp is refused; an empty name is
  // refused and stays "Player".
  const Case cases[] = {
      {"online = yes", false, true, "http://127.0.0.1:8080", "Player"},
      {"server = https://scores.example.org:8443", false, false, "https://scores.example.org:8443",
       "Player"},
      {"name = Ann Lee", false, false, "http://127.0.0.1:8080", "Ann Lee"},
      {"online = maybe", true, false, "http://127.0.0.1:8080", "Player"},
      {"server = ftp://scores.example.org", true, false, "http://127.0.0.1:8080", "Player"},
      {"server = scores.example.org", true, false, "http://127.0.0.1:8080", "Player"},
      {"name =", true, false, "http://127.0.0.1:8080", "Player"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> problems;
    const Settings s = ParseSettings(std::string(c.line) + "\n", "s.ini", &problems);
    EXPECT_EQ(c.problem, !problems.empty()) << c.line;
    EXPECT_EQ(c.online, s.online) << c.line;
    EXPECT_EQ(c.server, s.server) << c.line;
    EXPECT_EQ(c.name, s.name) << c.line;
  }
  // The round trip must keep a name with a non-ASCII letter and a server with a port.
  Settings changed;
  changed.online = true;
  changed.server = "http://10.0.0.5:9000";
  changed.name = "Zoë";
  std::vector<std::string> problems;
  const Settings back = ParseSettings(FormatSettings(changed), "s.ini", &problems);
  EXPECT_TRUE(problems.empty());
  EXPECT_TRUE(back.online);
  EXPECT_EQ(changed.server, back.server);
  EXPECT_EQ(changed.name, back.name);
}

}  // namespace

namespace {

// The pad GUID used throughout; the pad tests below accept it in either letter case and store it
// in this spelling.
constexpr const char* kGuid = "030000005e0400008e02000010010000";

// A file as a player leaves it: comments of their own, blank lines, a line
// the game does not know, a bad line, CRLF ends on some lines, settings out
// of the game's order and one missing.
const char* const kHandEdited =
    "# my own notes\n"
    "\n"
    "shot = Z   # fire!\r\n"
    "; a semicolon comment\n"
    "colour_scheme = dark\n"
    "left=Left\n"
    "this line is junk\n"
    "music_volume =   80\n"
    "   # indented comment\n"
    "SWORD = X\n"
    "server = http://example.org:8080   # my club's server\n"
    "no newline at the end = 1";

// Updating a hand-edited file keeps each of its lines in place, rewrites only the values that
// changed, and appends what the file lacked.
TEST(SettingsWriter, AFileKeepsItsOwnLinesAndGetsTheNewValuesInPlace) {
  std::vector<std::string> problems;
  Settings settings = ParseSettings(kHandEdited, "settings.ini", &problems);
  settings.keys.shot = KeyByName("C");
  settings.keys.sword = KeyByName("V");
  settings.musicVolume = 35;
  settings.server = "https://scores.example.org";
  settings.name = "Ann";
  // Sets shot, sword and pause for the pad to 10, 9 and 6; the writer labels 10 as RightShoulder
  // and 6 as Start.
  PadProfileFor(&settings, kGuid)->buttons = {10, 9, 6};

  // UpdateSettingsText takes the old text and the new settings and returns the new file text.
  const std::string written = UpdateSettingsText(kHandEdited, settings);
  std::istringstream lines(written);
  std::vector<std::string> got;
  for (std::string line; std::getline(lines, line);) {
    got.push_back(line);
  }
  // Every line of the file stays where it was; only the values change,
  // with the spelling, spacing, line end and comment of their lines.
  const std::vector<std::string> kept = {
      "# my own notes",
      "",
      "shot = C   # fire!\r",
      "; a semicolon comment",
      "colour_scheme = dark",
      "left=Left",
      "this line is junk",
      "music_volume =   35",
      "   # indented comment",
      "SWORD = V",
      "server = https://scores.example.org   # my club's server",
      "no newline at the end = 1",
  };
  // At least as many lines as the original; the extra ones are the appended settings.
  ASSERT_GE(got.size(), kept.size());
  for (std::size_t i = 0; i < kept.size(); ++i) {
    EXPECT_EQ(got[i], kept[i]) << "line " << i + 1;
  }
  // What the file lacked comes after it, once each.
  const std::string added = written.substr(written.find("= 1\n") + 4);
  for (const char* line : {"right = Right\n", "name = Ann\n", "renderer = auto\n",
                           "pad.030000005e0400008e02000010010000.shot = 10  # RightShoulder\n",
                           "pad.030000005e0400008e02000010010000.pause = 6  # Start\n"}) {
    EXPECT_NE(added.find(line), std::string::npos) << line << "in\n" << added;
  }
  // shot already has a line in the file, so its new value goes there and is not appended.
  EXPECT_EQ(added.find("shot = C"), std::string::npos) << "a set line is not added again";

  // Read back, it holds what was saved, and the unknown lines are still
  // named as before.
  std::vector<std::string> again;
  // The unknown and junk lines are kept, so reading the written text must report the same problems
  // and nothing about the appended lines.
  const Settings back = ParseSettings(written, "settings.ini", &again);
  EXPECT_TRUE(SameSettings(back, settings));
  EXPECT_EQ(back.server, settings.server);
  EXPECT_EQ(back.name, "Ann");
  ASSERT_EQ(back.pads.size(), 1u);
  EXPECT_EQ(back.pads[0].buttons.shot, 10);
  EXPECT_EQ(back.pads[0].buttons.sword, 9);
  EXPECT_EQ(back.pads[0].buttons.pause, 6);
  EXPECT_EQ(again, problems) << "the same unknown and junk lines, nothing new";

  // Saving what was read changes nothing at all.
  EXPECT_EQ(UpdateSettingsText(written, back), written);
}

// A line the game could not read, or a setting given twice, stays as the
// player wrote it; only the setting that changed is written, and once.
TEST(SettingsWriter, LinesOfOtherSettingsStayAsTheyAreAndASettingIsWrittenOnce) {
  // change is a function pointer; capture-less lambdas in the cases below convert to it.
  struct Case {
    const char* name;
    const char* text;
    void (*change)(Settings*);
    const char* expected;
  };
  // "70 ; note" is refused as a volume and stays verbatim until effect_volume itself changes; a
  // refused key line (SHOT = zed) is never the one that takes the change; unchanged lines keep
  // spellings such as "on" and "z".
  const Case cases[] = {
      {"a bad value left alone", "music_volume = 90\neffect_volume = 70 ; note\n",
       [](Settings* s) { s->musicVolume = 40; }, "music_volume = 40\neffect_volume = 70 ; note\n"},
      {"a bad key before a good one", "SHOT = zed\nshot = Space\nmusic_volume = 90\n",
       [](Settings* s) { s->musicVolume = 40; }, "SHOT = zed\nshot = Space\nmusic_volume = 40\n"},
      {"the good line of the two takes the change", "SHOT = zed\nshot = Space\n",
       [](Settings* s) { s->keys.shot = KeyByName("C"); }, "SHOT = zed\nshot = C\n"},
      {"a bad line alone takes its own setting's change", "effect_volume = 70 ; note\n",
       [](Settings* s) { s->effectVolume = 30; }, "effect_volume = 30\n"},
      {"an unchanged line keeps its spelling", "fullscreen = on\nshot = z\nvsync = yes\n",
       [](Settings* s) { s->vsync = false; }, "fullscreen = on\nshot = z\nvsync = no\n"},
  };
  // SCOPED_TRACE tags every failure in this iteration with the case name.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> problems;
    Settings settings = ParseSettings(c.text, "s.ini", &problems);
    c.change(&settings);
    const std::string written = UpdateSettingsText(c.text, settings);
    // Only the start is compared, because the writer may append settings the text lacked.
    EXPECT_EQ(written.substr(0, std::string(c.expected).size()), c.expected) << written;
    std::vector<std::string> again;
    const Settings back = ParseSettings(written, "s.ini", &again);
    EXPECT_TRUE(SameSettings(back, settings));
    // The writer never adds a second line for a setting the text already set, so no "already set"
    // message may appear.
    for (const std::string& problem : again) {
      EXPECT_EQ(problem.find("already set"), std::string::npos) << problem;
    }
  }
}

// With a setting given twice, the change goes to the first line, the one the reader keeps, and the
// second is left as written.
TEST(SettingsWriter, OnlyTheFirstLineOfASettingGivenTwiceChanges) {
  const std::string text = "shot = A\nshot = B\n";
  std::vector<std::string> problems;
  Settings settings = ParseSettings(text, "s.ini", &problems);
  settings.keys.shot = KeyByName("Q");
  const std::string written = UpdateSettingsText(text, settings);
  // Each line of "shot = Q\n" is 9 characters, so 18 covers both original lines.
  EXPECT_EQ(written.substr(0, 18), "shot = Q\nshot = B\n");
  std::vector<std::string> again;
  EXPECT_EQ(ParseSettings(written, "s.ini", &again).keys.shot, KeyByName("Q"));
}

// A pad line is "pad.<GUID>.<action> = <button>", with the button as a number or a name in any
// case; numbers out of range, d-pad buttons and buttons the screens use are refused.
TEST(SettingsReader, PadButtonsByGuid) {
  const struct {
    const char* line;
    bool ok;
    int shot;
  } cases[] = {
      {"pad.030000005e0400008e02000010010000.shot = 2", true, 2},
      {"pad.030000005E0400008E02000010010000.shot = RightShoulder", true, 10},  // by name
      {"pad.030000005e0400008e02000010010000.shot = leftshoulder", true, 9},
      {"pad.030000005e0400008e02000010010000.shot = 21", false, 0},
      {"pad.030000005e0400008e02000010010000.shot = 12", false, 0},  // the d-pad
      {"pad.030000005e0400008e02000010010000.shot = 3", false, 0},   // Y: the boards
      {"pad.030000005e0400008e02000010010000.pause = back", false, 0},
      {"pad.030000005e0400008e02000010010000.shot = fire", false, 0},
      {"pad.0300.shot = 2", false, 0},                              // no GUID
      {"pad.030000005e0400008e02000010010000.jump = 2", false, 0},  // no such action
  };
  for (const auto& c : cases) {
    std::vector<std::string> problems;
    // The line has no newline, so the reader must accept a final line without one.
    const Settings s = ParseSettings(c.line, "s.ini", &problems);
    EXPECT_EQ(problems.empty(), c.ok) << c.line << (problems.empty() ? "" : problems[0]);
    if (c.ok) {
      ASSERT_EQ(s.pads.size(), 1u) << c.line;
      EXPECT_STREQ(s.pads[0].guid, kGuid);
      EXPECT_EQ(s.pads[0].buttons.shot, c.shot) << c.line;
      // Only the named action changes; the other actions keep kDefaultPadBindings.
      EXPECT_EQ(s.pads[0].buttons.sword, kDefaultPadBindings.sword) << "the rest keep SDL's";
    }
  }
}

// Saving over an existing file keeps its bytes, CRLF and comments included, and leaves nothing
// else in the folder.
TEST_F(SettingsFile, SavingKeepsTheFileAndWritesAtomically) {
  const std::filesystem::path file = dir_.Path() / "conf" / "settings.ini";
  std::filesystem::create_directories(file.parent_path());
  {
    // Binary mode keeps the "\r" of the CRLF line as written.
    std::ofstream out(file, std::ios::binary);
    out << kHandEdited;
  }
  std::vector<std::string> problems;
  Settings settings = ParseSettings(kHandEdited, file.string(), &problems);
  settings.effectVolume = 20;
  ASSERT_EQ(SaveSettingsFile(file.string(), settings), "");
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str().rfind("# my own notes\n\nshot = Z   # fire!\r\n", 0), 0u);
  EXPECT_NE(text.str().find("colour_scheme = dark\n"), std::string::npos);
  EXPECT_NE(text.str().find("effect_volume = 20\n"), std::string::npos);
  // Nothing is left beside it: the temporary file became the file.
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
    (void)entry;
    ++entries;
  }
  // The folder held only settings.ini before the save, so one entry after it means no temporary
  // file is left behind.
  EXPECT_EQ(entries, 1);

  // A missing file is written whole, with its comments, and reads back.
  const std::filesystem::path fresh = dir_.Path() / "fresh" / "settings.ini";
  // Neither the file nor its "fresh" folder exists; the save creates both and writes the full
  // commented text.
  ASSERT_EQ(SaveSettingsFile(fresh.string(), settings), "");
  std::ifstream freshIn(fresh);
  std::ostringstream freshText;
  freshText << freshIn.rdbuf();
  EXPECT_EQ(freshText.str().rfind("# Korvane settings", 0), 0u);
  std::vector<std::string> none;
  EXPECT_TRUE(SameSettings(ParseSettings(freshText.str(), "f", &none), settings));
  EXPECT_TRUE(none.empty());

  // A folder that cannot take the file is named.
  std::filesystem::permissions(
      file.parent_path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  // Permission bits do not stop the root user, so the refused write is checked only for other
  // users.
  if (::geteuid() != 0) {
    const std::string problem = SaveSettingsFile(file.string(), settings);
    EXPECT_NE(problem.find(file.string()), std::string::npos) << problem;
  }
  // Gives write access back so the folder can be removed after the test.
  std::filesystem::permissions(file.parent_path(), std::filesystem::perms::owner_all);
}

// A value for `row` other than its default, spelled as the writer spells it,
// and a value the reader refuses.
std::string OtherValue(const SettingRow& row, std::size_t index) {
  // Each kind gives a value the reader accepts and the writer spells the same way, so it can be
  // searched for in written text.
  switch (row.kind) {
    case SettingKind::Key:
      // Distinct for every key row (B has a job of its own).
      return std::string(1, "QWERTYUIOPACDFGHJKLMN"[index % 21]);
    case SettingKind::Number:
      // Picks the end of the row's range that is not its default: a default equal to high gives
      // low, any other default gives high.
      return row.defaultText == std::to_string(row.high) ? std::to_string(row.low)
                                                         : std::to_string(row.high);
    case SettingKind::YesNo:
      return std::string(row.defaultText) == "yes" ? "no" : "yes";
    case SettingKind::Renderer:
      return std::string(row.defaultText) == "software" ? "accelerated" : "software";
    case SettingKind::Address:
      return "https://boards.example:9";
    case SettingKind::Text:
      // A name of exactly row.high characters, the longest the reader accepts.
      return std::string(static_cast<std::size_t>(row.high), 'N');
  }
  return "";
}
// Each kind gives a value just outside what the reader accepts, such as one past the number range
// or one character past the text limit.
std::string RefusedValue(const SettingRow& row) {
  switch (row.kind) {
    case SettingKind::Key:
      return "NoSuchKey";
    case SettingKind::Number:
      return std::to_string(row.high + 1);
    case SettingKind::YesNo:
      return "maybe";
    case SettingKind::Renderer:
      return "gpu";
    case SettingKind::Address:
      return "ftp://boards";
    case SettingKind::Text:
      return std::string(static_cast<std::size_t>(row.high) + 1, 'N');
  }
  return "";
}

// The search restarts one past each match, so overlapping matches count: Count("aaa", "aa") is 2.
std::size_t Count(const std::string& text, const std::string& piece) {
  std::size_t count = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
    ++count;
  }
  return count;
}

// Every row of the table is read, written and read back: a fresh file holds
// each setting once at its default, every other value survives the trip,
// and rewriting a fresh file in place gives what a fresh file of the new
// values would be.
TEST(SettingsTable, EveryRowReadsWritesAndReadsBackTheSame) {
  // The default file text is the base for both the counts and the in-place update below.
  const std::string fresh = FormatSettings(Settings{});
  std::string changedText;
  for (std::size_t i = 0; i < SettingsTable().size(); ++i) {
    const SettingRow& row = SettingsTable()[i];
    SCOPED_TRACE(row.name);
    // Every row appears exactly once as a "name = " line.
    EXPECT_EQ(Count(fresh, std::string("\n") + row.name + " = "), 1u);
    if (row.kind != SettingKind::Key) {
      // Only rows other than keys are checked against defaultText spelled as written.
      EXPECT_EQ(Count(fresh, std::string("\n") + row.name + " = " + row.defaultText + "\n"), 1u);
    }
    // Builds a file that sets every row to a non-default value.
    changedText += std::string(row.name) + " = " + OtherValue(row, i) + "\n";
  }
  std::vector<std::string> problems;
  const Settings changed = ParseSettings(changedText, "s.ini", &problems);
  EXPECT_TRUE(problems.empty()) << problems.front();
  const std::string written = FormatSettings(changed);
  // At least one value must differ from the defaults, or the trip would prove nothing.
  EXPECT_NE(written, fresh);
  for (std::size_t i = 0; i < SettingsTable().size(); ++i) {
    const SettingRow& row = SettingsTable()[i];
    EXPECT_EQ(Count(written, std::string("\n") + row.name + " = " + OtherValue(row, i)), 1u)
        << row.name;
  }
  const Settings back = ParseSettings(written, "s.ini", &problems);
  EXPECT_TRUE(problems.empty()) << problems.front();
  // Formatting what was read gives the same text again.
  EXPECT_EQ(FormatSettings(back), written);
  // Updating the default file in place gives the same text as formatting the new values from
  // scratch.
  EXPECT_EQ(UpdateSettingsText(fresh, changed), written);
  EXPECT_EQ(UpdateSettingsText(fresh, Settings{}), fresh);
}

// For every row, a refused value stays in the file word for word while
// other settings change, names its file and line, keeps the default, and
// gives way only when that very setting is changed.
TEST(SettingsTable, ARefusedValueOfAnyRowIsKeptVerbatimUntilItsSettingChanges) {
  // Each row in turn gets a refused value, with extra indentation, two spaces after "=" and its
  // own comment.
  for (std::size_t i = 0; i < SettingsTable().size(); ++i) {
    const SettingRow& row = SettingsTable()[i];
    SCOPED_TRACE(row.name);
    const std::string bad =
        std::string("  ") + row.name + " =  " + RefusedValue(row) + "  # mine\n";
    // The next row, wrapping to the first, is the one changed while the refused line must stay.
    const SettingRow& other = SettingsTable()[(i + 1) % SettingsTable().size()];
    const std::string text = "# hand written\n" + bad;
    std::vector<std::string> problems;
    Settings settings = ParseSettings(text, "s.ini", &problems);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].rfind("s.ini:2: ", 0), 0u) << problems[0];
    // The refused value leaves every setting at its default, as the formatted text shows.
    EXPECT_EQ(FormatSettings(settings), FormatSettings(Settings{}));

    std::vector<std::string> ignored;
    // A one-line file with an empty file name; its problems are not checked.
    Settings otherChanged =
        ParseSettings(std::string(other.name) + " = " + OtherValue(other, i + 1), "", &ignored);
    const std::string kept = UpdateSettingsText(text, otherChanged);
    // The original text, refused line included, opens the output unchanged.
    EXPECT_EQ(kept.substr(0, text.size()), text);
    // No second line is added for the refused row.
    EXPECT_EQ(Count(kept, std::string(row.name) + " ="), 1u) << kept;

    const Settings mine =
        ParseSettings(std::string(row.name) + " = " + OtherValue(row, i), "", &ignored);
    // Changing the refused row's own setting rewrites that line in place, keeping its indentation,
    // spacing and comment.
    const std::string rewritten = UpdateSettingsText(text, mine);
    EXPECT_EQ(Count(rewritten, std::string(row.name) + " ="), 1u) << rewritten;
    EXPECT_NE(
        rewritten.find(std::string("  ") + row.name + " =  " + OtherValue(row, i) + "  # mine\n"),
        std::string::npos)
        << rewritten;
  }
}

}  // namespace
