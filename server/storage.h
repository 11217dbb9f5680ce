// The score server's one storage interface, and the records it speaks in.
//
// Two back ends sit behind it, chosen by the --db option's scheme:
//   sqlite:PATH         storage_sqlite.cpp, one process, WAL mode
//   postgresql://...    storage_postgres.cpp (libpqxx), many processes
// Each back end keeps its own numbered schema migrations (1, 2, ...), the
// .sql files under server/migrations (migrations.h), and applies the
// missing ones, each in its own transaction, when it is opened; the
// database records the highest one applied. A database newer than the
// server (a migration it does not know) is refused.
//
// Every operation is safe to call from any thread at the same time: the HTTP
// threads and the verification workers share one Storage. Every operation
// that writes is one transaction: it happens whole or not at all. An
// operation that fails returns false (or null) and says why in `error`, a
// sentence for the server's log; it never throws. Every statement is
// prepared and takes request text only as bound parameters.
//
// Times are milliseconds since 1970-01-01 00:00 UTC, given by the caller, so
// the server's clock (and a test's shifted one) decides them, never the
// database's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvane_server {

enum class RunStatus : int { Pending = 0, Accepted = 1, Rejected = 2 };

// "pending", "accepted", "rejected".
const char* RunStatusName(RunStatus status);

struct PlayerRecord {
  std::int64_t id = 0;
  std::string name;
  std::int64_t createdAtMs = 0;
};

// A submission as the HTTP side accepted it: the replay's header was read
// with the game's own reader, the rest is for the worker to judge.
struct NewRun {
  std::int64_t playerId = 0;
  std::string kind;    // "game", "stage1", "stage2", "stage3"
  std::string digest;  // SHA-256 of `replay`, 64 lower-case hex digits; unique
  std::string replay;  // the .kvr bytes exactly as sent
  std::int64_t claimedScore = 0;
  std::int64_t frames = 0;  // the replay's own frame count
  std::int64_t submittedAtMs = 0;
};

struct RunRecord {
  std::int64_t id = 0;
  std::int64_t playerId = 0;
  std::string playerName;
  std::string kind;
  RunStatus status = RunStatus::Pending;
  std::string reason;      // a sentence when rejected, else empty
  std::int64_t score = 0;  // the server's own score once verified, else 0
  std::int64_t claimedScore = 0;
  std::int64_t frames = 0;  // the frames played back once verified, else the replay's count
  std::string ending;       // the server's own ending once verified ("quit", "game over", ...)
  std::int64_t submittedAtMs = 0;
  std::int64_t verifiedAtMs = 0;  // 0 while pending
};

// What a worker found when it re-played a run.
struct Verdict {
  std::int64_t cpuMs = 0;                  // the verification's CPU, charged to the run's player
  RunStatus status = RunStatus::Rejected;  // Accepted or Rejected, never Pending
  std::string reason;
  std::int64_t score = 0;
  std::int64_t frames = 0;
  std::string ending;
  std::int64_t verifiedAtMs = 0;
  // An accepted run's trace of play (run_trace.h), kept with it so later
  // runs can be compared with it; empty for a rejection.
  std::string trace;
  // An accepted run's timeline (run_timeline.h), JSON, kept for its page;
  // empty for a rejection.
  std::string timeline;
};

// An accepted run's trace, as a later run is compared with it.
struct StoredTrace {
  std::int64_t runId = 0;
  std::int64_t score = 0;
  std::string trace;
};

// A run handed to one worker, with what it needs to re-play it.
struct PendingRun {
  std::int64_t id = 0;
  std::int64_t playerId = 0;
  int faults = 0;   // earlier tries that failed by the server's fault
  int crashes = 0;  // of those, the ones where the verifier died on the run
  std::string kind;
  std::string replay;
  std::int64_t claimedScore = 0;
  std::int64_t frames = 0;
  std::int64_t submittedAtMs = 0;
};

