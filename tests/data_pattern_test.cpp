// Reading "edit/enemy_pattern_edit.dat" and assembling move programs.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/edit_files.h"
#include "enemies/enemy.h"
#include "platform/datafile.h"
#include "test_support.h"

namespace {

// Each test gets a fresh PatternTable and a newly constructed Enemy, so programs and relative
// flags never carry over between tests. TearDown drops the served memory files so a pattern file
// cannot leak into the next test.
class PatternTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table.reset(new PatternTable);
    enemy.reset(new Enemy);
    ConstructEnemy(enemy.get(), 0, 0, 0);
  }
  void TearDown() override { ClearMemoryDataFiles(); }
  // The first served line is a header that the loader passes over, so the rows given here always
  // start on the second line of the file.
  void Load(const std::string& rows) {
    ServeDataFile(kPatternEditPath, "id;kind;x;y;speed;accel;mode;bend;wait\n" + rows);
    LoadPatternTable(table.get());
  }
  // The copy takes moveLength + 1 words so that the closing kStepEnd word, stored at index
  // moveLength, is part of every comparison.
  std::vector<int> Program() const {
    return std::vector<int>(enemy->moveProgram, enemy->moveProgram + enemy->moveLength + 1);
  }
  std::unique_ptr<PatternTable> table;
  std::unique_ptr<Enemy> enemy;
};

// Relative targets are resolved against the running point when appended, not when loaded. From
// (700, 200), dx +100 and dy -20 give (800, 180), which becomes the new point. The second append
// then gives (900, 160). Each Line step is four words: 2, x, y, speed.
TEST_F(PatternTest, RelativeTargetsFollowTheRunningPoint) {
  Load("5,Line,+100,-20,4,0,All,0,0\n");
  MovePoint point{700, 200};
  EXPECT_EQ(AppendPattern(*table, enemy.get(), 5, point), 4);
  EXPECT_EQ(AppendPattern(*table, enemy.get(), 5, point), 4);
  EXPECT_EQ(Program(), (std::vector<int>{2, 800, 180, 4, 2, 900, 160, 4, kStepEnd}));
  EXPECT_EQ(point.x, 900);
  EXPECT_EQ(point.y, 160);
  // The table keeps the unresolved step.
  EXPECT_EQ(table->defs[5].words[1], 100);
  EXPECT_EQ(table->defs[5].words[2], -20);
}

// Unsigned columns are absolute, so the running point has no effect: both appends target (100,
// 200) even though the point starts at (700, 200).
TEST_F(PatternTest, UnsignedTargetsAreAbsolute) {
  Load("5,Line,100,200,4,0,All,0,0\n");
  MovePoint point{700, 200};
  AppendPattern(*table, enemy.get(), 5, point);
  AppendPattern(*table, enemy.get(), 5, point);
  EXPECT_EQ(Program(), (std::vector<int>{2, 100, 200, 4, 2, 100, 200, 4, kStepEnd}));
}

// Any sign before the digits marks the column relative, and the run decides the word's sign:
// "--40" gives -40 while "+-40" and "-+40" give 40.
TEST_F(PatternTest, SignRuns) {
  struct Case {
    const char* x;
    int word;
    bool relative;
  };
  const Case cases[] = {
      {"40", 40, false},  {"+40", 40, true},   {"-40", -40, true},
      {"+-40", 40, true}, {"--40", -40, true}, {"-+40", 40, true},
  };
  // The table is reused across iterations and a relative flag survives a redefinition (see
  // DefinedTwiceStaysRelative). The unsigned "40" therefore has to come first to be seen as
  // absolute.
  for (const Case& c : cases) {
    Load(std::string("1,Curve,") + c.x + ",0,3,0,All,25,0\n");
    EXPECT_EQ(table->defs[1].words[1], c.word) << c.x;
    EXPECT_EQ(table->relativeX[1] != 0, c.relative) << c.x;
    EXPECT_EQ(table->relativeY[1], 0) << c.x;
  }
}

TEST_F(PatternTest, StepKindsAndWords) {
  Load(
      "1,Line,10,20,3,0,All,0,0\n"
      "2,Accelerate,30,40,0,2,After,0,0\n"
      "3,Curve,50,60,5,0,All,-30,0\n"
      "4,Loop,0,0,0,0,All,0,0\n"
      "6,Wait,0,0,0,0,All,0,45\n"
      "7,Accelerate,1,2,0,6,Before,0,0\n"
      "8,Accelerate,1,2,0,6,AllBefore,0,0\n");
  // Indexed by identifier. Ids 0 and 5 have no row and stay empty. Accelerate puts the accel
  // column in word 3 and a mode code in word 4: After gives 2, Before gives 1 and AllBefore gives
  // 0. Curve keeps its bend, -30, in word 4.
  const std::vector<std::vector<int>> want = {
      {}, {2, 10, 20, 3, 0}, {3, 30, 40, 2, 2}, {4, 50, 60, 5, -30}, {9999, 0, 0, 0, 0},
      {}, {0, 45, 0, 0, 0},  {3, 1, 2, 6, 1},   {3, 1, 2, 6, 0},
  };
  for (int id = 1; id <= 8; ++id) {
    if (want[id].empty()) {
      continue;
    }
    EXPECT_EQ(std::vector<int>(table->defs[id].words, table->defs[id].words + 5), want[id]) << id;
  }
}

