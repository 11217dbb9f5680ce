// The scaling back end: PostgreSQL through libpqxx, shared by any number of
// server processes on any number of machines.
//
// Short operations borrow a connection from a small pool for one statement or
// one transaction. A claim takes a connection of its own and keeps a
// transaction open on it for as long as its run is re-played: the run's row
// is locked with SELECT ... FOR UPDATE SKIP LOCKED, so other workers, here or
// in other processes, pass over it, and should this process die the database
// drops the lock and the run, still pending, goes to the next worker.
//
// libpqxx reports failures by throwing; every operation catches at its edge
// and turns them into `false` and a sentence, as the interface promises. No
// message ever repeats the connection URL, which may hold a password.
#include <pqxx/pqxx>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "migrations.h"
#include "storage.h"
#include "timeline_sql.h"

namespace korvane_server {

namespace {

// Every process's migrations take this advisory lock, so two servers
// started at once on an empty database do not both create the tables.
constexpr long long kMigrationLock = 0x4b6f7276616e65;  // "Korvane"

// Every statement the back end runs after the migrations, prepared on each
// connection as it opens. Request text reaches them only as parameters.
struct Statement {
  const char* name;
  const char* sql;
};
const Statement kStatements[] = {
    {"add_player",
     "INSERT INTO players(name, token_hash, created_at) VALUES ($1, $2, $3) RETURNING id"},
    {"find_player", "SELECT id, name, created_at FROM players WHERE token_hash = $1"},
    {"add_run",
     "INSERT INTO runs(player_id, kind, digest, replay, claimed_score, frames, submitted_at) "
     "VALUES ($1, $2, $3, $4, $5, $6, $7) ON CONFLICT (digest) DO NOTHING RETURNING id"},
    {"run_by_digest", "SELECT id FROM runs WHERE digest = $1"},
    {"get_run",
     "SELECT r.id, r.player_id, p.name, r.kind, r.status, r.reason, r.score, r.claimed_score, "
     "r.frames, r.ending, r.submitted_at, r.verified_at "
     "FROM runs r JOIN players p ON p.id = r.player_id WHERE r.id = $1"},
    {"get_replay", "SELECT replay FROM runs WHERE id = $1"},
    // The next run by the claim protocol (storage.h) that no other
    // transaction holds; the lock lasts until the claim's transaction ends.
    {"claim",
     "SELECT r.id, r.kind, r.replay, r.claimed_score, r.frames, r.submitted_at, r.player_id, "
     "r.faults, r.crashes FROM runs r JOIN players p ON p.id = r.player_id "
     "WHERE r.status = 0 AND r.crashes < $1 AND r.retry_at <= $2::bigint AND ($3::bigint = 0 "
     "OR p.cpu_window_start <= $2::bigint - 3600000 OR p.cpu_window_ms < $3::bigint) "
     "ORDER BY p.last_claim_at, r.submitted_at, r.id LIMIT 1 FOR UPDATE OF r SKIP LOCKED"},
    // Outside the claim's transaction, which would otherwise hold the
    // player's row (and another worker's claim of the same player's run)
    // for the whole verification.
    {"note_claim", "UPDATE players SET last_claim_at = $2 WHERE id = $1"},
    {"charge_cpu",
     "UPDATE players SET cpu_window_ms = CASE WHEN cpu_window_start <= $2::bigint - 3600000 "
     "THEN $3::bigint ELSE cpu_window_ms + $3::bigint END, cpu_window_start = CASE WHEN "
     "cpu_window_start <= $2::bigint - 3600000 THEN $2::bigint ELSE cpu_window_start END "
     "WHERE id = $1"},
    {"postpone",
     "UPDATE runs SET faults = faults + 1, crashes = crashes + $2, retry_at = $3, fault = $4 "
     "WHERE id = $1 AND status = 0"},
    {"count_set_aside", "SELECT COUNT(*) FROM runs WHERE status = 0 AND crashes >= $1"},
    {"finish",
     "UPDATE runs SET status = $2, reason = $3, score = $4, frames = $5, ending = $6, "
     "verified_at = $7 WHERE id = $1 AND status = 0 RETURNING player_id"},
    {"best",
     "INSERT INTO board_best AS b (kind, period_start, player_id, run_id, score, submitted_at) "
     "VALUES ($1, $2, $3, $4, $5, $6) ON CONFLICT (kind, period_start, player_id) DO UPDATE "
     "SET run_id = excluded.run_id, score = excluded.score, submitted_at = excluded.submitted_at "
     "WHERE excluded.score > b.score OR (excluded.score = b.score AND "
     "(excluded.submitted_at, excluded.run_id) < (b.submitted_at, b.run_id))"},
    {"add_trace", "INSERT INTO run_traces(run_id, kind, score, trace) VALUES ($1, $2, $3, $4)"},
    {"traces",
     "SELECT run_id, score, trace FROM run_traces WHERE kind = $1 AND score BETWEEN $2 AND $3 "
     "AND run_id <> $4 ORDER BY abs(score - $5), run_id LIMIT $6"},
    {"count_pending", "SELECT COUNT(*) FROM runs WHERE status = 0"},
    {"add_timeline", kAddTimelineSql},
    {"get_timeline", kGetTimelineSql},
    {"runs_without_timeline", kRunsWithoutTimelineSql},
    {"beat",
     "INSERT INTO heartbeat(id, beat_at) VALUES (1, $1) "
     "ON CONFLICT (id) DO UPDATE SET beat_at = excluded.beat_at"},
    {"oldest_pending", "SELECT MIN(submitted_at) FROM runs WHERE status = 0 AND crashes < $1"},
    {"count_by_status", "SELECT status, COUNT(*) FROM runs GROUP BY status"},
    // One statement each, so that one snapshot serves the rank and the page
    // without a transaction's extra round trips.
    {"board",
     "SELECT 0, b.player_id, p.name, b.score, b.run_id, b.submitted_at "
     "FROM board_best b JOIN players p ON p.id = b.player_id "
     "WHERE b.kind = $1 AND b.period_start = $2 "
     "ORDER BY b.score DESC, b.submitted_at, b.run_id LIMIT $3"},
    // Around a player (no row when the player is not on this board). `ahead`
    // counts the entries ranked above theirs: the bands of 65,536 points
    // above their score's, the slices of 1,024 above theirs within its band
    // (board_bands, board_slices, kept by a trigger), then the entries of
    // their own slice that rank higher, so it reads a few hundred rows
    // however far down the board they are. `before` is the
    // (at most limit / 2) entries just above theirs, `after` theirs and the
    // ones below, each read from the player's entry along the ranking index
    // in two ranges (the same score, then the others) rather than one OR,
    // which the index cannot serve.
    {"board_around",
     "WITH m AS MATERIALIZED (SELECT score, submitted_at, run_id FROM board_best "
     "  WHERE kind = $1 AND period_start = $2 AND player_id = $3), "
     "ahead AS MATERIALIZED (SELECT "
     "  (SELECT COALESCE(SUM(s.entries), 0) FROM board_bands s "
     "   WHERE s.kind = $1 AND s.period_start = $2 AND s.band > m.score >> 16) + "
     "  (SELECT COALESCE(SUM(s.entries), 0) FROM board_slices s "
     "   WHERE s.kind = $1 AND s.period_start = $2 AND s.slice > m.score >> 10 "
     "   AND s.slice < ((m.score >> 16) + 1) << 6) + "
     "  (SELECT COUNT(*) FROM board_best o WHERE o.kind = $1 AND o.period_start = $2 "
     "   AND o.score > m.score AND o.score < ((m.score >> 10) + 1) << 10) + "
     "  (SELECT COUNT(*) FROM board_best o WHERE o.kind = $1 AND o.period_start = $2 "
     "   AND o.score = m.score AND (o.submitted_at, o.run_id) < (m.submitted_at, m.run_id)) "
     "  AS n FROM m), "
     "before AS MATERIALIZED (SELECT b.* FROM m CROSS JOIN LATERAL ("
     "  (SELECT o.player_id, o.score, o.run_id, o.submitted_at FROM board_best o "
     "   WHERE o.kind = $1 AND o.period_start = $2 AND o.score = m.score "
     "   AND (o.submitted_at, o.run_id) < (m.submitted_at, m.run_id) "
     "   ORDER BY o.submitted_at DESC, o.run_id DESC LIMIT $4 / 2) "
     "  UNION ALL "
     "  (SELECT o.player_id, o.score, o.run_id, o.submitted_at FROM board_best o "
     "   WHERE o.kind = $1 AND o.period_start = $2 AND o.score > m.score "
     "   ORDER BY o.score, o.submitted_at DESC, o.run_id DESC LIMIT $4 / 2)) b "
     "  ORDER BY b.score, b.submitted_at DESC, b.run_id DESC LIMIT $4 / 2), "
     "after AS MATERIALIZED (SELECT b.* FROM m CROSS JOIN LATERAL ("
     "  (SELECT o.player_id, o.score, o.run_id, o.submitted_at FROM board_best o "
     "   WHERE o.kind = $1 AND o.period_start = $2 AND o.score = m.score "
     "   AND (o.submitted_at, o.run_id) >= (m.submitted_at, m.run_id) "
     "   ORDER BY o.submitted_at, o.run_id LIMIT $4) "
     "  UNION ALL "
     "  (SELECT o.player_id, o.score, o.run_id, o.submitted_at FROM board_best o "
     "   WHERE o.kind = $1 AND o.period_start = $2 AND o.score < m.score "
     "   ORDER BY o.score DESC, o.submitted_at, o.run_id LIMIT $4)) b "
     "  ORDER BY b.score DESC, b.submitted_at, b.run_id "
     "  LIMIT $4 - (SELECT COUNT(*) FROM before)), "
     "page AS (SELECT * FROM before UNION ALL SELECT * FROM after) "
     "SELECT ahead.n - (SELECT COUNT(*) FROM before), b.player_id, p.name, b.score, b.run_id, "
     "  b.submitted_at "
     "FROM ahead CROSS JOIN page b JOIN players p ON p.id = b.player_id "
     "ORDER BY b.score DESC, b.submitted_at, b.run_id"},
    {"rename_player", "UPDATE players SET name = $1 WHERE id = $2 RETURNING id"},
};

// libpq's messages run over several lines (ERROR, DETAIL, HINT, a caret
// under the statement); the log keeps one line per event, so they are
// joined with " | ".
std::string OneLine(const std::string& message) {
  std::string text;
  bool lineStart = false;
  for (char c : message) {
    if (c == '\n' || c == '\r') {
      if (!text.empty() && !lineStart) {
        text += " | ";
      }
      lineStart = true;
    } else if (!(lineStart && (c == ' ' || c == '\t'))) {
      text += c == '\t' ? ' ' : c;
      lineStart = false;
    }
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '|')) {
    text.pop_back();
  }
  return text;
}

std::string Sentence(const std::exception& e) {
  return "database: " + OneLine(e.what());
}

// Connections for short operations. One is made when none is idle, so the
// pool grows to the number of threads that use the database at once.
class Pool {
 public:
  explicit Pool(std::string url) : url_(std::move(url)) {}

