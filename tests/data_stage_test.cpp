// Reading a stage script into stage events: times, drops, identifiers,
// move programs and the row limit.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "data/edit_files.h"
#include "enemies/enemy.h"
#include "platform/datafile.h"
#include "test_support.h"

namespace {

// Before every test this fixture serves one bullet, two enemies and three patterns, and loads the
// enemy prototypes. Stage rows can then refer to enemies 1 and 2 and patterns 1 to 3.
class StageScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    prototypes.reset(new Enemy[kEnemyPrototypeCount]);
    events.reset(new Enemy[kStageEventCount]);
    for (int i = 0; i < kEnemyPrototypeCount; ++i) {
      ConstructEnemy(&prototypes[i], 0, 0, 0);
      ConstructEnemy(&events[i], 0, 0, 0);
    }
    ServeDataFile(kBulletEditPath, "h\n1,MULTI,10,3,15,0,4,0,60,0,1,0,0,EBullet1\n");
    ServeDataFile(kEnemyEditPath, "h\n1,SILVER,100,20,30,1\\1\\1\n2,BOSS1,5000,0,900,0\n");
    ServeDataFile(
        kPatternEditPath,
        "h\n1,Line,-100,+0,3,0,All,0,0\n2,Wait,0,0,0,0,All,0,30\n3,Line,50,50,2,0,All,0,0\n");
    LoadEnemyDefinitions(prototypes.get());
  }
  void TearDown() override { ClearMemoryDataFiles(); }
  // The script is always served under the stage-1 name. Passing another stage number therefore
  // asks for a file that was never served.
  int Load(const std::string& rows, int stage = 1) {
    ServeDataFile("edit/stage1_edit.dat", "time;enemy;x;y;drop;patterns\n" + rows);
    return LoadStageScript(stage, prototypes.get(), events.get());
  }
  std::unique_ptr<Enemy[]> prototypes;
  std::unique_ptr<Enemy[]> events;
};

// The three slots give the spawn frame as slot0 * 3600 + slot1 * 60 + slot2. For example {0, 15,
// 30} gives 930, {1, 10, 15} gives 4215, and {0, 1, -100} gives -40. A number too large for an int
// is held at INT_MAX, and so is the frame.
TEST(RowTime, SlotsAndSpawnFrames) {
  struct Case {
    const char* text;
    bool first;
    int before[3];
    int after[3];
    int frame;
  };
  // "+0\5\30" after {0, 10, 0} adds to the slots, giving {0, 15, 30}. "-0\1\0" after that
  // subtracts, giving {0, 14, 30}. Empty text keeps the slots, and "1:30:00" sets only the first
  // slot because ':' ends the number.
  const Case cases[] = {
      {"0\\10\\0", true, {0, 0, 0}, {0, 10, 0}, 600},
      {"+0\\5\\30", false, {0, 10, 0}, {0, 15, 30}, 930},
      {"-0\\1\\0", false, {0, 15, 30}, {0, 14, 30}, 870},
      {"+0\\2\\0", true, {0, 0, 0}, {0, 2, 0}, 120},
      {"+0\\20", false, {0, 10, 15}, {0, 20, 15}, 1215},
      {"1:30:00", false, {0, 10, 15}, {1, 10, 15}, 4215},
      {"", false, {1, 2, 3}, {1, 2, 3}, 3723},
      {"2\\x\\5\\9", true, {0, 0, 0}, {2, 5, 9}, 7509},
      {"-0\\0\\100", false, {0, 1, 0}, {0, 1, -100}, -40},
      {"0\\90\\0", true, {0, 0, 0}, {0, 90, 0}, 5400},
      {"99999999999\\0\\0", true, {0, 0, 0}, {INT_MAX, 0, 0}, INT_MAX},
  };
  for (const Case& c : cases) {
    int slots[3] = {c.before[0], c.before[1], c.before[2]};
    EXPECT_EQ(ApplyRowTime(c.text, c.first, slots), c.frame) << c.text;
    EXPECT_EQ(slots[0], c.after[0]) << c.text;
    EXPECT_EQ(slots[1], c.after[1]) << c.text;
    EXPECT_EQ(slots[2], c.after[2]) << c.text;
  }
}

// Event 0 copies prototype 1 and builds its program from patterns 1, 2 and 1 starting at (640,
// 240). Event 1's time 600 + 5 * 60 + 30 gives frame 930.
TEST_F(StageScriptTest, RowsBecomeCompleteEvents) {
  ASSERT_EQ(Load("0\\10\\0,1,640,240,POWER2,1\\2\\1\n+0\\5\\30,2,640,240,NONE,3\n"), 2);
  const Enemy& e = events[0];
  EXPECT_EQ(e.inUse, 1);
  EXPECT_EQ(e.type, 2);
  EXPECT_EQ(e.hitPoints, 30);
  EXPECT_EQ(e.scoreValue, 100);
  EXPECT_EQ(e.bulletSlotCount, 3);
  EXPECT_EQ(e.spawnFrame, 600);
  EXPECT_DOUBLE_EQ(e.x, 640.0);
  EXPECT_DOUBLE_EQ(e.y, 240.0);
  EXPECT_EQ(e.dropItem, kDropPower2);
  // Line -100 goes from 640 to 540, then Wait 30 frames, then Line again from 540 to 440, then
  // End.
  EXPECT_EQ(std::vector<int>(e.moveProgram, e.moveProgram + e.moveLength + 1),
            (std::vector<int>{2, 540, 240, 3, 0, 30, 2, 440, 240, 3, kStepEnd}));
  EXPECT_EQ(events[1].type, 101);
  EXPECT_EQ(events[1].spawnFrame, 930);
  EXPECT_EQ(events[1].dropItem, kNoDrop);
  // The prototype is copied, not changed.
  EXPECT_EQ(prototypes[1].moveLength, 0);
}

