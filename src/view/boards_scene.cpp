/*
 * Holds the boards screen's state and answers. OpenBoards resets the scene, keeping the board,
 * period and onlineNextStart. Each frame, UpdateBoards polls the online client's tickets,
 * refreshes My runs, acts on the keys and then asks for the shown page if it is idle. A board page
 * is read as two requests, the top rows and the rows around the player; TakeBoardAnswer marks each
 * part as in, and only when both are in does it merge the rows or fail the page. A chosen run's
 * replay comes down by ticket, and TakeReplayAnswer parses it into watch and sets watchReady for
 * the caller. A ticket of 0 means none; CloseBoards forgets every open ticket.
 */
#include "view/boards_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "assets/sound_bank.h"
#include "core/globals.h"
#include "core/input.h"
#include "platform/input.h"
#include "play/playback.h"

// Indexed by period, in the same order as the period titles the screen draws.
const char* const kBoardPeriodParams[kBoardPeriods] = {api::kPeriodAll, api::kPeriodWeek};

namespace {

// A held direction repeats every this many frames, as on the title.
constexpr int kRepeatFrames = 10;

// `held` counts the frames a direction is held, so a press acts on frames 1, 11, 21 and so on.
bool Repeats(int held) {
  return held % kRepeatFrames == 1;
}

// Only valid on a board page; callers reach it only after My runs and Replays have been ruled out.
BoardPage& Page(BoardsScene* scene) {
  return scene->pages[scene->board][scene->period];
}

void AskForPage(BoardsScene* scene, OnlineClient* client) {
  if (!OnBoardPage(*scene)) {
    return;
  }
  BoardPage& page = Page(scene);
  // A read starts only from Idle, so calling this every frame starts one read per page; a page
  // reset to Idle is read again.
  if (client == nullptr || page.load != BoardLoad::Idle) {
    return;
  }
  const std::string kind = api::kBoardKinds[scene->board];
  const std::string period = kBoardPeriodParams[scene->period];
  page = BoardPage{};
  // Both parts are requested together; the page is Loading until both answers are in.
  page.load = BoardLoad::Loading;
  page.topTicket = RequestBoard(client, kind, period, kBoardTopRows, false);
  page.aroundTicket = RequestBoard(client, kind, period, kBoardAroundRows, true);
}

// Copies in one read of a page if it has been answered. A read the server
// turned away as busy is asked again at once: the worker holds it until the
// server's Retry-After has passed, and the page says so meanwhile.
void PollRead(BoardsScene* scene, BoardPage* page, bool aroundPart, OnlineClient* client,
              const std::string& kind, const std::string& period) {
  int* ticket = aroundPart ? &page->aroundTicket : &page->topTicket;
  if (*ticket == 0) {
    return;
  }
  Board board;
  std::string error;
  const FetchState state = BoardResult(client, *ticket, &board, &error);
  if (state == FetchState::Waiting) {
    return;
  }
  // An answered ticket is forgotten at once, and 0 marks the part as no longer pending.
  ForgetFetch(client, *ticket);
  *ticket = 0;
  // A busy refusal is dropped and the same part is requested again, so the page stays Loading
  // instead of failing.
  if (state == FetchState::Failed && OnlineBusySeconds(client) > 0.0) {
    *ticket = RequestBoard(client, kind, period, aroundPart ? kBoardAroundRows : kBoardTopRows,
                           aroundPart);
    return;
  }
  TakeBoardAnswer(page, aroundPart, state, board, error, scene->playerId);
}

// Polls every page, not only the shown one, so answers for pages switched away from still land.
void PollPages(BoardsScene* scene, OnlineClient* client) {
  for (int b = 0; b < api::kBoardCount; ++b) {
    for (int p = 0; p < kBoardPeriods; ++p) {
      BoardPage* page = &scene->pages[b][p];
      PollRead(scene, page, false, client, api::kBoardKinds[b], kBoardPeriodParams[p]);
      PollRead(scene, page, true, client, api::kBoardKinds[b], kBoardPeriodParams[p]);
    }
  }
}

void PollReplay(BoardsScene* scene, OnlineClient* client) {
  if (scene->replayTicket == 0) {
    return;
  }
  std::string bytes;
  std::string error;
  const FetchState state = ReplayResult(client, scene->replayTicket, &bytes, &error);
  if (state == FetchState::Waiting) {
    return;
  }
  ForgetFetch(client, scene->replayTicket);
  scene->replayTicket = 0;
  // As with pages, a busy refusal asks for the same run again.
  if (state == FetchState::Failed && OnlineBusySeconds(client) > 0.0) {
    scene->replayTicket = RequestReplay(client, scene->chosen.runId);
    return;
  }
  TakeReplayAnswer(scene, state, bytes, error);
}

void MoveSound() {
  PlayEffect(TheSoundBank, Sfx::Pi38);
}

void SwitchPage(BoardsScene* scene, int board, int period) {
  const int before = scene->board;
  // Wraps both ways: board -1 becomes the last page and the last page + 1 becomes 0.
  scene->board = (board + kBoardsPageCount) % kBoardsPageCount;
  scene->period = (period + kBoardPeriods) % kBoardPeriods;
  scene->cursor = 0;
  // The replays list is reread only when arriving from another page.
  if (scene->board == kReplaysPage && before != kReplaysPage) {
    // A run played since the last look has added a file, or the game
    // pruned some: what is listed is what is there now.
    OpenReplays(&scene->replays);
  }
  MoveSound();
}

// The Replays page takes the rows' keys itself, online or not; a replay it
// hands over is watched as a board's is.
void ActOnReplaysKeys(BoardsScene* scene, const BoardsKeys& keys) {
  ReplaysKeys own;
  own.up = keys.up;
  own.down = keys.down;
  own.choose = keys.choose;
  UpdateReplays(&scene->replays, own);
  // Moves the replay out of the list's state into the scene's watch. chosen is cleared so it names
  // no board entry.
  if (scene->replays.watchReady) {
    scene->replays.watchReady = false;
    scene->watch = std::move(scene->replays.watch);
    scene->replays.watch = Replay{};
    scene->chosen = BoardEntry{};
    scene->watchReady = true;
  }
}

void Choose(BoardsScene* scene, OnlineClient* client) {
  if (scene->board == kMyRunsPage) {
    // An accepted run of one's own can be watched as the server keeps it.
    if (scene->cursor >= static_cast<int>(scene->myRuns.size())) {
      return;
    }
    const LoggedRun& run = scene->myRuns[static_cast<std::size_t>(scene->cursor)];
    // Only accepted runs with a server id can be fetched.
    if (run.runId <= 0 || run.standing != RunStanding::Accepted) {
      return;
    }
    PlayDecideSound(TheSoundBank);
    scene->chosen = BoardEntry{};
    scene->chosen.runId = run.runId;
    // The status line and notices name the run's player with this.
    scene->chosen.name = "you";
    scene->chosen.score = run.score;
    scene->replayTicket = RequestReplay(client, run.runId);
    return;
  }
  BoardPage& page = Page(scene);
  // Resetting to Idle lets AskForPage, at the end of UpdateBoards, read the page again.
  if (page.load == BoardLoad::Failed) {
    // Read it again: the server may be back.
    page = BoardPage{};
    PlayDecideSound(TheSoundBank);
    return;
  }
  if (page.load != BoardLoad::Loaded || scene->cursor >= static_cast<int>(page.rows.size())) {
    return;
  }
  const BoardEntry& entry = page.rows[static_cast<std::size_t>(scene->cursor)].entry;
  // Entries without a run id have no replay to fetch.
  if (entry.runId <= 0) {
    return;
  }
  PlayDecideSound(TheSoundBank);
  scene->chosen = entry;
  scene->replayTicket = RequestReplay(client, entry.runId);
}

void ActOnKeys(BoardsScene* scene, OnlineClient* client, const BoardsKeys& keys) {
  // Any key clears the notice, so a notice stays only until the next key.
  if (keys.left || keys.right || keys.up || keys.down || keys.choose || keys.period || keys.back) {
    scene->notice.clear();
  }
  if (scene->replayTicket != 0) {
    // While a replay comes down, only going back does anything: it stops
    // waiting for it.
    if (keys.back) {
      ForgetFetch(client, scene->replayTicket);
      scene->replayTicket = 0;
    }
    return;
  }
  if (keys.back) {
    scene->leave = true;
    return;
  }
  if (keys.left) {
    SwitchPage(scene, scene->board - 1, scene->period);
  }
  if (keys.right) {
    SwitchPage(scene, scene->board + 1, scene->period);
  }
  // The Replays page has no periods.
  if (keys.period && scene->board != kReplaysPage) {
    SwitchPage(scene, scene->board, scene->period + 1);
  }
  if (scene->board == kReplaysPage) {
    ActOnReplaysKeys(scene, keys);
    return;
  }
  // My runs pages through the run log; the other board pages page through the current page's rows.
  const int rows = scene->board == kMyRunsPage ? static_cast<int>(scene->myRuns.size())
                                               : static_cast<int>(Page(scene).rows.size());
  if (keys.up && scene->cursor > 0) {
    scene->cursor -= 1;
    MoveSound();
  }
  if (keys.down && scene->cursor + 1 < rows) {
    scene->cursor += 1;
    MoveSound();
  }
  // Without a client, choosing does nothing (the Replays page was handled above).
  if (keys.choose && client != nullptr) {
    Choose(scene, client);
  }
}

}  // namespace