  // A connection with every statement prepared; null, with `error`, when
  // the database cannot be reached.
  std::unique_ptr<pqxx::connection> Acquire(std::string* error) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!idle_.empty()) {
        auto c = std::move(idle_.back());
        idle_.pop_back();
        return c;
      }
    }
    try {
      auto c = std::make_unique<pqxx::connection>(url_);
      for (const Statement& s : kStatements) {
        c->prepare(s.name, s.sql);
      }
      return c;
    } catch (const std::exception& e) {
      *error = Sentence(e);
      return nullptr;
    }
  }

  // Keeps an open connection for the next caller; a broken one is dropped
  // and replaced on demand.
  void Release(std::unique_ptr<pqxx::connection> c) {
    if (c == nullptr || !c->is_open()) {
      return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (idle_.size() < kMaxIdle) {
      idle_.push_back(std::move(c));
    }
  }

  const std::string& Url() const { return url_; }

 private:
  static constexpr std::size_t kMaxIdle = 32;
  std::string url_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<pqxx::connection>> idle_;
};

// Runs `body(connection)` on a pooled connection, catching what libpqxx
// throws. A transaction `body` opened and did not commit rolls back as it
// goes out of scope.
template <typename Body>
bool WithConnection(Pool* pool, std::string* error, Body body) {
  std::unique_ptr<pqxx::connection> c = pool->Acquire(error);
  if (c == nullptr) {
    return false;
  }
  bool ok = false;
  try {
    ok = body(*c);
  } catch (const pqxx::broken_connection& e) {
    *error = Sentence(e);
    c.reset();
  } catch (const std::exception& e) {
    *error = Sentence(e);
  }
  pool->Release(std::move(c));
  return ok;
}

