// Reading "edit/enemy_edit.dat" into the prototypes: type keys, columns,
// bullet lists, identifiers and the slot capacity.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "data/edit_files.h"
#include "enemies/enemy.h"
#include "platform/datafile.h"
#include "test_support.h"

namespace {

class EnemyFileTest : public ::testing::Test {
 protected:
  // ConstructEnemy sets the defaults the tests compare against: inUse 0, no slots, hitPoints 100.
  // The served bullet file is the source of slot values: id 2 has burst 60.
  void SetUp() override {
    prototypes.reset(new Enemy[kEnemyPrototypeCount]);
    for (int i = 0; i < kEnemyPrototypeCount; ++i) {
      ConstructEnemy(&prototypes[i], 0, 0, 0);
    }
    // Bullet 2 fires 5 per volley, bullet 3 fires 7.
    ServeDataFile(kBulletEditPath,
                  "header\n"
                  "2,MULTI,10,5,15,0,4,0,60,0,1,0,0,EBullet1\n"
                  "3,LINE,10,7,15,0,4,0,60,0,1,0,0,EBullet2\n");
  }
  void TearDown() override { ClearMemoryDataFiles(); }
  void Load(const std::string& rows) {
    // Bullet ids in the last column are resolved against the bullet file that SetUp served.
    ServeDataFile(kEnemyEditPath, "id;key;score;radius;hp;bullets\n" + rows);
    LoadEnemyDefinitions(prototypes.get());
  }
  std::unique_ptr<Enemy[]> prototypes;
};

TEST(EnemyKeys, EveryKeyFindsItsOwnType) {
  // Keys that contain another key must come before it; were the order
  // wrong, a key would find an earlier, shorter key's type here.
  ASSERT_EQ(EnemyKeyCount(), 67);
  std::set<int> types;
  for (int i = 0; i < EnemyKeyCount(); ++i) {
    EXPECT_EQ(EnemyTypeOfKey(EnemyKey(i)), EnemyKeyType(i)) << EnemyKey(i);
    types.insert(EnemyKeyType(i));
  }
  EXPECT_EQ(types.size(), 67u);
}

TEST(EnemyKeys, SubstringMatchesInTestOrder) {
  struct Case {
    const char* text;
    int type;
  };
  const Case cases[] = {
      {"MIDBOSS2HIGH", 142}, {"MIDBOSS2", 141}, {"BOSS2", 121},     {"MIDBOSSA3", 182},
      {"BOSSC3_LOW", 170},   {"xxREDyy", 0},    {"REDBLUE", 1},     {"BOSSB3_MID", 161},
      {"ENEMY10", 8},        {"ENEMY11", 9},    {"ENEMY9", -1},     {"red", -1},
      {"BOSSH1", 109},       {"BOSSJ2", 131},   {"MIDBOSSC1", 114}, {"", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EnemyTypeOfKey(c.text), c.type) << c.text;
  }
}

TEST_F(EnemyFileTest, RowFillsThePrototype) {
  // Backslashes separate bullet ids. Each id adds a slot copied from that bullet, and a repeated
  // id adds another. burstLeft starts at the bullet's burst of 60.
  Load("5,SILVER,300,24,40,2\\3\\2\n");
  const Enemy& p = prototypes[5];
  EXPECT_EQ(p.inUse, 1);
  EXPECT_EQ(p.type, 2);
  EXPECT_EQ(p.scoreValue, 300);
  EXPECT_DOUBLE_EQ(p.hitRadius, 24.0);
  EXPECT_EQ(p.hitPoints, 40);
  ASSERT_EQ(p.bulletSlotCount, 3);
  EXPECT_EQ(p.bulletSlots[0].bulletsPerVolley, 5);
  EXPECT_EQ(p.bulletSlots[1].bulletsPerVolley, 7);
  EXPECT_EQ(p.bulletSlots[2].bulletsPerVolley, 5);
  EXPECT_EQ(p.bulletSlots[0].burstLeft, 60);
}

TEST_F(EnemyFileTest, BulletListSyntax) {
  struct Case {
    const char* list;
    int slots;
  };
  const Case cases[] = {
      {"0", 0},     {"2\\2", 2},           {"abc", 0},
      {"2x\\3", 2}, {"02\\3", 2},          {"0\\2", 1},
      {"-2\\3", 1}, {"600\\512\\2", 1},    {"2\\\\3", 2},
      {"2", 1},     {"99999999999\\3", 1},
  };
  for (const Case& c : cases) {
    // Slots add up across loads, so prototype 9 is rebuilt before each case.
    ConstructEnemy(&prototypes[9], 0, 0, 0);
    Load(std::string("9,RED,1,1,1,") + c.list + "\n");
    EXPECT_EQ(prototypes[9].bulletSlotCount, c.slots) << c.list;
  }
}

TEST_F(EnemyFileTest, UnknownKeyIgnoresTheWholeRow) {
  // The row is skipped entirely, so hitPoints keeps the default of 100.
  Load("4,PURPLE,300,24,40,2\\3\n");
  EXPECT_EQ(prototypes[4].inUse, 0);
  EXPECT_EQ(prototypes[4].bulletSlotCount, 0);
  EXPECT_EQ(prototypes[4].hitPoints, 100);
}

TEST_F(EnemyFileTest, IdentifiersOutsideTheTableAreIgnored) {
  // Identifiers 0, 512 and -4 mark no prototype in use.
  Load("0,RED,1,1,1,2\n512,RED,1,1,1,2\n-4,RED,1,1,1,2\n");
  for (int i = 0; i < kEnemyPrototypeCount; ++i) {
    ASSERT_EQ(prototypes[i].inUse, 0) << i;
  }
}

TEST_F(EnemyFileTest, LaterRowOverwritesFieldsAndAppendsSlots) {
  // The second row replaces type (ENEMY4 gives 3) and score. Its bullet 3 slot goes after row 1's
  // bullet 2 slot.
  Load("6,RED,100,10,10,2\n6,ENEMY4,200,20,20,3\n");
  EXPECT_EQ(prototypes[6].type, 3);
  EXPECT_EQ(prototypes[6].scoreValue, 200);
  ASSERT_EQ(prototypes[6].bulletSlotCount, 2);
  EXPECT_EQ(prototypes[6].bulletSlots[1].bulletsPerVolley, 7);
}

TEST_F(EnemyFileTest, BrokenRowStoresZerosForFieldsItDidNotReach) {
  // Unlike the bullet file, columns after "oops" become 0, not their earlier values. hp goes from
  // 100 to 0 and no slots are added, yet the row still marks the prototype in use.
  Load("7,RED,100,oops,50,2\n");
  EXPECT_EQ(prototypes[7].inUse, 1);
  EXPECT_EQ(prototypes[7].scoreValue, 100);
  EXPECT_DOUBLE_EQ(prototypes[7].hitRadius, 0.0);
  EXPECT_EQ(prototypes[7].hitPoints, 0);
  EXPECT_EQ(prototypes[7].bulletSlotCount, 0);
}

TEST_F(EnemyFileTest, SlotsBeyondTheCapacityAreDropped) {
  std::string list = "2";
  for (int i = 1; i < 255; ++i) {
    list += "\\2";
  }
  std::string rows;
  for (int i = 0; i < 3; ++i) {
    // Three rows of 255 ids each ask for 765 slots. The count stops at kMaxBulletSlots.
    rows += "8,BOSS1,1,1,1," + list + "\n";
  }
  Load(rows);
  EXPECT_EQ(prototypes[8].bulletSlotCount, kMaxBulletSlots);
}

TEST_F(EnemyFileTest, MissingFilesStoreNothing) {
  // With neither file served, nothing loads.
  ClearMemoryDataFiles();
  LoadEnemyDefinitions(prototypes.get());
  EXPECT_EQ(prototypes[1].inUse, 0);
}

}  // namespace
