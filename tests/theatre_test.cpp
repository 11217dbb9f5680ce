// Watching a replay in the running game: the theatre's keys pause, step,
// jump, change the speed and go to the ends, each landing on the very frame
// a straight run of the replay shows at that point; and watching leaves the
// rankings, the replays folder and the settings as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "app/replay.h"
#include "app/settings.h"
#include "app/theatre.h"
#include "core/input.h"
#include "data/replay_file.h"
#include "platform/headless.h"
#include "platform/input.h"
#include "platform/window.h"
#include "play/playback.h"
#include "scene_test_support.h"
#include "view/lettering.h"
#include "view/result_scene.h"

namespace {

using scenetest::WorldState;

constexpr int kKeyH = 0x23;
constexpr int kKeyI = 0x17;
constexpr int kKeyHome = 0xC7;
constexpr int kKeyEnd = 0xCF;
constexpr int kKeyT = 0x14;

// Every file under `folder` with its bytes.
std::map<std::string, std::string> Files(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      files[entry.path().string()] = bytes.str();
    }
  }
  return files;
}

class Theatre : public scenetest::GameTest {
 protected:
  void SetUp() override {
    scenetest::GameTest::SetUp();
    if (IsSkipped()) {
      return;
    }
    std::string error;
    ASSERT_TRUE(LoadReplayFile(std::string(KORVANE_SOURCE_DIR) + "/tests/replays/stage1.kvr",
                               &replay_, &error))
        << error;
    // The straight run: every frame's state, from the frame loop itself.
    // Nothing is drawn: drawing changes nothing in the World.
    app_->drawWorld = false;
    ASSERT_TRUE(StartPlayback(app_, replay_, &error)) << error;
    straight_.push_back(WorldState(*app_));
    bool running = true;
    while (running) {
      running = Frame({});
      straight_.push_back(WorldState(*app_));
    }
    ASSERT_TRUE(StartGame());
    app_->drawWorld = false;
    ASSERT_TRUE(StartPlayback(app_, replay_, &error)) << error;
  }

  bool Frame(const std::vector<int>& keys) {
    HeadlessReleaseAllKeys();
    for (int key : keys) {
      HeadlessSetKey(key, true);
    }
    return RunFrame(app_);
  }

  void ShutDownGame() {
    ShutDown(app_);
    game_->app = nullptr;
    app_ = nullptr;
  }

  std::uint64_t At() const { return app_->replay->framesPlayed; }

  // The World stands where the straight run stood after `frames` frames.
  void ExpectAtStraight(std::uint64_t frames, const char* what) {
    ASSERT_EQ(At(), frames) << what;
    ASSERT_LT(frames, straight_.size()) << what;
    EXPECT_EQ(WorldState(*app_), straight_[frames]) << what;
  }

  Replay replay_;
  std::vector<std::string> straight_;
};

TEST_F(Theatre, EveryControlLandsOnTheStraightRunsFrame) {
  const std::uint64_t length = app_->replay->theatre.seek.length;
  ASSERT_GT(length, 1000u);
  for (int f = 0; f < 700; ++f) {
    ASSERT_TRUE(Frame({}));
  }
  ExpectAtStraight(700, "played at 1x");

  ASSERT_TRUE(Frame({kKeyLeft}));
  ExpectAtStraight(700 - kTheatreJumpFrames + 1, "5 s back, and that frame played");
  ASSERT_TRUE(Frame({}));
  ASSERT_TRUE(Frame({kKeyRight}));
  ExpectAtStraight(700 + 3, "5 s forward, and that frame played");

  ASSERT_TRUE(Frame({kKeyP}));
  EXPECT_TRUE(app_->paused);
  for (int f = 0; f < 5; ++f) {
    ASSERT_TRUE(Frame({}));
  }
  ExpectAtStraight(703, "paused: nothing moves");
  ASSERT_TRUE(Frame({kKeyLeft}));
  ExpectAtStraight(702, "one frame back");
  ASSERT_TRUE(Frame({}));
  ASSERT_TRUE(Frame({kKeyLeft}));
  ExpectAtStraight(701, "another frame back");
  ASSERT_TRUE(Frame({}));
  ASSERT_TRUE(Frame({kKeyRight}));
  ExpectAtStraight(702, "one frame forward");
  // Held, Left runs back along the bar, ever faster.
  for (int f = 0; f < 80; ++f) {
    ASSERT_TRUE(Frame({kKeyLeft}));
  }
  EXPECT_LT(At(), 702u - 60u);
  ExpectAtStraight(At(), "after running back");
  ASSERT_TRUE(Frame({kKeyEnd}));
  ExpectAtStraight(length - 1, "End: the last frame before the end");
  ASSERT_TRUE(Frame({kKeyHome}));
  ExpectAtStraight(0, "Home: the first frame");

  // Speeds: each Up doubles, each Down halves, from 1/4x to 16x.
  ASSERT_TRUE(Frame({kKeyP}));
  EXPECT_FALSE(app_->paused);
  const struct {
    int key;
    int speed;
    std::uint64_t framesIn8;
  } speeds[] = {{kKeyUp, 3, 16},  {kKeyUp, 4, 32},   {kKeyUp, 5, 64},   {kKeyUp, 6, 128},
                {kKeyUp, 6, 128}, {kKeyDown, 5, 64}, {kKeyDown, 4, 32}, {kKeyDown, 3, 16},
                {kKeyDown, 2, 8}, {kKeyDown, 1, 4},  {kKeyDown, 0, 2},  {kKeyDown, 0, 2}};
  for (const auto& s : speeds) {
    ASSERT_TRUE(Frame({s.key}));
    ASSERT_TRUE(Frame({}));
    EXPECT_EQ(app_->replay->theatre.speed, s.speed);
    const std::uint64_t before = At();
    for (int f = 0; f < 8; ++f) {
      ASSERT_TRUE(Frame({}));
    }
    EXPECT_EQ(At() - before, s.framesIn8) << TheatreSpeedName(s.speed);
    ExpectAtStraight(At(), TheatreSpeedName(s.speed));
  }
}