class PostgresStorage;

class PostgresClaim : public RunClaim {
 public:
  PostgresClaim(Pool* pool, std::unique_ptr<pqxx::connection> c, std::unique_ptr<pqxx::work> tx,
                PendingRun run)
      : pool_(pool), connection_(std::move(c)), tx_(std::move(tx)), run_(std::move(run)) {}

  ~PostgresClaim() override {
    // Unfinished: rolling back frees the row for another worker.
    try {
      tx_.reset();
    } catch (const std::exception&) {
      connection_.reset();
    }
    pool_->Release(std::move(connection_));
  }

  const PendingRun& Run() const override { return run_; }

  bool Finish(const Verdict& verdict, std::string* error) override {
    if (tx_ == nullptr) {
      *error = "run " + std::to_string(run_.id) + ": its claim was already finished";
      return false;
    }
    try {
      const pqxx::result updated =
          tx_->exec_prepared("finish", run_.id, static_cast<int>(verdict.status), verdict.reason,
                             verdict.score, verdict.frames, verdict.ending, verdict.verifiedAtMs);
      if (updated.empty()) {
        *error = "run " + std::to_string(run_.id) + " was no longer pending";
        tx_.reset();
        return false;
      }
      const auto playerId = updated[0][0].as<std::int64_t>();
      tx_->exec_prepared("charge_cpu", playerId, verdict.verifiedAtMs, verdict.cpuMs);
      if (verdict.status == RunStatus::Accepted) {
        for (const std::int64_t period : {std::int64_t{0}, WeekStartMs(run_.submittedAtMs)}) {
          tx_->exec_prepared("best", run_.kind, period, playerId, run_.id, verdict.score,
                             run_.submittedAtMs);
        }
        if (!verdict.trace.empty()) {
          tx_->exec_prepared("add_trace", run_.id, run_.kind, verdict.score,
                             pqxx::binarystring(verdict.trace));
        }
        if (!verdict.timeline.empty()) {
          tx_->exec_prepared("add_timeline", run_.id, verdict.timeline);
        }
      }
      tx_->commit();
      tx_.reset();
      return true;
    } catch (const pqxx::broken_connection& e) {
      *error = Sentence(e);
      tx_.reset();
      connection_.reset();
    } catch (const std::exception& e) {
      *error = Sentence(e);
      tx_.reset();
    }
    return false;
  }

