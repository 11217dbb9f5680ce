// The bots of korvane-bot on small stages served from memory: the dodging
// bot keeps clear of what the plain bot runs into, both answer yes to the
// continue question, the bot's picture of a beam matches the game's own hit
// test, and the per-stage figures count what happened.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bot_brain.h"
#include "core/globals.h"
#include "core/input.h"
#include "data/edit_files.h"
#include "enemies/enemy_holder.h"
#include "frame_driver.h"
#include "input_script.h"
#include "key_record.h"
#include "platform/datafile.h"
#include "platform/input.h"
#include "scene_test_support.h"
#include "stage_stats.h"
#include "test_support.h"
#include "world/collisions.h"
#include "world/world.h"

namespace {

using scenetest::kBulletHeader;
using scenetest::kEnemyHeader;
using scenetest::kPatternHeader;
using scenetest::kStageHeader;
using scenetest::kWaitForever;
using scenetest::StagePlayFrame;

// What SnapshotInput makes of held keys: a count of frames held, 0 when up.
void HoldKeys(const BotKeys& keys) {
  auto count = [](bool held, int value) { return held ? value + 1 : 0; };
  PadState.up = count(keys.up, PadState.up);
  PadState.down = count(keys.down, PadState.down);
  PadState.left = count(keys.left, PadState.left);
  PadState.right = count(keys.right, PadState.right);
  PadState.shot = count(keys.shot, PadState.shot);
  PadState.sword = count(keys.sword, PadState.sword);
}

class BotStageTest : public scenetest::StagePlayWorldTest {
 protected:
  BotStageTest() : StagePlayWorldTest(11) {}

  // Stage 1 with one enemy of `enemyRow` at (x, y), firing `bulletRow`,
  // moving by `patternRow` (waiting there for ever unless told); entered as the title's practice
  // choice does.
  void StartStage(const std::string& bulletRow, const std::string& enemyRow, int x, int y,
                  const char* patternRow = kWaitForever) {
    ServeDataFile(kBulletEditPath, std::string(kBulletHeader) + bulletRow);
    ServeDataFile(kEnemyEditPath, std::string(kEnemyHeader) + enemyRow);
    ServeDataFile(kPatternEditPath, std::string(kPatternHeader) + patternRow);
    ServeDataFile(StageEditPath(1), std::string(kStageHeader) + "0\\2\\0,1," + std::to_string(x) +
                                        "," + std::to_string(y) + ",NONE,1\n");
    StartPractice(world, 1);
    FrameCounter = (FrameCounter + 1) % kFrameWrap;
  }

  // The bot picks its keys from the World, the keys become the input
  // counters, and the World runs one frame as the main loop runs it.
  void BotFrame(Bot* bot) {
    HoldKeys(PlayKeys(bot, *world));
    StagePlayFrame(world);
  }

  // Plays `frames` frames with a bot of `kind`; the figures of the stage so far.
  StageReport Play(BotKind kind, int frames, int* longestContinue = nullptr) {
    Bot bot;
    bot.kind = kind;
    StageTracker tracker;
    int inContinue = 0;
    for (int n = 0; n < frames; ++n) {
      BotFrame(&bot);
      TrackFrame(&tracker, *world, 0);
      EXPECT_NE(world->flowState, GameOver) << "frame " << n;
      inContinue = world->flowState == Continue ? inContinue + 1 : 0;
      if (longestContinue != nullptr) {
        *longestContinue = std::max(*longestContinue, inContinue);
      }
    }
    return tracker.report;
  }