// Boards: one best accepted run per player and kind, ranked by score, ties
// to the earlier submission (then the lower run id). Period "all" counts
// every accepted run, "week" those submitted in the week that begins at
// `sinceMs`, always a Monday 00:00 UTC (WeekStartMs of the server's now).
struct BoardQuery {
  std::string kind;
  bool weekOnly = false;
  std::int64_t sinceMs = 0;  // used when weekOnly
  int limit = 10;            // 1..100, checked by the caller
  // When not 0: `limit` entries centred on that player's entry (starting at
  // rank 1 when fewer stand ahead); no entries when the player is not on
  // this board.
  std::int64_t aroundPlayer = 0;
};

struct BoardEntry {
  std::int64_t rank = 0;  // 1-based, distinct (ties are ordered, not shared)
  std::int64_t playerId = 0;
  std::string name;
  std::int64_t score = 0;
  std::int64_t runId = 0;
  std::int64_t submittedAtMs = 0;
};

// A run whose verifier died on it this many times is set aside: no worker
// claims it again, it stays pending (neither accepted nor rejected nor
// lost), and /metrics counts it, until an operator looks at it.
constexpr int kMostVerifierCrashes = 5;

// What a worker may claim now.
struct ClaimRules {
  std::int64_t nowMs = 0;
  // A player whose runs used this much verification CPU in the hour that
  // began with their window's first charge waits for the next hour; 0: no
  // cap.
  std::int64_t cpuMsPerHour = 0;
};

// A try at verifying a run that failed by the server's fault.
struct RunFault {
  std::string reason;          // for the operator
  bool crashed = false;        // the verifier died on the run (towards setting it aside)
  std::int64_t retryAtMs = 0;  // no worker takes the run again before this
  std::int64_t cpuMs = 0;      // charged to the player like a verdict's
  std::int64_t atMs = 0;
};

// The Monday 00:00 UTC at or before `ms`: where a board's week begins.
std::int64_t WeekStartMs(std::int64_t ms);

// Held by one worker while it re-plays one pending run.
//
// The claim protocol: ClaimPendingRun hands out a run no other live claim
// holds, that is not set aside nor waiting out a back-off, whose player is
// within the CPU cap; of those, the oldest run of the player whose last run
// was claimed longest ago, so runs are taken round-robin across players and
// one player's many uploads hold back another's by at most one
// verification. Claiming notes the time on the player. The run stays
// `pending` in the database until Finish commits the verdict (or Postpone
// its fault), so a process that dies mid-verification (kill -9, a power cut)
// leaves it pending and the next start, of this or any other process,
// verifies it again from its stored bytes.
//   PostgreSQL: the claim is an open transaction on its own connection that
//     selected the row with SELECT ... FOR UPDATE SKIP LOCKED; Finish writes
//     the verdict in that transaction and commits it; destroying an
//     unfinished claim rolls back. The database drops the lock of a dead
//     process, so many processes on many machines share the work and each run
//     is verified exactly once.
//   SQLite: one server process owns the file; claims are a set of run ids
//     kept in that process (under a mutex), so two workers never take the
//     same run; Finish writes the verdict in one transaction.
// Finish is called at most once. A claim must be finished or destroyed
// before its Storage is.
class RunClaim {
 public:
  virtual ~RunClaim() = default;
  virtual const PendingRun& Run() const = 0;
  // Commits the verdict: the run's status, reason, score, frames, ending and
  // the time, and for an accepted run its place on the boards, all in one
  // transaction. Only after this returns true may anyone be told `accepted`.
  virtual bool Finish(const Verdict& verdict, std::string* error) = 0;
  // Instead of Finish: the run stays pending, one more fault (and crash)
  // counted on it, not claimed again before fault.retryAtMs.
  virtual bool Postpone(const RunFault& fault, std::string* error) = 0;
};

class Storage {
 public:
  virtual ~Storage() = default;

  // A new player with the hash of its token (the token itself is never
  // given to storage). Names need not be unique; ids are.
  virtual bool AddPlayer(const std::string& name, const std::string& tokenHash,
                         std::int64_t createdAtMs, std::int64_t* playerId, std::string* error) = 0;
  // The player whose token hashes to `tokenHash`; `found` false when none.
  virtual bool FindPlayerByTokenHash(const std::string& tokenHash, PlayerRecord* player,
                                     bool* found, std::string* error) = 0;

