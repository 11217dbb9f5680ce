// The options screen driven frame by frame with readings of the keyboard
// alone and of a pad alone: moving between rows, capturing a key or a pad
// button (and refusing the reserved ones), changing values, editing text
// with typing and with the pad's letter picker, leaving.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/settings.h"
#include "assets/sound_bank.h"
#include "core/input.h"
#include "core/key_refusal.h"
#include "platform/headless.h"
#include "platform/input.h"
#include "scene_test_support.h"
#include "view/lettering.h"
#include "view/options_screen.h"
#include "view/pause_overlay.h"

namespace {

constexpr const char* kGuid = "030000005e0400008e02000010010000";
using scenetest::kKeyBackspace;
using scenetest::kKeyC;
using scenetest::kKeyTab;

OptionsValues Defaults(bool pad) {
  OptionsValues v;
  v.keys = kDefaultKeyBindings;
  std::strcpy(v.padGuid, pad ? kGuid : "");
  v.pad = kDefaultPadBindings;
  v.musicVolume = 100;
  v.effectVolume = 100;
  v.windowScale = 0;
  v.fullscreen = false;
  v.vsync = true;
  v.renderer = 0;
  v.online = false;
  v.name = "Player";
  v.server = "http://127.0.0.1:8080";
  return v;
}

// A player at the screen: one reading per frame, keys and buttons pressed
// for one frame and let go in the next unless held.
class Player {
 public:
  explicit Player(bool pad) : pad_(pad) {
    input_.padPresent = pad;
    input_.padButtons = 0;
    input_.padDirections = 0;
    OpenOptions(&screen, Defaults(pad), input_, false);
  }

  OptionsExit Frame() {
    const OptionsExit exit = UpdateOptions(&screen, input_);
    input_.typed.clear();
    return exit;
  }
  // Down for one frame, then up for one.
  OptionsExit Key(int key) {
    input_.keys[key] = 1;
    const OptionsExit first = Frame();
    input_.keys[key] = 0;
    const OptionsExit second = Frame();
    return first == OptionsExit::Leave ? first : second;
  }
  OptionsExit Button(int button) {
    input_.padButtons |= 1u << button;
    const OptionsExit first = Frame();
    input_.padButtons &= ~(1u << button);
    const OptionsExit second = Frame();
    return first == OptionsExit::Leave ? first : second;
  }
  OptionsExit Direction(int bits) {
    input_.padDirections = bits;
    const OptionsExit first = Frame();
    input_.padDirections = 0;
    const OptionsExit second = Frame();
    return first == OptionsExit::Leave ? first : second;
  }
  void Type(const std::string& text) {
    input_.typed = text;
    Frame();
  }
  void HoldKey(int key, bool down) { input_.keys[key] = down ? 1 : 0; }

  // Moves the cursor to `row` with the keyboard's Down arrow or the pad.
  void GoTo(OptionsRow row) {
    for (int guard = 0; guard < kOptionsRowCount && screen.cursor != static_cast<int>(row);
         ++guard) {
      if (pad_) {
        Direction(kPadDown);
      } else {
        Key(kKeyDown);
      }
    }
    ASSERT_EQ(screen.cursor, static_cast<int>(row));
  }

  OptionsScreen screen{};

 private:
  bool pad_;
  OptionsInput input_{};
};

// The lines of body lettering a draw left, by the top of their pen box, read
// back from the glyph cells (spaces draw nothing, so they are missing), and
// whether any of a line's glyphs were red.
struct BodyLine {
  std::string text;
  bool red = false;
  int left = 640, right = 0;
};
std::map<int, BodyLine> BodyLines() {
  struct Glyph {
    int x;
    char c;
  };
  std::map<int, std::vector<Glyph>> glyphs;
  std::map<int, BodyLine> lines;
  constexpr int kPadding = 5;  // cell edge to pen box, as the body face cuts it
  for (const scenetest::Drawn& d : scenetest::DrawnPictures()) {
    if (d.name.rfind("image/font/body", 0) != 0) {
      continue;
    }
    const int cell = std::stoi(d.name.substr(d.name.find('#') + 1));
    const int y = d.y + kPadding;
    glyphs[y].push_back({d.x + kPadding, static_cast<char>(' ' + cell)});
    BodyLine& line = lines[y];
    line.red = line.red || d.name.rfind("image/font/body_red", 0) == 0;
    line.left = std::min(line.left, d.x + kPadding);
    line.right = std::max(line.right, d.x + kPadding + 20);
  }
  for (auto& [y, row] : glyphs) {
    std::stable_sort(row.begin(), row.end(),
                     [](const Glyph& a, const Glyph& b) { return a.x < b.x; });
    for (const Glyph& g : row) {
      lines[y].text += g.c;
    }
  }
  return lines;
}

std::string WithoutSpaces(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  return text;
}

class OptionsScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetInputState(); }
  scenetest::FakeBanks banks_;
};