// Directions repeat while held; choose and period act only on the first frame of a press; back is
// read from several keys and pad buttons.
BoardsKeys ReadBoardsKeys() {
  BoardsKeys keys;
  keys.left = Repeats(PadState.left);
  keys.right = Repeats(PadState.right);
  keys.up = Repeats(PadState.up);
  keys.down = Repeats(PadState.down);
  keys.choose = PadState.shot == 1;
  keys.period = PadState.sword == 1;
  keys.back = keyHeld[kKeyEscape] == 1 || keyHeld[kKeyB] == 1 || padMenuHeld.east == 1 ||
              padMenuHeld.back == 1 || padMenuHeld.north == 1;
  return keys;
}

void OpenBoards(BoardsScene* scene, OnlineClient* client) {
  const int board = scene->board;
  const int period = scene->period;
  const bool onlineNextStart = scene->onlineNextStart;
  *scene = BoardsScene{};
  scene->onlineNextStart = onlineNextStart;
  // The board and period last looked at are kept for the next visit.
  scene->board = board;
  scene->period = period;
  scene->online = client != nullptr;
  if (client != nullptr) {
    scene->playerId = OnlinePlayerId(client);
  }
  if (scene->board == kReplaysPage) {
    OpenReplays(&scene->replays);
  }
  AskForPage(scene, client);
}

