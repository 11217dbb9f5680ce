// Damage to enemies: body and part hit points, flashes, MIDBOSS2's phase
// cue and the death sequence each class of enemy starts.
#include "enemies/damage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "core/globals.h"
#include "enemies/enemy.h"
#include "scene_test_support.h"

namespace {

using scenetest::PlaysOf;

// Lets std::unique_ptr hand enemies back through FreeEnemy, so each case's enemy is released when
// its pointer leaves scope, also after a failed expectation.
struct EnemyDeleter {
  void operator()(Enemy* e) const { FreeEnemy(e); }
};
using EnemyPtr = std::unique_ptr<Enemy, EnemyDeleter>;

// Counts recorded Stop calls whose handle is scenetest::kMusicBase plus the track's enum value;
// stops of other handles are not counted, and an empty record gives 0.
int StopsOf(Music track) {
  int count = 0;
  for (const SoundCall& call : RecordedSoundCalls()) {
    if (call.kind == SoundCallKind::Stop &&
        call.handle == scenetest::kMusicBase + static_cast<int>(track)) {
      ++count;
    }
  }
  return count;
}

class EnemyDamageTest : public ::testing::Test {
 protected:
  // BossActive is global, so it is saved here and put back in TearDown; the sound record is
  // emptied so every count starts at 0.
  void SetUp() override {
    savedBossActive_ = BossActive;
    ClearRecordedSoundCalls();
  }
  void TearDown() override { BossActive = savedBossActive_; }

  // An enemy of `type` with `hp` of `maxHp` hit points.
  EnemyPtr Make(int type, int hp, int maxHp) {
    EnemyPtr e(NewEnemy(300, 200, type));
    e->hitPoints = hp;
    e->maxHitPoints = maxHp;
    return e;
  }

  // Fake sound banks whose musicPlaying flags DeathSequenceByClass sets and reads to see whether a
  // death stops the boss music.
  scenetest::FakeBanks banks_;
  int savedBossActive_ = 0;
};

// A type 0 enemy at full health is hit on the body (part -1). Reaching exactly 0 sets the flash
// timer to 4 but leaves the flash off and starts a death timer of 16. Overkill to -5 leaves both
// flash fields at 0. A blow of 0 still flashes for 4.
TEST_F(EnemyDamageTest, OrdinaryEnemyFlashesOrDies) {
  struct Case {
    int hp, damage;
    int leftHp, flash, flashTimer, deathTimer, defeated;
  };
  const Case cases[] = {
      // The flash set for reaching 0 is put out again by the death.
      {10, 10, 0, 0, 4, 16, 1},
      {30, 10, 20, 1, 4, 0, 0},
      {10, 15, -5, 0, 0, 16, 1},
      {1, 0, 1, 1, 4, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hp << " hit for " << c.damage);
    EnemyPtr e = Make(0, c.hp, c.hp);
    // The return value is the hit points left, negative after overkill, not the damage dealt.
    EXPECT_EQ(TakeDamage(e.get(), c.damage, -1), c.leftHp);
    EXPECT_EQ(e->hitPoints, c.leftHp);
    EXPECT_EQ(e->hitFlash, c.flash);
    EXPECT_EQ(e->hitFlashTimer, c.flashTimer);
    EXPECT_EQ(e->deathTimer, c.deathTimer);
    EXPECT_EQ(e->defeated, c.defeated);
  }
}

// Each row hits a 50-of-1000 enemy for exactly 50. Types 0 and 9 get a death timer of 16, and 111,
// 141 and 181 get 120, all leaving the music alone. Types 121, 101 and 151 get 600 and stop the
// boss track once.
TEST_F(EnemyDamageTest, DeathSequenceByClass) {
  struct Case {
    int type;
    int part;  // hit on this part, -1 for the body
    int deathTimer;
    bool stopsMusic;
    int flashAfter;  // the body flash once dead
  };
  const Case cases[] = {
      {0, -1, 16, false, 0},
      {9, -1, 16, false, 0},
      {111, -1, 120, false, 0},
      {141, -1, 120, false, 0},
      {181, -1, 120, false, 0},
      {121, -1, 600, true, 0},
      // BOSS1 and BOSS3 put out their part flashes, not the body's, so a
      // blow that leaves exactly 0 keeps the body white.
      {101, 1, 600, true, 1},
      {151, 0, 600, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type);
    ClearRecordedSoundCalls();
    // Marked playing before each row, so a stop shows as a cleared flag as well as one Stop call.
    banks_.sounds().musicPlaying[static_cast<int>(Music::Boss)] = 1;
    EnemyPtr e = Make(c.type, 50, 1000);
    e->partHitPoints[1] = 500;
    // Preset flashes show which ones the death puts out. For 101, parts 0 to 4 must end at 0; part
    // 3 was not preset. For 151, parts 0 to 2 must end at 0 and part 4 stays at 3.
    e->partFlash[0] = e->partFlash[1] = e->partFlash[2] = e->partFlash[4] = 3;
    EXPECT_EQ(TakeDamage(e.get(), 50, c.part), 0);
    EXPECT_EQ(e->defeated, 1);
    EXPECT_EQ(e->deathTimer, c.deathTimer);
    EXPECT_EQ(e->hitFlash, c.flashAfter);
    EXPECT_EQ(StopsOf(Music::Boss), c.stopsMusic ? 1 : 0);
    EXPECT_EQ(banks_.sounds().musicPlaying[static_cast<int>(Music::Boss)], c.stopsMusic ? 0 : 1);
    if (c.type == 101) {
      for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(e->partFlash[k], 0) << "part " << k;
      }
    }
    if (c.type == 151) {
      for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(e->partFlash[k], 0) << "part " << k;
      }
      EXPECT_EQ(e->partFlash[4], 3);
    }
  }
}