  bool Postpone(const RunFault& fault, std::string* error) override {
    if (tx_ == nullptr) {
      *error = "run " + std::to_string(run_.id) + ": its claim was already finished";
      return false;
    }
    try {
      tx_->exec_prepared("postpone", run_.id, fault.crashed ? 1 : 0, fault.retryAtMs, fault.reason);
      tx_->exec_prepared("charge_cpu", run_.playerId, fault.atMs, fault.cpuMs);
      tx_->commit();
      tx_.reset();
      return true;
    } catch (const pqxx::broken_connection& e) {
      *error = Sentence(e);
      tx_.reset();
      connection_.reset();
    } catch (const std::exception& e) {
      *error = Sentence(e);
      tx_.reset();
    }
    return false;
  }

 private:
  Pool* pool_;
  std::unique_ptr<pqxx::connection> connection_;
  std::unique_ptr<pqxx::work> tx_;
  PendingRun run_;
};

class PostgresStorage : public Storage {
 public:
  PostgresStorage(const std::string& url, const std::string& readUrl) : pool_(url) {
    if (!readUrl.empty()) {
      readPool_ = std::make_unique<Pool>(readUrl);
    }
  }

  bool Open(std::string* error) {
    if (!Migrate(error)) {
      return false;
    }
    if (readPool_ != nullptr && !CheckReplica(error)) {
      return false;
    }
    if (!ProbeWrite(0, error)) {
      *error = "the PostgreSQL database takes no write: " + *error;
      return false;
    }
    return true;
  }

