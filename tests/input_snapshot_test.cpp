// The per-frame input snapshot: held-frame counters for the keyboard and, when
// exactly one joypad was there at start-up, the pad taking over six keys.
#include <gtest/gtest.h>

#include "core/input.h"
#include "platform/headless.h"
#include "platform/input.h"
#include "platform/window.h"

namespace {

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
      seen.push_back(keyHeld[key]);
    }
    return seen;
  }
};

TEST_F(InputSnapshot, CountsHeldFramesAndResetsOnRelease) {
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
    int others = PadState.left + PadState.up + PadState.right + PadState.down + PadState.shot +
                 PadState.sword + PadState.enter;
    EXPECT_EQ(others, 2) << "only the held key counts, key 0x" << std::hex << c.key;
  }
}

TEST_F(InputSnapshot, AutoRepeatFiresEveryTenthFrame) {
  const std::vector<int> counts = Hold(kKeyUp, 25);
  std::vector<int> firing;
  for (int i = 0; i < 25; ++i) {
    if (counts[i] % 10 == 1) {
      firing.push_back(i + 1);
    }
  }
  EXPECT_EQ(firing, (std::vector<int>{1, 11, 21}));
}

TEST_F(InputSnapshot, PadTakesOverTheSixGameKeysButNotEscapeOrEnter) {
  padPresent = 1;
  HeadlessSetKey(kKeyZ, true);
  HeadlessSetKey(kKeyUp, true);
  HeadlessSetKey(kKeyEscape, true);
  HeadlessSetKey(kKeyEnter, true);
  SnapshotInput();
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
  HeadlessSetPads(1, kPadButton1);  // connected later: never read
  HeadlessSetKey(kKeyX, true);
  SnapshotInput();
  EXPECT_EQ(PadState.sword, 1);
  EXPECT_EQ(PadState.shot, 0);
}

}  // namespace