  // Stores a pending run. When a run with the same digest is already stored,
  // nothing is written, `created` is false and `runId` is that run's id
  // (whoever sent it): the same bytes are one run.
  virtual bool AddRun(const NewRun& run, std::int64_t* runId, bool* created,
                      std::string* error) = 0;
  // The run stored with `digest`, if any; `found` false when none.
  virtual bool FindRunByDigest(const std::string& digest, std::int64_t* runId, bool* found,
                               std::string* error) = 0;
  virtual bool GetRun(std::int64_t runId, RunRecord* run, bool* found, std::string* error) = 0;
  virtual bool GetReplay(std::int64_t runId, std::string* bytes, bool* found,
                         std::string* error) = 0;

  // The next pending run by the claim protocol above, claimed for the
  // caller. Null with `error` empty when there is none, null with `error`
  // set on failure.
  virtual std::unique_ptr<RunClaim> ClaimPendingRun(const ClaimRules& rules,
                                                    std::string* error) = 0;
  // How many pending runs are set aside (kMostVerifierCrashes).
  virtual bool CountSetAside(std::int64_t* count, std::string* error) = 0;
  // How many runs are pending (claimed or not).
  virtual bool CountPending(std::int64_t* count, std::string* error) = 0;
  // Runs by status, indexed by RunStatus, for /metrics.
  virtual bool CountRunsByStatus(std::int64_t counts[3], std::string* error) = 0;

  virtual bool ReadBoard(const BoardQuery& query, std::vector<BoardEntry>* entries,
                         std::string* error) = 0;

  // Writes the one heartbeat row and commits: proof that the database takes
  // a write now (not read-only, not full), for start-up and /readyz.
  virtual bool ProbeWrite(std::int64_t nowMs, std::string* error) = 0;
  // When the oldest pending run was submitted; `any` false when none is.
  virtual bool OldestPending(std::int64_t* submittedAtMs, bool* any, std::string* error) = 0;

  // The traces of accepted runs of `kind` whose score lies in
  // [leastScore, mostScore], other than `exceptRunId`, at most `most` of
  // them, the nearest to `nearScore` first.
  virtual bool ReadTraces(const std::string& kind, std::int64_t leastScore, std::int64_t mostScore,
                          std::int64_t nearScore, std::int64_t exceptRunId, int most,
                          std::vector<StoredTrace>* traces, std::string* error) = 0;

  // A run's timeline (run_timeline.h); `found` false when it has none.
  virtual bool GetTimeline(std::int64_t runId, std::string* timeline, bool* found,
                           std::string* error) = 0;
  // Keeps `timeline` for run `runId` unless it has one already.
  virtual bool AddTimeline(std::int64_t runId, const std::string& timeline, std::string* error) = 0;
  // Accepted runs with no timeline whose id is above `afterRunId`, lowest
  // first, at most `most`.
  virtual bool RunsWithoutTimeline(std::int64_t afterRunId, int most,
                                   std::vector<std::int64_t>* runIds, std::string* error) = 0;

  // Gives player `playerId` the name `name` (already checked); `found`
  // false when there is no such player.
  virtual bool RenamePlayer(std::int64_t playerId, const std::string& name, bool* found,
                            std::string* error) = 0;
};

// Opens (creating when missing) and migrates the database `url` names:
// "sqlite:PATH" or "postgresql://..." (also "postgres://..."). Null, with a
// sentence in `error`, when it cannot.
std::unique_ptr<Storage> OpenStorage(const std::string& url, std::string* error);
// The same, with board, run and replay reads sent to `readUrl`, a streaming
// replica of `url` (PostgreSQL only; refused for SQLite). A run or replay
// the replica has not received yet is read from `url`, so a player who just
// sent a run always finds it.
std::unique_ptr<Storage> OpenStorage(const std::string& url, const std::string& readUrl,
                                     std::string* error);

// The back ends' own openers, called by OpenStorage.
std::unique_ptr<Storage> OpenSqliteStorage(const std::string& path, std::string* error);
// Only in a server built with libpqxx (KORVANE_SERVER_POSTGRES defined).
std::unique_ptr<Storage> OpenPostgresStorage(const std::string& url, const std::string& readUrl,
                                             std::string* error);

}  // namespace korvane_server