TEST_F(OptionsScreenTest, KeyboardAloneRebindsAKeyAndRefusesTheReservedOnes) {
  Player player(false);
  player.GoTo(OptionsRow::KeyShot);
  player.Key(kKeyEnter);
  ASSERT_EQ(player.screen.mode, OptionsMode::CaptureKey);
  EXPECT_TRUE(OptionsTakesEveryKey(&player.screen));

  // The reserved keys and the keys the screens are steered with are
  // refused, each with its reason; the screen keeps waiting and the key does
  // nothing else (Tab and Backspace do not leave, the arrows do not move).
  const struct {
    int key;
    const char* reason;
  } reserved[] = {{kKeyEscape, "Escape quits"},
                  {kKeyEnter, "Enter holds"},
                  {kKeyF11, "F11"},
                  {kKeyTab, "Tab opens and leaves the options"},
                  {kKeyBackspace, "Backspace leaves the options"},
                  {kKeyB, "B opens and leaves the boards"},
                  {kKeyUp, "Up steers the screens"},
                  {kKeyLeft, "Left steers the screens"}};
  for (const auto& r : reserved) {
    EXPECT_EQ(player.Key(r.key), OptionsExit::Stay) << r.reason;
    EXPECT_EQ(player.screen.mode, OptionsMode::CaptureKey) << r.reason;
    EXPECT_EQ(player.screen.cursor, static_cast<int>(OptionsRow::KeyShot)) << r.reason;
    EXPECT_TRUE(player.screen.messageIsWarning);
    EXPECT_NE(player.screen.message.find(r.reason), std::string::npos) << player.screen.message;
    EXPECT_EQ(player.screen.values.keys.shot, kKeyZ);
  }
  player.Key(kKeyC);
  EXPECT_EQ(player.screen.mode, OptionsMode::Browse);
  EXPECT_EQ(player.screen.values.keys.shot, kKeyC);
  EXPECT_EQ(OptionsValueText(&player.screen, OptionsRow::KeyShot), "C");

  // The new shot key confirms now, the old one does nothing; Backspace
  // leaves.
  player.GoTo(OptionsRow::Fullscreen);
  player.Key(kKeyZ);
  EXPECT_FALSE(player.screen.values.fullscreen);
  player.Key(kKeyC);
  EXPECT_TRUE(player.screen.values.fullscreen);
  EXPECT_EQ(OptionsValueText(&player.screen, OptionsRow::Fullscreen), "yes  (next start)");
  EXPECT_NE(player.screen.message.find("next start"), std::string::npos);
  EXPECT_EQ(player.Key(kKeyBackspace), OptionsExit::Leave);
}

TEST_F(OptionsScreenTest, TheArrowsStillMoveTheShip) {
  Player player(false);
  player.GoTo(OptionsRow::KeyLeft);
  player.Key(kKeyEnter);
  player.Key(kKeyRight);
  EXPECT_EQ(player.screen.mode, OptionsMode::Browse) << player.screen.message;
  EXPECT_EQ(player.screen.values.keys.left, kKeyRight);
}

