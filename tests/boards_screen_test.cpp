// The boards screen: how its rows are merged, how it moves between boards
// and periods, what it shows when a read fails or the server is busy (the
// online client against a scripted peer on 127.0.0.1), which replays it
// refuses, and in the game: opened from the title, left with Escape or the
// pad, a chosen replay watched and the screen back when it ends.
// tests/online/ drives it against a real korvane-server.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/boards_play.h"
#include "app/main_loop.h"
#include "app/replay.h"
#include "core/globals.h"
#include "core/input.h"
#include "data/replay_file.h"
#include "data/score_table.h"
#include "online/client.h"
#include "online/run_log.h"
#include "online/token_file.h"
#include "platform/headless.h"
#include "platform/input.h"
#include "platform/window.h"
#include "play/playback.h"
#include "scene_test_support.h"
#include "scripted_peer.h"
#include "test_support.h"
#include "view/boards_scene.h"
#include "view/lettering.h"
#include "view/title_scene.h"
#include "world/data_fingerprint.h"
#include "world/world.h"

namespace {

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

BoardEntry Entry(int rank, std::int64_t player, std::int64_t run = 0) {
  BoardEntry e;
  e.rank = rank;
  e.playerId = player;
  e.name = "P" + std::to_string(player);
  e.score = 100000 - rank;
  e.runId = run != 0 ? run : player * 10;
  return e;
}

// Entries of consecutive ranks, the player at each rank being 1000 + rank.
std::vector<BoardEntry> Ranks(int from, int to) {
  std::vector<BoardEntry> entries;
  for (int r = from; r <= to; ++r) {
    entries.push_back(Entry(r, 1000 + r));
  }
  return entries;
}

// ---- Rows ----

TEST(BoardsRows, TopTenAndOwnPlaceMergeByRankWithoutDuplicates) {
  struct Case {
    const char* name;
    std::vector<BoardEntry> top;
    std::vector<BoardEntry> around;
    std::int64_t me;
    std::vector<int> ranks;  // of the rows, in order
    int ownRank;             // 0: no own row
    int gapBefore;           // rank of the row after a gap; 0: none
  };
  std::vector<BoardEntry> changed = Ranks(1, 10);
  changed[4] = Entry(5, 7, 70);  // the player at 5 in the top read...
  std::vector<BoardEntry> improved = {Entry(2, 1002), Entry(3, 7, 71), Entry(4, 1004)};
  const std::vector<Case> cases = {
      {"far down the board",
       Ranks(1, 10),
       Ranks(40, 44),
       1042,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 40, 41, 42, 43, 44},
       42,
       40},
      {"inside the top ten",
       Ranks(1, 10),
       Ranks(2, 6),
       1004,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
       4,
       0},
      {"just below it",
       Ranks(1, 10),
       Ranks(9, 13),
       1011,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13},
       11,
       0},
      {"not on the board", Ranks(1, 3), {}, 77, {1, 2, 3}, 0, 0},
      {"never registered", Ranks(1, 3), Ranks(1, 3), 0, {1, 2, 3}, 0, 0},
      {"a short board", Ranks(1, 2), Ranks(1, 2), 1002, {1, 2}, 2, 0},
      // ...and better placed by the time the page around them was read:
      // one row per player, the top's.
      {"the board changed between the reads",
       changed,
       improved,
       7,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
       5,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<BoardRow> rows = MergeBoardRows(c.top, c.around, c.me);
    std::vector<int> ranks;
    std::set<std::int64_t> players;
    int own = 0;
    int gap = 0;
    for (const BoardRow& row : rows) {
      ranks.push_back(row.entry.rank);
      EXPECT_TRUE(players.insert(row.entry.playerId).second)
          << "player " << row.entry.playerId << " twice";
      if (row.own) {
        EXPECT_EQ(0, own) << "two own rows";
        own = row.entry.rank;
        EXPECT_EQ(c.me, row.entry.playerId);
      }
      if (row.afterGap) {
        EXPECT_EQ(0, gap) << "two gaps";
        gap = row.entry.rank;
      }
    }
    EXPECT_EQ(c.ranks, ranks);
    EXPECT_EQ(c.ownRank, own);
    EXPECT_EQ(c.gapBefore, gap);
  }
}

