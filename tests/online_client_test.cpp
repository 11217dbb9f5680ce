// The online layer without a real server: response parsing, the outbox, the
// token file, and the client's worker against a scripted HTTP peer on
// 127.0.0.1 (tests/online/ runs it against the real server).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "data/replay_file.h"
#include "online/client.h"
#include "online/outbox.h"
#include "online/response.h"
#include "online/run_log.h"
#include "online/token_file.h"
#include "scripted_peer.h"

namespace fs = std::filesystem;

namespace {

// Makes an empty folder under the system temp directory, named after the test and this process id.
// A folder left by an earlier run with the same name is removed first.
std::string ScratchFolder(const char* name) {
  const fs::path dir = fs::temp_directory_path() /
                       ("korvane-online-" + std::string(name) + "-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir.string();
}

// Encodes a one-frame practice replay of stage 1. Different seeds give different bytes, so the
// outbox test gets two separate files from seeds 1 and 2.
std::string SomeReplay(int seed) {
  Replay r;
  r.gameVersion = "1.0.0";
  r.seed = static_cast<unsigned>(seed);
  r.practice = true;
  r.stage = 1;
  AppendReplayFrame(&r, 0);
  return EncodeReplay(r);
}

// ---- Reading the server's answers ----

TEST(OnlineResponse, RunRecordsAreReadOrRefusedWhole) {
  struct Case {
    const char* body;
    bool ok;
    const char* status;
    const char* reason;
  };
  // ok says whether ParseRunRecord should succeed. The refused bodies are an unknown status, a
  // string runId, a missing runId, a top-level array, an HTML page and an empty body.
  const Case cases[] = {
      {R"({"runId": 7, "status": "pending"})", true, "pending", ""},
      {R"({"runId":7,"playerId":2,"name":"Ann","kind":"stage1","status":"accepted",)"
       R"("reason":null,"score":1200,"frames":600,"ending":"game over",)"
       R"("submittedAt":"2026-12-14T01:00:00.000Z"})",
       true, "accepted", ""},
      // The server says a pending run has not ended yet with a null.
      {R"({"runId": 7, "status": "pending", "ending": null, "reason": null})", true, "pending", ""},
      {R"({"runId": 7, "status": "rejected", "reason": "does not play back as recorded"})", true,
       "rejected", "does not play back as recorded"},
      // A rejection is always explained to the player, even when the server is silent.
      {R"({"runId": 7, "status": "rejected", "reason": null})", true, "rejected",
       "the server gave no reason"},
      {R"({"runId": 7, "status": "lost"})", false, "", ""},
      {R"({"runId": "7", "status": "pending"})", false, "", ""},
      {R"({"status": "pending"})", false, "", ""},
      {R"([1, 2])", false, "", ""},
      {"<html>502 Bad Gateway</html>", false, "", ""},
      {"", false, "", ""},
  };
  for (const Case& c : cases) {
    RunRecord run;
    std::string error;
    // Each case uses a fresh RunRecord, so a field left unset by one body cannot come from an
    // earlier case.
    EXPECT_EQ(c.ok, ParseRunRecord(c.body, &run, &error)) << c.body;
    if (c.ok) {
      EXPECT_EQ(7, run.runId) << c.body;
      EXPECT_EQ(c.status, run.status) << c.body;
      EXPECT_EQ(c.reason, run.reason) << c.body;
    } else {
      // Every refusal must also fill error, so the player is always told why.
      EXPECT_FALSE(error.empty()) << c.body;
    }
  }
  // A second pass checks the optional fields of the full record (case 1). It also checks that a
  // null ending (case 2) reads as an empty string.
  RunRecord full;
  std::string error;
  ASSERT_TRUE(ParseRunRecord(cases[1].body, &full, &error));
  EXPECT_EQ(1200, full.score);
  EXPECT_EQ("stage1", full.kind);
  EXPECT_EQ(600, full.frames);
  EXPECT_EQ("game over", full.ending);
  RunRecord pending;
  ASSERT_TRUE(ParseRunRecord(cases[2].body, &pending, &error));
  EXPECT_EQ("", pending.ending);
}

TEST(OnlineResponse, BoardsAndRegistrations) {
  Board board;
  std::string error;
  // The second entry has no submittedAt, and the board still reads. Entries keep the order they
  // have in the body.
  ASSERT_TRUE(ParseBoard(R"({"kind":"game","period":"week","entries":[)"
                         R"({"rank":1,"playerId":4,"name":"Bo","score":900,"runId":12,)"
                         R"("submittedAt":"x"},{"rank":2,"playerId":5,"name":"Cy","score":800,)"
                         R"("runId":13}]})",
                         &board, &error))
      << error;
  ASSERT_EQ(2u, board.entries.size());
  EXPECT_EQ("week", board.period);
  EXPECT_EQ(2, board.entries[1].rank);
  EXPECT_EQ(13, board.entries[1].runId);
  EXPECT_EQ("Cy", board.entries[1].name);

  // The board must be refused whole when entries is missing, when a rank is 0, when an entry has
  // no name, or when an entry is not an object.
  const char* badBoards[] = {
      R"({"kind":"game","period":"all"})",
      R"({"kind":"game","period":"all","entries":[{"rank":0,"playerId":1,"name":"A","score":1,"runId":1}]})",
      R"({"kind":"game","period":"all","entries":[{"rank":1,"playerId":1,"score":1,"runId":1}]})",
      R"({"kind":"game","period":"all","entries":[3]})",
  };
  for (const char* body : badBoards) {
    EXPECT_FALSE(ParseBoard(body, &board, &error)) << body;
  }

  Registration reg;
  // A registration needs a nonzero playerId and a non-empty token.
  EXPECT_TRUE(ParseRegistration(R"({"playerId": 3, "token": "0a1b2c"})", &reg, &error));
  EXPECT_EQ(3, reg.playerId);
  // A token goes into a header line: anything that could end or add one is refused.
  const char* badTokens[] = {
      R"({"playerId": 3, "token": "ab\r\nX-Evil: 1"})",
      R"({"playerId": 3, "token": ""})",
      R"({"playerId": 0, "token": "ab"})",
      R"({"playerId": 3})",
  };
  // Refused: a token holding CR LF, an empty token, playerId 0, and a body with no token at all.
  for (const char* body : badTokens) {
    EXPECT_FALSE(ParseRegistration(body, &reg, &error)) << body;
  }

  // ErrorSentence takes the error field from a JSON body and gives "" for a body that is not JSON.
  EXPECT_EQ("queue full", ErrorSentence(R"({"error": "queue full"})"));
  EXPECT_EQ("", ErrorSentence("Service Unavailable"));
}

// Only delta-seconds are accepted, with surrounding spaces and CR LF allowed. Large values are
// capped at 3600, so 99999999999 gives 3600. Words, empty text, negatives and the HTTP-date form
// give -1.
TEST(OnlineResponse, RetryAfterSecondsOnly) {
  const std::pair<const char*, int> cases[] = {
      {" 7\r\n", 7}, {"0", 0}, {"120", 120}, {" 99999999999\r\n", 3600},
      {"soon", -1},  {"", -1}, {"-3", -1},   {"Wed, 21 Oct 2026 07:28:00 GMT", -1},
  };
  for (const auto& [text, seconds] : cases) {
    EXPECT_EQ(seconds, ParseRetryAfter(text)) << text;
  }
}

// ---- The outbox and the token file ----

TEST(OnlineOutbox, KeepsEachRunOnceAndMovesDamagedFilesAside) {
  const std::string folder = ScratchFolder("outbox");
  const std::string a = SomeReplay(1);
  const std::string b = SomeReplay(2);
  std::string pathA, pathA2, pathB, error;
  ASSERT_TRUE(AddToOutbox(folder, a, &pathA, &error)) << error;
  // Adding the same bytes a second time returns the first path, so a run is kept once even if it
  // is submitted twice.
  ASSERT_TRUE(AddToOutbox(folder, a, &pathA2, &error)) << error;
  ASSERT_TRUE(AddToOutbox(folder, b, &pathB, &error)) << error;
  EXPECT_EQ(pathA, pathA2);
  // Half-written files and the damaged folder are no runs to send.
  std::ofstream(folder + "/x.kvr.tmp") << "half";
  fs::create_directories(folder + "/damaged");
  std::ofstream(folder + "/damaged/old.kvr") << "bad";
  // OutboxFiles counts only the two .kvr files at the top level. The .tmp file and the file under
  // damaged/ are left out.
  EXPECT_EQ(2u, OutboxFiles(folder).size());

  std::string bytes;
  // Taking a file gives back exactly the bytes that were added.
  ASSERT_TRUE(TakeOutboxFile(folder, pathA, &bytes, &error)) << error;
  EXPECT_EQ(a, bytes);

  // A file cut to half its length fails to take and is moved to damaged/ under the same name. The
  // error names both the file's path and the damaged folder.
  const std::string cut = folder + "/cut.kvr";
  std::ofstream(cut, std::ios::binary) << b.substr(0, b.size() / 2);
  EXPECT_FALSE(TakeOutboxFile(folder, cut, &bytes, &error));
  EXPECT_NE(std::string::npos, error.find(cut)) << error;
  EXPECT_NE(std::string::npos, error.find("damaged")) << error;
  EXPECT_FALSE(fs::exists(cut));
  EXPECT_TRUE(fs::exists(folder + "/damaged/cut.kvr"));

  // Removal is by path, which leaves only run a's file.
  ASSERT_TRUE(RemoveFromOutbox(pathB, &error)) << error;
  EXPECT_EQ(1u, OutboxFiles(folder).size());
  fs::remove_all(folder);
}

TEST(OnlineTokenFile, PrivateFromTheFirstByteAndMadePrivateAgain) {
  const std::string folder = ScratchFolder("token");
  const std::string path = folder + "/save/online-token";
  // With umask 0, a file created with default permissions would be readable by everyone. The 0600
  // result therefore shows that WriteTokenFile sets the mode itself. The player's umask is
  // restored right after.
  const mode_t old = umask(0);  // the file must not depend on the player's umask
  std::string error, warning;
  // StoredToken is given in this order: server URL, player id, token.
  const StoredToken token{"http://127.0.0.1:1", 42, std::string(64, 'c')};
  ASSERT_TRUE(WriteTokenFile(path, token, &error)) << error;
  umask(old);
  struct stat info {};
  ASSERT_EQ(0, stat(path.c_str(), &info));
  EXPECT_EQ(0600u, info.st_mode & 0777);

  StoredToken back;
  ASSERT_TRUE(ReadTokenFile(path, &back, &error, &warning)) << error;
  EXPECT_EQ(token.token, back.token);
  EXPECT_EQ(42, back.playerId);
  EXPECT_EQ(token.server, back.server);
  EXPECT_TRUE(warning.empty());

  // With the mode loosened to 0644, reading still succeeds. The warning says the file is readable
  // by others, leaves the token out, and the mode is put back to 0600.
  chmod(path.c_str(), 0644);
  ASSERT_TRUE(ReadTokenFile(path, &back, &error, &warning));
  EXPECT_NE(std::string::npos, warning.find("readable by others")) << warning;
  EXPECT_EQ(std::string::npos, warning.find(token.token));
  ASSERT_EQ(0, stat(path.c_str(), &info));
  EXPECT_EQ(0600u, info.st_mode & 0777);

  // A second line that is not a number makes the file unreadable, and the error calls it damaged.
  std::ofstream(path) << "http://x\nnot a number\ntok\n";
  EXPECT_FALSE(ReadTokenFile(path, &back, &error, &warning));
  EXPECT_NE(std::string::npos, error.find("damaged"));
  fs::remove(path);
  // A missing file fails with an empty error, which callers take to mean the player must register.
  EXPECT_FALSE(ReadTokenFile(path, &back, &error, &warning));
  EXPECT_TRUE(error.empty()) << "a missing file only means: register";
  fs::remove_all(folder);
}

// ---- The worker against a scripted peer ----

OnlineConfig ConfigFor(const std::string& server, const std::string& folder) {
  // The 30 s request limit is longer than any wait in these tests (about 20 s at most). So an
  // exchange here ends by an answer or by StopOnline, not by timing out.
  OnlineConfig config;
  config.server = server;
  config.name = "Tester";
  config.tokenPath = folder + "/online-token";
  config.outboxPath = folder + "/outbox";
  config.requestSeconds = 30.0;
  return config;
}

// Polls the frame thread's way until `done` or about 20 s.
template <typename Done>
RunReport WaitFor(OnlineClient* client, int ticket, Done done) {
  // Polls 2000 times, 10 ms apart. The last report is returned even if done never held, so the
  // caller's EXPECT shows the standing that was reached.
  RunReport report;
  for (int i = 0; i < 2000; ++i) {
    report = RunReportOf(client, ticket);
    if (done(report)) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return report;
}

TEST(OnlineClientWorker, FrameCallsReturnWhileTheServerHangs) {
  const std::string folder = ScratchFolder("hang");
  // A peer built to hang. Released() reports whether it has been let go.
  ScriptedPeer peer(/*hang=*/true);
  OnlineClient* client = StartOnline(ConfigFor(peer.Url(), folder));
  const int ticket = SubmitRun(client, SomeReplay(3));
  ASSERT_NE(0, ticket);
  // Wait until the worker is inside the exchange the peer holds.
  for (int i = 0; i < 2000 && peer.Requests().empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_FALSE(peer.Requests().empty());
  // A frame's worth of calls, many times over, while the request hangs: if
  // any of them waited on the network, it would return only after the
  // release below, and Released() would read true here.
  for (int frame = 0; frame < 1000; ++frame) {
    EXPECT_EQ(RunStanding::Sending, RunReportOf(client, ticket).standing);
    OutboxCount(client);
    OnlinePlayerId(client);
  }
  // New work during the hang also answers at once: the second run reports Sending and the board
  // request reports Waiting.
  const int second = SubmitRun(client, SomeReplay(4));
  const int board = RequestBoard(client, "game", "all", 10, false);
  Board b;
  std::string error;
  EXPECT_EQ(FetchState::Waiting, BoardResult(client, board, &b, &error));
  EXPECT_EQ(RunStanding::Sending, RunReportOf(client, second).standing);
  EXPECT_FALSE(peer.Released());
  // Closing cuts the hanging exchange short; both runs stay for next time.
  StopOnline(client);
  EXPECT_EQ(2u, OutboxFiles(folder + "/outbox").size());
  fs::remove_all(folder);
}

TEST(OnlineClientWorker, AnUnreachableServerLeavesTheRunQueued) {
  const std::string folder = ScratchFolder("unreachable");
  // A port just bound and closed: nothing listens there.
  int port = 0;
  {
    // The peer binds a port and closes it when the block ends, so the client below finds nothing
    // listening there.
    ScriptedPeer gone(false);
    port = std::stoi(gone.Url().substr(gone.Url().rfind(':') + 1));
  }
  OnlineClient* client = StartOnline(ConfigFor("http://127.0.0.1:" + std::to_string(port), folder));
  const int ticket = SubmitRun(client, SomeReplay(5));
  const RunReport report =
      WaitFor(client, ticket, [](const RunReport& r) { return r.standing == RunStanding::Queued; });
  EXPECT_EQ(RunStanding::Queued, report.standing);
  // The cause comes first, the server named short, so a line cut to fit a
  // screen still says it.
  EXPECT_EQ(0u, report.reason.find("127.0.0.1:" + std::to_string(port) + " cannot be reached"))
      << report.reason;
  StopOnline(client);
  // The replay stays in the outbox, and no token file appears because registration never reached a
  // server.
  EXPECT_EQ(1u, OutboxFiles(folder + "/outbox").size());
  EXPECT_FALSE(fs::exists(folder + "/online-token"));
  fs::remove_all(folder);
}

TEST(OnlineClientWorker, ARejectedTokenRegistersAgainAndTheRunGoesThrough) {
  const std::string folder = ScratchFolder("token401");
  ScriptedPeer peer(false);
  std::string error;
  const std::string stale(64, 'a');
  const std::string fresh(64, 'b');
  // A stale token is stored for this peer's URL with player 1.
  ASSERT_TRUE(WriteTokenFile(folder + "/online-token", {peer.Url(), 1, stale}, &error));
  // Answers for the same request line are given in the order they are scripted. The first POST of
  // the run gets 401, registration hands out the fresh token, and the second POST is accepted as
  // pending.
  peer.Script("POST /api/v1/runs", 401, R"({"error":"the token is not one this server gave out"})");
  peer.Script("POST /api/v1/players", 201, R"({"playerId": 5, "token": ")" + fresh + "\"}");
  peer.Script("POST /api/v1/runs", 202, R"({"runId": 9, "status": "pending"})");
  // The first status check sees pending, the second sees accepted. The board is then fetched so
  // the run's rank can be found.
  peer.Script("GET /api/v1/runs/9", 200, R"({"runId": 9, "status": "pending", "kind": "stage1"})");
  peer.Script("GET /api/v1/runs/9", 200,
              R"({"runId": 9, "status": "accepted", "kind": "stage1", "score": 700})");
  peer.Script("GET /api/v1/boards/stage1", 200,
              R"({"kind":"stage1","period":"all","entries":[)"
              R"({"rank":3,"playerId":8,"name":"X","score":900,"runId":2},)"
              R"({"rank":4,"playerId":5,"name":"Tester","score":700,"runId":9}]})");
  OnlineClient* client = StartOnline(ConfigFor(peer.Url(), folder));
  const int ticket = SubmitRun(client, SomeReplay(6));
  const RunReport report = WaitFor(
      client, ticket, [](const RunReport& r) { return r.standing == RunStanding::Accepted; });
  EXPECT_EQ(RunStanding::Accepted, report.standing) << report.reason;
  // Rank 4 comes from the board entry whose runId is 9. The score of 700 comes from the accepted
  // run record.
  EXPECT_EQ(4, report.rank);
  EXPECT_EQ(700, report.score);
  EXPECT_EQ(5, OnlinePlayerId(client));
  StopOnline(client);

  const std::vector<ScriptedPeer::Seen> seen = peer.Requests();
  ASSERT_GE(seen.size(), 3u);
  // The stale token is sent first. Registration goes out with no Authorization header, and the
  // retried POST carries the fresh token.
  EXPECT_EQ("Bearer " + stale, seen[0].authorization);
  EXPECT_EQ("POST /api/v1/players", seen[1].line);
  EXPECT_EQ("", seen[1].authorization);
  EXPECT_EQ("Bearer " + fresh, seen[2].authorization);
  StoredToken kept;
  std::string warning;
  ASSERT_TRUE(ReadTokenFile(folder + "/online-token", &kept, &error, &warning));
  // The fresh token replaces the stale one in the file. Once the server has the run, its outbox
  // file is gone.
  EXPECT_EQ(fresh, kept.token);
  EXPECT_TRUE(OutboxFiles(folder + "/outbox").empty());
  fs::remove_all(folder);
}

TEST(OnlineClientWorker, A429IsWaitedOutAsRetryAfterSays) {
  const std::string folder = ScratchFolder("busy");
  ScriptedPeer peer(false);
  std::string error;
  ASSERT_TRUE(
      WriteTokenFile(folder + "/online-token", {peer.Url(), 1, std::string(64, 'a')}, &error));
  // The fourth argument adds a header line to the answer. Here the peer asks for a 3 s wait.
  peer.Script("POST /api/v1/runs", 429, R"({"error":"too many runs"})", "Retry-After: 3\r\n");
  peer.Script("POST /api/v1/runs", 202, R"({"runId": 4, "status": "rejected", "reason": "no"})");
  OnlineClient* client = StartOnline(ConfigFor(peer.Url(), folder));
  const int ticket = SubmitRun(client, SomeReplay(7));
  RunReport report =
      WaitFor(client, ticket, [](const RunReport& r) { return r.standing == RunStanding::Queued; });
  // During the wait the run shows as Queued, and its reason mentions the 429.
  EXPECT_EQ(RunStanding::Queued, report.standing);
  EXPECT_NE(std::string::npos, report.reason.find("429")) << report.reason;
  report = WaitFor(client, ticket,
                   [](const RunReport& r) { return r.standing == RunStanding::Rejected; });
  EXPECT_EQ(RunStanding::Rejected, report.standing);
  EXPECT_EQ("no", report.reason);
  // The gap is read off the peer's own clock: a loaded machine can only
  // make it longer, never make a too-early retry look right.
  const std::vector<ScriptedPeer::Seen> seen = peer.Requests();
  ASSERT_EQ(2u, seen.size());
  // The gap must be at least 3 s minus a 100 ms margin.
  EXPECT_GE(seen[1].at - seen[0].at, std::chrono::milliseconds(2900));
  StopOnline(client);
  // A rejected run also leaves the outbox, because the rejection is the server's final answer.
  EXPECT_TRUE(OutboxFiles(folder + "/outbox").empty());
  fs::remove_all(folder);
}

// Quitting cuts the exchange under way short: no failure is reported, the
// player is told the run waits in the outbox for the next start.
TEST(OnlineClientWorker, AQuitWhileSendingKeepsTheRunForTheNextStart) {
  const std::string folder = ScratchFolder("quit");
  ScriptedPeer peer(/*hang=*/true);
  std::string error;
  ASSERT_TRUE(
      WriteTokenFile(folder + "/online-token", {peer.Url(), 1, std::string(64, 'a')}, &error));
  OnlineClient* client = StartOnline(ConfigFor(peer.Url(), folder));
  const int ticket = SubmitRun(client, SomeReplay(11));
  for (int i = 0; i < 2000 && peer.Requests().empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_FALSE(peer.Requests().empty());
  // The second run waits behind the hanging one and is never sent.
  SubmitRun(client, SomeReplay(12));  // never gets its turn
  // Captures what StopOnline writes to stderr so its wording can be checked.
  testing::internal::CaptureStderr();
  StopOnline(client);
  const std::string said = testing::internal::GetCapturedStderr();
  // Quitting reports no network failure and no cancellation. It says both runs are kept in the
  // outbox path until the next start.
  EXPECT_EQ(std::string::npos, said.find("cannot be reached")) << said;
  EXPECT_EQ(std::string::npos, said.find("cancelled")) << said;
  EXPECT_NE(std::string::npos, said.find("2 runs are kept in " + folder + "/outbox")) << said;
  EXPECT_NE(std::string::npos, said.find("next start")) << said;
  EXPECT_EQ(2u, OutboxFiles(folder + "/outbox").size());
  (void)ticket;
  fs::remove_all(folder);
}

// ---- The list of recent runs ----

TEST(OnlineRunLog, ReadsBackWhatItWroteAndSkipsLinesItCannotRead) {
  const std::string folder = ScratchFolder("runlog");
  const std::string path = folder + "/online-runs";
  std::vector<LoggedRun> runs;
  std::string error;
  // A missing log file reads as success with no runs.
  EXPECT_TRUE(ReadRunLog(path, &runs, &error)) << "no file: no runs";
  EXPECT_TRUE(runs.empty());

  // kRunLogCapacity + 3 runs are written. Only the first kRunLogCapacity come back, in written
  // order, so index 0 is the newest entry.
  std::vector<LoggedRun> written(kRunLogCapacity + 3);
  for (std::size_t i = 0; i < written.size(); ++i) {
    LoggedRun& r = written[i];
    r.key = std::to_string(i) + ".kvr";
    r.kind = i % 2 == 0 ? "game" : "stage2";
    r.score = 1000 + static_cast<int>(i);
    r.date = "2026-12-14 18:0" + std::to_string(i % 10);
    r.standing = i % 3 == 0 ? RunStanding::Rejected : RunStanding::Accepted;
    r.runId = static_cast<int>(i) + 1;
    r.rank = static_cast<int>(i % 3);
    // A tab or a newline would break the log's tab-separated lines, so each one comes back as a
    // space.
    r.reason = "a reason\twith a tab\nand a line";
  }
  ASSERT_TRUE(WriteRunLog(path, written, &error)) << error;
  ASSERT_TRUE(ReadRunLog(path, &runs, &error)) << error;
  ASSERT_EQ(static_cast<std::size_t>(kRunLogCapacity), runs.size()) << "the newest 20 only";
  for (std::size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(written[i].key, runs[i].key);
    EXPECT_EQ(written[i].kind, runs[i].kind);
    EXPECT_EQ(written[i].score, runs[i].score);
    EXPECT_EQ(written[i].date, runs[i].date);
    EXPECT_EQ(written[i].standing, runs[i].standing);
    EXPECT_EQ(written[i].runId, runs[i].runId);
    EXPECT_EQ(written[i].rank, runs[i].rank);
    EXPECT_EQ("a reason with a tab and a line", runs[i].reason);
  }

  // A line of a later game (more fields) still reads; a damaged one is
  // skipped; a file of something else is named.
  std::ofstream(path) << "korvane-runs 1\n"
                      << "a.kvr\tgame\t5\t2026-12-14 18:00\tchecking\t7\t0\t\tlater\tfields\n"
                      << "b.kvr\tgame\tlots\t2026-12-14 18:00\tqueued\t0\t0\t\n"
                      << "c.kvr\tstage1\t9\t2026-12-14 18:00\tlost\t0\t0\t\n"
                      << "d.kvr\tstage3\t9\t2026-12-14 18:00\tqueued\t0\t0\twhy\n";
  // After the header line, a.kvr has extra trailing fields and still reads. b.kvr has a
  // non-numeric score and c.kvr has the unknown standing "lost", so both are skipped. d.kvr reads,
  // with the reason "why".
  ASSERT_TRUE(ReadRunLog(path, &runs, &error)) << error;
  ASSERT_EQ(2u, runs.size());
  EXPECT_EQ(RunStanding::Checking, runs[0].standing);
  EXPECT_EQ(7, runs[0].runId);
  EXPECT_EQ("why", runs[1].reason);
  // A file without the header line is refused, and the error names its path.
  std::ofstream(path) << "shot = Z\n";
  EXPECT_FALSE(ReadRunLog(path, &runs, &error));
  EXPECT_NE(std::string::npos, error.find(path)) << error;
  fs::remove_all(folder);
}

// Each run sent is listed with its board, score and standing, kept as the
// server answers; the list outlives the client, and a check that was under
// way when it stopped is followed again at the next start.
TEST(OnlineRunLog, FollowsEachRunAndOutlivesARestart) {
  const std::string folder = ScratchFolder("runlog-client");
  ScriptedPeer peer(false);
  std::string error;
  ASSERT_TRUE(
      WriteTokenFile(folder + "/online-token", {peer.Url(), 5, std::string(64, 'a')}, &error));
  const std::string reason =
      "The replay was recorded with stage data this server does not serve (the edit files "
      "differ).";
  // Run 21 is rejected at its first check. Run 22 stays pending for as long as this first client
  // runs.
  peer.Script("POST /api/v1/runs", 202, R"({"runId": 21, "status": "pending"})");
  peer.Script(
      "GET /api/v1/runs/21", 200,
      R"({"runId": 21, "status": "rejected", "kind": "stage1", "reason": ")" + reason + "\"}");
  peer.Script("POST /api/v1/runs", 202, R"({"runId": 22, "status": "pending"})");
  // Still checking while this client lives (then unscripted: 500s).
  peer.Script("GET /api/v1/runs/22", 200,
              R"({"runId": 22, "status": "pending", "kind": "stage1"})");
  OnlineConfig config = ConfigFor(peer.Url(), folder);
  config.runLogPath = folder + "/online-runs";
  // A 1 s check interval here, and 30 s for the restart below.
  config.checkSeconds = 1.0;
  OnlineClient* client = StartOnline(config);
  const int rejected = SubmitRun(client, SomeReplay(21));
  WaitFor(client, rejected, [](const RunReport& r) { return r.standing == RunStanding::Rejected; });
  const int checking = SubmitRun(client, SomeReplay(22));
  WaitFor(client, checking, [](const RunReport& r) { return r.standing == RunStanding::Checking; });
  // RecentRuns lists runs newest first, so run 22 comes before run 21.
  std::vector<LoggedRun> runs = RecentRuns(client);
  ASSERT_EQ(2u, runs.size());
  EXPECT_EQ(RunStanding::Checking, runs[0].standing) << "newest first";
  EXPECT_EQ(22, runs[0].runId);
  EXPECT_EQ(RunStanding::Rejected, runs[1].standing);
  EXPECT_EQ(reason, runs[1].reason) << "the server's whole reason";
  EXPECT_EQ("stage1", runs[1].kind);
  // The key is the replay's outbox name, and the date is 16 characters long, like the dates in the
  // run-log test.
  EXPECT_EQ(OutboxName(SomeReplay(21)), runs[1].key);
  EXPECT_EQ(16u, runs[0].date.size()) << runs[0].date;
  StopOnline(client);

  // The next start reads the list and asks after run 22 again.
  peer.Script("GET /api/v1/runs/22", 200,
              R"({"runId": 22, "status": "accepted", "kind": "stage1", "score": 0})");
  peer.Script("GET /api/v1/boards/stage1", 200,
              R"({"kind":"stage1","period":"all","entries":[)"
              R"({"rank":2,"playerId":5,"name":"Tester","score":0,"runId":22}]})");
  OnlineClient* again = nullptr;
  {
    std::vector<LoggedRun> stored;
    // Reads the log straight from the file to show that the Checking standing was written before
    // the restart.
    ASSERT_TRUE(ReadRunLog(config.runLogPath, &stored, &error)) << error;
    ASSERT_EQ(2u, stored.size());
    EXPECT_EQ(RunStanding::Checking, stored[0].standing);
  }
  config.checkSeconds = 30.0;
  again = StartOnline(config);
  // Even with a 30 s interval, run 22 turns Accepted within this loop of about 20 s. This shows
  // the restart asks after it from the stored log.
  for (int i = 0; i < 2000; ++i) {
    runs = RecentRuns(again);
    if (!runs.empty() && runs[0].standing == RunStanding::Accepted) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  StopOnline(again);
  ASSERT_EQ(2u, runs.size());
  EXPECT_EQ(RunStanding::Accepted, runs[0].standing);
  // Rank 2 comes from run 22's entry on the stage1 board.
  EXPECT_EQ(2, runs[0].rank);
  EXPECT_EQ(RunStanding::Rejected, runs[1].standing);
  fs::remove_all(folder);
}

// A name changed in the settings since registering is asked of the server
// at the start; what it refuses is said, with its reason, and the old name
// stays in the token file.
TEST(OnlineClientWorker, AChangedNameRenamesThePlayerOrSaysWhyNot) {
  struct Case {
    const char* name;
    int status;
    const char* answer;
    const char* keptName;  // in the token file afterwards
    const char* problem;   // part of OnlineNameProblem; "" for none
  };
  const Case cases[] = {
      {"taken", 200, R"({"playerId": 42, "name": "Bo"})", "Bo", ""},
      {"refused", 400, R"({"error":"a name is 1 to 16 printable characters"})", "Ann",
       "The boards keep the name \"Ann\": 127.0.0.1:"},
      {"not this player's", 403, R"({"error":"a token renames only its own player"})", "Ann",
       "refused \"Bo\": a token renames only its own player"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = ScratchFolder("rename");
    ScriptedPeer peer(false);
    std::string error;
    ASSERT_TRUE(WriteTokenFile(folder + "/online-token",
                               {peer.Url(), 42, std::string(64, 'a'), "Ann"}, &error));
    peer.Script("PATCH /api/v1/players/42", c.status, c.answer);
    OnlineConfig config = ConfigFor(peer.Url(), folder);
    config.name = "Bo";
    OnlineClient* client = StartOnline(config);
    // Waits first for the client to settle, then for the PATCH to arrive. It then waits for a
    // problem to be reported or for the token file to take the new name.
    for (int i = 0; i < 2000 && !OnlineSettled(client); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::string problem;
    for (int i = 0; i < 500 && peer.Requests().empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (int i = 0; i < 500; ++i) {
      problem = OnlineNameProblem(client);
      StoredToken kept;
      std::string warning;
      ReadTokenFile(folder + "/online-token", &kept, &error, &warning);
      if (!problem.empty() || kept.name == "Bo") {
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    StopOnline(client);
    const std::vector<ScriptedPeer::Seen> seen = peer.Requests();
    // Exactly one request is made, a PATCH with the stored token. No new registration happens.
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ("PATCH /api/v1/players/42", seen[0].line);
    EXPECT_EQ("Bearer " + std::string(64, 'a'), seen[0].authorization);
    StoredToken kept;
    std::string warning;
    ASSERT_TRUE(ReadTokenFile(folder + "/online-token", &kept, &error, &warning)) << error;
    // An accepted rename stores the name the server answered with. Both refusals keep the old
    // name.
    EXPECT_EQ(c.keptName, kept.name);
    if (c.problem[0] == '\0') {
      EXPECT_EQ("", problem);
    } else {
      EXPECT_NE(std::string::npos, problem.find(c.problem)) << problem;
    }
    fs::remove_all(folder);
  }
}

// A token file an older game wrote has no name line: it still reads.
TEST(OnlineTokenFile, AFileWithoutANameStillReads) {
  const std::string folder = ScratchFolder("oldtoken");
  const std::string path = folder + "/online-token";
  // The file has only three lines: server, player id and token. There is no name line.
  std::ofstream(path) << "http://x\n7\n" << std::string(64, 'c') << "\n";
  chmod(path.c_str(), 0600);
  StoredToken t;
  std::string error;
  std::string warning;
  ASSERT_TRUE(ReadTokenFile(path, &t, &error, &warning)) << error;
  EXPECT_EQ(7, t.playerId);
  EXPECT_EQ("", t.name);
  // A name with a non-ASCII letter is written and read back unchanged, and the token is kept.
  t.name = "Zoë";
  ASSERT_TRUE(WriteTokenFile(path, t, &error)) << error;
  StoredToken back;
  ASSERT_TRUE(ReadTokenFile(path, &back, &error, &warning)) << error;
  EXPECT_EQ("Zoë", back.name);
  EXPECT_EQ(t.token, back.token);
  fs::remove_all(folder);
}

}  // namespace