// Every hint is made from the bindings of the moment, the keyboard's keys
// and the pad's buttons named apart, and fits the line at the foot.
TEST_F(OptionsScreenTest, TheFootNamesTheKeysAsBoundAndFits) {
  struct Case {
    const char* name;
    bool pad;
    int shot, sword, padShot;
    std::vector<std::string> said, unsaid;
  };
  const std::vector<Case> cases = {
      {"defaults", false, kKeyZ, kKeyX, kPadButtonA, {"Enter/Z set", "Tab/X back"}, {"Pad"}},
      {"shot on C",
       false,
       kKeyC,
       0x2F,
       kPadButtonA,
       {"Enter/C set", "Tab/V back"},
       {"Z", "B back"}},
      {"a pad in use", true, kKeyZ, kKeyX, kPadButtonA, {"Enter/Z set", "Pad: A set, B back"}, {}},
      {"the pad's shot on X", true, kKeyZ, kKeyX, kPadButtonX, {"Pad: A/X set"}, {}},
      {"long key names", true, 0x36, 0x9D, 9, {"Enter/RightShift set", "Tab/RightCtrl back"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Player player(c.pad);
    player.screen.values.keys.shot = c.shot;
    player.screen.values.keys.sword = c.sword;
    player.screen.values.pad.shot = c.padShot;
    const std::string foot = OptionsFootLine(&player.screen);
    EXPECT_LE(TextWidth(foot, TextSize::Body), kHintWidth) << foot;
    for (const std::string& part : c.said) {
      EXPECT_NE(foot.find(part), std::string::npos) << foot;
    }
    for (const std::string& part : c.unsaid) {
      EXPECT_EQ(foot.find(part), std::string::npos) << foot;
    }
  }
}

TEST_F(OptionsScreenTest, TheTextFieldsHintFitsAndARefusalGoesOnceTheTextChanges) {
  for (const bool pad : {false, true}) {
    Player player(pad);
    player.GoTo(OptionsRow::Name);
    player.Key(kKeyEnter);
    ASSERT_EQ(player.screen.mode, OptionsMode::EditText);
    std::string keys;
    std::string buttons;
    for (int frame = 0; frame < 400; ++frame) {
      const std::string foot = OptionsFootLine(&player.screen);
      EXPECT_LE(TextWidth(foot, TextSize::Body), kHintWidth) << foot;
      EXPECT_EQ(foot.find("..."), std::string::npos) << "cut: " << foot;
      (foot.rfind("Pad:", 0) == 0 ? buttons : keys) = foot;
      player.Frame();
    }
    for (const char* word : {"Type", "Backspace", "Enter", "Tab"}) {
      EXPECT_NE(keys.find(word), std::string::npos) << keys;
    }
    EXPECT_EQ(buttons.empty(), !pad) << buttons;

    player.Type("#");
    EXPECT_TRUE(player.screen.messageIsWarning);
    const std::string refusal = OptionsFootLine(&player.screen);
    player.Frame();
    EXPECT_EQ(OptionsFootLine(&player.screen), refusal) << "it stands while nothing changes";
    player.Type("a");
    EXPECT_FALSE(player.screen.messageIsWarning);
    EXPECT_NE(OptionsFootLine(&player.screen), refusal);
  }
}

TEST_F(OptionsScreenTest, OverAPausedStageTheRowsLieOnADarkerGroundThanThePause) {
  for (const bool fromPause : {false, true}) {
    Player player(false);
    player.screen.fromPause = fromPause;
    SetDrawCallRecording(true);
    DrawOptions(&player.screen);
    SetDrawCallRecording(false);
    int dim = -1;
    for (const DrawCall& call : RecordedDrawCalls()) {
      if (call.kind == DrawCallKind::Blend && dim < 0) {
        dim = call.blendParam;
      }
    }
    if (fromPause) {
      EXPECT_GT(dim, kPauseDimOpacity);
    } else {
      EXPECT_GT(dim, 0);
    }
  }
}

TEST_F(OptionsScreenTest, AKeyBoundTwiceIsShownOnBothRows) {
  Player player(false);
  player.GoTo(OptionsRow::KeyShot);
  player.Key(kKeyEnter);
  player.Key(kKeyX);  // the sword's key
  EXPECT_EQ(player.screen.values.keys.shot, kKeyX);
  EXPECT_TRUE(player.screen.messageIsWarning);
  EXPECT_NE(player.screen.message.find("Sword"), std::string::npos) << player.screen.message;
  const unsigned shotRow = 1u << static_cast<int>(OptionsRow::KeyShot);
  const unsigned swordRow = 1u << static_cast<int>(OptionsRow::KeySword);
  EXPECT_EQ(OptionsKeyConflicts(player.screen.values, OptionsRow::KeyShot), swordRow);
  EXPECT_EQ(OptionsKeyConflicts(player.screen.values, OptionsRow::KeySword), shotRow);
  EXPECT_EQ(OptionsKeyConflicts(player.screen.values, OptionsRow::KeyLeft), 0u);
  EXPECT_EQ(OptionsValueText(&player.screen, OptionsRow::KeySword), "X  (also Shot)");

  // Drawn in the warning colour.
  SetDrawCallRecording(true);
  DrawOptions(&player.screen);
  SetDrawCallRecording(false);
  EXPECT_FALSE(scenetest::DrawsOf(scenetest::DrawnPictures(), "image/font/body_red.dat").empty());
}

TEST_F(OptionsScreenTest, KeyboardNavigationWrapsRepeatsAndChangesValues) {
  Player player(false);
  player.Key(kKeyUp);
  EXPECT_EQ(player.screen.cursor, static_cast<int>(OptionsRow::Back)) << "wraps to the foot";
  player.Key(kKeyDown);
  EXPECT_EQ(player.screen.cursor, 0);
  // Held, Down moves on its 1st, 11th and 21st frame.
  player.HoldKey(kKeyDown, true);
  for (int i = 0; i < 21; ++i) {
    player.Frame();
  }
  player.HoldKey(kKeyDown, false);
  player.Frame();
  EXPECT_EQ(player.screen.cursor, 3);

  player.GoTo(OptionsRow::EffectVolume);
  ClearRecordedSoundCalls();
  player.Key(kKeyLeft);
  player.Key(kKeyLeft);
  EXPECT_EQ(player.screen.values.effectVolume, 90);
  EXPECT_EQ(scenetest::PlaysOf(Sfx::Cursor08), 2) << "each change plays the preview sound";
  for (int i = 0; i < 30; ++i) {
    player.Key(kKeyLeft);
  }
  EXPECT_EQ(player.screen.values.effectVolume, 0) << "no lower than silent";
  player.GoTo(OptionsRow::WindowScale);
  player.Key(kKeyLeft);
  EXPECT_EQ(player.screen.values.windowScale, 8) << "auto wraps round to the largest";
  player.GoTo(OptionsRow::Renderer);
  player.Key(kKeyRight);
  EXPECT_EQ(player.screen.values.renderer, 1);
  player.GoTo(OptionsRow::Back);
  EXPECT_EQ(player.Key(kKeyZ), OptionsExit::Leave);
}

TEST_F(OptionsScreenTest, TheMusicRowPlaysMusicOnlyOverTheTitle) {
  const int ending = scenetest::kMusicBase + static_cast<int>(Music::Ending);
  const auto stops = [&] {
    int count = 0;
    for (const SoundCall& call : RecordedSoundCalls()) {
      count += call.kind == SoundCallKind::Stop && call.handle == ending ? 1 : 0;
    }
    return count;
  };
  for (const bool fromPause : {false, true}) {
    ClearRecordedSoundCalls();
    Player player(false);
    player.screen.fromPause = fromPause;
    player.GoTo(OptionsRow::MusicVolume);
    EXPECT_EQ(scenetest::PlaysOf(ending), fromPause ? 0 : 1);
    player.Key(kKeyLeft);
    EXPECT_EQ(player.screen.values.musicVolume, 95);
    player.Key(kKeyDown);
    EXPECT_EQ(stops(), fromPause ? 0 : 1) << "moving off the row ends the preview";
  }
}

TEST_F(OptionsScreenTest, TheKeyThatOpenedTheScreenDoesNothingUntilPressedAgain) {
  OptionsInput held{};
  held.keys[kKeyTab] = 1;
  held.keys[kKeyZ] = 1;
  OptionsScreen screen{};
  OpenOptions(&screen, Defaults(false), held, false);
  for (int i = 0; i < 30; ++i) {
    EXPECT_EQ(UpdateOptions(&screen, held), OptionsExit::Stay);
  }
  EXPECT_EQ(screen.mode, OptionsMode::Browse);
  held.keys[kKeyTab] = 0;
  UpdateOptions(&screen, held);
  held.keys[kKeyTab] = 1;
  EXPECT_EQ(UpdateOptions(&screen, held), OptionsExit::Leave);
}

TEST_F(OptionsScreenTest, PadAloneRebindsAButtonAndRefusesTheDpad) {
  Player player(true);
  player.GoTo(OptionsRow::PadShot);
  EXPECT_EQ(OptionsValueText(&player.screen, OptionsRow::PadShot), "A");
  player.Button(kPadButtonA);
  ASSERT_EQ(player.screen.mode, OptionsMode::CapturePad);
  player.Button(kPadButtonDpadUp);
  EXPECT_EQ(player.screen.mode, OptionsMode::CapturePad);
  EXPECT_TRUE(player.screen.messageIsWarning);
  player.Button(kPadButtonBack);
  EXPECT_EQ(player.screen.mode, OptionsMode::CapturePad) << "Back opens the options";
  player.Button(kPadButtonLeftShoulder);
  EXPECT_EQ(player.screen.mode, OptionsMode::Browse);
  EXPECT_EQ(player.screen.values.pad.shot, kPadButtonLeftShoulder);
  EXPECT_EQ(OptionsValueText(&player.screen, OptionsRow::PadShot), "LeftShoulder");

  // The new shot button confirms from now on; B leaves.
  player.GoTo(OptionsRow::Vsync);
  player.Button(kPadButtonLeftShoulder);
  EXPECT_FALSE(player.screen.values.vsync);
  player.Direction(kPadRight);
  EXPECT_TRUE(player.screen.values.vsync);
  EXPECT_EQ(player.Button(kPadButtonB), OptionsExit::Leave);
}

// One rule for a pad's buttons on the screen and in the settings file: the
// buttons that steer the screens are refused by both, with the same reason
// (the file's naming its file and line and keeping the default), and every
// other button is taken by both.
TEST_F(OptionsScreenTest, TheScreenAndTheFileRefuseThePadsSteeringButtonsAlike) {
  const struct {
    int button;
    const char* reason;  // nullptr: may be bound
  } cases[] = {
      {kPadButtonA, nullptr},
      {kPadButtonB, "B goes back on the screens"},
      {kPadButtonX, nullptr},
      {kPadButtonY, "Y opens the boards"},
      {kPadButtonBack, "Back opens and leaves the options"},
      {kPadButtonGuide, "Guide belongs to the system"},
      {kPadButtonStart, nullptr},
      {7, nullptr},  // the left stick pressed in
      {kPadButtonLeftShoulder, nullptr},
      {10, nullptr},  // the right shoulder
      {kPadButtonDpadUp, "the d-pad moves the ship"},
      {kPadButtonDpadRight, "the d-pad moves the ship"},
      {kPadButtonCount - 1, nullptr},
  };
  for (const auto& c : cases) {
    const std::string name = PadButtonName(c.button);
    SCOPED_TRACE(name);
    for (const char* action : {"shot", "sword", "pause"}) {
      const std::string line = "pad." + std::string(kGuid) + "." + action + " = " + name + "\n";
      std::vector<std::string> problems;
      const Settings read = ParseSettings("# mine\n" + line, "s.ini", &problems);
      if (c.reason != nullptr) {
        ASSERT_EQ(problems.size(), 1u) << line;
        EXPECT_EQ(problems[0].rfind("s.ini:2: ", 0), 0u) << problems[0];
        EXPECT_NE(problems[0].find(c.reason), std::string::npos) << problems[0];
        EXPECT_TRUE(read.pads.empty()) << "the pad keeps SDL's buttons";
      } else {
        EXPECT_TRUE(problems.empty()) << line << problems.front();
        ASSERT_EQ(read.pads.size(), 1u);
        const PadBindings& b = read.pads[0].buttons;
        EXPECT_EQ(std::string(action) == "shot" ? b.shot
                  : action[1] == 'w'            ? b.sword
                                                : b.pause,
                  c.button);
      }
    }

    Player player(true);
    player.GoTo(OptionsRow::PadSword);
    player.Button(kPadButtonA);
    ASSERT_EQ(player.screen.mode, OptionsMode::CapturePad);
    player.Button(c.button);
    if (c.reason == nullptr) {
      EXPECT_EQ(player.screen.mode, OptionsMode::Browse);
      EXPECT_EQ(player.screen.values.pad.sword, c.button);
      continue;
    }
    EXPECT_EQ(player.screen.values.pad.sword, kDefaultPadBindings.sword);
    if (c.button == kPadButtonB) {
      // The pad's way out of the capture, as Tab is the keyboard's.
      EXPECT_EQ(player.screen.mode, OptionsMode::Browse);
      EXPECT_EQ(player.screen.message, "Left as it was");
    } else {
      EXPECT_EQ(player.screen.mode, OptionsMode::CapturePad);
      EXPECT_TRUE(player.screen.messageIsWarning);
      EXPECT_NE(player.screen.message.find(c.reason + 1), std::string::npos)
          << player.screen.message;
    }
  }
}

TEST_F(OptionsScreenTest, WithoutAPadThePadRowsSaySoAndWaitForNothing) {
  Player player(false);
  player.GoTo(OptionsRow::PadSword);
  EXPECT_EQ(OptionsValueText(&player.screen, OptionsRow::PadSword), "no pad");
  player.Key(kKeyEnter);
  EXPECT_EQ(player.screen.mode, OptionsMode::Browse);
  EXPECT_TRUE(player.screen.messageIsWarning);
}

TEST_F(OptionsScreenTest, PadAloneSpellsANameWithTheLetterPicker) {
  Player player(true);
  player.GoTo(OptionsRow::Name);
  player.Button(kPadButtonA);
  ASSERT_EQ(player.screen.mode, OptionsMode::EditText);
  for (int i = 0; i < 6; ++i) {
    player.Button(kPadButtonB);  // erases "Player"
  }
  EXPECT_EQ(player.screen.editText, "");
  // Up: 'A', again: 'B'; Right adds a letter, Up steps it; Down steps back.
  player.Direction(kPadUp);
  player.Direction(kPadUp);
  player.Direction(kPadRight);
  player.Direction(kPadDown);  // 'A' back past the start: the last letter
  player.Direction(kPadUp);    // and round to 'A' again
  player.Direction(kPadUp);
  player.Direction(kPadUp);
  EXPECT_EQ(player.screen.editText, "BC");
  player.Button(kPadButtonA);
  EXPECT_EQ(player.screen.mode, OptionsMode::Browse);
  EXPECT_EQ(player.screen.values.name, "BC");
  EXPECT_EQ(OptionsValueText(&player.screen, OptionsRow::Name), "BC  (next start)");
}

TEST_F(OptionsScreenTest, TypingANameAndAServerKeepsWhatTheFileCanHold) {
  Player player(false);
  player.GoTo(OptionsRow::Name);
  player.Key(kKeyEnter);
  ASSERT_EQ(player.screen.mode, OptionsMode::EditText);
  for (int i = 0; i < 6; ++i) {
    player.Key(kKeyBackspace);
  }
  // Letters that are game keys (Z, X) type, they do not confirm or leave.
  player.Type("Zax #1\xc3\xa9");
  EXPECT_EQ(player.screen.editText, "Zax 1");
  EXPECT_TRUE(player.screen.messageIsWarning) << "the # and the accent are refused";
  player.Type("0123456789abcdefgh");
  EXPECT_EQ(player.screen.editText.size(), 16u) << "16 characters at most";
  player.Key(kKeyEnter);
  EXPECT_EQ(player.screen.values.name, "Zax 10123456789a");

  player.GoTo(OptionsRow::Server);
  player.Key(kKeyEnter);
  for (int i = 0; i < 30; ++i) {
    player.Key(kKeyBackspace);
  }
  player.Type("example.org");
  player.Key(kKeyEnter);
  EXPECT_EQ(player.screen.mode, OptionsMode::EditText) << "no http:// yet";
  EXPECT_TRUE(player.screen.messageIsWarning);
  for (int i = 0; i < 11; ++i) {
    player.Key(kKeyBackspace);
  }
  player.Type("https://scores.example.org:8443/");
  player.Key(kKeyEnter);
  EXPECT_EQ(player.screen.mode, OptionsMode::Browse);
  EXPECT_EQ(player.screen.values.server, "https://scores.example.org:8443/");

  // Tab gives up an edit.
  player.Key(kKeyEnter);
  player.Type("junk");
  player.Key(kKeyTab);
  EXPECT_EQ(player.screen.mode, OptionsMode::Browse);
  EXPECT_EQ(player.screen.values.server, "https://scores.example.org:8443/");
}

TEST_F(OptionsScreenTest, EveryRowIsDrawnInTheGamesLettering) {
  Player player(true);
  SetDrawCallRecording(true);
  DrawOptions(&player.screen);
  SetDrawCallRecording(false);
  const std::vector<scenetest::Drawn> drawn = scenetest::DrawnPictures();
  EXPECT_EQ(scenetest::DrawsOf(drawn, "image/font/caption.dat").size(), 7u) << "OPTIONS";
  EXPECT_FALSE(scenetest::DrawsOf(drawn, "image/font/body_gold.dat").empty()) << "the cursor";
  // Each row's label and value lie inside the field.
  for (const scenetest::Drawn& d : drawn) {
    if (d.name.rfind("image/font/", 0) == 0) {
      EXPECT_GE(d.x + 5, 0);
      EXPECT_LE(d.x, 640);
      EXPECT_GE(d.y + 5, 0);
      EXPECT_LE(d.y + 32, 480 + 5) << d.name;
    }
  }
}

// The list is longer than 640 x 480 holds: stepping down through every row
// and wrapping round, the cursor's row is always drawn, a line says when
// rows lie above or below, and nothing overlaps or leaves the field.
TEST_F(OptionsScreenTest, EveryRowIsReachedAndDrawnInsideTheField) {
  constexpr int kFootY = 452;      // the foot line's pen box
  constexpr int kLineHeight = 21;  // the body face's pen box
  Player player(false);
  for (int step = 0; step <= kOptionsRowCount; ++step) {
    SCOPED_TRACE(step);
    const int cursor = step % kOptionsRowCount;
    ASSERT_EQ(player.screen.cursor, cursor);
    SetDrawCallRecording(true);
    DrawOptions(&player.screen);
    SetDrawCallRecording(false);
    const std::map<int, BodyLine> lines = BodyLines();
    bool above = false;
    bool below = false;
    bool cursorDrawn = false;
    int rowLines = 0;
    int previous = -100;
    for (const auto& [y, line] : lines) {
      EXPECT_GE(y, 45) << line.text << ": under the caption";
      EXPECT_GE(y - previous, 18) << line.text << ": overlaps the line above";
      previous = y;
      EXPECT_GE(line.left, 0) << line.text;
      EXPECT_LE(line.right, 640) << line.text;
      EXPECT_LE(y + kLineHeight, 480) << line.text;
      if (y == kFootY) {
        continue;
      }
      EXPECT_LE(y + kLineHeight, kFootY) << line.text << ": reaches the foot line";
      above = above || line.text == "morerowsabove";
      below = below || line.text == "morerowsbelow";
      if (line.text != "morerowsabove" && line.text != "morerowsbelow") {
        ++rowLines;
      }
      const std::string label = WithoutSpaces(OptionsRowLabel(static_cast<OptionsRow>(cursor)));
      cursorDrawn = cursorDrawn || line.text.rfind(">" + label, 0) == 0;
    }
    EXPECT_TRUE(cursorDrawn) << OptionsRowLabel(static_cast<OptionsRow>(cursor));
    EXPECT_EQ(rowLines, kOptionsRowsShown);
    EXPECT_EQ(above, player.screen.firstShown > 0);
    EXPECT_EQ(below, player.screen.firstShown + kOptionsRowsShown < kOptionsRowCount);
    if (cursor == 0) {
      EXPECT_TRUE(below && !above) << "the first rows, more below";
    }
    if (cursor == kOptionsRowCount - 1) {
      EXPECT_TRUE(above && !below) << "the last rows, more above";
    }
    if (step < kOptionsRowCount) {
      player.Key(kKeyDown);
    }
  }
  // Up from the top wraps to Back, scrolled into view.
  player.Key(kKeyUp);
  EXPECT_EQ(player.screen.cursor, static_cast<int>(OptionsRow::Back));
  EXPECT_EQ(player.screen.firstShown, kOptionsRowCount - kOptionsRowsShown);
}

// The watched replay's keys are set on the screen as the play keys are, and
// refused and flagged as the settings file refuses and flags them.
TEST_F(OptionsScreenTest, AReplayKeyIsSetRefusedAndFlaggedAsThePlayKeysAre) {
  const struct {
    OptionsRow row;
    const char* setting;
    int KeyBindings::*field;
  } cases[] = {
      {OptionsRow::KeyReplayStart, "replay_first", &KeyBindings::replayStart},
      {OptionsRow::KeyReplayEnd, "replay_last", &KeyBindings::replayEnd},
      {OptionsRow::KeyTakeOver, "take_over", &KeyBindings::takeOver},
      {OptionsRow::KeyInputDisplay, "keys_toggle", &KeyBindings::inputDisplay},
      {OptionsRow::KeyHitCircle, "circle_toggle", &KeyBindings::hitCircle},
  };
  const std::string swordLabel = OptionsRowLabel(OptionsRow::KeySword);
  for (const auto& c : cases) {
    const std::string label = OptionsRowLabel(c.row);
    SCOPED_TRACE(label);
    Player player(false);
    player.GoTo(c.row);
    player.Key(kKeyEnter);
    ASSERT_EQ(player.screen.mode, OptionsMode::CaptureKey);
    EXPECT_EQ(OptionsValueText(&player.screen, c.row), "press a key...");

    // The arrows steer the screens and move only the ship: refused, with
    // the settings file's reason.
    player.Key(kKeyUp);
    EXPECT_EQ(player.screen.mode, OptionsMode::CaptureKey);
    EXPECT_TRUE(player.screen.messageIsWarning);
    std::vector<std::string> problems;
    const Settings read = ParseSettings(std::string(c.setting) + " = Up\n", "s.ini", &problems);
    ASSERT_EQ(problems.size(), 1u);
    const std::string reason = KeyRefusal(kKeyUp, false, false);
    EXPECT_NE(problems[0].find(reason), std::string::npos) << problems[0];
    EXPECT_NE(player.screen.message.find(reason), std::string::npos) << player.screen.message;
    EXPECT_EQ(read.keys.*c.field, kDefaultKeyBindings.*c.field);

    // The sword's key: taken, and both rows are flagged, as the file notes.
    player.Key(kKeyX);
    EXPECT_EQ(player.screen.mode, OptionsMode::Browse);
    EXPECT_EQ(player.screen.values.keys.*c.field, kKeyX);
    EXPECT_TRUE(player.screen.messageIsWarning);
    EXPECT_NE(player.screen.message.find(swordLabel), std::string::npos) << player.screen.message;
    EXPECT_EQ(OptionsKeyConflicts(player.screen.values, c.row),
              1u << static_cast<int>(OptionsRow::KeySword));
    EXPECT_EQ(OptionsKeyConflicts(player.screen.values, OptionsRow::KeySword),
              1u << static_cast<int>(c.row));
    EXPECT_EQ(OptionsValueText(&player.screen, c.row), "X  (also " + swordLabel + ")");
    EXPECT_EQ(OptionsValueText(&player.screen, OptionsRow::KeySword), "X  (also " + label + ")");
    problems.clear();
    ParseSettings(std::string(c.setting) + " = X\n", "s.ini", &problems);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("that key does both"), std::string::npos) << problems[0];

    // Both rows are drawn in red, the sword's scrolled back into view.
    for (const OptionsRow row : {c.row, OptionsRow::KeySword}) {
      player.GoTo(row);
      SetDrawCallRecording(true);
      DrawOptions(&player.screen);
      SetDrawCallRecording(false);
      bool red = false;
      for (const auto& [y, line] : BodyLines()) {
        red =
            red || (line.red && line.text.rfind(">" + WithoutSpaces(OptionsRowLabel(row)), 0) == 0);
      }
      EXPECT_TRUE(red) << OptionsRowLabel(row);
    }
  }
}

}  // namespace