  bool AddPlayer(const std::string& name, const std::string& tokenHash, std::int64_t createdAtMs,
                 std::int64_t* playerId, std::string* error) override {
    return WithConnection(&pool_, error, [&](pqxx::connection& c) {
      pqxx::work tx(c);
      const pqxx::row r = tx.exec_prepared1("add_player", name, tokenHash, createdAtMs);
      *playerId = r[0].as<std::int64_t>();
      tx.commit();
      return true;
    });
  }

  bool FindPlayerByTokenHash(const std::string& tokenHash, PlayerRecord* player, bool* found,
                             std::string* error) override {
    return WithConnection(&pool_, error, [&](pqxx::connection& c) {
      pqxx::nontransaction tx(c);
      const pqxx::result r = tx.exec_prepared("find_player", tokenHash);
      *found = !r.empty();
      if (*found) {
        player->id = r[0][0].as<std::int64_t>();
        player->name = r[0][1].as<std::string>();
        player->createdAtMs = r[0][2].as<std::int64_t>();
      }
      return true;
    });
  }

  bool AddRun(const NewRun& run, std::int64_t* runId, bool* created, std::string* error) override {
    return WithConnection(&pool_, error, [&](pqxx::connection& c) {
      pqxx::work tx(c);
      // Two sends of the same bytes at once: the second INSERT waits for the
      // first to commit and then does nothing, and the SELECT finds its row.
      const pqxx::result inserted = tx.exec_prepared(
          "add_run", run.playerId, run.kind, run.digest, pqxx::binarystring(run.replay),
          run.claimedScore, run.frames, run.submittedAtMs);
      if (!inserted.empty()) {
        *runId = inserted[0][0].as<std::int64_t>();
        *created = true;
      } else {
        const pqxx::row r = tx.exec_prepared1("run_by_digest", run.digest);
        *runId = r[0].as<std::int64_t>();
        *created = false;
      }
      tx.commit();
      return true;
    });
  }

  bool FindRunByDigest(const std::string& digest, std::int64_t* runId, bool* found,
                       std::string* error) override {
    return WithConnection(&pool_, error, [&](pqxx::connection& c) {
      pqxx::nontransaction tx(c);
      const pqxx::result r = tx.exec_prepared("run_by_digest", digest);
      *found = !r.empty();
      if (*found) {
        *runId = r[0][0].as<std::int64_t>();
      }
      return true;
    });
  }

  bool GetRun(std::int64_t runId, RunRecord* run, bool* found, std::string* error) override {
    if (readPool_ != nullptr) {
      if (!ReadRun(readPool_.get(), runId, run, found, error)) {
        ReplicaFailed(*error);
      } else if (*found) {
        return true;
      }
    }
    return ReadRun(&pool_, runId, run, found, error);
  }

  bool ReadRun(Pool* pool, std::int64_t runId, RunRecord* run, bool* found, std::string* error) {
    return WithConnection(pool, error, [&](pqxx::connection& c) {
      pqxx::nontransaction tx(c);
      const pqxx::result r = tx.exec_prepared("get_run", runId);
      *found = !r.empty();
      if (*found) {
        const pqxx::row row = r[0];
        run->id = row[0].as<std::int64_t>();
        run->playerId = row[1].as<std::int64_t>();
        run->playerName = row[2].as<std::string>();
        run->kind = row[3].as<std::string>();
        run->status = static_cast<RunStatus>(row[4].as<int>());
        run->reason = row[5].as<std::string>();
        run->score = row[6].as<std::int64_t>();
        run->claimedScore = row[7].as<std::int64_t>();
        run->frames = row[8].as<std::int64_t>();
        run->ending = row[9].as<std::string>();
        run->submittedAtMs = row[10].as<std::int64_t>();
        run->verifiedAtMs = row[11].as<std::int64_t>();
      }
      return true;
    });
  }