TEST(BoardsRows, APageLoadsOnceBothReadsAreInAndFailsOnlyWithoutItsTop) {
  Board top;
  top.entries = Ranks(1, 3);
  Board around;
  around.entries = Ranks(2, 3);
  const Board none;

  // Either order; the page waits for both.
  for (bool aroundFirst : {false, true}) {
    BoardPage page;
    page.load = BoardLoad::Loading;
    TakeBoardAnswer(&page, aroundFirst, FetchState::Done, aroundFirst ? around : top, "", 1003);
    EXPECT_EQ(BoardLoad::Loading, page.load);
    TakeBoardAnswer(&page, !aroundFirst, FetchState::Done, aroundFirst ? top : around, "", 1003);
    EXPECT_EQ(BoardLoad::Loaded, page.load);
    ASSERT_EQ(3u, page.rows.size());
    EXPECT_TRUE(page.rows[2].own);
  }

  // The player's own place failing still shows the board, with the reason.
  BoardsScene scene;
  scene.online = true;
  BoardPage& page = scene.pages[0][0];
  TakeBoardAnswer(&page, false, FetchState::Done, top, "", 5);
  TakeBoardAnswer(&page, true, FetchState::Failed, none, "cannot register \"Ann\": no", 5);
  EXPECT_EQ(BoardLoad::Loaded, page.load);
  EXPECT_EQ(3u, page.rows.size());
  EXPECT_EQ("", BoardsStatusLine(scene));
  EXPECT_TRUE(Has(OwnPlaceLine(scene), "cannot register \"Ann\": no")) << OwnPlaceLine(scene);

  // Without the top there is no board to show.
  page = BoardPage{};
  TakeBoardAnswer(&page, true, FetchState::Done, around, "", 5);
  TakeBoardAnswer(&page, false, FetchState::Failed, none, "the server answered 500: oops", 5);
  EXPECT_EQ(BoardLoad::Failed, page.load);
  EXPECT_TRUE(page.rows.empty());
  EXPECT_TRUE(Has(BoardsStatusLine(scene), "cannot be read: the server answered 500: oops"))
      << BoardsStatusLine(scene);
  EXPECT_EQ("", OwnPlaceLine(scene));

  // An empty board, and a player with no entry on it.
  page = BoardPage{};
  TakeBoardAnswer(&page, false, FetchState::Done, none, "", 5);
  TakeBoardAnswer(&page, true, FetchState::Done, none, "", 5);
  EXPECT_TRUE(Has(BoardsStatusLine(scene), "No runs")) << BoardsStatusLine(scene);
  EXPECT_TRUE(Has(OwnPlaceLine(scene), "no run on this board")) << OwnPlaceLine(scene);
}

// ---- The screen against a scripted server ----

std::string BoardJson(const std::string& kind, const std::vector<BoardEntry>& entries) {
  std::string json = R"({"kind":")" + kind + R"(","period":"all","entries":[)";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const BoardEntry& e = entries[i];
    json += (i > 0 ? "," : "") + std::string(R"({"rank":)") + std::to_string(e.rank) +
            R"(,"playerId":)" + std::to_string(e.playerId) + R"(,"name":")" + e.name +
            R"(","score":)" + std::to_string(e.score) + R"(,"runId":)" + std::to_string(e.runId) +
            R"(,"submittedAt":"2026-12-14T01:00:00.000Z"})";
  }
  return json + "]}";
}

class BoardsScreen : public ::testing::Test {
 protected:
  void TearDown() override {
    if (client_ != nullptr) {
      CloseBoards(&scene_, client_);
      StopOnline(client_);
    }
  }

  // A client on `url` that is player 42 there already.
  void Connect(const std::string& url) {
    std::string error;
    ASSERT_TRUE(WriteTokenFile(Folder() + "/online-token", {url, 42, std::string(64, 'a')}, &error))
        << error;
    OnlineConfig config;
    config.server = url;
    config.name = "Tester";
    config.tokenPath = Folder() + "/online-token";
    config.sendOutboxAtStart = false;
    config.connectSeconds = 2.0;
    config.requestSeconds = 10.0;
    config.runLogPath = Folder() + "/online-runs";
    client_ = StartOnline(config);
    OpenBoards(&scene_, client_);
  }

  std::string Folder() const { return dir_.Path().string(); }

