// Recording a run and playing it back in-process: the held-frame counters
// run frame for frame as they did, with and without a joypad, and a replay
// that cannot be played is refused before anything changes.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "app/replay.h"
#include "core/globals.h"
#include "core/input.h"
#include "data/replay_file.h"
#include "data/save_folder.h"
#include "data/score_table.h"
#include "platform/headless.h"
#include "platform/input.h"
#include "platform/window.h"
#include "scene_test_support.h"
#include "test_support.h"
#include "world/world.h"

namespace {

// One frame of scripted input: keyboard keys down and the pad's mask.
struct Frame {
  std::vector<int> keys;
  int pad;
};

// What a frame left behind: every game key's counter and the ship.
struct Seen {
  std::array<int, kGameKeyCount> counters;
  double x, y;
  int flowState;
  bool operator==(const Seen&) const = default;
};

Seen Look(const App& app) {
  Seen seen{};
  for (int k = 0; k < kGameKeyCount; ++k) {
    seen.counters[static_cast<std::size_t>(k)] = keyHeld[kGameKeyCodes[k]];
  }
  seen.x = app.world->player.x;
  seen.y = app.world->player.y;
  seen.flowState = app.world->flowState;
  return seen;
}

class ReplayRun : public ::testing::Test {
 protected:
  void TearDown() override {
    Stop();
    SetRankingsWritable(true);
  }

  void Start(int pads) {
    Stop();
    app_ = scenetest::StartHeadless(pads);
  }

  void Stop() {
    if (app_ != nullptr) {
      ShutDown(app_);
      app_ = nullptr;
    }
  }

  void BeginRecordedPractice() { scenetest::BeginRecordedPractice(app_, "run.kvr"); }

  std::vector<Seen> Play(const std::vector<Frame>& frames, int pads) {
    std::vector<Seen> seen;
    for (const Frame& f : frames) {
      HeadlessReleaseAllKeys();
      for (int key : f.keys) {
        HeadlessSetKey(key, true);
      }
      HeadlessSetPads(pads, f.pad);
      EXPECT_TRUE(RunFrame(app_));
      seen.push_back(Look(*app_));
    }
    return seen;
  }

  std::vector<Seen> PlayBack(const std::string& path) {
    Replay replay;
    std::string error;
    EXPECT_TRUE(LoadReplayFile(path, &replay, &error)) << error;
    EXPECT_TRUE(StartPlayback(app_, replay, &error)) << error;
    std::vector<Seen> seen;
    // The viewer's own keys must not reach the run.
    HeadlessSetKey(kKeyZ, true);
    HeadlessSetPads(0, kPadButton1);
    while (RunFrame(app_)) {
      seen.push_back(Look(*app_));
    }
    if (app_->replay->finished) {
      seen.push_back(Look(*app_));
    }
    return seen;
  }