  bool GetReplay(std::int64_t runId, std::string* bytes, bool* found, std::string* error) override {
    if (readPool_ != nullptr) {
      if (!ReadReplay(readPool_.get(), runId, bytes, found, error)) {
        ReplicaFailed(*error);
      } else if (*found) {
        return true;
      }
    }
    return ReadReplay(&pool_, runId, bytes, found, error);
  }

  bool ReadReplay(Pool* pool, std::int64_t runId, std::string* bytes, bool* found,
                  std::string* error) {
    return WithConnection(pool, error, [&](pqxx::connection& c) {
      pqxx::nontransaction tx(c);
      const pqxx::result r = tx.exec_prepared("get_replay", runId);
      *found = !r.empty();
      if (*found) {
        *bytes = pqxx::binarystring(r[0][0]).str();
      }
      return true;
    });
  }

  std::unique_ptr<RunClaim> ClaimPendingRun(const ClaimRules& rules, std::string* error) override {
    error->clear();
    std::unique_ptr<pqxx::connection> c = pool_.Acquire(error);
    if (c == nullptr) {
      return nullptr;
    }
    try {
      auto tx = std::make_unique<pqxx::work>(*c);
      const pqxx::result r =
          tx->exec_prepared("claim", kMostVerifierCrashes, rules.nowMs, rules.cpuMsPerHour);
      if (r.empty()) {
        tx->commit();
        tx.reset();
        pool_.Release(std::move(c));
        return nullptr;
      }
      const pqxx::row row = r[0];
      PendingRun run;
      run.id = row[0].as<std::int64_t>();
      run.kind = row[1].as<std::string>();
      run.replay = pqxx::binarystring(row[2]).str();
      run.claimedScore = row[3].as<std::int64_t>();
      run.frames = row[4].as<std::int64_t>();
      run.submittedAtMs = row[5].as<std::int64_t>();
      run.playerId = row[6].as<std::int64_t>();
      run.faults = row[7].as<int>();
      run.crashes = row[8].as<int>();
      auto claim =
          std::make_unique<PostgresClaim>(&pool_, std::move(c), std::move(tx), std::move(run));
      // The player goes to the back of the round; a claim that cannot say so
      // is given up (rolled back) rather than let one player jump the round.
      if (!WithConnection(&pool_, error, [&](pqxx::connection& other) {
            pqxx::nontransaction note(other);
            note.exec_prepared("note_claim", claim->Run().playerId, rules.nowMs);
            return true;
          })) {
        return nullptr;
      }
      return claim;
    } catch (const pqxx::broken_connection& e) {
      *error = Sentence(e);
      return nullptr;
    } catch (const std::exception& e) {
      *error = Sentence(e);
      pool_.Release(std::move(c));
      return nullptr;
    }
  }

  bool CountSetAside(std::int64_t* count, std::string* error) override {
    return WithConnection(&pool_, error, [&](pqxx::connection& c) {
      pqxx::nontransaction tx(c);
      *count = tx.exec_prepared1("count_set_aside", kMostVerifierCrashes)[0].as<std::int64_t>();
      return true;
    });
  }

  bool CountPending(std::int64_t* count, std::string* error) override {
    return WithConnection(&pool_, error, [&](pqxx::connection& c) {
      pqxx::nontransaction tx(c);
      *count = tx.exec_prepared1("count_pending")[0].as<std::int64_t>();
      return true;
    });
  }

  bool CountRunsByStatus(std::int64_t counts[3], std::string* error) override {
    counts[0] = counts[1] = counts[2] = 0;
    return WithConnection(&pool_, error, [&](pqxx::connection& c) {
      pqxx::nontransaction tx(c);
      for (const pqxx::row& row : tx.exec_prepared("count_by_status")) {
        const int status = row[0].as<int>();
        if (status >= 0 && status < 3) {
          counts[status] = row[1].as<std::int64_t>();
        }
      }
      return true;
    });
  }