TEST_F(Theatre, WatchingChangesNoRankingReplayOrSettingButTheTwoDisplays) {
  EXPECT_EQ(static_cast<std::size_t>(Settings().replaySnapshotMegabytes),
            kDefaultSnapshotMegabytes);
  const std::filesystem::path save = std::filesystem::current_path() / "save";
  const std::map<std::string, std::string> before = Files(save);
  const Settings settingsBefore = *app_->settings;
  ASSERT_FALSE(app_->replay->theatre.showInput);
  ASSERT_FALSE(app_->replay->theatre.showHitCircle);
  const std::vector<std::vector<int>> keys = {
      {kKeyI}, {}, {kKeyH}, {}, {kKeyP}, {kKeyLeft}, {}, {kKeyRight}, {kKeyP}, {kKeyUp}, {}};
  for (const std::vector<int>& k : keys) {
    ASSERT_TRUE(Frame(k));
  }
  EXPECT_TRUE(app_->replay->theatre.showInput);
  EXPECT_TRUE(app_->replay->theatre.showHitCircle);
  // To the end: the game ends with the replay, as `korvane --replay` does.
  bool running = true;
  for (int f = 0; f < 20000 && running; ++f) {
    running = Frame({});
  }
  EXPECT_FALSE(running);
  std::string summary;
  EXPECT_TRUE(PlaybackMatches(*app_, &summary)) << summary;
  EXPECT_EQ(Files(save), before);
  Settings expected = settingsBefore;
  expected.replayInputDisplay = true;
  expected.replayHitCircle = true;
  EXPECT_EQ(FormatSettings(*app_->settings), FormatSettings(expected));
}

