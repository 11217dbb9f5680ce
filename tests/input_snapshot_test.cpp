// The per-frame input snapshot: held-frame counters for the keyboard and, when
// exactly one joypad was there at start-up, the pad taking over six keys.
#include <gtest/gtest.h>

#include "core/input.h"
#include "platform/headless.h"
#include "platform/input.h"
#include "platform/window.h"

namespace {

// Starts the platform once for the whole suite, in headless mode. Before each test, the counters
// are reset, every key is released and no pads are connected.
class InputSnapshot : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    PlatformOptions options;
    options.headless = true;
    SetPlatformOptions(options);
    PlatformInit();
  }
  static void TearDownTestSuite() { PlatformEnd(); }

  void SetUp() override {
    ResetInputState();
    HeadlessReleaseAllKeys();
    HeadlessSetPads(0, 0);
  }

  // Holds `key` for `frames` snapshots and returns the counter after each.
  std::vector<int> Hold(int key, int frames) {
    std::vector<int> seen;
    HeadlessSetKey(key, true);
    for (int i = 0; i < frames; ++i) {
      SnapshotInput();
      // keyHeld is indexed by key code and holds the count as of the latest snapshot.
      seen.push_back(keyHeld[key]);
    }
    return seen;
  }
};

TEST_F(InputSnapshot, CountsHeldFramesAndResetsOnRelease) {
  // Z is the default shot key, so PadState.shot follows keyHeld[kKeyZ] up to 4 and drops to 0 on
  // release.
  EXPECT_EQ(Hold(kKeyZ, 4), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(PadState.shot, 4);
  HeadlessSetKey(kKeyZ, false);
  SnapshotInput();
  EXPECT_EQ(keyHeld[kKeyZ], 0);
  EXPECT_EQ(PadState.shot, 0);
}

TEST_F(InputSnapshot, PadStateCopiesItsSevenKeys) {
  struct Case {
    int key;
    // A pointer to member lets one loop check each of the seven PadState fields.
    int PadStateValues::*field;
  };
  const Case cases[] = {
      {kKeyLeft, &PadStateValues::left},   {kKeyUp, &PadStateValues::up},
      {kKeyRight, &PadStateValues::right}, {kKeyDown, &PadStateValues::down},
      {kKeyZ, &PadStateValues::shot},      {kKeyX, &PadStateValues::sword},
      {kKeyEnter, &PadStateValues::enter},
  };
  for (const Case& c : cases) {
    ResetInputState();
    HeadlessReleaseAllKeys();
    HeadlessSetKey(c.key, true);
    SnapshotInput();
    SnapshotInput();
    EXPECT_EQ(PadState.*(c.field), 2) << "key 0x" << std::hex << c.key;
    // The sum of all seven fields is 2 only when the held key's field is 2 and every other field
    // is 0.
    int others = PadState.left + PadState.up + PadState.right + PadState.down + PadState.shot +
                 PadState.sword + PadState.enter;
    EXPECT_EQ(others, 2) << "only the held key counts, key 0x" << std::hex << c.key;
  }
}

TEST_F(InputSnapshot, AutoRepeatFiresEveryTenthFrame) {
  const std::vector<int> counts = Hold(kKeyUp, 25);
  std::vector<int> firing;
  for (int i = 0; i < 25; ++i) {
    // counts % 10 == 1 picks counts 1, 11 and 21: a repeat on the first frame and then every tenth
    // frame.
    if (counts[i] % 10 == 1) {
      firing.push_back(i + 1);
    }
  }
  EXPECT_EQ(firing, (std::vector<int>{1, 11, 21}));
}

TEST_F(InputSnapshot, PadTakesOverTheSixGameKeysButNotEscapeOrEnter) {
  // Marks one pad as present directly. SetUp left zero pads connected, so the pad itself presses
  // nothing.
  padPresent = 1;
  HeadlessSetKey(kKeyZ, true);
  HeadlessSetKey(kKeyUp, true);
  HeadlessSetKey(kKeyEscape, true);
  HeadlessSetKey(kKeyEnter, true);
  SnapshotInput();
  // While a pad is in use, Z and Up from the keyboard are ignored, while Escape and Enter still
  // count.
  EXPECT_EQ(keyHeld[kKeyZ], 0) << "the keyboard alone cannot press a pad key";
  EXPECT_EQ(keyHeld[kKeyUp], 0);
  EXPECT_EQ(keyHeld[kKeyEscape], 1);
  EXPECT_EQ(PadState.enter, 1);
}

TEST_F(InputSnapshot, PadButtonsDriveShotAndSword) {
  padPresent = 1;
  HeadlessSetPads(1, kPadButton1 | kPadLeft);
  SnapshotInput();
  SnapshotInput();
  EXPECT_EQ(PadState.shot, 2);
  EXPECT_EQ(PadState.left, 2);
  EXPECT_EQ(PadState.sword, 0);
  HeadlessSetPads(1, kPadButton3);
  SnapshotInput();
  EXPECT_EQ(PadState.shot, 0);
  EXPECT_EQ(PadState.sword, 1);
}

// The key and the pad button each add one per frame, so sword climbs 2, 4, 6.
TEST_F(InputSnapshot, PadAndKeyTogetherCountTwicePerFrame) {
  padPresent = 1;
  HeadlessSetKey(kKeyX, true);
  HeadlessSetPads(1, kPadButton3);
  std::vector<int> seen;
  for (int i = 0; i < 3; ++i) {
    SnapshotInput();
    seen.push_back(PadState.sword);
  }
  EXPECT_EQ(seen, (std::vector<int>{2, 4, 6}));
}

TEST_F(InputSnapshot, WithoutAPadTheKeyboardDrivesEverything) {
  // padPresent stays 0 from SetUp, so the pad's button 1 never reaches shot.
  HeadlessSetPads(1, kPadButton1);  // connected later: never read
  HeadlessSetKey(kKeyX, true);
  SnapshotInput();
  EXPECT_EQ(PadState.sword, 1);
  EXPECT_EQ(PadState.shot, 0);
}

}  // namespace