  bool GetTimeline(std::int64_t runId, std::string* timeline, bool* found,
                   std::string* error) override {
    if (readPool_ != nullptr) {
      if (!ReadTimeline(readPool_.get(), runId, timeline, found, error)) {
        ReplicaFailed(*error);
      } else if (*found) {
        return true;
      }
    }
    return ReadTimeline(&pool_, runId, timeline, found, error);
  }

  bool ReadTimeline(Pool* pool, std::int64_t runId, std::string* timeline, bool* found,
                    std::string* error) {
    return WithConnection(pool, error, [&](pqxx::connection& c) {
      pqxx::nontransaction tx(c);
      const pqxx::result r = tx.exec_prepared("get_timeline", runId);
      *found = !r.empty();
      if (*found) {
        *timeline = r[0][0].as<std::string>();
      }
      return true;
    });
  }

  bool AddTimeline(std::int64_t runId, const std::string& timeline, std::string* error) override {
    return WithConnection(&pool_, error, [&](pqxx::connection& c) {
      pqxx::work tx(c);
      tx.exec_prepared("add_timeline", runId, timeline);
      tx.commit();
      return true;
    });
  }

  bool RunsWithoutTimeline(std::int64_t afterRunId, int most, std::vector<std::int64_t>* runIds,
                           std::string* error) override {
    runIds->clear();
    return WithConnection(&pool_, error, [&](pqxx::connection& c) {
      pqxx::nontransaction tx(c);
      for (const pqxx::row& row : tx.exec_prepared("runs_without_timeline", afterRunId, most)) {
        runIds->push_back(row[0].as<std::int64_t>());
      }
      return true;
    });
  }

  bool ReadTraces(const std::string& kind, std::int64_t leastScore, std::int64_t mostScore,
                  std::int64_t nearScore, std::int64_t exceptRunId, int most,
                  std::vector<StoredTrace>* traces, std::string* error) override {
    traces->clear();
    return WithConnection(&pool_, error, [&](pqxx::connection& c) {
      pqxx::nontransaction tx(c);
      for (const pqxx::row& row :
           tx.exec_prepared("traces", kind, leastScore, mostScore, exceptRunId, nearScore, most)) {
        StoredTrace t;
        t.runId = row[0].as<std::int64_t>();
        t.score = row[1].as<std::int64_t>();
        t.trace = pqxx::binarystring(row[2]).str();
        traces->push_back(std::move(t));
      }
      return true;
    });
  }

  bool ReadBoard(const BoardQuery& query, std::vector<BoardEntry>* entries,
                 std::string* error) override {
    entries->clear();
    const std::int64_t period = query.weekOnly ? query.sinceMs : 0;
    if (readPool_ != nullptr) {
      if (ReadBoardFrom(readPool_.get(), query, period, entries, error)) {
        return true;
      }
      ReplicaFailed(*error);
      entries->clear();
    }
    return ReadBoardFrom(&pool_, query, period, entries, error);
  }

  bool ReadBoardFrom(Pool* pool, const BoardQuery& query, std::int64_t period,
                     std::vector<BoardEntry>* entries, std::string* error) {
    return WithConnection(pool, error, [&](pqxx::connection& c) {
      pqxx::nontransaction tx(c);
      const pqxx::result r = query.aroundPlayer != 0
                                 ? tx.exec_prepared("board_around", query.kind, period,
                                                    query.aroundPlayer, query.limit)
                                 : tx.exec_prepared("board", query.kind, period, query.limit);
      for (const pqxx::row& row : r) {
        BoardEntry e;
        e.rank = row[0].as<std::int64_t>() + static_cast<std::int64_t>(entries->size()) + 1;
        e.playerId = row[1].as<std::int64_t>();
        e.name = row[2].as<std::string>();
        e.score = row[3].as<std::int64_t>();
        e.runId = row[4].as<std::int64_t>();
        e.submittedAtMs = row[5].as<std::int64_t>();
        entries->push_back(std::move(e));
      }
      return true;
    });
  }

  bool ProbeWrite(std::int64_t nowMs, std::string* error) override {
    return WithConnection(&pool_, error, [&](pqxx::connection& c) {
      pqxx::work tx(c);
      tx.exec_prepared("beat", nowMs);
      tx.commit();
      return true;
    });
  }