// Taken over at a paused frame, the ship is the player's from exactly that
// state; the run is recorded with the replay's frames before it, says where
// it branched from, plays back as recorded, and writes no ranking.
TEST_F(Theatre, TakingOverPlaysOnFromThatFrameAndRecordsABranchedReplay) {
  const std::filesystem::path save = std::filesystem::current_path() / "save";
  const std::map<std::string, std::string> before = Files(save);
  app_->replay->recordFile = "branch.kvr";
  for (int f = 0; f < 500; ++f) {
    ASSERT_TRUE(Frame({}));
  }
  ASSERT_TRUE(Frame({kKeyP}));
  ASSERT_TRUE(Frame({kKeyT}));
  EXPECT_FALSE(app_->replay->playing);
  EXPECT_TRUE(app_->replay->recording);
  EXPECT_FALSE(app_->paused);
  ExpectAtStraight(500, "the state taken over");
  // The player's keys move the ship now; the replay's no longer do.
  const double y = app_->world->player.y;
  for (int f = 0; f < 40; ++f) {
    ASSERT_TRUE(Frame({kKeyUp, kKeyZ}));
  }
  EXPECT_LT(app_->world->player.y, y);
  for (int f = 0; f < 300; ++f) {
    ASSERT_TRUE(Frame({kKeyDown, kKeyZ}));
  }
  EXPECT_FALSE(Frame({kKeyEscape}));
  ShutDownGame();

  Replay branch;
  std::string error;
  ASSERT_TRUE(LoadReplayFile("branch.kvr", &branch, &error)) << error;
  EXPECT_EQ(branch.branchFrame, 500u);
  EXPECT_EQ(branch.branchSource, ReplayChecksum(replay_));
  EXPECT_EQ(ReplayFrameCount(branch), 500u + 40u + 300u);
  // Its first 500 frames are the replay's.
  Replay prefix = branch;
  Replay source = replay_;
  const auto firstFrames = [](const Replay& r, std::uint64_t n) {
    std::vector<ReplayKeys> keys;
    for (const ReplayRun& run : r.runs) {
      for (std::uint32_t i = 0; i < run.frames && keys.size() < n; ++i) {
        keys.push_back(run.keys);
      }
    }
    return keys;
  };
  EXPECT_EQ(firstFrames(branch, 500), firstFrames(replay_, 500));
  EXPECT_NE(firstFrames(branch, 840), firstFrames(replay_, 840));
  EXPECT_EQ(Files(save), before) << "a practice from a replay writes no ranking";

  ASSERT_TRUE(StartGame());
  PlayReplayResult result;
  PlayReplay(app_->world, branch, ReplayFrameCount(branch), &result);
  EXPECT_TRUE(result.matches) << result.summary << result.error;
}

// At any speed, watching reads the keys at once after the present: nothing
// steers the ship, and a late read's thin margin before the present made
// frames late at 16x. Taking over reads late again, once the play's own
// frames have been measured: sixteen replay frames stepped in one say nothing
// of them. Paced at 60 Hz, as in a window.
TEST_F(Theatre, WatchingReadsTheKeysAtOnceAndTakingOverReadsThemLateAgain) {
  ASSERT_TRUE(StartGame(/*paced=*/true));
  app_->drawWorld = false;
  std::string error;
  ASSERT_TRUE(StartPlayback(app_, replay_, &error)) << error;
  app_->replay->theatre.speed = kTheatreNormalSpeed + 2;
  for (int f = 0; f < 60; ++f) {
    ASSERT_TRUE(Frame({}));
    ASSERT_EQ(InputLeadSeconds(), 0.0) << "watching, frame " << f;
  }
  ASSERT_TRUE(Frame({kKeyP}));
  ASSERT_TRUE(Frame({kKeyT}));
  ASSERT_FALSE(app_->replay->playing);
  for (int f = 0; f < 25; ++f) {
    ASSERT_TRUE(Frame({}));
    ASSERT_EQ(InputLeadSeconds(), 0.0) << "the play's frames still being measured, frame " << f;
  }
  int lateReads = 0;
  for (int f = 0; f < 60; ++f) {
    ASSERT_TRUE(Frame({}));
    lateReads += InputLeadSeconds() > 0.0 ? 1 : 0;
  }
  EXPECT_GT(lateReads, 30) << "the late read is back in play";
}

// A practice taken over in the replay's last frames clears as the replay
// did, and its result screen says it is a practice from a replay.
TEST_F(Theatre, APracticeFromAReplaySaysSoOnItsResultScreen) {
  ASSERT_EQ(replay_.ending, ReplayEnding::PracticeClear);
  app_->replay->recordFile = "branch.kvr";
  ASSERT_TRUE(Frame({kKeyP}));
  ASSERT_TRUE(Frame({kKeyEnd}));
  ASSERT_TRUE(Frame({kKeyT}));
  ASSERT_TRUE(app_->replay->recording);
  for (int f = 0; f < 5 && app_->scene == SceneId::Play; ++f) {
    ASSERT_TRUE(Frame({}));
  }
  ASSERT_EQ(app_->scene, SceneId::Result);
  EXPECT_EQ(app_->result->note, kPracticeFromReplayNote);
  EXPECT_LE(TextWidth(app_->result->note, TextSize::Body), 630) << "it fits the screen";
  Replay branch;
  std::string error;
  ASSERT_TRUE(LoadReplayFile("branch.kvr", &branch, &error)) << error;
  EXPECT_EQ(branch.ending, ReplayEnding::PracticeClear);
  EXPECT_EQ(branch.branchFrame, ReplayFrameCount(replay_) - 1);
  // The next result screen, of a run of the player's own, says nothing.
  OpenResult(app_->result, 1);
  EXPECT_EQ(app_->result->note, "");
}

}  // namespace
