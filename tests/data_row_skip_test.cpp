// A typo costs one row, not the rest of the file: a row that cannot even
// start is skipped to the end of its line, a bare "-" is used up and the
// next row reads on from there, and everything that does read reads as
// before. Also the platform's line skip the readers use.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "data/edit_files.h"
#include "enemies/enemy.h"
#include "platform/datafile.h"
#include "test_support.h"

namespace {

TEST(DataFileSkipLine, PassesOverTheRestOfTheLineAndItsLineFeed) {
  ServeDataFile("mem/skip.dat", "ab#c d\r\n7 x\nlast");
  const int h = OpenDataFile("mem/skip.dat", 0);
  ASSERT_NE(h, 0);
  char word[512];
  ASSERT_EQ(ScanDataFile(h, "%[ab]", word), 1);
  EXPECT_EQ(DataFilePosition(h), 2);
  char skipped[8];
  EXPECT_EQ(SkipDataFileLine(h, skipped, sizeof skipped), 5);
  EXPECT_STREQ(skipped, "#c d\r");
  int n = 0;
  ASSERT_EQ(ScanDataFile(h, "%d", &n), 1);
  EXPECT_EQ(n, 7);
  // Only capacity - 1 characters are copied; the skip still goes on.
  char small[3];
  EXPECT_EQ(SkipDataFileLine(h, small, sizeof small), 2);
  EXPECT_STREQ(small, " x");
  // The last line has no line feed: the skip ends at the end of the file.
  EXPECT_EQ(SkipDataFileLine(h, nullptr, 0), 4);
  EXPECT_NE(DataFileAtEnd(h), 0);
  EXPECT_EQ(SkipDataFileLine(h, skipped, sizeof skipped), 0);
  EXPECT_STREQ(skipped, "");
  CloseDataFile(h);
  EXPECT_EQ(SkipDataFileLine(h, skipped, sizeof skipped), -1);
  EXPECT_EQ(DataFilePosition(h), -1);
  ClearMemoryDataFiles();
}

// Every reader over the same typos. Each file holds a good row 1, the
// broken line, and a good row 3; the broken line is built from a good row 2
// of that file. Rows 1 and 3 must read as they do without the broken line,
// and no entry other than 2 may change.
struct Typo {
  const char* name;
  // The broken line, from the good row 2 of a file and the text of its
  // first number column after the identifier.
  std::string (*make)(const std::string& row, const std::string& number);
};

// Appending, not operator+: GCC 12 warns falsely about a char array plus a
// string.
std::string Prefixed(const char* prefix, const std::string& row) {
  std::string out(prefix);
  out.append(row);
  return out;
}

std::string ReplaceFirst(const std::string& row, const std::string& from, const std::string& to) {
  std::string out = row;
  const std::size_t at = out.find(from);
  return at == std::string::npos ? out : out.replace(at, from.size(), to);
}

const Typo kTypos[] = {
    {"a line holding just -",
     [](const std::string&, const std::string&) { return std::string("-"); }},
    {"an identifier --2",
     [](const std::string& row, const std::string&) { return Prefixed("--", row); }},
    {"a # comment line",
     [](const std::string&, const std::string&) { return std::string("# wave 2, fast"); }},
    {"a comment before the row",
     [](const std::string& row, const std::string&) { return Prefixed("#", row); }},
    {"a tab before the row",
     [](const std::string& row, const std::string&) { return Prefixed("\t", row); }},
    {"a letter O in a number",
     [](const std::string& row, const std::string& n) {
       return ReplaceFirst(row, "," + n + ",", ",1O0,");
     }},
    {"a decimal point",
     [](const std::string& row, const std::string& n) {
       return ReplaceFirst(row, "," + n + ",", ",24.5,");
     }},
    {"a blank before a separator",
     [](const std::string& row, const std::string& n) {
       return ReplaceFirst(row, "," + n + ",", ",120 ,");
     }},
    {"a plus sign", [](const std::string& row,
                       const std::string& n) { return ReplaceFirst(row, "," + n + ",", ",+5,"); }},
    {"an empty column",
     [](const std::string& row, const std::string& n) {
       return ReplaceFirst(row, "," + n + ",", ",,");
     }},
};

class RowSkipTest : public ::testing::Test {
 protected:
  void TearDown() override { ClearMemoryDataFiles(); }
};

TEST_F(RowSkipTest, OnlyTheBrokenRowIsAffected) {
  const std::string bulletRows[] = {"1,MULTI,10,3,15,60,4,0,90,30,1,0,0,EBullet2",
                                    "2,LINE,100,5,10,20,3,0,60,0,1,0,0,EBullet3",
                                    "3,LINE,30,1,0,0,5,0,90,0,2,0,0,EBullet4"};
  const std::string enemyRows[] = {"1,RED,100,24,10,1", "2,BLUE,100,30,12,1\\1",
                                   "3,SILVER,150,20,15,1"};
  const std::string patternRows[] = {"1,Line,-100,+0,3,0,All,0,0",
                                     "2,Curve,-200,+50,100,0,All,40,0", "3,Wait,0,0,0,0,All,0,60"};
  for (const Typo& typo : kTypos) {
    SCOPED_TRACE(typo.name);
    const auto withAndWithout = [&](const std::string* rows, const std::string& number) {
      const std::string broken = typo.make(rows[1], number);
      return std::vector<std::string>{"h\n" + rows[0] + "\n" + broken + "\n" + rows[2] + "\n",
                                      "h\n" + rows[0] + "\n" + rows[2] + "\n"};
    };

    // Bullets.
    {
      const auto files = withAndWithout(bulletRows, "100");
      BulletDef got[kBulletTableSize];
      BulletDef want[kBulletTableSize];
      std::memset(got, 0, sizeof got);
      std::memset(want, 0, sizeof want);
      ServeDataFile(kBulletEditPath, files[0]);
      LoadBulletTable(got);
      ServeDataFile(kBulletEditPath, files[1]);
      LoadBulletTable(want);
      for (int id = 0; id < kBulletTableSize; ++id) {
        if (id != 2) {
          EXPECT_EQ(std::memcmp(&got[id], &want[id], sizeof got[id]), 0) << "bullet " << id;
        }
      }
      EXPECT_EQ(got[3].volleyInterval, 30);
      EXPECT_EQ(got[3].image, 4);
    }

    // Enemies (with a bullet file that defines bullet 1).
    {
      ServeDataFile(kBulletEditPath, "h\n" + bulletRows[0] + "\n");
      const auto files = withAndWithout(enemyRows, "100");
      std::unique_ptr<Enemy[]> got(new Enemy[kEnemyPrototypeCount]);
      std::unique_ptr<Enemy[]> want(new Enemy[kEnemyPrototypeCount]);
      for (int i = 0; i < kEnemyPrototypeCount; ++i) {
        ConstructEnemy(&got[i], 0, 0, 0);
        ConstructEnemy(&want[i], 0, 0, 0);
      }
      ServeDataFile(kEnemyEditPath, files[0]);
      LoadEnemyDefinitions(got.get());
      ServeDataFile(kEnemyEditPath, files[1]);
      LoadEnemyDefinitions(want.get());
      for (int id = 0; id < kEnemyPrototypeCount; ++id) {
        if (id == 2) {
          continue;
        }
        EXPECT_EQ(got[id].inUse, want[id].inUse) << "enemy " << id;
        EXPECT_EQ(got[id].type, want[id].type) << "enemy " << id;
        EXPECT_EQ(got[id].hitPoints, want[id].hitPoints) << "enemy " << id;
        EXPECT_EQ(got[id].bulletSlotCount, want[id].bulletSlotCount) << "enemy " << id;
      }
      EXPECT_EQ(got[3].inUse, 1);
      EXPECT_EQ(got[3].type, 2);
      EXPECT_EQ(got[3].hitPoints, 15);
    }

    // Movement patterns.
    {
      const auto files = withAndWithout(patternRows, "100");
      std::unique_ptr<PatternTable> got(new PatternTable);
      std::unique_ptr<PatternTable> want(new PatternTable);
      ServeDataFile(kPatternEditPath, files[0]);
      LoadPatternTable(got.get());
      ServeDataFile(kPatternEditPath, files[1]);
      LoadPatternTable(want.get());
      for (int id = 0; id < kEditTableSize; ++id) {
        if (id == 2) {
          continue;
        }
        EXPECT_EQ(
            std::memcmp(got->defs[id].words, want->defs[id].words, sizeof got->defs[id].words), 0)
            << "pattern " << id;
        EXPECT_EQ(got->relativeX[id], want->relativeX[id]) << "pattern " << id;
        EXPECT_EQ(got->relativeY[id], want->relativeY[id]) << "pattern " << id;
      }
      EXPECT_EQ(got->defs[3].words[0], kStepWait);
      EXPECT_EQ(got->defs[3].words[1], 60);
    }
  }
}

TEST_F(RowSkipTest, SkippedLinesCountAmongThe511Rows) {
  // 300 typo lines and 211 good rows fill the 511 rows; the row after them
  // is never read.
  std::string rows;
  for (int i = 0; i < 300; ++i) {
    rows += "#\n";
  }
  for (int id = 1; id <= 212; ++id) {
    rows += std::to_string(id) + ",MULTI,10,3,15,60,4,0,90,30,1,0,0,EBullet1\n";
  }
  ServeDataFile(kBulletEditPath, "h\n" + rows);
  BulletDef table[kBulletTableSize];
  std::memset(table, 0, sizeof table);
  LoadBulletTable(table);
  EXPECT_EQ(table[211].volleyInterval, 10);
  EXPECT_EQ(table[212].volleyInterval, 0);
}

TEST_F(RowSkipTest, ABareMinusIsUsedUpAndTheRowAfterItReads) {
  // "- 5,..." is a "-" without digits (used up, no entry) and then a whole
  // row 5 on the same line; "--7" reads as identifier -7, which is ignored.
  ServeDataFile(
      kBulletEditPath,
      "h\n- 5,LINE,40,3,15,60,4,0,90,30,1,0,0,EBullet3\n--7,LINE,40,3,15,60,4,0,90,30,1,0,0,"
      "EBullet3\n8,MULTI,50,3,15,60,4,0,90,30,1,0,0,EBullet1\n");
  BulletDef table[kBulletTableSize];
  std::memset(table, 0, sizeof table);
  LoadBulletTable(table);
  EXPECT_EQ(table[5].volleyInterval, 40);
  EXPECT_EQ(table[5].image, 3);
  EXPECT_EQ(table[7].volleyInterval, 0);
  EXPECT_EQ(table[8].volleyInterval, 50);
}

TEST_F(RowSkipTest, ReportNamesTheSkippedText) {
  ServeDataFile(kPatternEditPath, "h\n1,Line,-100,+0,3,0,All,0,0\n\t2,Wait,0,0,0,0,All,0,9\n");
  PatternTable table;
  LoadReport report;
  LoadPatternTable(&table, &report);
  ASSERT_EQ(report.rowFields[2].size(), 2u);
  bool found = false;
  for (const LoadNote& note : report.notes) {
    if (note.kind == NoteKind::kSkippedText) {
      found = true;
      EXPECT_EQ(note.row, 1);
      EXPECT_EQ(note.text, "\t2,Wait,0,0,0,0,All,0,9");
    }
  }
  EXPECT_TRUE(found);
  EXPECT_EQ(table.defs[2].words[0], 0);
  EXPECT_EQ(table.defs[2].words[1], 0);
}

// The stage reader's first column is text, which any character can start,
// so its rows never stall and a typo reads exactly as the rules give it:
// a row broken mid-line hands the rest of the line to a new row, and that
// row is an event of its own.
class StageTypoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    prototypes.reset(new Enemy[kEnemyPrototypeCount]);
    events.reset(new Enemy[kStageEventCount]);
    for (int i = 0; i < kEnemyPrototypeCount; ++i) {
      ConstructEnemy(&prototypes[i], 0, 0, 0);
      ConstructEnemy(&events[i], 0, 0, 0);
    }
    ServeDataFile(kBulletEditPath, "h\n");
    ServeDataFile(kEnemyEditPath, "h\n1,RED,100,24,10,0\n2,BLUE,100,24,10,0\n");
    ServeDataFile(kPatternEditPath, "h\n1,Line,-100,+0,3,0,All,0,0\n");
    LoadEnemyDefinitions(prototypes.get());
  }
  void TearDown() override { ClearMemoryDataFiles(); }
  std::unique_ptr<Enemy[]> prototypes;
  std::unique_ptr<Enemy[]> events;
};

