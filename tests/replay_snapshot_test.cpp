// Snapshots of a watched replay: a moment taken and put back plays on into
// the very frames a straight run plays, checked against the state dump
// (every field and every live record) frame by frame, at every snapshot of a
// full three-stage game, and after seeks to frames between snapshots, also
// with a store squeezed so small that most of its snapshots thin out.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/globals.h"
#include "core/input.h"
#include "data/replay_file.h"
#include "enemies/enemy_holder.h"
#include "json_writer.h"
#include "play/replay_seek.h"
#include "play/snapshot.h"
#include "state_dump.h"
#include "test_support.h"
#include "world/world.h"

namespace {

constexpr std::uint64_t kFramesCompared = 45;

// Everything a frame of stage play leaves that the next one reads, as text:
// the World with its lists, the clock, the boss hold, the key counters and
// the next numbers the shared generator would draw.
std::string StateText(const World& world) {
  JsonWriter json;
  json.BeginObject();
  json.Field("frameCounter", FrameCounter);
  json.Field("bossActive", BossActive);
  json.Field("bossHoldFrame", bossHoldFrame);
  for (int k = 0; k < kGameKeyCount; ++k) {
    json.Field("key", keyHeld[kGameKeyCodes[k]]);
  }
  const SharedRandomState random = SaveSharedRandom();
  json.Field("randomNext", random.next);
  for (unsigned word : random.ring) {
    json.Field("ring", static_cast<long long>(word));
  }
  DumpWorldFields(json, world);
  DumpWorldLists(json, world);
  json.EndObject();
  return json.Text();
}

class ReplaySnapshot : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::filesystem::path game = KORVANE_GAME_DIR;
    if (!std::filesystem::exists(game / "edit")) {
      GTEST_SKIP() << "no stage data in " << KORVANE_GAME_DIR;
    }
    std::filesystem::create_directory_symlink(game / "edit", dir_.Path() / "edit");
    std::string error;
    ASSERT_TRUE(LoadReplayFile(std::string(KORVANE_SOURCE_DIR) + "/bench/replays/game-seed1.kvr",
                               &replay_, &error))
        << error;
    ResetInputState();
    world_ = CreateWorld();
    ASSERT_NE(world_, nullptr);
    EnemyHolder = CreateEnemyHolder();
    ASSERT_TRUE(ReplayFitsThisGame(replay_, &error)) << error;
  }

  void TearDown() override {
    OverrideGameKeys(nullptr);
    if (world_ != nullptr) {
      ResetWorld(world_);
      DestroyWorld(world_);
    }
    DestroyEnemyHolder(EnemyHolder);
    EnemyHolder = nullptr;
  }

  // A World and globals as a process starting up has them.
  void FreshWorld() {
    ResetWorld(world_);
    DestroyWorld(world_);
    BossActive = 0;
    bossHoldFrame = 0;
    world_ = CreateWorld();
    ASSERT_NE(world_, nullptr);
  }

  void Begin() {
    BeginPlayback(&pb_, world_, replay_);
    latch_ = true;
  }

  // Plays the whole replay straight, keeping the state after the frames
  // `wanted` says, with a snapshot taken every `every` frames into `store`.
  std::map<std::uint64_t, std::string> StraightRun(const std::function<bool(std::uint64_t)>& wanted,
                                                   SnapshotStore* store, std::uint64_t every) {
    std::map<std::uint64_t, std::string> seen;
    Begin();
    TakeSnapshot(store, *world_, pb_, latch_);
    while (!pb_.finished) {
      StepReplayFrame(world_, &pb_, &latch_);
      if (wanted(pb_.framesPlayed)) {
        seen[pb_.framesPlayed] = StateText(*world_);
      }
      if (pb_.framesPlayed % every == 0 && !pb_.finished) {
        TakeSnapshot(store, *world_, pb_, latch_);
      }
    }
    return seen;
  }

  ScopedTempDir dir_{"korvane-snapshot"};
  Replay replay_;
  World* world_ = nullptr;
  Playback pb_;
  bool latch_ = true;
};