// The second row for id 1 names an unknown mode, so entry 1 keeps the Before code from the first
// row. Id 2 names an unknown kind and keeps word 0 at 0.
TEST_F(PatternTest, UnknownKindOrModeLeavesTheEntry) {
  Load(
      "1,Accelerate,1,2,0,6,Before,0,0\n1,Accelerate,1,2,0,6,sideways,0,0\n2,Jump,+5,5,1,1,All,1,"
      "1\n");
  EXPECT_EQ(table->defs[1].words[4], kAccelBefore);
  EXPECT_EQ(table->defs[2].words[0], 0);
  EXPECT_EQ(table->relativeX[2], 1);  // the flags are set before the kind is looked at
}

// Trace from (100, 100): Line to (110, 110) adds 4 words, Wait 5 adds 2 words, Line to (120, 120)
// adds 4, Loop adds the single word 9999, and Line to (130, 130) adds 4. That is 15 words before
// End, and only Line moved the point.
TEST_F(PatternTest, WaitAndLoopDoNotMoveThePoint) {
  Load("1,Line,+10,+10,3,0,All,0,0\n2,Wait,0,0,0,0,All,0,5\n3,Loop,0,0,0,0,All,0,0\n");
  MovePoint point{100, 100};
  for (int id : {1, 2, 1, 3, 1}) {
    AppendPattern(*table, enemy.get(), id, point);
  }
  EXPECT_EQ(Program(), (std::vector<int>{2, 110, 110, 3, 0, 5, 2, 120, 120, 3, 9999, 2, 130, 130, 3,
                                         kStepEnd}));
  EXPECT_EQ(enemy->moveLength, 15);
}

TEST_F(PatternTest, DefinedTwiceStaysRelative) {
  Load("1,Line,+10,5,3,0,All,0,0\n1,Line,10,5,3,0,All,0,0\n");
  EXPECT_EQ(table->relativeX[1], 1);
}

// 24 appends of 4 words reach 96. A Wait (2 words) reaches 98 and a Loop (1 word) reaches 99, with
// End at index 99. So the program never grows past 100 words including End, and a refused append
// leaves the program and the point as they were.
TEST_F(PatternTest, ProgramNeverPassesItsWords) {
  Load("1,Line,+1,0,3,0,All,0,0\n2,Wait,0,0,0,0,All,0,1\n3,Loop,0,0,0,0,All,0,0\n");
  MovePoint point{0, 0};
  for (int i = 0; i < 24; ++i) {
    ASSERT_EQ(AppendPattern(*table, enemy.get(), 1, point), 4);
  }
  EXPECT_EQ(enemy->moveLength, 96);
  // 96 + 4 + End would need 101 words.
  EXPECT_EQ(AppendPattern(*table, enemy.get(), 1, point), kAppendRefused);
  EXPECT_EQ(point.x, 24);
  EXPECT_EQ(AppendPattern(*table, enemy.get(), 2, point), 2);
  EXPECT_EQ(AppendPattern(*table, enemy.get(), 3, point), 1);
  EXPECT_EQ(enemy->moveLength, 99);
  EXPECT_EQ(AppendPattern(*table, enemy.get(), 3, point), kAppendRefused);
  EXPECT_EQ(enemy->moveLength, 99);
  EXPECT_EQ(enemy->moveProgram[99], kStepEnd);
}

// Rows with ids 512 and -1 are dropped while id 0 is stored. Appending an id outside the table
// returns 0 and writes nothing.
TEST_F(PatternTest, IdentifiersOutsideTheTable) {
  Load("512,Line,1,1,1,0,All,0,0\n-1,Line,1,1,1,0,All,0,0\n0,Line,7,7,1,0,All,0,0\n");
  EXPECT_EQ(table->defs[0].words[1], 7);
  MovePoint point{0, 0};
  EXPECT_EQ(AppendPattern(*table, enemy.get(), 512, point), 0);
  EXPECT_EQ(AppendPattern(*table, enemy.get(), -5, point), 0);
  EXPECT_EQ(enemy->moveLength, 0);
  // An entry nobody defined is a Wait of 0 frames.
  EXPECT_EQ(AppendPattern(*table, enemy.get(), 300, point), 2);
}

// The relative x is -100 plus INT_MIN and the relative y is 100 plus INT_MAX. Both sums stay at
// the int limits instead of wrapping.
TEST_F(PatternTest, ExtremeNumbersStayInRange) {
  Load("1,Line,-2147483648,+2147483647,1,0,All,0,0\n");
  MovePoint point{-100, 100};
  AppendPattern(*table, enemy.get(), 1, point);
  EXPECT_EQ(enemy->moveProgram[1], -2147483647 - 1);
  EXPECT_EQ(enemy->moveProgram[2], 2147483647);
}

}  // namespace