  bool OldestPending(std::int64_t* submittedAtMs, bool* any, std::string* error) override {
    return WithConnection(&pool_, error, [&](pqxx::connection& c) {
      pqxx::nontransaction tx(c);
      const pqxx::row r = tx.exec_prepared1("oldest_pending", kMostVerifierCrashes);
      *any = !r[0].is_null();
      *submittedAtMs = *any ? r[0].as<std::int64_t>() : 0;
      return true;
    });
  }

  bool RenamePlayer(std::int64_t playerId, const std::string& name, bool* found,
                    std::string* error) override {
    return WithConnection(&pool_, error, [&](pqxx::connection& c) {
      pqxx::work tx(c);
      const pqxx::result r = tx.exec_prepared("rename_player", name, playerId);
      *found = !r.empty();
      tx.commit();
      return true;
    });
  }

 private:
  // One migration per transaction, each under the advisory lock, reading the
  // version again inside it: whichever process comes second finds the work
  // done.
  bool Migrate(std::string* error) {
    std::unique_ptr<pqxx::connection> c;
    try {
      c = std::make_unique<pqxx::connection>(pool_.Url());
    } catch (const std::exception& e) {
      *error = "cannot open the PostgreSQL database: " + OneLine(e.what());
      return false;
    }
    const char* applying = nullptr;
    try {
      c->prepare("version", "SELECT COALESCE(MAX(version), 0) FROM schema_version");
      c->prepare("note_version", "INSERT INTO schema_version(version) VALUES ($1)");
      const std::span<const Migration> migrations = PostgresMigrations();
      const int known = static_cast<int>(migrations.size());
      for (;;) {
        pqxx::work tx(*c);
        tx.exec("SELECT pg_advisory_xact_lock(" + std::to_string(kMigrationLock) + ")");
        tx.exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
        const int current = tx.exec_prepared1("version")[0].as<int>();
        if (current > known) {
          *error = "the database is at schema version " + std::to_string(current) +
                   ", newer than this server knows (" + std::to_string(known) + ")";
          return false;
        }
        if (current == known) {
          tx.commit();
          return true;
        }
        applying = migrations[current].files;
        tx.exec(migrations[current].sql);
        tx.exec_prepared("note_version", current + 1);
        tx.commit();
      }
    } catch (const std::exception& e) {
      *error = "cannot migrate the PostgreSQL database" +
               (applying != nullptr ? " (" + std::string(applying) + ")" : std::string()) + ": " +
               OneLine(e.what());
      return false;
    }
  }

  // A replica that fails leaves its reads to the primary, said in the log.
  static void ReplicaFailed(const std::string& error) {
    std::fprintf(stderr, "korvane-server: storage: --read-db failed, read from --db: %s\n",
                 error.c_str());
  }

  // The replica must answer now and hold the tables this server reads;
  // it replays the migrations the primary just ran soon after.
  bool CheckReplica(std::string* error) {
    std::string why;
    for (int attempt = 0; attempt < 50; ++attempt) {
      int version = -1;
      why.clear();
      const bool answered = WithConnection(readPool_.get(), &why, [&](pqxx::connection& c) {
        pqxx::nontransaction tx(c);
        version = tx.exec1("SELECT COALESCE(MAX(version), 0) FROM schema_version")[0].as<int>();
        return true;
      });
      if (answered && version >= static_cast<int>(PostgresMigrations().size())) {
        return true;
      }
      if (answered) {
        why = "it is at schema version " + std::to_string(version) + ", behind the primary";
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    *error = "--read-db: the replica cannot serve reads (" + why + ")";
    return false;
  }

  Pool pool_;
  std::unique_ptr<Pool> readPool_;  // --read-db, when given
};

}  // namespace

std::unique_ptr<Storage> OpenPostgresStorage(const std::string& url, const std::string& readUrl,
                                             std::string* error) {
  auto storage = std::make_unique<PostgresStorage>(url, readUrl);
  if (!storage->Open(error)) {
    return nullptr;
  }
  return storage;
}

}  // namespace korvane_server