  // Frames without keys until `done`, or about 15 s.
  template <typename Done>
  bool FramesUntil(Done done) {
    for (int i = 0; i < 3000; ++i) {
      if (done()) {
        return true;
      }
      UpdateBoards(&scene_, client_, BoardsKeys{});
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  }

  bool Loaded() {
    return FramesUntil([this] { return CurrentPage(scene_).load == BoardLoad::Loaded; });
  }

  void Press(BoardsKeys keys) { UpdateBoards(&scene_, client_, keys); }

  ScopedTempDir dir_{"korvane-boards"};
  BoardsScene scene_;
  OnlineClient* client_ = nullptr;
};

BoardsKeys Key(bool BoardsKeys::*which) {
  BoardsKeys keys;
  keys.*which = true;
  return keys;
}

TEST_F(BoardsScreen, LeftRightSwitchBoardsSwordSwitchesPeriodEachPageReadOnce) {
  ScriptedPeer peer(false);
  for (const char* kind : api::kBoardKinds) {
    const std::string line = std::string("GET /api/v1/boards/") + kind;
    for (int i = 0; i < 2; ++i) {  // two periods
      peer.Script(line, 200, BoardJson(kind, Ranks(1, 10)));
      peer.Script(line, 200, BoardJson(kind, Ranks(40, 44)));
    }
  }
  Connect(peer.Url());
  EXPECT_TRUE(scene_.settling);
  ASSERT_TRUE(Loaded()) << BoardsStatusLine(scene_);
  EXPECT_EQ(0, scene_.board);
  EXPECT_EQ(15u, CurrentPage(scene_).rows.size());
  // The top of the board, then the page around player 42.
  const std::vector<ScriptedPeer::Seen> first = peer.Requests();
  ASSERT_EQ(2u, first.size());
  EXPECT_EQ("/api/v1/boards/game?period=all&limit=10", first[0].target);
  EXPECT_EQ("/api/v1/boards/game?period=all&limit=5&around=42", first[1].target);

  // Rows: down to the last, no further; up to the first, no further.
  for (int i = 0; i < 20; ++i) {
    Press(Key(&BoardsKeys::down));
  }
  EXPECT_EQ(14, scene_.cursor);
  for (int i = 0; i < 20; ++i) {
    Press(Key(&BoardsKeys::up));
  }
  EXPECT_EQ(0, scene_.cursor);
  Press(Key(&BoardsKeys::down));

  // Right through every board, My runs and Replays and round to the
  // first; left wraps back.
  const int expected[] = {1, 2, 3, kMyRunsPage, kReplaysPage, 0};
  for (int board : expected) {
    Press(Key(&BoardsKeys::right));
    EXPECT_EQ(board, scene_.board);
    EXPECT_EQ(0, scene_.cursor) << "a new board starts at its top";
    if (OnBoardPage(scene_)) {
      ASSERT_TRUE(Loaded()) << api::kBoardKinds[board] << ": " << BoardsStatusLine(scene_);
    }
  }
  Press(Key(&BoardsKeys::left));
  EXPECT_EQ(kReplaysPage, scene_.board);
  Press(Key(&BoardsKeys::left));
  EXPECT_EQ(kMyRunsPage, scene_.board);
  Press(Key(&BoardsKeys::left));
  EXPECT_EQ(3, scene_.board);
  Press(Key(&BoardsKeys::period));
  EXPECT_EQ(1, scene_.period);
  ASSERT_TRUE(Loaded()) << BoardsStatusLine(scene_);
  Press(Key(&BoardsKeys::period));
  EXPECT_EQ(0, scene_.period);

  // Four boards all-time and stage 3 this week: five pages, two reads each;
  // going back to a page read already asks nothing again.
  for (int i = 0; i < 40; ++i) {  // time for any stray read to arrive
    Press(BoardsKeys{});
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const std::vector<ScriptedPeer::Seen> seen = peer.Requests();
  EXPECT_EQ(10u, seen.size());
  int weekly = 0;
  for (const ScriptedPeer::Seen& s : seen) {
    weekly += Has(s.target, "period=week") ? 1 : 0;
  }
  EXPECT_EQ(2, weekly);
  EXPECT_TRUE(Has(seen.back().target, "/api/v1/boards/stage3?period=week")) << seen.back().target;

  EXPECT_FALSE(scene_.leave);
  Press(Key(&BoardsKeys::back));
  EXPECT_TRUE(scene_.leave);
}

// My runs: the client's list as it stands, each run's standing in a word
// in its row and in full below; only an accepted run is watched.
TEST_F(BoardsScreen, MyRunsShowsTheClientsListAsItStands) {
  const std::string reason =
      "The replay was recorded with stage data this server does not serve (the edit files "
      "differ).";
  std::vector<LoggedRun> runs(3);
  runs[0] = {"a.kvr",
             "game",
             48210,
             "2026-12-14 18:40",
             RunStanding::Queued,
             0,
             0,
             "127.0.0.1:8080 cannot be reached: Connection refused"};
  runs[1] = {"b.kvr", "stage2", 9000, "2026-12-14 18:30", RunStanding::Rejected, 31, 0, reason};
  runs[2] = {"c.kvr", "stage1", 7000, "2026-12-14 18:20", RunStanding::Accepted, 30, 4, ""};
  std::string error;
  ASSERT_TRUE(WriteRunLog(Folder() + "/online-runs", runs, &error)) << error;
  ScriptedPeer peer(false);
  peer.Script("GET /api/v1/boards/game", 200, BoardJson("game", Ranks(1, 3)));
  peer.Script("GET /api/v1/boards/game", 200, BoardJson("game", Ranks(1, 3)));
  Connect(peer.Url());
  ASSERT_TRUE(Loaded());
  // Left from the whole game: Replays, then My runs.
  Press(Key(&BoardsKeys::left));
  Press(Key(&BoardsKeys::left));
  ASSERT_EQ(kMyRunsPage, scene_.board);
  ASSERT_EQ(3u, scene_.myRuns.size());
  EXPECT_EQ("", BoardsStatusLine(scene_));
  EXPECT_EQ("", OwnPlaceLine(scene_));
  EXPECT_EQ("kept to send", MyRunState(scene_.myRuns[0]));
  Press(Key(&BoardsKeys::down));
  EXPECT_EQ(1, scene_.cursor);
  EXPECT_EQ("rejected", MyRunState(scene_.myRuns[1]));
  EXPECT_TRUE(Has(MyRunDetail(scene_.myRuns[1]), "Run 31 was rejected: " + reason))
      << MyRunDetail(scene_.myRuns[1]);
  Press(Key(&BoardsKeys::choose));
  EXPECT_EQ(0, scene_.replayTicket) << "a rejected run has no replay on the server";
  Press(Key(&BoardsKeys::down));
  EXPECT_EQ("accepted, place 4", MyRunState(scene_.myRuns[2]));
  EXPECT_TRUE(Has(MyRunDetail(scene_.myRuns[2]), "place 4 on the Stage 1 board"))
      << MyRunDetail(scene_.myRuns[2]);
  Press(Key(&BoardsKeys::down));
  EXPECT_EQ(2, scene_.cursor) << "no further than the last run";
  peer.Script("GET /api/v1/runs/30/replay", 404, R"({"error":"no such run"})");
  Press(Key(&BoardsKeys::choose));
  EXPECT_NE(0, scene_.replayTicket) << "an accepted run can be watched";
  EXPECT_TRUE(Has(BoardsStatusLine(scene_), "replay of run 30")) << BoardsStatusLine(scene_);
  SetDrawCallRecording(true);
  DrawBoards(&scene_);
  SetDrawCallRecording(false);
}

TEST(BoardsMyRuns, EveryStandingIsSaidAndFits) {
  const std::string longReason(150, 'x');
  const struct {
    LoggedRun run;
    const char* row;
    const char* detail;
  } cases[] = {
      {{"k", "game", 1, "d", RunStanding::Queued, 0, 0, "no server"},
       "kept to send",
       "Kept to send, at the next start or within minutes: no server"},
      {{"k", "game", 1, "d", RunStanding::Sending, 0, 0, ""}, "sending...", "on its way"},
      {{"k", "game", 1, "d", RunStanding::Checking, 9, 0, ""},
       "checking...",
       "Run 9 is with the server"},
      {{"k", "stage3", 1, "d", RunStanding::Accepted, 9, 12, ""},
       "accepted, place 12",
       "Run 9 was accepted: place 12 on the Stage 3 board."},
      {{"k", "game", 1, "d", RunStanding::Accepted, 9, 0, ""}, "accepted", "Run 9 was accepted."},
      {{"k", "game", 1, "d", RunStanding::Rejected, 9, 0, ""},
       "rejected",
       "Run 9 was rejected: the server gave no reason."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.row, MyRunState(c.run));
    EXPECT_TRUE(Has(MyRunDetail(c.run), c.detail)) << MyRunDetail(c.run);
  }
}

TEST(BoardsHints, TheFootNamesTheKeysAsBoundAndThePadApart) {
  ResetInputState();
  BoardsScene scene;
  scene.online = true;
  scene.pages[0][0].load = BoardLoad::Loaded;
  keyBindings.shot = scenetest::kKeyC;
  std::string hint = BoardsFooterHint(scene);
  EXPECT_TRUE(Has(hint, "C watch")) << hint;
  EXPECT_FALSE(Has(hint, "Z")) << hint;
  EXPECT_LE(TextWidth(hint, TextSize::Body), kHintWidth) << hint;
  padPresent = 1;
  padBindings.shot = kPadButtonX;
  hint = BoardsFooterHint(scene);
  EXPECT_EQ(0u, hint.find("Pad: ")) << hint;
  EXPECT_TRUE(Has(hint, "X watch")) << hint;
  EXPECT_LE(TextWidth(hint, TextSize::Body), kHintWidth) << hint;
  scene.board = kMyRunsPage;
  hint = BoardsFooterHint(scene);
  EXPECT_TRUE(Has(hint, " run")) << hint;
  EXPECT_LE(TextWidth(hint, TextSize::Body), kHintWidth) << hint;
  ResetInputState();

  // Online play turned on since the start is not called off.
  BoardsScene offline;
  EXPECT_TRUE(Has(BoardsStatusLine(offline), "online play is off")) << BoardsStatusLine(offline);
  offline.onlineNextStart = true;
  EXPECT_TRUE(Has(BoardsStatusLine(offline), "next start")) << BoardsStatusLine(offline);
  EXPECT_FALSE(Has(BoardsStatusLine(offline), "off")) << BoardsStatusLine(offline);
}

TEST_F(BoardsScreen, TheFrameItOpensTakesNoKeys) {
  OpenBoards(&scene_, nullptr);
  Press(Key(&BoardsKeys::back));
  EXPECT_FALSE(scene_.leave) << "the key that opened the screen must not close it";
  Press(Key(&BoardsKeys::right));
  EXPECT_EQ(1, scene_.board);
  // Offline, every board says why it is empty, and nothing is chosen.
  EXPECT_TRUE(Has(BoardsStatusLine(scene_), "Offline")) << BoardsStatusLine(scene_);
  Press(Key(&BoardsKeys::choose));
  EXPECT_EQ(0, scene_.replayTicket);
  ReturnToBoards(&scene_);
  Press(Key(&BoardsKeys::back));
  EXPECT_FALSE(scene_.leave);
  Press(Key(&BoardsKeys::back));
  EXPECT_TRUE(scene_.leave);
}

TEST_F(BoardsScreen, AFailedReadIsShownWithItsReasonAndReadAgainOnChoose) {
  ScriptedPeer peer(false);
  peer.Script("GET /api/v1/boards/game", 500, R"({"error":"the database is away"})");
  peer.Script("GET /api/v1/boards/game", 200, BoardJson("game", Ranks(1, 1)));
  peer.Script("GET /api/v1/boards/game", 200, BoardJson("game", Ranks(1, 2)));
  peer.Script("GET /api/v1/boards/game", 200, BoardJson("game", Ranks(2, 2)));
  Connect(peer.Url());
  ASSERT_TRUE(FramesUntil([this] { return CurrentPage(scene_).load == BoardLoad::Failed; }));
  EXPECT_TRUE(Has(BoardsStatusLine(scene_), "answered 500: the database is away"))
      << BoardsStatusLine(scene_);
  Press(Key(&BoardsKeys::choose));
  ASSERT_TRUE(Loaded()) << BoardsStatusLine(scene_);
  EXPECT_EQ(2u, CurrentPage(scene_).rows.size());
}

TEST_F(BoardsScreen, AnUnreachableServerIsNamed) {
  int port = 0;
  {
    ScriptedPeer gone(false);
    port = std::stoi(gone.Url().substr(gone.Url().rfind(':') + 1));
  }
  Connect("http://127.0.0.1:" + std::to_string(port));
  ASSERT_TRUE(FramesUntil([this] { return CurrentPage(scene_).load == BoardLoad::Failed; }));
  EXPECT_TRUE(Has(BoardsStatusLine(scene_), "cannot be reached")) << BoardsStatusLine(scene_);
  // Choosing on a failed board reads it again; it fails again, no crash.
  Press(Key(&BoardsKeys::choose));
  EXPECT_EQ(0, scene_.replayTicket);
  EXPECT_NE(BoardLoad::Failed, CurrentPage(scene_).load);
  ASSERT_TRUE(FramesUntil([this] { return CurrentPage(scene_).load == BoardLoad::Failed; }));
}

TEST_F(BoardsScreen, ABusyServerIsWaitedOutAsItSaysAndTheScreenSaysSo) {
  ScriptedPeer peer(false);
  peer.Script("GET /api/v1/boards/game", 429, R"({"error":"slow down"})", "Retry-After: 2\r\n");
  peer.Script("GET /api/v1/boards/game", 200, BoardJson("game", Ranks(1, 4)));
  peer.Script("GET /api/v1/boards/game", 200, BoardJson("game", Ranks(1, 4)));
  Connect(peer.Url());
  ASSERT_TRUE(FramesUntil([this] { return scene_.busySeconds > 0.0; }));
  const auto busyAt = std::chrono::steady_clock::now();
  EXPECT_TRUE(Has(BoardsStatusLine(scene_), "busy: asking again in 2 s"))
      << BoardsStatusLine(scene_);
  EXPECT_NE(BoardLoad::Failed, CurrentPage(scene_).load);
  ASSERT_TRUE(Loaded()) << BoardsStatusLine(scene_);
  EXPECT_GE(std::chrono::steady_clock::now() - busyAt, std::chrono::milliseconds(1500));
  EXPECT_EQ(4u, CurrentPage(scene_).rows.size());
  EXPECT_EQ(3u, peer.Requests().size()) << "the busy read is asked once more, after the wait";
}

TEST_F(BoardsScreen, FramesGoOnWhileTheServerHangs) {
  ScriptedPeer peer(true);
  Connect(peer.Url());
  for (int i = 0; i < 2000 && peer.Requests().empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_FALSE(peer.Requests().empty());
  // Had a frame waited on the network, it would return only once released.
  for (int frame = 0; frame < 600; ++frame) {
    Press(Key(frame % 2 == 0 ? &BoardsKeys::right : &BoardsKeys::period));
  }
  EXPECT_FALSE(peer.Released());
  while (!OnBoardPage(scene_)) {
    Press(Key(&BoardsKeys::right));
  }
  EXPECT_EQ("Loading...", BoardsStatusLine(scene_));
  EXPECT_TRUE(BoardsAwaitingAnswers(scene_, client_));
}

// ---- Replays ----

TEST(BoardsReplays, OnlyAReplayThisGameCanPlayIsWatched) {
  Replay good;
  good.gameVersion = GameVersion();
  good.dataFingerprint = EditDataFingerprint();
  good.practice = true;
  good.stage = 1;
  AppendReplayFrame(&good, 0);
  Replay otherVersion = good;
  otherVersion.gameVersion = "0.9.0";
  Replay otherData = good;
  otherData.dataFingerprint ^= 1;
  struct Case {
    const char* name;
    FetchState state;
    std::string bytes;
    const char* error;
    bool watched;
    const char* reason;
  };
  const Case cases[] = {
      {"this game's", FetchState::Done, EncodeReplay(good), "", true, ""},
      {"another version", FetchState::Done, EncodeReplay(otherVersion), "", false,
       "recorded by Korvane 0.9.0"},
      {"other stage data", FetchState::Done, EncodeReplay(otherData), "", false,
       "other stage data"},
      {"damaged", FetchState::Done, "no replay at all", "", false, "damaged"},
      {"not downloaded", FetchState::Failed, "", "the server answered 404: no such run", false,
       "cannot be downloaded: the server answered 404: no such run"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoardsScene scene;
    scene.online = true;
    scene.chosen = Entry(3, 8, 55);
    scene.chosen.name = "Ann";
    testing::internal::CaptureStderr();
    EXPECT_EQ(c.watched, TakeReplayAnswer(&scene, c.state, c.bytes, c.error));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(c.watched, scene.watchReady);
    if (c.watched) {
      EXPECT_EQ("", scene.notice);
      EXPECT_EQ(good.gameVersion, scene.watch.gameVersion);
      continue;
    }
    EXPECT_TRUE(Has(scene.notice, "run 55 by Ann")) << scene.notice;
    EXPECT_TRUE(Has(scene.notice, c.reason)) << scene.notice;
    EXPECT_EQ(scene.notice, BoardsStatusLine(scene));
    if (c.state == FetchState::Done) {
      // Refused here: named on stderr too (a failed download is named by
      // the online client).
      EXPECT_TRUE(Has(err, "korvane: cannot watch run 55 by Ann")) << err;
      EXPECT_TRUE(Has(err, c.reason)) << err;
    }
  }
}

// ---- In the game ----

constexpr unsigned kB = 1u << kPadButtonB;
constexpr unsigned kY = 1u << kPadButtonY;
constexpr unsigned kBack = 1u << kPadButtonBack;

TEST(BoardsKeys, APadButtonBoundToPlayDoesNotLeadTheScreens) {
  ResetInputState();
  InputReading reading{};
  reading.padButtons = kB | kY | kBack;
  ApplyInput(reading);
  EXPECT_EQ(1, padMenuHeld.east);
  EXPECT_EQ(1, padMenuHeld.north);
  EXPECT_EQ(1, padMenuHeld.back);
  ApplyInput(reading);
  EXPECT_EQ(2, padMenuHeld.north);
  // Sword on Y and pause on Back: those buttons do that alone.
  padBindings.sword = kPadButtonY;
  padBindings.pause = kPadButtonBack;
  ApplyInput(reading);
  EXPECT_EQ(3, padMenuHeld.east);
  EXPECT_EQ(0, padMenuHeld.north);
  EXPECT_EQ(0, padMenuHeld.back);
  ResetInputState();
}

using scenetest::WorldState;

class BoardsInTheGame : public scenetest::GameTest {
 protected:
  void SetUp() override {
    // The real stage data, so the watched run scores: not skipped without it.
    ASSERT_TRUE(StartGame()) << "no game directory at " << KORVANE_GAME_DIR;
  }
  void TearDown() override {
    GameTest::TearDown();
    SetRankingsWritable(true);
  }

  // One frame with these keys and pad buttons (bit b for SDL's button b)
  // held; false once the loop ended.
  bool Frame(std::vector<int> keys = {}, int pads = 0, unsigned buttons = 0) {
    HeadlessReleaseAllKeys();
    for (int key : keys) {
      HeadlessSetKey(key, true);
    }
    HeadlessSetPads(pads, 0);
    HeadlessSetPadButtons(buttons);
    return RunFrame(app_);
  }

  // A short practice recorded in this session, as a replay to watch.
  Replay RecordedRun() {
    scenetest::BeginRecordedPractice(app_, "run.kvr");
    // Through the intro and the first waves, firing and weaving.
    for (int f = 0; f < 900; ++f) {
      std::vector<int> keys = {kKeyZ};
      keys.push_back(f % 120 < 60 ? kKeyUp : kKeyDown);
      EXPECT_TRUE(Frame(keys));
    }
    recordedEnd_ = WorldState(*app_);
    ReplayQuit(app_);
    app_->replay->recordRuns = false;
    Replay replay;
    std::string error;
    EXPECT_TRUE(LoadReplayFile("run.kvr", &replay, &error)) << error;
    EnterTitle(app_->title);
    app_->scene = SceneId::Title;
    return replay;
  }

  // The boards screen with `replay` downloaded and ready, as a choice leaves it.
  void ReadyToWatch(const Replay& replay) {
    OpenBoardsScreen(app_);
    app_->boards->chosen = Entry(1, 8, 55);
    app_->boards->chosen.name = "Ann";
    app_->boards->watch = replay;
    app_->boards->watchReady = true;
    ASSERT_TRUE(Frame());
    ASSERT_EQ(SceneId::Play, app_->scene);
    ASSERT_TRUE(app_->replay->playing);
  }

  std::string recordedEnd_;  // the World and its clock after the recorded run's last frame
};

TEST_F(BoardsInTheGame, BOrThePadsYOpensItAndEscapeBOrBackLeaveItTheTitleAsItWas) {
  // The title's cursor on area select, as a player may leave it.
  for (int f = 0; f < 100; ++f) {
    ASSERT_TRUE(Frame());
  }
  ASSERT_TRUE(Frame({kKeyDown}));
  ASSERT_EQ(kTitleAreaSelect, app_->title->cursor);

  struct Case {
    const char* name;
    std::vector<int> openKeys;
    unsigned openPad;
    std::vector<int> leaveKeys;
    unsigned leavePad;
  };
  const Case cases[] = {
      {"B, then Escape", {kKeyB}, 0, {kKeyEscape}, 0},
      {"B, then B", {kKeyB}, 0, {kKeyB}, 0},
      {"the pad's Y, then its B", {}, kY, {}, kB},
      {"the pad's Y, then Back", {}, kY, {}, kBack},
      {"the pad's Y, then Y", {}, kY, {}, kY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Frame({}, 1, 0));
    ASSERT_TRUE(Frame(c.openKeys, 1, c.openPad));
    ASSERT_EQ(SceneId::Boards, app_->scene);
    // Held on, the key that opened it does not close it.
    for (int f = 0; f < 5; ++f) {
      ASSERT_TRUE(Frame(c.openKeys, 1, c.openPad));
    }
    ASSERT_EQ(SceneId::Boards, app_->scene);
    ASSERT_TRUE(Frame({}, 1, 0));
    EXPECT_TRUE(Has(BoardsStatusLine(*app_->boards), "Offline")) << "no client: offline";
    ASSERT_TRUE(Frame(c.leaveKeys, 1, c.leavePad)) << "the game goes on";
    EXPECT_EQ(SceneId::Title, app_->scene);
    EXPECT_EQ(kTitleAreaSelect, app_->title->cursor);
    EXPECT_EQ(0, app_->title->inAreaSelect);
    EXPECT_EQ(-1, app_->title->chosenItem);
  }
  // On the title, Escape still ends the game at once.
  ASSERT_TRUE(Frame());
  EXPECT_FALSE(Frame({kKeyEscape}));
}

TEST_F(BoardsInTheGame, AWatchedReplayPlaysToItsScoreAndComesBackToTheBoards) {
  const Replay replay = RecordedRun();
  ReadyToWatch(replay);
  testing::internal::CaptureStderr();
  int frames = 0;
  ASSERT_GT(replay.finalScore, 0) << "a run that scores shows a replay played off by a frame";
  while (app_->scene == SceneId::Play && frames < 2000) {
    // The viewer's own game keys do not reach the run (the arrows steer
    // the watching itself).
    ASSERT_TRUE(Frame({kKeyZ, kKeyX}));
    ++frames;
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(SceneId::Boards, app_->scene);
  EXPECT_FALSE(app_->replay->playing);
  // Frame for frame the run that was recorded, to the clock: not merely
  // the same score.
  EXPECT_EQ(recordedEnd_, WorldState(*app_));
  EXPECT_EQ(static_cast<int>(ReplayFrameCount(replay)), frames);
  const std::string score = std::to_string(replay.finalScore);
  EXPECT_TRUE(Has(
      err, "korvane: watched run 55 by Ann: final score " + score + " (recorded " + score + ")"))
      << err;
  EXPECT_FALSE(Has(err, "did not play as recorded")) << err;
  // The rankings are the player's again, and the screen goes on.
  ASSERT_TRUE(Frame());
  ASSERT_TRUE(Frame({kKeyEscape}));
  EXPECT_EQ(SceneId::Title, app_->scene);
}

TEST_F(BoardsInTheGame, EscapeOrThePadsBOrBackLeaveAWatchedReplayNotTheGame) {
  const Replay replay = RecordedRun();
  struct Case {
    const char* name;
    std::vector<int> keys;
    unsigned padMask;
    bool paused;
  };
  const Case cases[] = {
      {"Escape", {kKeyEscape}, 0, false},
      {"the pad's B", {}, kB, false},
      {"the pad's Back", {}, kBack, false},
      {"Escape while paused", {kKeyEscape}, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReadyToWatch(replay);
    for (int f = 0; f < 30; ++f) {
      ASSERT_TRUE(Frame({}, 1, 0));
    }
    if (c.paused) {
      ASSERT_TRUE(Frame({kKeyP}, 1, 0));
      ASSERT_TRUE(app_->paused);
    }
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Frame(c.keys, 1, c.padMask)) << "the game goes on";
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(SceneId::Boards, app_->scene);
    EXPECT_FALSE(app_->paused);
    EXPECT_FALSE(app_->replay->playing);
    EXPECT_TRUE(Has(err, "stopped watching run 55 by Ann")) << err;
    // Still held, the key does not leave the boards too.
    for (int f = 0; f < 3; ++f) {
      ASSERT_TRUE(Frame(c.keys, 1, c.padMask));
    }
    EXPECT_EQ(SceneId::Boards, app_->scene);
    ASSERT_TRUE(Frame({}, 1, 0));
    app_->scene = SceneId::Title;
  }
}

}  // namespace