  ScopedTempDir dir_{"korvane-replay-run"};
  App* app_ = nullptr;
};

// Held Z from the title, a pad that takes over, both held together (the
// counter climbs by two), the keyboard alone (ignored with a pad), Enter.
std::vector<Frame> PadScript() {
  std::vector<Frame> frames;
  for (int f = 0; f < 400; ++f) {
    Frame frame{{}, 0};
    if (f < 30 || (f >= 100 && f < 160)) {
      frame.keys.push_back(kKeyZ);
    }
    if (f >= 60 && f < 160) {
      frame.pad |= kPadButton1 | kPadRight;
    }
    if (f >= 200 && f < 260) {
      frame.keys.push_back(kKeyDown);
      frame.pad |= f % 3 == 0 ? kPadDown : 0;
    }
    if (f >= 300 && f < 310) {
      frame.keys.push_back(kKeyEnter);
      frame.pad |= kPadButton3 | kPadUp | kPadLeft;
    }
    frames.push_back(frame);
  }
  return frames;
}

TEST_F(ReplayRun, CountersAndShipFollowTheRecordWithAPad) {
  Start(1);
  ASSERT_EQ(padPresent, 1);
  HeadlessSetKey(kKeyZ, true);
  HeadlessSetPads(1, kPadButton1);
  ASSERT_TRUE(RunFrame(app_));  // counters already running as the run begins
  BeginRecordedPractice();
  const std::vector<Seen> recorded = Play(PadScript(), 1);
  Stop();  // quitting ends the recorded run
  ASSERT_TRUE(std::filesystem::exists("run.kvr"));

  Start(0);  // no pad now: the replay brings its own
  const std::vector<Seen> played = PlayBack("run.kvr");
  ASSERT_EQ(played.size(), recorded.size());
  for (std::size_t f = 0; f < recorded.size(); ++f) {
    ASSERT_TRUE(played[f] == recorded[f]) << "frame " << f + 1;
  }
  EXPECT_GT(recorded[150].counters[4], 100) << "the shot counter ran at two a frame";
  std::string summary;
  EXPECT_TRUE(PlaybackMatches(*app_, &summary)) << summary;
}

TEST_F(ReplayRun, CountersAndShipFollowTheRecordFromTheKeyboard) {
  Start(0);
  BeginRecordedPractice();
  std::vector<Frame> frames;
  for (int f = 0; f < 300; ++f) {
    Frame frame{{}, 0};
    if (f % 7 < 4) {
      frame.keys.push_back(kKeyZ);
    }
    if (f > 100 && f < 220) {
      frame.keys.push_back(f < 160 ? kKeyRight : kKeyDown);
    }
    if (f % 50 == 0) {
      frame.keys.push_back(kKeyX);
    }
    frames.push_back(frame);
  }
  const std::vector<Seen> recorded = Play(frames, 0);
  Stop();
  Start(1);  // a pad at playback time changes nothing
  const std::vector<Seen> played = PlayBack("run.kvr");
  ASSERT_EQ(played.size(), recorded.size());
  for (std::size_t f = 0; f < recorded.size(); ++f) {
    ASSERT_TRUE(played[f] == recorded[f]) << "frame " << f + 1;
  }
  EXPECT_NE(recorded.back().x, recorded.front().x) << "the ship moved";
}

TEST_F(ReplayRun, ASecondRunOfASessionPlaysBackInAFreshOne) {
  Start(0);
  // A first run, not recorded, leaves the scenery scrolled and may end just
  // after a swing: the next run inherits both.
  StartPractice(app_->world, 3);
  app_->scene = SceneId::Play;
  std::vector<Frame> first;
  for (int f = 0; f < 250; ++f) {
    first.push_back({f % 40 < 8 ? std::vector<int>{kKeyX} : std::vector<int>{}, 0});
  }
  Play(first, 0);
  ASSERT_NE(app_->world->backdrop.layerOffsets[0], 0);
  BeginRecordedPractice();
  std::vector<Frame> second;
  for (int f = 0; f < 250; ++f) {
    second.push_back({f % 30 < 6 ? std::vector<int>{kKeyX, kKeyUp} : std::vector<int>{kKeyZ}, 0});
  }
  const std::vector<Seen> recorded = Play(second, 0);
  const int offset = app_->world->backdrop.layerOffsets[0];
  Stop();

  Start(0);
  const std::vector<Seen> played = PlayBack("run.kvr");
  ASSERT_EQ(played.size(), recorded.size());
  for (std::size_t f = 0; f < recorded.size(); ++f) {
    ASSERT_TRUE(played[f] == recorded[f]) << "frame " << f + 1;
  }
  EXPECT_EQ(app_->world->backdrop.layerOffsets[0], offset) << "the scenery scrolled the same";
}

TEST_F(ReplayRun, ARunBegunFromTheTitleIsSavedInTheReplayFolder) {
  SetSaveFolder("save");
  Start(0);
  app_->replay->recordRuns = true;
  // Start is the first item: press Z once the menu has faded in and wait
  // for the fade-out.
  int frame = 0;
  while (app_->scene == SceneId::Title && frame < 400) {
    HeadlessReleaseAllKeys();
    if (frame == 120) {
      HeadlessSetKey(kKeyZ, true);
    }
    ASSERT_TRUE(RunFrame(app_));
    ++frame;
  }
  ASSERT_EQ(app_->scene, SceneId::Play);
  ASSERT_TRUE(app_->replay->recording);
  HeadlessReleaseAllKeys();
  for (int i = 0; i < 30; ++i) {
    ASSERT_TRUE(RunFrame(app_));
  }
  Stop();
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator("save/replays")) {
    files.push_back(entry.path());
  }
  ASSERT_EQ(files.size(), 1u);
  EXPECT_NE(files[0].filename().string().find("-game.kvr"), std::string::npos) << files[0];
  Replay replay;
  std::string error;
  ASSERT_TRUE(LoadReplayFile(files[0].string(), &replay, &error)) << error;
  EXPECT_FALSE(replay.practice);
  EXPECT_EQ(replay.ending, ReplayEnding::Quit);
  EXPECT_EQ(ReplayFrameCount(replay), 30u);
  EXPECT_EQ(replay.gameVersion, GameVersion());
}

TEST_F(ReplayRun, PlaybackKeepsTheRankingsAsTheyWere) {
  Start(0);
  Replay replay;
  replay.gameVersion = GameVersion();
  replay.dataFingerprint = EditDataFingerprint();
  replay.practice = true;
  replay.runs = {{0, 5}};
  std::string error;
  ASSERT_TRUE(StartPlayback(app_, replay, &error)) << error;
  RegisterScore(999, 1);
  ScoreTable table;
  LoadScoreTable(&table, 1);
  EXPECT_EQ(table.scores[0], -1);
}

TEST_F(ReplayRun, AnotherVersionOrOtherStageDataIsRefusedUntouched) {
  Start(0);
  Replay replay;
  replay.gameVersion = "0.0.1";
  replay.dataFingerprint = EditDataFingerprint();
  replay.runs = {{0, 5}};
  std::string error;
  EXPECT_FALSE(StartPlayback(app_, replay, &error));
  EXPECT_NE(error.find("recorded by Korvane 0.0.1; this is Korvane"), std::string::npos) << error;
  replay.gameVersion = GameVersion();
  replay.dataFingerprint ^= 1;
  EXPECT_FALSE(StartPlayback(app_, replay, &error));
  EXPECT_NE(error.find("other stage data"), std::string::npos) << error;
  EXPECT_EQ(app_->scene, SceneId::Title);
  EXPECT_FALSE(app_->replay->playing);
}

}  // namespace