TEST_F(ReplaySnapshot, RestoredMomentsPlayOnAsTheStraightRunDid) {
  SnapshotStore store;
  store.capBytes = std::size_t{1} << 40;  // nothing thins: every moment is checked
  const auto wanted = [](std::uint64_t frame) {
    return (frame - 1) % kSnapshotInterval < kFramesCompared;
  };
  const std::map<std::uint64_t, std::string> straight =
      StraightRun(wanted, &store, kSnapshotInterval);
  ASSERT_TRUE(pb_.finished);
  EXPECT_EQ(pb_.finalScore, replay_.finalScore);
  EXPECT_EQ(pb_.endedAs, replay_.ending);
  ASSERT_GT(store.snapshots.size(), 100u) << "a full game is 36,000 frames";

  // Latest first: each restore starts from a World the one before left
  // elsewhere in the game, as a seek back does.
  int checked = 0;
  for (auto it = store.snapshots.rbegin(); it != store.snapshots.rend(); ++it) {
    RestoreSnapshot(*it, world_, &pb_, &latch_);
    ASSERT_EQ(pb_.framesPlayed, it->frame);
    for (std::uint64_t n = 0; n < kFramesCompared && !pb_.finished; ++n) {
      StepReplayFrame(world_, &pb_, &latch_);
      const auto expected = straight.find(pb_.framesPlayed);
      ASSERT_NE(expected, straight.end()) << "frame " << pb_.framesPlayed;
      ASSERT_EQ(StateText(*world_), expected->second)
          << "frame " << pb_.framesPlayed << ", restored from " << it->frame;
    }
    checked += 1;
  }
  EXPECT_EQ(checked, static_cast<int>(store.snapshots.size()));
}

TEST_F(ReplaySnapshot, SeeksLandOnTheStraightRunsFramesUnderASmallCap) {
  // Frames between snapshots, near the start, across stage changes and at
  // the end, in an order that goes back and forth.
  const std::vector<std::uint64_t> targets = {17000, 3,     35949, 240,   241,   12001,
                                              9000,  33333, 1,     20500, 20499, 28000};
  std::vector<std::uint64_t> wantedFrames;
  for (std::uint64_t t : targets) {
    for (std::uint64_t n = 0; n <= 3; ++n) {
      wantedFrames.push_back(t + n);
    }
  }
  const auto wanted = [&](std::uint64_t frame) {
    return std::find(wantedFrames.begin(), wantedFrames.end(), frame) != wantedFrames.end();
  };
  // The survey goes first, on a World fresh from start-up; the straight run
  // then plays on another fresh one, as a second process would.
  ReplaySeek seek;
  seek.store.capBytes = std::size_t{6} << 20;
  Begin();
  SurveyReplay(&seek, world_, &pb_, &latch_);
  EXPECT_EQ(seek.length, pb_.totalFrames);
  EXPECT_EQ(pb_.framesPlayed, 0u);
  EXPECT_GT(seek.store.thinned, 0) << "the small cap should have thinned the snapshots";
  // The snapshot being made counts too: the cap holds at every moment.
  EXPECT_LE(seek.store.peakBytes, seek.store.capBytes);
  EXPECT_EQ(seek.store.snapshots.front().frame, 0u);
  FreshWorld();
  SnapshotStore unused;
  unused.capBytes = std::size_t{1} << 40;
  const std::map<std::uint64_t, std::string> straight = StraightRun(wanted, &unused, 1u << 30);
  ClearSnapshots(&unused);

  // The marks: three stages, in order, and a boss in each.
  std::vector<int> stages;
  int bosses = 0;
  for (const ReplayMark& mark : seek.marks) {
    if (mark.kind == ReplayMarkKind::Stage) {
      stages.push_back(mark.stage);
    } else {
      bosses += 1;
    }
  }
  EXPECT_EQ(stages, (std::vector<int>{1, 2, 3}));
  EXPECT_GE(bosses, 3);

  for (std::uint64_t target : targets) {
    SeekReplay(&seek, world_, &pb_, &latch_, target);
    ASSERT_EQ(pb_.framesPlayed, target);
    ASSERT_EQ(StateText(*world_), straight.at(target)) << "seek to " << target;
    for (std::uint64_t n = 1; n <= 3 && !pb_.finished; ++n) {
      StepReplayFrame(world_, &pb_, &latch_);
      ASSERT_EQ(StateText(*world_), straight.at(target + n)) << "frame " << target + n;
    }
  }
}

}  // namespace
