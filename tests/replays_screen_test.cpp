// The boards screen's Replays page: the save folder's replays listed newest
// first with the reason beside any that cannot be played here, and in the
// game: reached from the boards, a chosen replay played to its end and the
// page back, with nothing the player keeps changed. Also what My runs says
// while online play is off.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/boards_play.h"
#include "app/main_loop.h"
#include "app/replay.h"
#include "app/settings.h"
#include "core/input.h"
#include "data/replay_file.h"
#include "platform/headless.h"
#include "platform/input.h"
#include "scene_test_support.h"
#include "test_support.h"
#include "view/boards_scene.h"
#include "view/lettering.h"
#include "view/replays_scene.h"
#include "view/title_scene.h"
#include "world/data_fingerprint.h"
#include "world/world.h"

namespace {

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

Replay Short(bool practice, int stage, std::int32_t score, ReplayEnding ending) {
  Replay r;
  r.gameVersion = GameVersion();
  r.dataFingerprint = EditDataFingerprint();
  r.practice = practice;
  r.stage = stage;
  r.finalScore = score;
  r.ending = ending;
  for (int f = 0; f < 3600; ++f) {
    AppendReplayFrame(&r, static_cast<ReplayKeys>(f / 100 % 2));
  }
  return r;
}

// ---- The list ----

TEST(ReplaysList, NewestFirstWithEveryFileThatCannotPlayListedAndWhy) {
  ScopedTempDir dir("korvane-replays");
  const std::filesystem::path folder = dir.Path() / "replays";
  const std::string good = EncodeReplay(Short(true, 1, 500, ReplayEnding::PracticeClear));
  Replay otherVersion = Short(true, 2, 700, ReplayEnding::GameOver);
  otherVersion.gameVersion = "0.9.0";
  Replay otherData = Short(true, 3, 800, ReplayEnding::Quit);
  otherData.dataFingerprint ^= 1;
  std::string damaged = good;
  damaged[damaged.size() / 2] ^= 0x40;
  WriteBytes(folder / "20261201-100000-stage1.kvr", good);
  WriteBytes(folder / "20261203-090000-game.kvr",
             EncodeReplay(Short(false, 1, 900, ReplayEnding::GameOver)));
  // The second run of a kind to end in one second: the later of the two.
  WriteBytes(folder / "20261203-090000-game~2.kvr",
             EncodeReplay(Short(false, 1, 901, ReplayEnding::AllClear)));
  WriteBytes(folder / "20261202-120000-stage2.kvr", EncodeReplay(otherVersion));
  WriteBytes(folder / "20261204-000000-stage3.kvr", EncodeReplay(otherData));
  WriteBytes(folder / "20261205-000000-game.kvr", "notes, not a replay");
  WriteBytes(folder / "20261206-000000-game.kvr", good.substr(0, good.size() - 9));
  WriteBytes(folder / "20261207-000000-stage1.kvr", damaged);
  // Not the game's naming: the file's own time places it (here: oldest).
  WriteBytes(folder / "copied.kvr", good);
  std::filesystem::last_write_time(
      folder / "copied.kvr",
      std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 3));
  // Not replays at all: passed over.
  WriteBytes(folder / "readme.txt", "x");
  std::filesystem::create_directories(folder / "old.kvr");

  int unlisted = -1;
  std::string problem;
  const std::vector<ReplayListing> list = ListReplays(folder.string(), &unlisted, &problem);
  EXPECT_EQ("", problem);
  EXPECT_EQ(0, unlisted);
  struct Expect {
    const char* file;
    const char* row;     // the row's last column
    const char* reason;  // part of the reason in full; "" for a playable one
    const char* kind;
    int score;
  };
  const Expect expected[] = {
      {"20261207-000000-stage1.kvr", "damaged", "checksum does not match", "", 0},
      {"20261206-000000-game.kvr", "damaged", "cut short", "", 0},
      {"20261205-000000-game.kvr", "not a replay", "not a Korvane replay", "", 0},
      {"20261204-000000-stage3.kvr", "other stage data", "other stage data", "Stage 3", 800},
      {"20261203-090000-game~2.kvr", "all clear", "", "Whole game", 901},
      {"20261203-090000-game.kvr", "game over", "", "Whole game", 900},
      {"20261202-120000-stage2.kvr", "Korvane 0.9.0", "recorded by Korvane 0.9.0", "Stage 2", 700},
      {"20261201-100000-stage1.kvr", "practice clear", "", "Stage 1", 500},
      {"copied.kvr", "practice clear", "", "Stage 1", 500},
  };
  ASSERT_EQ(std::size(expected), list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Expect& e = expected[i];
    const ReplayListing& got = list[i];
    SCOPED_TRACE(e.file);
    EXPECT_EQ(e.file, got.file);
    EXPECT_EQ(e.row, ReplayRowState(got));
    EXPECT_EQ(e.kind, ReplayKindTitle(got));
    EXPECT_EQ(e.score, got.score);
    const std::string detail = ReplayDetail(got);
    EXPECT_TRUE(Has(detail, got.file)) << detail;
    if (*e.reason == '\0') {
      EXPECT_EQ("", got.reason);
      EXPECT_TRUE(Has(detail, "1:00 of play")) << detail;
    } else {
      EXPECT_TRUE(Has(got.reason, e.reason)) << got.reason;
      EXPECT_TRUE(Has(detail, "cannot be played here: " + got.reason)) << detail;
    }
  }
  // The name's time, in UTC, is the date shown.
  EXPECT_EQ(1796119200LL, list[7].when);
  EXPECT_EQ("2026-12-01 10:00", ReplayDateText(list[7].when));