// --- Presses between frames, rebound keys, the pause key, pads plugged in --

namespace {

// A key or button pressed and released between two snapshots must count as 1 for exactly the next
// frame and then drop back to 0.
TEST_F(InputSnapshot, ATapBetweenFramesIsSeenForOneFrame) {
  struct Case {
    const char* name;
    int pads;
    void (*tap)();
    int PadStateValues::*field;
  };
  const Case cases[] = {
      {"Z", 0, [] { HeadlessTapKey(kKeyZ); }, &PadStateValues::shot},
      {"Enter", 0, [] { HeadlessTapKey(kKeyEnter); }, &PadStateValues::enter},
      {"Left", 0, [] { HeadlessTapKey(kKeyLeft); }, &PadStateValues::left},
      {"pad button 1", 1, [] { HeadlessTapPad(kPadButton1); }, &PadStateValues::shot},
      {"pad left", 1, [] { HeadlessTapPad(kPadLeft); }, &PadStateValues::left},
  };
  for (const Case& c : cases) {
    ResetInputState();
    padPresent = c.pads;
    HeadlessSetPads(c.pads, 0);
    std::vector<int> seen;
    SnapshotInput();
    seen.push_back(PadState.*(c.field));
    // The tap lands after the first snapshot, so seen[0] is 0 and seen[1] holds the single counted
    // frame.
    c.tap();
    for (int i = 0; i < 3; ++i) {
      SnapshotInput();
      seen.push_back(PadState.*(c.field));
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 0, 0})) << c.name;
  }
}

// After three held frames, a tap does not restart the count; it goes on to 4. A release followed
// by a tap before the next snapshot still carries the count to 5, and the following frame drops it
// to 0.
TEST_F(InputSnapshot, ATapDuringAHoldKeepsTheCountGoing) {
  Hold(kKeyX, 3);
  HeadlessTapKey(kKeyX);
  SnapshotInput();
  EXPECT_EQ(PadState.sword, 4) << "no second press in the middle of a hold";
  HeadlessSetKey(kKeyX, false);
  HeadlessTapKey(kKeyX);  // released, then tapped again before the snapshot
  SnapshotInput();
  EXPECT_EQ(PadState.sword, 5);
  SnapshotInput();
  EXPECT_EQ(PadState.sword, 0);
}

// ReadInput takes a reading without applying it. Counters stay where they were, and the Z tap is
// used up by that reading. The next SnapshotInput sees only the still-held Up, which goes to 3.
TEST_F(InputSnapshot, AReadingThatIsNotAppliedMovesNoCounterAndUsesUpItsTaps) {
  Hold(kKeyUp, 2);
  HeadlessTapKey(kKeyZ);
  InputReading reading;
  ReadInput(&reading);
  EXPECT_NE(reading.keys[kKeyZ], 0);
  EXPECT_NE(reading.keys[kKeyUp], 0);
  EXPECT_EQ(keyHeld[kKeyUp], 2) << "only ApplyInput counts";
  SnapshotInput();
  EXPECT_EQ(keyHeld[kKeyUp], 3);
  EXPECT_EQ(keyHeld[kKeyZ], 0) << "the tap went with the reading that saw it";
}