  ScopedTempDir dir{"korvane-bot-test"};
};

struct ThreatCase {
  const char* name;
  const char* bulletRow;
  const char* enemyRow;
  int x, y;
  const char* patternRow = kWaitForever;
};

// The enemy cannot be destroyed in time, so only steering keeps the ship
// whole; the plain bot, lining up with it, shows the threat is real.
const ThreatCase kThreats[] = {
    {"aimed fans of small bullets", "1,MULTI,30,5,15,0,4,0,600,0,1,0,0,EBullet1\n",
     "1,ENEMY11,100,30,100000,1\n", 560, 240},
    {"aimed fans of large bullets", "1,MULTI,40,3,20,0,3,0,600,0,1,0,0,EBullet4\n",
     "1,ENEMY11,100,30,100000,1\n", 560, 240},
    {"a beam along the gunship's line", "1,LINE,1,1,0,10,0,1,1,1000,2,0,0,EBullet5\n",
     "1,ENEMY5,100,50,100000,1\n", 560, 100},
    {"a body flying along the ship's line", "", "1,ENEMY4,100,20,100000,0\n", 640, 200,
     "1,Line,-900,+0,3,0,All,0,0\n"},
};

class BotThreatTest : public BotStageTest, public ::testing::WithParamInterface<ThreatCase> {};

TEST_P(BotThreatTest, DodgingBotStaysWholeWhereThePlainBotIsHit) {
  const ThreatCase& threat = GetParam();
  StartStage(threat.bulletRow, threat.enemyRow, threat.x, threat.y, threat.patternRow);
  const StageReport plain = Play(BotKind::Plain, 900);
  EXPECT_GE(plain.hits, 1) << "the threat must be real for the test to mean anything";

  DestroyWorld(world);
  world = CreateWorld();
  BossActive = 0;
  StartStage(threat.bulletRow, threat.enemyRow, threat.x, threat.y, threat.patternRow);
  const StageReport dodge = Play(BotKind::Dodge, 900);
  EXPECT_EQ(dodge.hits, 0);
}

INSTANTIATE_TEST_SUITE_P(Threats, BotThreatTest, ::testing::ValuesIn(kThreats),
                         [](const ::testing::TestParamInfo<ThreatCase>& info) {
                           std::string name;
                           for (const char* c = info.param.name; *c != '\0'; ++c) {
                             if (std::isalnum(static_cast<unsigned char>(*c))) {
                               name += *c;
                             }
                           }
                           return name;
                         });

TEST_F(BotStageTest, PlainBotContinuesEveryDeathAndPlaysOn) {
  // Bullets that take all nine hit points at once, so every hit is a death.
  StartStage("1,MULTI,10,9,40,0,5,0,600,0,9,0,0,EBullet4\n", "1,ENEMY11,100,30,100000,1\n", 300,
             240);
  int longest = 0;
  const StageReport report = Play(BotKind::Plain, 1500, &longest);
  EXPECT_GE(report.continues, 2);
  EXPECT_EQ(report.hits, report.continues) << "every hit was a death, every death continued";
  EXPECT_LE(longest, 2) << "the question is answered within two frames";
  EXPECT_EQ(world->flowState, Playing);
}

struct ContinueCase {
  BotKind kind;
  int choice;       // the choice showing when the question comes
  bool shotHeld;    // the shot key was down in the frame of the death
  int framesLimit;  // frames the answer may take
};

TEST_F(BotStageTest, BothBotsAnswerYesWhateverTheQuestionShows) {
  const ContinueCase cases[] = {
      {BotKind::Plain, 0, false, 1}, {BotKind::Plain, 0, true, 2}, {BotKind::Plain, 1, false, 4},
      {BotKind::Dodge, 0, false, 1}, {BotKind::Dodge, 0, true, 2}, {BotKind::Dodge, 1, true, 4},
  };
  StartStage("", "1,ENEMY11,100,30,100000,0\n", 560, 240);
  for (const ContinueCase& c : cases) {
    world->flowState = Continue;
    world->continueChoice = c.choice;
    world->player.hp = 0;
    world->player.dead = 1;
    PadState = {};
    PadState.shot = c.shotHeld ? 7 : 0;
    PadState.up = 3;  // an arrow held into the question must not toggle it
    Bot bot;
    bot.kind = c.kind;
    bot.last.shot = c.shotHeld;
    bot.last.up = true;
    int frames = 0;
    while (world->flowState == Continue && frames < 30) {
      BotFrame(&bot);
      frames += 1;
    }
    EXPECT_EQ(world->flowState, Playing) << "choice " << c.choice << ", shot held " << c.shotHeld;
    EXPECT_LE(frames, c.framesLimit) << "choice " << c.choice << ", shot held " << c.shotHeld;
    EXPECT_EQ(world->player.hp, kMaxHp);
  }
}

TEST_F(BotStageTest, FiguresOfAStageFromItsFirstPlayFrameToItsClear) {
  // One harmless enemy that waits a second and leaves, and the stage clears
  // after the empty-screen countdown.
  ServeDataFile(kBulletEditPath, kBulletHeader);
  ServeDataFile(kEnemyEditPath, std::string(kEnemyHeader) + "1,ENEMY11,100,0,10,0\n");
  ServeDataFile(kPatternEditPath, std::string(kPatternHeader) + "1,Wait,0,0,0,0,All,0,60\n");
  ServeDataFile(StageEditPath(1), std::string(kStageHeader) + "0\\4\\0,1,640,240,NONE,1\n");
  StartPractice(world, 1);
  FrameCounter = (FrameCounter + 1) % kFrameWrap;
  // The event falls due at clock 240; the first play frame sees 90.
  EXPECT_EQ(StageLengthFrames(*world), 240 - 90 + 1 + 300);

  Bot bot;
  StageTracker tracker;
  int finishedAt = -1;
  for (int n = 1; n <= 2000 && finishedAt < 0; ++n) {
    BotFrame(&bot);
    if (TrackFrame(&tracker, *world, 0)) {
      finishedAt = n;
    }
  }
  ASSERT_GT(finishedAt, 0);
  const StageReport& r = tracker.report;
  EXPECT_TRUE(r.cleared);
  EXPECT_EQ(r.stage, 1);
  // The intro takes 90 frames, its last one already a play frame.
  EXPECT_EQ(r.frames, finishedAt - 89);
  EXPECT_GE(r.frames, StageLengthFrames(*world));
  EXPECT_LE(r.frames, StageLengthFrames(*world) + 90) << "the enemy leaves after a second";
  EXPECT_EQ(r.limitFrames, StageLengthFrames(*world) + kStageGraceFrames);
  EXPECT_EQ(r.hits, 0);
  EXPECT_EQ(r.continues, 0);
  EXPECT_DOUBLE_EQ(r.multiplierPeak, 1.0);
}

struct SwordCutCase {
  const char* what;
  int bullets;          // small bullets standing in the sword's reach
  double multiplier;    // the multiplier before the cut
  bool effectPoolFull;  // no room for the slashes
  double expectedPeak;
};

TEST_F(BotStageTest, EverySwordCancelCountsOnce) {
  const SwordCutCase cases[] = {
      {"five cuts from rest", 5, 1.0, false, 1.5},
      {"three cuts at the cap", 3, 9.9, false, 9.9},
      {"four cuts with no room for slashes", 4, 2.0, true, 2.4},
  };
  for (const SwordCutCase& c : cases) {
    DestroyWorld(world);
    world = CreateWorld();
    BossActive = 0;
    StartStage("", "1,ENEMY11,100,30,100000,0\n", 560, 400);
    StageTracker tracker;
    PadState = {};
    for (int n = 0; n < 100; ++n) {
      StagePlayFrame(world);
      TrackFrame(&tracker, *world, 0);
    }
    ASSERT_EQ(world->flowState, Playing);
    world->player.x = 200.0;
    world->player.y = 200.0;
    world->player.invincible = 1;
    world->player.invincibleTimer = 1000;
    world->scoreMultiplier = c.multiplier;
    world->multiplierTimer = 100;
    if (c.effectPoolFull) {
      Effect far{};
      far.kind = kEffectLargeExplosion;
      far.x = 600.0;
      far.y = 450.0;
      far.alive = 1;
      while (world->effectCount < kMaxEffects) {
        *PoolAppend(world->effects, world->effectCount) = far;
      }
    }
    // Standing still, ahead of the ship and clear of its own circle.
    for (int k = 0; k < c.bullets; ++k) {
      Projectile b = FreshProjectile();
      b.image = kBulletSmall;
      b.x = 200.0 + 40.0;
      b.y = 200.0 - 10.0 - 20.0 + 10.0 * k;
      b.dirX = -1.0;
      AddEnemyBullets(world, &b, 1);
    }
    // One frame that sees the prepared state, then the swing.
    HoldKeys(BotKeys{});
    UpdateWorld(world);
    FinishWorldFrame(world);
    TrackFrame(&tracker, *world, 0);
    const int before = tracker.report.bulletsCancelled;
    BotKeys swing;
    swing.sword = true;
    HoldKeys(swing);
    UpdateWorld(world);
    FinishWorldFrame(world);
    TrackFrame(&tracker, *world, 0);
    EXPECT_EQ(world->bulletCount, 0) << c.what;
    EXPECT_EQ(tracker.report.bulletsCancelled - before, c.bullets) << c.what;
    EXPECT_NEAR(tracker.report.multiplierPeak, c.expectedPeak, 1e-6) << c.what;
  }
}

struct CancelCase {
  const char* what;
  double before;
  int timerBefore;
  double after;
  int newSlashes;
  int expected;
};

TEST(BotFigures, CancelsInAFrameFromTheMultiplierAndTheSlashes) {
  const CancelCase cases[] = {
      {"three cancels from rest", 1.0, 0, 1.3, 3, 3},
      {"a running multiplier raised twice", 2.0, 50, 2.2, 2, 2},
      {"the timer ran out before the frame's cancel", 2.5, 0, 1.1, 1, 1},
      {"at the cap only the slashes show", 9.9, 100, 9.9, 2, 2},
      {"a full effect pool hides the slashes", 1.0, 0, 1.5, 0, 5},
      {"no cancel while the multiplier falls back", 3.0, 0, 1.0, 0, 0},
  };
  for (const CancelCase& c : cases) {
    EXPECT_EQ(CancelsInFrame(c.before, c.timerBefore, c.after, c.newSlashes), c.expected) << c.what;
  }
}

TEST_F(BotStageTest, BeamBandAgreesWithTheGamesBeamHit) {
  StartStage("", "1,ENEMY11,100,30,100000,0\n", 560, 240);
  world->flowState = Playing;
  // A full-grown beam fired left and a little up from (520, 300).
  const double angle = 10.0 * 3.141592653589793 / 180.0;
  Projectile beam = FreshProjectile();
  beam.owner = kOwnerEnemy;
  beam.image = kBeamFiring;
  beam.x = 520.0;
  beam.y = 300.0;
  beam.dirX = -std::cos(angle);
  beam.dirY = -std::sin(angle);
  beam.heading = std::atan2(-beam.dirY, -beam.dirX);
  beam.animFrame = kBeamCells - 1;
  beam.damage = 1;
  const int half = (beam.animFrame * 640 / kBeamCells) / 2;
  const BeamBand band = BeamBandOf(beam.x, beam.y, beam.dirX, beam.dirY, half);

  int inside = 0;
  int outside = 0;
  for (int px = 50; px <= 590; px += 9) {
    for (int py = 45; py <= 435; py += 7) {
      const bool surelyIn = InsideBand(band, px, py, -3.0);
      const bool surelyOut = !InsideBand(band, px, py, 3.0);
      if (!surelyIn && !surelyOut) {
        continue;
      }
      // Entering the pool turns a beam into a charging one; the record is
      // then made a full-grown firing beam again.
      world->bulletCount = 0;
      AddEnemyBullets(world, &beam, 1);
      EnemyBullet(world, 0) = beam;
      world->player.x = px;
      world->player.y = py + 10.0;
      world->player.hp = 9;
      world->player.invincible = 0;
      HitShipByBullets(world);
      const bool hit = world->player.hp < 9;
      EXPECT_EQ(hit, surelyIn) << "ship point (" << px << ", " << py << ")";
      (surelyIn ? inside : outside) += 1;
    }
  }
  EXPECT_GT(inside, 50);
  EXPECT_GT(outside, 50);
}

TEST(BotKeyRecord, ReplaysAsTheSameKeysThroughTheRunnersScriptReader) {
  KeyRecord record;
  std::vector<BotKeys> played;
  for (int frame = 1; frame <= 40; ++frame) {
    BotKeys keys;
    keys.shot = frame % 2 == 1;
    keys.up = frame >= 5 && frame < 12;
    keys.right = frame >= 10 && frame < 30;
    keys.sword = frame == 20;
    played.push_back(keys);
    AppendKeys(&record, frame, keys);
  }
  InputScript script;
  std::string error;
  ASSERT_TRUE(ParseInputScript(KeyRecordScript(record), &script, &error)) << error;
  for (int frame = 1; frame <= 40; ++frame) {
    std::vector<int> keys;
    int mask = 0;
    HeldInFrame(script, frame, &keys, &mask);
    auto held = [&](int code) { return std::find(keys.begin(), keys.end(), code) != keys.end(); };
    const BotKeys& k = played[frame - 1];
    EXPECT_EQ(held(kKeyZ), k.shot) << frame;
    EXPECT_EQ(held(kKeyUp), k.up) << frame;
    EXPECT_EQ(held(kKeyRight), k.right) << frame;
    EXPECT_EQ(held(kKeyX), k.sword) << frame;
    EXPECT_FALSE(held(kKeyDown) || held(kKeyLeft)) << frame;
  }
}

TEST(BotFrameHash, KnownValuesAndSensitivity) {
  // The published FNV-1a 64-bit test vectors.
  EXPECT_EQ(Fnv1a("", 0), 0xcbf29ce484222325ull);
  EXPECT_EQ(Fnv1a("a", 1), 0xaf63dc4c8601ec8cull);
  EXPECT_EQ(Fnv1a("foobar", 6), 0x85944171f73967e8ull);
  EXPECT_NE(Fnv1a("{\"x\":1}", 7), Fnv1a("{\"x\":2}", 7));
}

}  // namespace