// settling makes the next UpdateBoards skip the keys once; the replay just handed out is cleared
// from both the scene and the list.
void ReturnToBoards(BoardsScene* scene) {
  scene->settling = true;
  scene->watchReady = false;
  scene->watch = Replay{};
  scene->replays.watchReady = false;
  scene->leave = false;
}

void CloseBoards(BoardsScene* scene, OnlineClient* client) {
  if (client == nullptr) {
    return;
  }
  for (auto& board : scene->pages) {
    for (BoardPage& page : board) {
      for (int* ticket : {&page.topTicket, &page.aroundTicket}) {
        if (*ticket != 0) {
          ForgetFetch(client, *ticket);
          *ticket = 0;
        }
      }
    }
  }
  if (scene->replayTicket != 0) {
    ForgetFetch(client, scene->replayTicket);
    scene->replayTicket = 0;
  }
}

void UpdateBoards(BoardsScene* scene, OnlineClient* client, const BoardsKeys& keys) {
  scene->frames += 1;
  if (client != nullptr) {
    scene->playerId = OnlinePlayerId(client);
    scene->busySeconds = OnlineBusySeconds(client);
    PollPages(scene, client);
    PollReplay(scene, client);
    // The run log is copied in every frame.
    scene->myRuns = RecentRuns(client);
    // A rename the server refused is said once a visit, until the next key.
    if (const std::string problem = OnlineNameProblem(client);
        !problem.empty() && !scene->nameProblemSaid) {
      scene->notice = problem;
      scene->nameProblemSaid = true;
    }
    // Pulls the cursor back when the run log has shrunk below it; it stays at 0 when the log is
    // empty.
    if (scene->board == kMyRunsPage && scene->cursor >= static_cast<int>(scene->myRuns.size())) {
      scene->cursor = std::max(0, static_cast<int>(scene->myRuns.size()) - 1);
    }
  }
  if (scene->settling) {
    scene->settling = false;
  } else {
    ActOnKeys(scene, client, keys);
  }
  // Runs after the keys, so a page just switched to starts its read the same frame.
  AskForPage(scene, client);
}

bool OnBoardPage(const BoardsScene& scene) {
  // Board pages are numbered from 0 to below api::kBoardCount; pages numbered beyond these have no
  // board to read.
  return scene.board >= 0 && scene.board < api::kBoardCount;
}

const BoardPage& CurrentPage(const BoardsScene& scene) {
  // A default page is returned off board pages, so callers always have a page to read.
  static const BoardPage kNoBoard{};
  return OnBoardPage(scene) ? scene.pages[scene.board][scene.period] : kNoBoard;
}

std::string BoardTitle(const std::string& kind) {
  // "stage" followed by one character becomes "Stage " plus that character, so "stage2" becomes
  // "Stage 2".
  if (kind.size() == 6 && kind.compare(0, 5, "stage") == 0) {
    return "Stage " + kind.substr(5);
  }
  // The first board kind is the whole game; any other kind is shown as it stands.
  return kind == api::kBoardKinds[0] ? std::string("Whole game") : kind;
}