  // No folder yet: no replays, and nothing wrong.
  EXPECT_TRUE(ListReplays((dir.Path() / "none").string(), &unlisted, &problem).empty());
  EXPECT_EQ("", problem);
}

TEST(ReplaysList, OnlyTheGamesOwnNamesGiveATime) {
  struct Case {
    const char* name;
    bool dated;
    long long when;
  };
  const Case cases[] = {
      {"20261201-100000-stage1.kvr", true, 1796119200LL},
      {"20261201-100000-game~12.kvr", true, 1796119200LL},
      {"20261301-100000-game.kvr", false, 0},  // no month 13
      {"20260230-100000-game.kvr", false, 0},  // no 30 February
      {"20261201-250000-game.kvr", false, 0},
      {"20261201100000-game.kvr", false, 0},
      {"run.kvr", false, 0},
  };
  for (const Case& c : cases) {
    long long when = 0;
    EXPECT_EQ(c.dated, ReplayNameTime(c.name, &when)) << c.name;
    if (c.dated) {
      EXPECT_EQ(c.when, when) << c.name;
    }
  }
}

TEST(ReplaysPage, MyRunsOfflineSaysHowToGoOnlineAndTheKeysAreAsBound) {
  ResetInputState();
  BoardsScene scene;
  scene.board = kMyRunsPage;
  const std::string off = BoardsStatusLine(scene);
  for (const char* part :
       {"online play is off", "Online play", "options screen", "online = yes", "next start"}) {
    EXPECT_TRUE(Has(off, part)) << part << " in: " << off;
  }
  scene.onlineNextStart = true;
  EXPECT_TRUE(Has(BoardsStatusLine(scene), "on from the next start")) << BoardsStatusLine(scene);
  // Offline the other pages stay reachable, and the foot says with which keys.
  keyBindings.left = 0x1E;  // A
  std::string hint = BoardsFooterHint(scene);
  EXPECT_TRUE(Has(hint, "A/Right page")) << hint;

  // The Replays page works offline and names its keys as bound.
  scene.board = kReplaysPage;
  scene.replays.list.resize(1);
  keyBindings.shot = scenetest::kKeyC;
  hint = BoardsFooterHint(scene);
  EXPECT_TRUE(Has(hint, "C play")) << hint;
  EXPECT_TRUE(Has(hint, "Esc back")) << hint;
  EXPECT_LE(TextWidth(hint, TextSize::Body), kHintWidth) << hint;
  padPresent = 1;
  padBindings.shot = kPadButtonY;
  hint = BoardsFooterHint(scene);
  EXPECT_EQ(0u, hint.find("Pad: ")) << hint;
  EXPECT_TRUE(Has(hint, "Y play")) << hint;
  EXPECT_TRUE(Has(hint, "B back")) << hint;
  EXPECT_FALSE(Has(hint, "C play")) << hint;
  EXPECT_LE(TextWidth(hint, TextSize::Body), kHintWidth) << hint;
  ResetInputState();
}

// ---- In the game ----

// Every file under `root` that is not a link, with its bytes.
std::map<std::string, std::string> FilesUnder(const std::filesystem::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.is_regular_file() && !entry.is_symlink()) {
      files[entry.path().lexically_relative(root).string()] = ReadBytes(entry.path());
    }
  }
  return files;
}

class ReplaysInTheGame : public scenetest::GameTest {
 protected:
  void SetUp() override {
    // The real stage data, so the played run scores: not skipped without it.
    ASSERT_TRUE(StartGame()) << "no game directory at " << KORVANE_GAME_DIR;
  }
  void TearDown() override {
    GameTest::TearDown();
    SetRankingsWritable(true);
  }

  bool Frame(std::vector<int> keys = {}) {
    HeadlessReleaseAllKeys();
    for (int key : keys) {
      HeadlessSetKey(key, true);
    }
    return RunFrame(app_);
  }
  // A key pressed for one frame and let go.
  void Tap(int key) {
    ASSERT_TRUE(Frame({key}));
    ASSERT_TRUE(Frame());
  }
};

