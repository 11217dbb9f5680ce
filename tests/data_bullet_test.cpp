// Reading "edit/bullet_edit.dat": columns, keys, identifiers, broken rows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "data/edit_files.h"
#include "platform/datafile.h"
#include "test_support.h"

namespace {

// Every row built here carries the same columns after the kind: interval 10, count 3, spread 15,
// delay 60, speed 4, rot 0, burst 90, pause 30, dmg 1, hi 0, ht 0. The broken-row test relies on
// these numbers.
std::string BulletRow(const std::string& id, const std::string& kind, const std::string& image) {
  return id + "," + kind + ",10,3,15,60,4,0,90,30,1,0,0," + image + "\n";
}

class BulletFileTest : public ::testing::Test {
 protected:
  // Each test starts from an all-zero table, so the memcmp checks show any byte the loader writes.
  void SetUp() override { std::memset(table, 0, sizeof table); }
  void TearDown() override { ClearMemoryDataFiles(); }
  void Load(const std::string& rows) {
    ServeDataFile(
        kBulletEditPath,
        "id;kind;interval;count;spread;delay;speed;rot;burst;pause;dmg;hi;ht;img\n" + rows);
    LoadBulletTable(table);
  }
  BulletDef table[kBulletTableSize];
};

TEST_F(BulletFileTest, ColumnsLandInTheirFields) {
  // The image column gives the number after "EBullet". ownerPart has no column and stays at the
  // zero set in SetUp.
  Load("7;LINE;11;12;15;13;14;15;16;17;18;19;20;EBullet4\n");
  const BulletDef& d = table[7];
  EXPECT_EQ(d.kind, kBulletKindLine);
  EXPECT_EQ(d.volleyInterval, 11);
  EXPECT_EQ(d.bulletsPerVolley, 12);
  EXPECT_DOUBLE_EQ(d.spreadDegrees, 15.0);
  EXPECT_EQ(d.startDelay, 13);
  EXPECT_EQ(d.bulletSpeed, 14);
  EXPECT_EQ(d.rotationDegrees, 15);
  EXPECT_EQ(d.burstFrames, 16);
  EXPECT_EQ(d.pauseFrames, 17);
  EXPECT_EQ(d.damage, 18);
  EXPECT_EQ(d.homingInterval, 19);
  EXPECT_EQ(d.homingTurnDegrees, 20);
  EXPECT_EQ(d.image, 4);
  EXPECT_EQ(d.ownerPart, 0);
}

// "LINE MULTI" gives Multi, so MULTI is tried before LINE. "EBullet12" gives 1 and
// "EBullet3EBullet2" gives 2, so image keys are tried from EBullet1 upward and the first one found
// wins.
TEST_F(BulletFileTest, KeysMatchAsSubstringsInTestOrder) {
  struct Case {
    const char* kind;
    const char* image;
    int wantKind;
    int wantImage;
  };
  const Case cases[] = {
      {"MULTILINE", "EBullet1", kBulletKindMulti, 1},
      {"LINE MULTI", "EBullet12", kBulletKindMulti, 1},
      {"xxLINExx", "aEBullet5b", kBulletKindLine, 5},
      {"MULTI", "EBullet3EBullet2", kBulletKindMulti, 2},
  };
  for (const Case& c : cases) {
    // This zeroes the table again so that one case's values cannot satisfy a later case.
    std::memset(table, 0, sizeof table);
    Load(BulletRow("3", c.kind, c.image));
    EXPECT_EQ(table[3].kind, c.wantKind) << c.kind;
    EXPECT_EQ(table[3].image, c.wantImage) << c.image;
  }
}

TEST_F(BulletFileTest, UnknownKeysKeepWhatAnEarlierRowSet) {
  // The keys are case-sensitive. "line" and "ebullet4" match nothing, so row 1's kind and image
  // stay.
  Load(BulletRow("3", "LINE", "EBullet3") + BulletRow("3", "line", "ebullet4"));
  EXPECT_EQ(table[3].kind, kBulletKindLine);
  EXPECT_EQ(table[3].image, 3);
}

TEST_F(BulletFileTest, IdentifiersOutsideTheTableStoreNothing) {
  BulletDef before[kBulletTableSize];
  // The last identifier overflows an int and still stores nothing.
  for (const char* id : {"0", "512", "-1", "99999999999"}) {
    std::memset(table, 0, sizeof table);
    std::memcpy(before, table, sizeof table);
    Load(BulletRow(id, "LINE", "EBullet2"));
    EXPECT_EQ(std::memcmp(before, table, sizeof table), 0) << id;
  }
}

TEST_F(BulletFileTest, HeaderOnlyLeavesEveryEntryUntouched) {
  // The 0x5a fill makes any write show up, including a write of zeros.
  std::memset(table, 0x5a, sizeof table);
  BulletDef before[kBulletTableSize];
  std::memcpy(before, table, sizeof table);
  Load("");
  EXPECT_EQ(std::memcmp(before, table, sizeof table), 0);
}

TEST_F(BulletFileTest, BrokenRowKeepsThePreviousRowsValuesAndTheNextLineStillReads) {
  // Row 2 breaks at "x": its later columns keep row 1's values. Reading
  // resumes at "x", which cannot start a row, so the rest of that line is
  // skipped and row 3 reads whole.
  Load(BulletRow("1", "MULTI", "EBullet2") + "2,LINE,20,x,1,1,1,1,1,1,1,1,1,EBullet5\n" +
       BulletRow("3", "LINE", "EBullet4"));
  EXPECT_EQ(table[2].volleyInterval, 20);
  // Count, pause and image lie at or after "x", so they keep row 1's 3, 30 and 2. Kind comes
  // before the break and takes LINE.
  EXPECT_EQ(table[2].bulletsPerVolley, 3);
  EXPECT_EQ(table[2].pauseFrames, 30);
  EXPECT_EQ(table[2].kind, kBulletKindLine);
  EXPECT_EQ(table[2].image, 2);
  // Row 3 reads whole.
  EXPECT_EQ(table[3].volleyInterval, 10);
  EXPECT_EQ(table[3].kind, kBulletKindLine);
  EXPECT_EQ(table[3].image, 4);
}

TEST_F(BulletFileTest, AnEmptyFieldBreaksTheRowInsteadOfShiftingColumns) {
  // Count stays 0 from SetUp rather than taking 15 from the next column.
  Load("4,MULTI,10,,15,60,4,0,90,30,1,0,0,EBullet1\n");
  EXPECT_EQ(table[4].volleyInterval, 10);
  EXPECT_EQ(table[4].bulletsPerVolley, 0);
}

TEST_F(BulletFileTest, ReadsAtMost511Rows) {
  std::string rows;
  for (int i = 1; i <= 511; ++i) {
    rows += BulletRow(std::to_string(i), "MULTI", "EBullet1");
  }
  // This 512th row would give id 1 an interval of 99 and kind LINE. Because it is not read,
  // table[1] keeps 10 and MULTI.
  rows += "1,LINE,99,3,15,60,4,0,90,30,1,0,0,EBullet5\n";
  Load(rows);
  EXPECT_EQ(table[511].volleyInterval, 10);
  EXPECT_EQ(table[1].volleyInterval, 10);
  EXPECT_EQ(table[1].kind, kBulletKindMulti);
}

}  // namespace