std::string MyRunState(const LoggedRun& run) {
  switch (run.standing) {
    case RunStanding::Sending:
      return "sending...";
    case RunStanding::Checking:
      return "checking...";
    case RunStanding::Accepted:
      return run.rank > 0 ? "accepted, place " + std::to_string(run.rank) : "accepted";
    case RunStanding::Rejected:
      return "rejected";
    default:
      return "kept to send";
  }
}

std::string MyRunDetail(const LoggedRun& run) {
  const std::string which = run.runId > 0 ? "Run " + std::to_string(run.runId) : "This run";
  const std::string board = BoardTitle(run.kind);
  switch (run.standing) {
    case RunStanding::Sending:
      return which + " is on its way to the server.";
    case RunStanding::Checking:
      return which + " is with the server, which plays it again before it counts.";
    case RunStanding::Accepted:
      return which + " was accepted" +
             (run.rank > 0 ? ": place " + std::to_string(run.rank) + " on the " + board + " board"
                           : std::string()) +
             (run.reason.empty() ? std::string(".") : " (" + run.reason + ").");
    case RunStanding::Rejected:
      return which + " was rejected: " +
             (run.reason.empty() ? std::string("the server gave no reason.") : run.reason);
    default:
      return "Kept to send, at the next start or within minutes" +
             (run.reason.empty() ? std::string(".") : ": " + run.reason);
  }
}

// Only peeks at the tickets, without forgetting any; it is true while any replay or page read is
// still waiting.
bool BoardsAwaitingAnswers(const BoardsScene& scene, OnlineClient* client) {
  if (client == nullptr) {
    return false;
  }
  std::string ignored;
  if (scene.replayTicket != 0) {
    std::string bytes;
    if (ReplayResult(client, scene.replayTicket, &bytes, &ignored) == FetchState::Waiting) {
      return true;
    }
  }
  for (const auto& board : scene.pages) {
    for (const BoardPage& page : board) {
      for (int ticket : {page.topTicket, page.aroundTicket}) {
        Board answer;
        if (ticket != 0 && BoardResult(client, ticket, &answer, &ignored) == FetchState::Waiting) {
          return true;
        }
      }
    }
  }
  return false;
}

std::string BoardsStatusLine(const BoardsScene& scene) {
  if (scene.board == kReplaysPage) {
    // The replays are this game's own files: online or not, they are there.
    const std::string replays = ReplaysStatusLine(scene.replays);
    // The replays list's own status comes first; the notice shows only when the list has none.
    return replays.empty() ? scene.notice : replays;
  }
  if (!scene.online && scene.board == kMyRunsPage) {
    // The options screen and the settings file both set it, and the online
    // client is made at start-up only, so either way it waits for a restart.
    return scene.onlineNextStart
               ? "Online play is on from the next start: the runs you play from then on are "
                 "sent to the server and listed here."
               : "Offline: online play is off, so no run is sent and none is listed here. Turn "
                 "on Online play on the options screen (or set online = yes in the settings "
                 "file); it takes effect at the next start.";
  }
  if (!scene.online) {
    return scene.onlineNextStart
               ? "Online play is on from the next start: the game goes online when it starts."
               : "Offline: online play is off (online = no in the settings).";
  }
  // Rounds the wait up, so 2.1 s is shown as "3 s".
  const auto busy = [&scene]() {
    return "The server is busy: asking again in " +
           std::to_string(static_cast<int>(std::ceil(scene.busySeconds))) + " s.";
  };
  // A replay download outranks a notice and the page's own state.
  if (scene.replayTicket != 0) {
    if (scene.busySeconds > 0.0) {
      return busy();
    }
    return "Downloading the replay of run " + std::to_string(scene.chosen.runId) + " by " +
           scene.chosen.name + "...";
  }
  if (!scene.notice.empty()) {
    return scene.notice;
  }
  if (scene.board == kMyRunsPage) {
    return scene.myRuns.empty() ? "No runs yet: every run played online is listed here." : "";
  }
  const BoardPage& page = CurrentPage(scene);
  switch (page.load) {
    case BoardLoad::Idle:
    case BoardLoad::Loading:
      return scene.busySeconds > 0.0 ? busy() : "Loading...";
    case BoardLoad::Failed:
      return "This board cannot be read: " + page.problem;
    case BoardLoad::Loaded:
      if (page.rows.empty()) {
        return "No runs on this board yet.";
      }
      break;
  }
  return "";
}