// With a maximum of 1000, type 141 cues once when a blow takes it from 500 or more to below 500,
// or from 200 or more to below 200. Going from 600 to 150 crosses both lines and still cues once.
// Going from 199 to 0 cues nothing, and type 151 never cues.
TEST_F(EnemyDamageTest, Midboss2CuesEachPhaseChangeOnce) {
  struct Case {
    int type, from, to;
    bool cues;
  };
  const Case cases[] = {
      {141, 510, 490, true}, {141, 490, 470, false}, {141, 205, 195, true},
      {141, 600, 150, true}, {141, 500, 499, true},  {141, 501, 500, false},
      {141, 200, 199, true}, {141, 199, 0, false},   {151, 510, 490, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " " << c.from << " -> " << c.to);
    ClearRecordedSoundCalls();
    EnemyPtr e = Make(c.type, c.from, 1000);
    // The damage is from - to, so the enemy lands exactly on `to`.
    TakeDamage(e.get(), c.from - c.to, -1);
    EXPECT_EQ(PlaysOf(Sfx::Crash16C), c.cues ? 1 : 0);
    EXPECT_EQ(e->partTimers[0], c.cues ? 30 : 0);
  }
}

// The body loses the full damage and flashes, and the hit part flashes at 4. A part driven to 0 or
// below gets a timer of 60. BOSS1's part 2 and a broken part keep their hit points. BOSS3's part 2
// is hit only in the rows whose body ends at 495 or 400, not at 600 or 190.
TEST_F(EnemyDamageTest, PartRulesByBoss) {
  struct Case {
    const char* what;
    int type;
    int hp;  // of 1000
    int part, partHp, damage;
    int partHpAfter, partTimerAfter;
  };
  const Case cases[] = {
      {"BOSS1 part 1 cut by the sword", 101, 1000, 1, 100, 120, -20, 60},
      {"BOSS1 part 3 dented", 101, 1000, 3, 200, 10, 190, 0},
      {"BOSS1 core", 101, 1000, 2, 50, 120, 50, 0},
      {"BOSS1 broken part", 101, 1000, 0, 0, 10, 0, 0},
      {"BOSS3 part 2 at 60 %", 151, 610, 2, 100, 10, 100, 0},
      {"BOSS3 part 2 at 40 %", 151, 410, 2, 100, 10, 90, 0},
      {"BOSS3 part 2 entering the middle phase", 151, 505, 2, 100, 10, 90, 0},
      {"BOSS3 part 2 at 19 %", 151, 200, 2, 100, 10, 100, 0},
      {"BOSS3 part 2 broken in the middle phase", 151, 410, 2, 10, 10, 0, 60},
      {"BOSS3 part 0 at 40 %", 151, 410, 0, 100, 10, 100, 0},
      {"another type's part", 121, 1000, 5, 10, 10, 0, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EnemyPtr e = Make(c.type, c.hp, 1000);
    e->partHitPoints[c.part] = c.partHp;
    EXPECT_EQ(TakeDamage(e.get(), c.damage, c.part), c.hp - c.damage);
    EXPECT_EQ(e->partHitPoints[c.part], c.partHpAfter);
    EXPECT_EQ(e->partTimers[c.part], c.partTimerAfter);
    EXPECT_EQ(e->partFlash[c.part], 4);
    EXPECT_EQ(e->hitFlash, 1);
  }
}

// For these part indexes the body still loses the 10 points. The part arrays, maxHitPoints and
// dropItem must match byte for byte the snapshots taken before the hit.
TEST_F(EnemyDamageTest, PartOutsideTheArraysIsIgnored) {
  for (int part : {-2, 100, 101, 5000}) {
    SCOPED_TRACE(part);
    EnemyPtr e = Make(121, 500, 1000);
    const int maxBefore = e->maxHitPoints;
    const int dropBefore = e->dropItem;
    int hpBefore[kPartSlots];
    int timersBefore[kPartSlots];
    int flashBefore[kPartSlots];
    std::memcpy(hpBefore, e->partHitPoints, sizeof hpBefore);
    std::memcpy(timersBefore, e->partTimers, sizeof timersBefore);
    std::memcpy(flashBefore, e->partFlash, sizeof flashBefore);
    EXPECT_EQ(TakeDamage(e.get(), 10, part), 490);
    EXPECT_EQ(std::memcmp(hpBefore, e->partHitPoints, sizeof hpBefore), 0);
    EXPECT_EQ(std::memcmp(timersBefore, e->partTimers, sizeof timersBefore), 0);
    EXPECT_EQ(std::memcmp(flashBefore, e->partFlash, sizeof flashBefore), 0);
    EXPECT_EQ(e->maxHitPoints, maxBefore);
    EXPECT_EQ(e->dropItem, dropBefore);
  }
}

}  // namespace
