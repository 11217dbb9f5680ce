// The headless runner's input scripts: which keys are held in which frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input_script.h"
#include "platform/input.h"

namespace {

TEST(SimInputScript, SpansHoldTheirKeysOnInclusiveFrames) {
  InputScript script;
  std::string error;
  // The text mixes whole-line and trailing comments, a blank line, a span and a single frame that
  // share frame 12, and a pad count.
  ASSERT_TRUE(
      ParseInputScript("# a comment line\n"
                       "10-12 up shot   # trailing comment\n"
                       "\n"
                       "12 enter\n"
                       "20-20 pad.sword pad.left\n"
                       "pads 1\n",
                       &script, &error))
      << error;
  EXPECT_EQ(script.pads, 1);
  struct Case {
    long long frame;
    std::vector<int> keys;
    int pad;
  };
  // Frame 12 holds keys from both the span and the single frame, so spans include both ends and
  // merge. Pad names go into the pad bitmask, never the key list.
  const Case cases[] = {
      {9, {}, 0},  {10, {kKeyUp, kKeyZ}, 0},         {12, {kKeyUp, kKeyZ, kKeyEnter}, 0},
      {13, {}, 0}, {20, {}, kPadButton3 | kPadLeft},
  };
  for (const Case& c : cases) {
    std::vector<int> keys;
    // Starting at -1 checks that HeldInFrame writes 0 when no pad button is held.
    int pad = -1;
    HeldInFrame(script, c.frame, &keys, &pad);
    EXPECT_EQ(keys, c.keys) << "frame " << c.frame;
    EXPECT_EQ(pad, c.pad) << "frame " << c.frame;
  }
}

TEST(SimInputScript, MalformedLinesAreRejectedWithTheirLineNumber) {
  const char* const bad[] = {
      "5-3 up\n",    // backwards span
      "0 up\n",      // frames count from 1
      "x-4 up\n",    // not a number
      "1-2 jump\n",  // unknown key
      "pads\n",      // count missing
      "1 up\n2-q down\n",
  };
  for (const char* text : bad) {
    InputScript script;
    std::string error;
    EXPECT_FALSE(ParseInputScript(text, &script, &error)) << text;
    EXPECT_NE(error.find("line "), std::string::npos) << text;
  }
  InputScript script;
  std::string error;
  // The last bad text fails only on its second line, so the message must start with that line's
  // number, counted from 1.
  ASSERT_FALSE(ParseInputScript("1 up\n2-q down\n", &script, &error));
  EXPECT_EQ(error.rfind("line 2:", 0), 0u) << error;
}

}  // namespace