std::string OwnPlaceLine(const BoardsScene& scene) {
  const BoardPage& page = CurrentPage(scene);
  // Says nothing off board pages or until the page has loaded.
  if (!OnBoardPage(scene) || page.load != BoardLoad::Loaded) {
    return "";
  }
  if (!page.aroundProblem.empty()) {
    return "Your place cannot be read: " + page.aroundProblem;
  }
  // No line is needed when the player's row is already shown.
  for (const BoardRow& row : page.rows) {
    if (row.own) {
      return "";
    }
  }
  return "You have no run on this board yet.";
}

// Keeps one row per player and one per run: the top rows are added first, so their copy of a
// duplicate wins over the around rows. The rows are then sorted by rank with a stable sort.
// afterGap marks a rank jump of more than one, so top ranks 1 to 10 followed by around ranks 41 to
// 43 put the marker above 41.
std::vector<BoardRow> MergeBoardRows(const std::vector<BoardEntry>& top,
                                     const std::vector<BoardEntry>& around, std::int64_t playerId) {
  std::vector<BoardRow> rows;
  const auto add = [&rows, playerId](const BoardEntry& e) {
    for (const BoardRow& row : rows) {
      if (row.entry.playerId == e.playerId || (e.runId > 0 && row.entry.runId == e.runId)) {
        return;
      }
    }
    BoardRow row;
    row.entry = e;
    // A player id of 0 or less marks no row as the player's own.
    row.own = playerId > 0 && e.playerId == playerId;
    rows.push_back(row);
  };
  for (const BoardEntry& e : top) {
    add(e);
  }
  for (const BoardEntry& e : around) {
    add(e);
  }
  std::stable_sort(rows.begin(), rows.end(), [](const BoardRow& a, const BoardRow& b) {
    return a.entry.rank < b.entry.rank;
  });
  for (std::size_t i = 1; i < rows.size(); ++i) {
    rows[i].afterGap = rows[i].entry.rank > rows[i - 1].entry.rank + 1;
  }
  return rows;
}

void TakeBoardAnswer(BoardPage* page, bool aroundPart, FetchState state, const Board& board,
                     const std::string& error, std::int64_t playerId) {
  if (state == FetchState::Waiting) {
    return;
  }
  if (aroundPart) {
    page->aroundIn = true;
    page->around = state == FetchState::Done ? board.entries : std::vector<BoardEntry>{};
    // A failed around part does not fail the page; it is shown instead through OwnPlaceLine.
    page->aroundProblem = state == FetchState::Done ? "" : error;
  } else {
    page->topIn = true;
    page->top = state == FetchState::Done ? board.entries : std::vector<BoardEntry>{};
    if (state == FetchState::Failed) {
      // Only a failed top part sets the problem that fails the page.
      page->problem = error.empty() ? "no reason given" : error;
    }
  }
  // Waits until both parts are in before the page leaves Loading.
  if (!page->topIn || !page->aroundIn) {
    return;
  }
  if (!page->problem.empty()) {
    page->load = BoardLoad::Failed;
    page->rows.clear();
    return;
  }
  page->load = BoardLoad::Loaded;
  page->rows = MergeBoardRows(page->top, page->around, playerId);
}

// Returns true only when the replay parsed and fits this game, with watch and watchReady set;
// every other finished answer leaves a notice.
bool TakeReplayAnswer(BoardsScene* scene, FetchState state, const std::string& bytes,
                      const std::string& error) {
  if (state == FetchState::Waiting) {
    return false;
  }
  const BoardEntry& entry = scene->chosen;
  const std::string run = "run " + std::to_string(entry.runId) + " by " + entry.name;
  if (state == FetchState::Failed) {
    // The online client has named the failure on stderr already.
    scene->notice = "The replay of " + run + " cannot be downloaded: " + error;
    return false;
  }
  std::string why;
  Replay replay;
  const bool parsed = ParseReplay(bytes, &replay, &why);
  if (parsed && ReplayFitsThisGame(replay, &why)) {
    scene->watch = std::move(replay);
    scene->watchReady = true;
    return true;
  }
  if (!parsed) {
    // A parse failure is worded as damage to the server's copy; a misfit keeps the reason
    // ReplayFitsThisGame gave.
    why = "the server's copy is damaged: " + why;
  }
  scene->notice = "Cannot watch " + run + ": " + why + ".";
  // The log line names the board kind, or "my runs" when the choice came from a page other than a
  // board.
  std::fprintf(stderr, "korvane: cannot watch %s (%s): %s\n", run.c_str(),
               !OnBoardPage(*scene)
                   ? "my runs"
                   : (std::string(api::kBoardKinds[scene->board]) + " board").c_str(),
               why.c_str());
  return false;
}