TEST_F(StageTypoTest, TyposReadAsTheRulesGiveThem) {
  struct Event {
    int frame;
    int x;
    int y;
  };
  struct Case {
    const char* name;
    const char* rows;
    std::vector<Event> want;
  };
  const Case cases[] = {
      // "64O": x reads 64 and the row stops at "O"; y keeps its earlier
      // value (0 before any row). "O" starts a second row: a time without
      // digits (the time stays), enemy 120 (never defined, still an
      // event), stopping at "NONE". "NONE" starts a third: enemy 1, which
      // stops at the line break. The next line reads whole.
      {"a letter O after a number",
       "0\\2\\0,1,64O,120,NONE,1\n0\\3\\0,2,640,200,NONE,1\n",
       {{120, 64, 0}, {120, 64, 0}, {120, 64, 0}, {180, 640, 200}}},
      // A comment line without digits, signs or separators joins the next
      // row's time column and changes nothing.
      {"a comment line", "# wave two\n0\\2\\0,1,640,120,NONE,1\n", {{120, 640, 120}}},
      // A tab is an ordinary character at the start of a text column.
      {"a tab before the time", "\t0\\2\\0,1,640,120,NONE,1\n", {{120, 640, 120}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServeDataFile("edit/stage1_edit.dat", std::string("h\n") + c.rows);
    const int n = LoadStageScript(1, prototypes.get(), events.get());
    ASSERT_EQ(n, static_cast<int>(c.want.size()));
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(events[i].spawnFrame, c.want[i].frame) << "event " << i;
      EXPECT_EQ(static_cast<int>(events[i].x), c.want[i].x) << "event " << i;
      EXPECT_EQ(static_cast<int>(events[i].y), c.want[i].y) << "event " << i;
    }
  }
}

}  // namespace
