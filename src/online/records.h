// What the scoreboard tells the game, as plain records: a run's standing,
// a board and its entries. The result screen and the boards screen read
// these; only the online layer fills them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Where a submitted run stands, as the player is shown it.
enum class RunStanding : int {
  None = 0,  // nothing submitted (offline, or a run that was not saved)
  Sending,   // on its way to the server
  Checking,  // the server has it and is playing it back
  Accepted,  // counted; `rank` is its place on its board
  Rejected,  // refused; `reason` says why
  Queued,    // not sent (no server, a timeout, a busy server): in the outbox
};

const char* RunStandingName(RunStanding standing);

struct RunReport {
  RunStanding standing = RunStanding::None;
  std::int64_t runId = 0;
  std::string kind;    // the board: "game", "stage1".."stage3"
  std::string reason;  // the server's sentence for a rejection, or why it is queued
  std::int64_t score = 0;
  std::int64_t frames = 0;
  int rank = 0;  // place on the all-time board once accepted; 0 when unknown
};

struct BoardEntry {
  int rank = 0;
  std::int64_t playerId = 0;
  std::string name;
  std::int64_t score = 0;
  std::int64_t runId = 0;
  std::string submittedAt;  // ISO 8601, UTC
};

struct Board {
  std::string kind;
  std::string period;  // "all" or "week"
  std::vector<BoardEntry> entries;
};

// The server's answer to a run: what GET /api/v1/runs/N says.
struct RunRecord {
  std::int64_t runId = 0;
  std::int64_t playerId = 0;
  std::string name;
  std::string kind;
  std::string status;  // "pending", "accepted" or "rejected"
  std::string reason;
  std::int64_t score = 0;
  std::int64_t frames = 0;
  std::string ending;  // how the run ended once verified; empty while pending (null)
  std::string submittedAt;
};

struct Registration {
  std::int64_t playerId = 0;
  std::string token;
};