TEST_F(InputSnapshot, BoundKeysDriveTheGameKeysTheyStandFor) {
  struct Case {
    const char* name;
    int KeyBindings::*binding;
    int pressed;  // physical key held
    int PadStateValues::*field;
  };
  const Case cases[] = {
      {"left on A", &KeyBindings::left, 0x1E, &PadStateValues::left},
      {"up on W", &KeyBindings::up, 0x11, &PadStateValues::up},
      {"right on D", &KeyBindings::right, 0x20, &PadStateValues::right},
      {"down on S", &KeyBindings::down, 0x1F, &PadStateValues::down},
      {"shot on Space", &KeyBindings::shot, 0x39, &PadStateValues::shot},
      {"sword on C", &KeyBindings::sword, 0x2E, &PadStateValues::sword},
  };
  for (const Case& c : cases) {
    ResetInputState();
    HeadlessReleaseAllKeys();
    // Remembers the binding's default key, so the test can press it afterwards and check that it
    // no longer acts.
    const int oldKey = kDefaultKeyBindings.*(c.binding);
    keyBindings.*(c.binding) = c.pressed;
    HeadlessSetKey(c.pressed, true);
    SnapshotInput();
    SnapshotInput();
    EXPECT_EQ(PadState.*(c.field), 2) << c.name;
    HeadlessSetKey(c.pressed, false);
    HeadlessSetKey(oldKey, true);
    SnapshotInput();
    EXPECT_EQ(PadState.*(c.field), 0) << c.name << ": the old key no longer acts";
  }
}

TEST_F(InputSnapshot, TwoGameKeysMaySwapTheirKeys) {
  // Swaps the two bindings: Z now drives sword and no longer shot.
  keyBindings.shot = kKeyX;
  keyBindings.sword = kKeyZ;
  HeadlessSetKey(kKeyZ, true);
  SnapshotInput();
  EXPECT_EQ(PadState.sword, 1);
  EXPECT_EQ(PadState.shot, 0);
}

// The pause key counts on pauseHeld, not in PadState, and rebinding moves it to the new key. Pad
// Start counts only once padPresent is 1, and it moves no game key.
TEST_F(InputSnapshot, ThePauseKeyCountsOnItsOwnCounter) {
  Hold(kKeyP, 2);
  EXPECT_EQ(pauseHeld, 2);
  HeadlessSetKey(kKeyP, false);
  SnapshotInput();
  EXPECT_EQ(pauseHeld, 0);
  keyBindings.pause = 0x39;  // Space
  HeadlessSetKey(0x39, true);
  SnapshotInput();
  EXPECT_EQ(pauseHeld, 1);
  HeadlessReleaseAllKeys();
  HeadlessSetKey(kKeyP, true);
  SnapshotInput();
  EXPECT_EQ(pauseHeld, 0) << "P is no longer the pause key";
  HeadlessReleaseAllKeys();

  HeadlessSetPads(1, kPadStart);
  SnapshotInput();
  EXPECT_EQ(pauseHeld, 0) << "no pad in use";
  padPresent = 1;
  SnapshotInput();
  EXPECT_EQ(pauseHeld, 1);
  EXPECT_EQ(
      PadState.shot + PadState.sword + PadState.up + PadState.down + PadState.left + PadState.right,
      0)
      << "Start moves no game key";
}

TEST_F(InputSnapshot, PadsPluggedInOrRemovedAreDecidedAgain) {
  struct Step {
    int pads;  // connected after the change
    int padPresent;
  };
  // padPresent becomes 1 only when exactly one pad is plugged in; 2, 0 and 3 pads give 0. Only
  // with one pad does its button 1 drive shot.
  const Step steps[] = {{1, 1}, {2, 0}, {1, 1}, {0, 0}, {3, 0}, {1, 1}};
  for (const Step& step : steps) {
    HeadlessPlugPads(step.pads, kPadButton1);
    SnapshotInput();
    EXPECT_EQ(padPresent, step.padPresent) << step.pads << " pads";
    EXPECT_EQ(PadState.shot > 0, step.padPresent == 1) << step.pads << " pads";
  }
}

// Unplugging the pad mid-hold clears its left count at once. The keyboard's Right then counts from
// 1.
TEST_F(InputSnapshot, APadRemovedMidHoldHandsItsKeysBackToTheKeyboard) {
  HeadlessPlugPads(1, kPadLeft);
  SnapshotInput();
  SnapshotInput();
  ASSERT_EQ(PadState.left, 2);
  HeadlessPlugPads(0, 0);
  HeadlessSetKey(kKeyRight, true);
  SnapshotInput();
  EXPECT_EQ(padPresent, 0);
  EXPECT_EQ(PadState.left, 0);
  EXPECT_EQ(PadState.right, 1);
}

}  // namespace