namespace {

// The stage line is read by scripts (soak.sh, busiest-fight.sh): its keys,
// their order and the one-decimal multiplier stay as they always were, and it
// goes out as one flushed line.
TEST(BotFigures, TheStageLineKeepsItsFormat) {
  StageReport r;
  r.stage = 2;
  r.cleared = true;
  r.frames = 11466;
  r.limitFrames = 17311;
  r.continues = 1;
  r.hits = 14;
  r.stageScore = 90008;
  r.score = 211377;
  r.multiplierPeak = 1.6500000000000001;
  r.pickups = 4;
  r.bulletsCancelled = 109;
  const char* expected =
      "{\"bot\":\"dodge\",\"seed\":4294967295,\"stage\":2,\"cleared\":true,\"frames\":11466,"
      "\"limitFrames\":17311,\"continues\":1,\"hits\":14,\"stageScore\":90008,\"score\":211377,"
      "\"multiplierPeak\":1.7,\"pickups\":4,\"bulletsCancelled\":109}";
  EXPECT_EQ(StageReportJson(r, "dodge", 4294967295u).Text(), expected);
  r.cleared = false;
  r.multiplierPeak = 9.9;
  const std::string line = StageReportJson(r, "plain", 0).Text();
  EXPECT_NE(line.find("\"bot\":\"plain\",\"seed\":0,"), std::string::npos) << line;
  EXPECT_NE(line.find("\"cleared\":false,"), std::string::npos) << line;
  EXPECT_NE(line.find("\"multiplierPeak\":9.9,"), std::string::npos) << line;

  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(WriteJsonLine(out, StageReportJson(r, "plain", 0)));
  std::rewind(out);
  char buffer[512] = {};
  ASSERT_NE(std::fgets(buffer, sizeof buffer, out), nullptr);
  EXPECT_EQ(std::string(buffer), line + "\n");
  std::fclose(out);
  std::FILE* full = std::fopen("/dev/full", "w");
  if (full != nullptr) {
    EXPECT_FALSE(WriteJsonLine(full, StageReportJson(r, "plain", 0))) << "a lost line is told";
    std::fclose(full);
  }
}

}  // namespace
