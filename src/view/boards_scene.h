// The boards screen: the scoreboard's four boards (the whole game, stages 1
// to 3), all-time and this week, each as its top ten plus the player's own
// place with its neighbours. Choosing an entry downloads its replay, which
// the frame loop then plays (app/boards_play.h) and comes back here.
//
// Every exchange goes through the online client's worker: a frame only hands
// in requests and copies what has come back, so the screen never waits on
// the network. It says what it is doing instead: loading, the server busy
// (and for how long the worker waits it out), a board that could not be
// read and why, or that online play is off.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/replay_file.h"
#include "online/client.h"
#include "online/protocol.h"
#include "online/records.h"
#include "view/replays_scene.h"

constexpr int kBoardTopRows = 10;
// The player's entry with two either side, as the server centres it.
constexpr int kBoardAroundRows = 5;
constexpr int kBoardPeriods = 2;  // all-time, this week
// After the four boards, one page of the player's own recent runs, then one
// of the replays in the save folder (view/replays_scene.h).
constexpr int kMyRunsPage = api::kBoardCount;
constexpr int kReplaysPage = api::kBoardCount + 1;
constexpr int kBoardsPageCount = api::kBoardCount + 2;
// My runs shows this many rows at once, and below them the chosen run's
// standing in full on up to kMyRunDetailLines lines.
constexpr int kMyRunsShown = 11;
constexpr int kMyRunDetailLines = 4;
extern const char* const kBoardPeriodParams[kBoardPeriods];

struct BoardRow {
  BoardEntry entry;
  bool own = false;       // the player's own entry
  bool afterGap = false;  // places are skipped between the row above and this one
};

enum class BoardLoad : int { Idle = 0, Loading, Loaded, Failed };

// One board in one period as the screen holds it: two reads, the top of the
// board and the page around the player, merged into rows once both are in.
struct BoardPage {
  BoardLoad load = BoardLoad::Idle;
  int topTicket = 0;  // a read on its way; 0 when none is
  int aroundTicket = 0;
  bool topIn = false;
  bool aroundIn = false;
  std::vector<BoardEntry> top;
  std::vector<BoardEntry> around;
  std::string problem;        // why the board could not be read
  std::string aroundProblem;  // why the player's own place could not be read
  std::vector<BoardRow> rows;
};

// What one frame's keys ask of the screen.
struct BoardsKeys {
  bool left = false;  // the previous board (held: every 10 frames)
  bool right = false;
  bool up = false;  // the entry above
  bool down = false;
  bool choose = false;  // watch the entry, or read a failed board again
  bool period = false;  // all-time <-> this week
  bool back = false;    // to the title (or, while downloading, stop that)
};

// From the input counters: the game's movement, shot and sword keys (as the
// player bound them, keyboard or pad), and for going back Escape, B, the
// pad's B, Back or Y.
BoardsKeys ReadBoardsKeys();

struct BoardsScene {
  int board = 0;   // index into api::kBoardKinds, kMyRunsPage or kReplaysPage
  int period = 0;  // index into kBoardPeriodParams
  int cursor = 0;  // row of the page shown
  int frames = 0;  // since the screen opened
  // The frame the screen opens or comes back from a replay takes no keys:
  // the press that brought it here must not act on it too.
  bool settling = true;
  bool online = false;  // false: online play is off, nothing is asked
  // Online play was turned on since the game started: it begins at the
  // next start, and the screen says so rather than that it is off.
  bool onlineNextStart = false;
  std::int64_t playerId = 0;
  double busySeconds = 0.0;  // the worker waits out a busy server this long
  BoardPage pages[api::kBoardCount][kBoardPeriods];
  // My runs: the client's list as of this frame, newest first.
  std::vector<LoggedRun> myRuns;
  // The chosen entry's replay: on its way (ticket), then ready to watch.
  int replayTicket = 0;
  BoardEntry chosen;
  bool watchReady = false;
  Replay watch;
  // What went wrong with the last choice, or why the server kept the old
  // player name, shown until the next key.
  std::string notice;
  bool nameProblemSaid = false;
  bool leave = false;  // asked to go back to the title
  // The Replays page, read afresh each time it is entered; a replay chosen
  // there is handed over as `watch` like a board's.
  ReplaysScene replays;
};

// A fresh screen on the current board; `client` null means offline.
void OpenBoards(BoardsScene* scene, OnlineClient* client);
// Back from watching a replay: the pages stay as they were read.
void ReturnToBoards(BoardsScene* scene);
// Leaving: the answers still on their way are no longer wanted.
void CloseBoards(BoardsScene* scene, OnlineClient* client);
// One frame: copy in what the worker has answered, act on the keys, ask for
// the page shown if it has not been asked for.
void UpdateBoards(BoardsScene* scene, OnlineClient* client, const BoardsKeys& keys);
void DrawBoards(const BoardsScene* scene);

// The page shown is one of the scoreboard's boards (not My runs or Replays).
bool OnBoardPage(const BoardsScene& scene);
// The page shown (an empty one on My runs and Replays).
const BoardPage& CurrentPage(const BoardsScene& scene);
// A run of My runs: its standing in a few words for its row ("accepted,
// place 3"), and in full for the line below the rows (the server's whole
// reason for a rejection).
std::string MyRunState(const LoggedRun& run);
std::string MyRunDetail(const LoggedRun& run);
// "Whole game", "Stage 2": a board kind as the screen names it.
std::string BoardTitle(const std::string& kind);
// Something asked of the server has not been answered yet (an answer in
// that the next frame will take counts as answered).
bool BoardsAwaitingAnswers(const BoardsScene& scene, OnlineClient* client);
// What the screen says about the page shown instead of, or besides, its
// rows: loading, busy, failed with the reason, offline, the notice of the
// last choice. Empty when the rows say it all.
std::string BoardsStatusLine(const BoardsScene& scene);
// The foot's line: the keys the screen takes now, as bound, or with a pad
// in use its buttons, marked as the pad's.
std::string BoardsFooterHint(const BoardsScene& scene);
// About the player's own place: why it could not be read, or that the
// player has no entry on this board. Empty when the rows show it.
std::string OwnPlaceLine(const BoardsScene& scene);

// The rows of a page: the top of the board and the page around the player,
// by rank, each player once (the two reads may straddle a change of the
// board: the top's entry wins), the player's rows marked and a gap marked
// where places are skipped.
std::vector<BoardRow> MergeBoardRows(const std::vector<BoardEntry>& top,
                                     const std::vector<BoardEntry>& around, std::int64_t playerId);
// One read of a page answered (`aroundPart` says which): the page is
// loaded once both are in, failed when the top could not be read.
void TakeBoardAnswer(BoardPage* page, bool aroundPart, FetchState state, const Board& board,
                     const std::string& error, std::int64_t playerId);
// The chosen entry's replay answered: true when it is ready to watch. A
// download that failed, a damaged replay, or one from another game version
// or other stage data is refused: the notice says why, and so does stderr.
bool TakeReplayAnswer(BoardsScene* scene, FetchState state, const std::string& bytes,
                      const std::string& error);