TEST_F(ReplaysInTheGame, AChosenReplayPlaysToItsEndAndThePageComesBackWithNothingChanged) {
  // A short practice recorded in this session, as the game records a run.
  scenetest::BeginRecordedPractice(app_, "run.kvr");
  for (int f = 0; f < 900; ++f) {
    ASSERT_TRUE(Frame({kKeyZ, f % 120 < 60 ? kKeyUp : kKeyDown}));
  }
  const std::string recordedEnd = scenetest::WorldState(*app_);
  ReplayQuit(app_);
  app_->replay->recordRuns = false;
  const std::string bytes = ReadBytes("run.kvr");
  Replay recorded;
  std::string error;
  ASSERT_TRUE(ParseReplay(bytes, &recorded, &error)) << error;
  ASSERT_GT(recorded.finalScore, 0) << "a run that scores shows a replay played off by a frame";
  EnterTitle(app_->title);
  app_->scene = SceneId::Title;

  const std::filesystem::path replays = game_->dir().path() / "save" / "replays";
  std::string damaged = bytes;
  damaged[damaged.size() / 2] ^= 0x10;
  WriteBytes(replays / "20261211-080000-stage1.kvr", damaged);
  WriteBytes(replays / "20261210-120000-stage1.kvr", bytes);
  std::filesystem::remove("run.kvr");
  app_->settingsPath = (game_->dir().path() / "settings.cfg").string();
  WriteBytes(app_->settingsPath, UpdateSettingsText("", *app_->settings));
  const std::string settingsBefore = UpdateSettingsText("", *app_->settings);
  const std::map<std::string, std::string> before = FilesUnder(game_->dir().path());

  // B for the boards, Left from the whole game round to Replays.
  ASSERT_TRUE(Frame());
  Tap(kKeyB);
  ASSERT_EQ(SceneId::Boards, app_->scene);
  Tap(kKeyLeft);
  const BoardsScene& boards = *app_->boards;
  ASSERT_EQ(kReplaysPage, boards.board);
  ASSERT_EQ(2u, boards.replays.list.size()) << BoardsStatusLine(boards);
  EXPECT_EQ("20261211-080000-stage1.kvr", boards.replays.list[0].file);
  EXPECT_EQ("damaged", ReplayRowState(boards.replays.list[0]));
  EXPECT_EQ("20261210-120000-stage1.kvr", boards.replays.list[1].file);
  EXPECT_EQ("", BoardsStatusLine(boards));

  // The damaged one says why and plays nothing.
  testing::internal::CaptureStderr();
  Tap(kKeyZ);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(SceneId::Boards, app_->scene);
  EXPECT_FALSE(app_->replay->playing);
  const std::string said = BoardsStatusLine(boards);
  EXPECT_TRUE(Has(said, "Cannot play 20261211-080000-stage1.kvr: it is damaged")) << said;
  EXPECT_TRUE(Has(err, "cannot play the replay")) << err;

  // The next one plays, as recorded, to its end, and the page comes back.
  Tap(kKeyDown);
  EXPECT_EQ("", BoardsStatusLine(boards)) << "a key clears the last refusal";
  testing::internal::CaptureStderr();
  ASSERT_TRUE(Frame({kKeyZ}));
  ASSERT_EQ(SceneId::Play, app_->scene);
  ASSERT_TRUE(app_->replay->playing);
  int frames = 0;
  while (app_->scene == SceneId::Play && frames < 2000) {
    // The viewer's game keys do not reach the run (the arrows steer the
    // watching itself).
    ASSERT_TRUE(Frame({kKeyX, kKeyZ}));
    ++frames;
  }
  err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(SceneId::Boards, app_->scene);
  EXPECT_FALSE(app_->replay->playing);
  EXPECT_EQ(recordedEnd, scenetest::WorldState(*app_));
  EXPECT_EQ(static_cast<int>(ReplayFrameCount(recorded)), frames);
  const std::string score = std::to_string(recorded.finalScore);
  EXPECT_TRUE(Has(err, "korvane: watched the replay 20261210-120000-stage1.kvr: final score " +
                           score + " (recorded " + score + ")"))
      << err;
  EXPECT_EQ(kReplaysPage, boards.board);
  EXPECT_EQ(1, boards.replays.cursor) << "back on the row that was chosen";

  // Watching wrote nothing: rankings, replays, outbox, settings.
  ASSERT_TRUE(Frame());
  EXPECT_EQ(before, FilesUnder(game_->dir().path()));
  EXPECT_EQ(settingsBefore, UpdateSettingsText("", *app_->settings));

  // The screen goes on, and Escape leaves it for the title.
  Tap(kKeyEscape);
  EXPECT_EQ(SceneId::Title, app_->scene);
}

}  // namespace