// Keys are case sensitive. A key with other letters around it can still match ("xPOWER3x" gives
// 12), while "NONEPOWER1", a spaced key and an empty column give -1.
TEST_F(StageScriptTest, DropKeys) {
  struct Case {
    const char* drop;
    int code;
  };
  const Case cases[] = {{"POWER2", 11},   {"power2", -1}, {"NONEPOWER1", -1},
                        {"xPOWER3x", 12}, {"POWER1", 10}, {"POWER 1", -1},
                        {"", -1}};
  for (const Case& c : cases) {
    ASSERT_EQ(Load(std::string("0\\2\\0,1,320,240,") + c.drop + ",0\n"), 1) << c.drop;
    EXPECT_EQ(events[0].dropItem, c.code) << c.drop;
  }
}

// Identifiers 0, 512 and -3 make no event, but their "+0\5\0" still moves the clock. So the last
// row sits at 10 + 4 * 5 = 30 in the middle slot, which is frame 1800.
TEST_F(StageScriptTest, BadIdentifiersMakeNoEventButCarryTheirTime) {
  ASSERT_EQ(Load("0\\10\\0,1,320,240,NONE,0\n+0\\5\\0,0,320,240,NONE,0\n"
                 "+0\\5\\0,512,320,240,NONE,0\n+0\\5\\0,-3,320,240,NONE,0\n"
                 "+0\\5\\0,1,320,240,NONE,0\n"),
            2);
  EXPECT_EQ(events[1].spawnFrame, 30 * 60);
}

// Enemy 77 has no row in the enemy file, yet the stage row still produces an event built from that
// prototype slot.
TEST_F(StageScriptTest, UndefinedPrototypeStillMakesAnEvent) {
  ASSERT_EQ(Load("0\\2\\0,77,320,240,NONE,0\n"), 1);
  EXPECT_EQ(events[0].inUse, 1);
  EXPECT_EQ(events[0].hitPoints, 100);
}

// 600 rows are served but only 511 events are written, and slot 511 is left untouched.
TEST_F(StageScriptTest, At511RowsReadingStops) {
  std::string rows;
  for (int i = 0; i < 600; ++i) {
    rows += "+0\\0\\1,1,320,240,NONE,0\n";
  }
  EXPECT_EQ(Load(rows), 511);
  EXPECT_EQ(events[511].inUse, 0);
}

// Blank, CR-only and space-only lines after the last row produce no event, and a script with only
// its header yields 0.
TEST_F(StageScriptTest, BlankLinesAfterTheLastRowAddNoEvent) {
  EXPECT_EQ(Load("0\\2\\0,1,320,240,NONE,0\n\n\r\n   \n"), 1);
  EXPECT_EQ(Load(""), 0);
}

// Forty steps of pattern 1 are requested, but the program stops after 24 whole steps (96 words),
// because a 25th would need 101. The last Line x, at index 23 * 4 + 1 = 93, is 5000 - 24 * 100 =
// 2600.
TEST_F(StageScriptTest, LongPatternListsAreCutBetweenSteps) {
  std::string list = "1";
  for (int i = 1; i < 40; ++i) {
    list += "\\1";
  }
  ASSERT_EQ(Load("0\\2\\0,1,5000,240,NONE," + list + "\n"), 1);
  EXPECT_EQ(events[0].moveLength, 96);
  EXPECT_EQ(events[0].moveProgram[96], kStepEnd);
  EXPECT_EQ(events[0].moveProgram[93], 5000 - 24 * 100);
}

// Pattern 600 is outside the table and adds nothing, so the program is just pattern 3's absolute
// Line to x 50.
TEST_F(StageScriptTest, PatternIdsOutsideTheTableAreSkipped) {
  ASSERT_EQ(Load("0\\2\\0,1,320,240,NONE,600\\3\n"), 1);
  EXPECT_EQ(events[0].moveLength, 4);
  EXPECT_EQ(events[0].moveProgram[1], 50);
}

// Stages 4 and 0 return 0 without touching the events. Once the memory files are cleared, stage 2
// has no file and also returns 0.
TEST_F(StageScriptTest, OtherStageNumbersReadNothing) {
  EXPECT_EQ(Load("0\\2\\0,1,320,240,NONE,0\n", 4), 0);
  EXPECT_EQ(Load("0\\2\\0,1,320,240,NONE,0\n", 0), 0);
  EXPECT_EQ(events[0].inUse, 0);
  ClearMemoryDataFiles();
  EXPECT_EQ(LoadStageScript(2, prototypes.get(), events.get()), 0);
}

// Row 2's y column fails at "y", so its y keeps row 1's 200 while x, drop and time come from row
// 2's earlier columns.
TEST_F(StageScriptTest, BrokenRowKeepsEarlierFields) {
  // Row 2 breaks at its y column: x and y are row 1's... and y's offending
  // text starts the next row, whose identifier never reads.
  ASSERT_EQ(Load("0\\2\\0,1,300,200,POWER1,0\n0\\3\\0,1,310,y,NONE,0\n"), 2);
  EXPECT_DOUBLE_EQ(events[1].x, 310.0);
  EXPECT_DOUBLE_EQ(events[1].y, 200.0);
  EXPECT_EQ(events[1].dropItem, kDropPower1);
  EXPECT_EQ(events[1].spawnFrame, 180);
}

}  // namespace
