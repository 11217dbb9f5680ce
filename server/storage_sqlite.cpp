// The embedded back end: one SQLite file in WAL mode, owned by one server
// process. Writes go through one connection and reads through a small pool
// of others (WAL lets readers run beside each other and beside the writer),
// so a board read waits neither for a verdict being written nor for another
// read; claims are a set of run ids kept in this process.
#include <sqlite3.h>

#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "migrations.h"
#include "sqlite_file.h"
#include "storage.h"
#include "timeline_sql.h"

namespace korvane_server {
namespace {

// One connection and its prepared statements, used by one thread at a time.
class Connection {
 public:
  // Finalizes every cached statement before closing, since sqlite3_close refuses a handle that
  // still has unfinalized statements. A handle left behind by a failed open is closed too.
  ~Connection() {
    for (auto& [sql, stmt] : statements_) {
      sqlite3_finalize(stmt);
    }
    if (db_ != nullptr) {
      sqlite3_close(db_);
    }
  }

  bool Open(const std::string& path, std::string* error) {
    if (sqlite3_open_v2(path.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
      *error = "cannot open the database " + path + ": " +
               (db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory");
      return false;
    }
    // A connection that meets another connection's lock keeps retrying for up to five seconds
    // before the statement fails as busy, instead of failing at once.
    sqlite3_busy_timeout(db_, 5000);
    return Exec("PRAGMA journal_mode=WAL", error) && Exec("PRAGMA synchronous=NORMAL", error) &&
           Exec("PRAGMA foreign_keys=ON", error);
  }

  // Fixed statements only (pragmas, migrations, transaction control).
  bool Exec(const char* sql, std::string* error) {
    // sqlite3_exec runs every statement in the text in turn, so a migration made of several
    // statements goes through one call. On failure its own message is preferred, and it is then
    // freed.
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
      *error = std::string("database: ") + (message != nullptr ? message : sqlite3_errmsg(db_));
      sqlite3_free(message);
      return false;
    }
    return true;
  }

  // The statement for `sql`, prepared once per connection and reset for
  // reuse. Null, with `error`, when it cannot be prepared.
  sqlite3_stmt* Prepare(const char* sql, std::string* error) {
    // The cache is keyed by the pointer, not by the text. Callers must pass literals or other
    // storage that outlives the connection. The same text reached through another pointer gets a
    // second statement.
    auto found = statements_.find(sql);
    if (found != statements_.end()) {
      // Resetting and clearing the bindings makes the statement reusable even if its last caller
      // returned mid-step. It also keeps an earlier call's parameters out of a call that binds
      // fewer of them.
      sqlite3_reset(found->second);
      sqlite3_clear_bindings(found->second);
      return found->second;
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK) {
      *error = std::string("database: ") + sqlite3_errmsg(db_);
      return nullptr;
    }
    // A statement is cached only after a successful prepare, so SQL that fails to prepare is tried
    // again, and fails again, on every call.
    statements_[sql] = stmt;
    return stmt;
  }

  // Reads the handle's latest error, so it must be called before any other call on this connection
  // replaces that error.
  std::string Message() const { return std::string("database: ") + sqlite3_errmsg(db_); }
  sqlite3* Handle() const { return db_; }
  // Used only on the writer: SqliteStorage locks it around every statement on the writer
  // connection. Readers get exclusive use through the pool instead.
  std::mutex mutex;

 private:
  sqlite3* db_ = nullptr;
  std::map<const char*, sqlite3_stmt*> statements_;
};

// Read connections lent out one per caller; a caller waits only when every
// one of them is busy.
class ReaderPool {
 public:
  // Opens the connections one after another. Each joins the free list only once it is open, and
  // the first failure stops the loop and returns its error.
  bool Open(const std::string& path, int size, std::string* error) {
    for (int i = 0; i < size; ++i) {
      all_.push_back(std::make_unique<Connection>());
      if (!all_.back()->Open(path, error)) {
        return false;
      }
      free_.push_back(all_.back().get());
    }
    return true;
  }

  Connection* Take() {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate form checks again after each wake, so a spurious wakeup, or losing the race to
    // another taker, simply waits again.
    returned_.wait(lock, [this] { return !free_.empty(); });
    Connection* c = free_.back();
    free_.pop_back();
    return c;
  }

  // The lock is released before notifying, so the woken taker does not block straight away on a
  // mutex still held here.
  void Give(Connection* c) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      free_.push_back(c);
    }
    returned_.notify_one();
  }

 private:
  // Owns every connection for the pool's whole life. free_ only points into this vector, and no
  // connection ever leaves it, so a lent connection stays valid.
  std::vector<std::unique_ptr<Connection>> all_;
  std::vector<Connection*> free_;
  std::mutex mutex_;
  std::condition_variable returned_;
};

// Takes a reader for one scope and gives it back on every way out. The pool must outlive the
// lease. Copying is deleted so a connection is returned only once.
class ReaderLease {
 public:
  explicit ReaderLease(ReaderPool* pool) : pool_(pool), c_(pool->Take()) {}
  ~ReaderLease() { pool_->Give(c_); }
  ReaderLease(const ReaderLease&) = delete;
  ReaderLease& operator=(const ReaderLease&) = delete;
  Connection& operator*() const { return *c_; }

 private:
  ReaderPool* pool_;
  Connection* c_;
};

// Enough for the HTTP threads that read boards at once on a small machine;
// each one costs a file handle and a page cache.
constexpr int kReaderCount = 4;

// SQLITE_TRANSIENT makes SQLite copy the bytes, so the string may change or go away before the
// statement steps. The explicit length keeps embedded zero bytes.
void BindText(sqlite3_stmt* stmt, int index, const std::string& text) {
  sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

std::string ColumnText(sqlite3_stmt* stmt, int column) {
  // Fetches the text before the byte count, the order SQLite needs for the count to describe that
  // same text. A SQL NULL comes back as an empty string.
  const unsigned char* text = sqlite3_column_text(stmt, column);
  return text != nullptr ? std::string(reinterpret_cast<const char*>(text),
                                       static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)))
                         : std::string();
}

// A zero-length blob also comes back as a null pointer, so both it and a SQL NULL give an empty
// string.
std::string ColumnBlob(sqlite3_stmt* stmt, int column) {
  const void* data = sqlite3_column_blob(stmt, column);
  return data != nullptr ? std::string(static_cast<const char*>(data),
                                       static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)))
                         : std::string();
}

// Rolls back on every way out that did not commit.
class Transaction {
 public:
  explicit Transaction(Connection* c) : c_(c) {}
  // The rollback's error is dropped, because a destructor has no caller to report it to.
  ~Transaction() {
    if (open_) {
      std::string ignored;
      c_->Exec("ROLLBACK", &ignored);
    }
  }
  bool Begin(std::string* error) {
    // IMMEDIATE takes the write lock at the start. Reads inside the transaction and the writes
    // that follow them then see one state, and a busy lock shows up here rather than partway
    // through.
    open_ = c_->Exec("BEGIN IMMEDIATE", error);
    return open_;
  }
  bool Commit(std::string* error) {
    if (!c_->Exec("COMMIT", error)) {
      return false;
    }
    // Only a successful COMMIT closes the transaction. After a failed one, open_ stays true and
    // the destructor rolls back.
    open_ = false;
    return true;
  }

 private:
  Connection* c_;
  bool open_ = false;
};

// One snapshot for a read of several statements; ends on every way out.
class ReadSnapshot {
 public:
  // Does nothing without Begin, so a caller can always construct it and begin only when several
  // statements must agree.
  explicit ReadSnapshot(Connection* c) : c_(c) {}
  ~ReadSnapshot() {
    if (open_) {
      std::string ignored;
      c_->Exec("COMMIT", &ignored);
    }
  }
  bool Begin(std::string* error) {
    // DEFERRED starts no read until the first statement. That statement fixes the snapshot, and
    // every later statement sees it until the COMMIT in the destructor.
    open_ = c_->Exec("BEGIN DEFERRED", error);
    return open_;
  }

 private:
  Connection* c_;
  bool open_ = false;
};

class SqliteStorage;

// A run handed to one worker. While the claim lives, its id stays in the owner's claimed set. The
// destructor removes it whether or not Finish or Postpone was called or succeeded. The owner must
// outlive every claim.
class SqliteClaim : public RunClaim {
 public:
  SqliteClaim(SqliteStorage* owner, PendingRun run) : owner_(owner), run_(std::move(run)) {}
  ~SqliteClaim() override;
  const PendingRun& Run() const override { return run_; }
  bool Finish(const Verdict& verdict, std::string* error) override;
  bool Postpone(const RunFault& fault, std::string* error) override;

 private:
  SqliteStorage* owner_;
  PendingRun run_;
};

// Every write goes through writer_ under its mutex, and every read through a leased reader. The
// claimed set, under its own mutex, keeps two workers from getting the same run.
class SqliteStorage : public Storage {
 public:
  // Opening runs in a fixed order: file lock, writer, read-only check, migrations, a trial write
  // on the migrated schema, and only then the readers. Any failure returns false with error set.
  // Whatever was opened is closed when the object is destroyed.
  bool Open(const std::string& path, std::string* error) {
    std::vector<std::string> notes;
    // The notes are printed whether or not the lock was taken.
    const bool locked = lock_.Acquire(path, &notes, error);
    for (const std::string& note : notes) {
      std::fprintf(stderr, "korvane-server: %s\n", note.c_str());
    }
    if (!locked || !writer_.Open(path, error)) {
      return false;
    }
    // SQLite falls back to reading a file it may not write; a server that
    // can take no run must not start.
    if (sqlite3_db_readonly(writer_.Handle(), "main") == 1) {
      *error = "the database " + path + " opened read-only: this server cannot write it";
      return false;
    }
    if (!Migrate(error)) {
      return false;
    }
    if (!ProbeWrite(0, error)) {
      *error = "the database " + path + " takes no write: " + *error;
      return false;
    }
    if (!readers_.Open(path, kReaderCount, error)) {
      return false;
    }
    return true;
  }

  // A single insert in autocommit. The new row id becomes the player id, and a failed insert
  // returns SQLite's message.
  bool AddPlayer(const std::string& name, const std::string& tokenHash, std::int64_t createdAtMs,
                 std::int64_t* playerId, std::string* error) override {
    std::lock_guard<std::mutex> lock(writer_.mutex);
    sqlite3_stmt* st = writer_.Prepare(
        "INSERT INTO players(name, token_hash, created_at) VALUES (?1, ?2, ?3)", error);
    if (st == nullptr) {
      return false;
    }
    BindText(st, 1, name);
    BindText(st, 2, tokenHash);
    sqlite3_bind_int64(st, 3, createdAtMs);
    if (sqlite3_step(st) != SQLITE_DONE) {
      *error = writer_.Message();
      return false;
    }
    *playerId = sqlite3_last_insert_rowid(writer_.Handle());
    return true;
  }

  // When no row has this token hash, found is false and true is still returned. Only a step error
  // returns false.
  bool FindPlayerByTokenHash(const std::string& tokenHash, PlayerRecord* player, bool* found,
                             std::string* error) override {
    ReaderLease lease(&readers_);
    Connection& reader = *lease;
    sqlite3_stmt* st =
        reader.Prepare("SELECT id, name, created_at FROM players WHERE token_hash = ?1", error);
    if (st == nullptr) {
      return false;
    }
    BindText(st, 1, tokenHash);
    const int rc = sqlite3_step(st);
    *found = rc == SQLITE_ROW;
    if (rc == SQLITE_ROW) {
      player->id = sqlite3_column_int64(st, 0);
      player->name = ColumnText(st, 1);
      player->createdAtMs = sqlite3_column_int64(st, 2);
    } else if (rc != SQLITE_DONE) {
      *error = reader.Message();
      return false;
    }
    // Ends the read now, instead of leaving the statement open until its next use on this
    // connection.
    sqlite3_reset(st);
    return true;
  }

  // If a run with this digest is already stored, returns its id with created false. Otherwise
  // inserts the run and returns the new id with created true.
  bool AddRun(const NewRun& run, std::int64_t* runId, bool* created, std::string* error) override {
    std::lock_guard<std::mutex> lock(writer_.mutex);
    // The lookup and the insert share one immediate transaction, so no other writer to the file
    // can add the same digest between them. Every early return rolls back.
    Transaction tx(&writer_);
    if (!tx.Begin(error)) {
      return false;
    }
    sqlite3_stmt* find = writer_.Prepare("SELECT id FROM runs WHERE digest = ?1", error);
    if (find == nullptr) {
      return false;
    }
    BindText(find, 1, run.digest);
    int rc = sqlite3_step(find);
    // A duplicate still commits, which ends the transaction cleanly even though nothing was
    // written.
    if (rc == SQLITE_ROW) {
      *runId = sqlite3_column_int64(find, 0);
      *created = false;
      sqlite3_reset(find);
      return tx.Commit(error);
    }
    // Reset comes before the error check, so the lookup ends whether it found nothing or failed.
    sqlite3_reset(find);
    if (rc != SQLITE_DONE) {
      *error = writer_.Message();
      return false;
    }
    sqlite3_stmt* st = writer_.Prepare(
        "INSERT INTO runs(player_id, kind, digest, replay, claimed_score, frames, submitted_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
        error);
    if (st == nullptr) {
      return false;
    }
    sqlite3_bind_int64(st, 1, run.playerId);
    BindText(st, 2, run.kind);
    BindText(st, 3, run.digest);
    sqlite3_bind_blob(st, 4, run.replay.data(), static_cast<int>(run.replay.size()),
                      SQLITE_TRANSIENT);
    sqlite3_bind_int64(st, 5, run.claimedScore);
    sqlite3_bind_int64(st, 6, run.frames);
    sqlite3_bind_int64(st, 7, run.submittedAtMs);
    if (sqlite3_step(st) != SQLITE_DONE) {
      *error = writer_.Message();
      return false;
    }
    *runId = sqlite3_last_insert_rowid(writer_.Handle());
    *created = true;
    return tx.Commit(error);
  }

  // The same lookup AddRun makes, but on a reader, so it never waits behind writes.
  bool FindRunByDigest(const std::string& digest, std::int64_t* runId, bool* found,
                       std::string* error) override {
    ReaderLease lease(&readers_);
    Connection& reader = *lease;
    sqlite3_stmt* st = reader.Prepare("SELECT id FROM runs WHERE digest = ?1", error);
    if (st == nullptr) {
      return false;
    }
    BindText(st, 1, digest);
    const int rc = sqlite3_step(st);
    *found = rc == SQLITE_ROW;
    if (rc == SQLITE_ROW) {
      *runId = sqlite3_column_int64(st, 0);
    } else if (rc != SQLITE_DONE) {
      *error = reader.Message();
      sqlite3_reset(st);
      return false;
    }
    sqlite3_reset(st);
    return true;
  }

  // Because of the join on players, a run whose player row is missing is reported as not found,
  // just like an unknown id.
  bool GetRun(std::int64_t runId, RunRecord* run, bool* found, std::string* error) override {
    ReaderLease lease(&readers_);
    Connection& reader = *lease;
    sqlite3_stmt* st = reader.Prepare(
        "SELECT r.id, r.player_id, p.name, r.kind, r.status, r.reason, r.score, r.claimed_score, "
        "r.frames, r.ending, r.submitted_at, r.verified_at "
        "FROM runs r JOIN players p ON p.id = r.player_id WHERE r.id = ?1",
        error);
    if (st == nullptr) {
      return false;
    }
    sqlite3_bind_int64(st, 1, runId);
    const int rc = sqlite3_step(st);
    *found = rc == SQLITE_ROW;
    if (rc == SQLITE_ROW) {
      run->id = sqlite3_column_int64(st, 0);
      run->playerId = sqlite3_column_int64(st, 1);
      run->playerName = ColumnText(st, 2);
      run->kind = ColumnText(st, 3);
      // The stored integer is cast straight to RunStatus. Status 0 is the pending state that the
      // claim and count queries test for.
      run->status = static_cast<RunStatus>(sqlite3_column_int(st, 4));
      run->reason = ColumnText(st, 5);
      run->score = sqlite3_column_int64(st, 6);
      run->claimedScore = sqlite3_column_int64(st, 7);
      run->frames = sqlite3_column_int64(st, 8);
      run->ending = ColumnText(st, 9);
      run->submittedAtMs = sqlite3_column_int64(st, 10);
      // A NULL in any integer column above reads as 0, and a NULL in any text column as an empty
      // string.
      run->verifiedAtMs = sqlite3_column_int64(st, 11);
    } else if (rc != SQLITE_DONE) {
      *error = reader.Message();
      return false;
    }
    sqlite3_reset(st);
    return true;
  }

  // found is false for an unknown id. An empty replay and a NULL replay both give an empty string.
  bool GetReplay(std::int64_t runId, std::string* bytes, bool* found, std::string* error) override {
    ReaderLease lease(&readers_);
    Connection& reader = *lease;
    sqlite3_stmt* st = reader.Prepare("SELECT replay FROM runs WHERE id = ?1", error);
    if (st == nullptr) {
      return false;
    }
    sqlite3_bind_int64(st, 1, runId);
    const int rc = sqlite3_step(st);
    *found = rc == SQLITE_ROW;
    if (rc == SQLITE_ROW) {
      *bytes = ColumnBlob(st, 0);
    } else if (rc != SQLITE_DONE) {
      *error = reader.Message();
      return false;
    }
    sqlite3_reset(st);
    return true;
  }

  // Returns at most `most` traces of this kind whose score lies between leastScore and mostScore
  // inclusive, leaving out exceptRunId. The nearest to nearScore come first, ties broken by run
  // id. For example, with nearScore 1000 and stored scores 990, 1012 and 1000, the order is 1000,
  // 990, 1012.
  bool ReadTraces(const std::string& kind, std::int64_t leastScore, std::int64_t mostScore,
                  std::int64_t nearScore, std::int64_t exceptRunId, int most,
                  std::vector<StoredTrace>* traces, std::string* error) override {
    // Cleared first, so after a failed read it holds only the rows read before the error.
    traces->clear();
    ReaderLease lease(&readers_);
    Connection& reader = *lease;
    sqlite3_stmt* st = reader.Prepare(
        "SELECT run_id, score, trace FROM run_traces WHERE kind = ?1 AND score BETWEEN ?2 AND ?3 "
        "AND run_id <> ?4 ORDER BY abs(score - ?5), run_id LIMIT ?6",
        error);
    if (st == nullptr) {
      return false;
    }
    BindText(st, 1, kind);
    sqlite3_bind_int64(st, 2, leastScore);
    sqlite3_bind_int64(st, 3, mostScore);
    sqlite3_bind_int64(st, 4, exceptRunId);
    sqlite3_bind_int64(st, 5, nearScore);
    sqlite3_bind_int64(st, 6, most);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      StoredTrace t;
      t.runId = sqlite3_column_int64(st, 0);
      t.score = sqlite3_column_int64(st, 1);
      t.trace = ColumnBlob(st, 2);
      traces->push_back(std::move(t));
    }
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) {
      *error = reader.Message();
      return false;
    }
    return true;
  }

  // Returns null with an empty error when no run can be claimed now, and null with error set on
  // failure. A run qualifies when it is pending, under the crash limit and past its retry time.
  // Its player must also have no CPU cap (0), an expired hour window, or CPU in the current window
  // below the cap.
  std::unique_ptr<RunClaim> ClaimPendingRun(const ClaimRules& rules, std::string* error) override {
    error->clear();
    // Held across both the pick and the insert into claimed_, so two callers cannot choose the
    // same free run.
    std::lock_guard<std::mutex> claimLock(claimsMutex_);
    PendingRun run;
    {
      ReaderLease lease(&readers_);
      Connection& reader = *lease;
      // Skips the runs other workers hold; there are never more of those
      // than workers, so a page this size always reaches a free one.
      sqlite3_stmt* st = reader.Prepare(
          "SELECT r.id, r.kind, r.replay, r.claimed_score, r.frames, r.submitted_at, "
          "r.player_id, r.faults, r.crashes FROM runs r JOIN players p ON p.id = r.player_id "
          "WHERE r.status = 0 AND r.crashes < ?2 AND r.retry_at <= ?3 AND (?4 = 0 OR "
          "p.cpu_window_start <= ?3 - 3600000 OR p.cpu_window_ms < ?4) "
          "ORDER BY p.last_claim_at, r.submitted_at, r.id LIMIT ?1",
          error);
      if (st == nullptr) {
        return nullptr;
      }
      // For example, with three runs held the page is four rows long, so the skip loop below meets
      // at least one run that no worker holds.
      sqlite3_bind_int64(st, 1, static_cast<std::int64_t>(claimed_.size()) + 1);
      sqlite3_bind_int(st, 2, kMostVerifierCrashes);
      sqlite3_bind_int64(st, 3, rules.nowMs);
      sqlite3_bind_int64(st, 4, rules.cpuMsPerHour);
      int rc;
      // Rows come ordered by the player served longest ago, then the oldest submission, then the
      // lowest id, so the first unclaimed row is the pick.
      while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const std::int64_t id = sqlite3_column_int64(st, 0);
        if (claimed_.count(id) != 0) {
          continue;
        }
        run.id = id;
        run.kind = ColumnText(st, 1);
        run.replay = ColumnBlob(st, 2);
        run.claimedScore = sqlite3_column_int64(st, 3);
        run.frames = sqlite3_column_int64(st, 4);
        run.submittedAtMs = sqlite3_column_int64(st, 5);
        run.playerId = sqlite3_column_int64(st, 6);
        run.faults = sqlite3_column_int(st, 7);
        run.crashes = sqlite3_column_int(st, 8);
        break;
      }
      sqlite3_reset(st);
      // The loop breaks on the chosen row with rc still SQLITE_ROW. Any other code means there was
      // no free row (DONE) or an error.
      if (rc != SQLITE_ROW) {
        if (rc != SQLITE_DONE) {
          *error = reader.Message();
        }
        return nullptr;
      }
    }
    // The player goes to the back of the round.
    {
      // The reader lease has already ended, so no reader is held while this waits for the writer.
      // The stamp is a write of its own, in autocommit.
      std::lock_guard<std::mutex> lock(writer_.mutex);
      sqlite3_stmt* st =
          writer_.Prepare("UPDATE players SET last_claim_at = ?2 WHERE id = ?1", error);
      if (st == nullptr) {
        return nullptr;
      }
      sqlite3_bind_int64(st, 1, run.playerId);
      sqlite3_bind_int64(st, 2, rules.nowMs);
      const int rc = sqlite3_step(st);
      sqlite3_reset(st);
      if (rc != SQLITE_DONE) {
        *error = writer_.Message();
        return nullptr;
      }
    }
    // Recorded only after every step has passed, so an error above leaves the run unclaimed.
    claimed_.insert(run.id);
    return std::make_unique<SqliteClaim>(this, std::move(run));
  }

  // Set aside means still pending but at or over the crash limit. These are the runs that
  // ClaimPendingRun and OldestPending leave out.
  bool CountSetAside(std::int64_t* count, std::string* error) override {
    ReaderLease lease(&readers_);
    Connection& reader = *lease;
    sqlite3_stmt* st =
        reader.Prepare("SELECT COUNT(*) FROM runs WHERE status = 0 AND crashes >= ?1", error);
    if (st == nullptr) {
      return false;
    }
    sqlite3_bind_int(st, 1, kMostVerifierCrashes);
    const int rc = sqlite3_step(st);
    if (rc != SQLITE_ROW) {
      *error = reader.Message();
      sqlite3_reset(st);
      return false;
    }
    *count = sqlite3_column_int64(st, 0);
    sqlite3_reset(st);
    return true;
  }

  // Counts set-aside runs too, unlike OldestPending.
  bool CountPending(std::int64_t* count, std::string* error) override {
    ReaderLease lease(&readers_);
    Connection& reader = *lease;
    sqlite3_stmt* st = reader.Prepare("SELECT COUNT(*) FROM runs WHERE status = 0", error);
    if (st == nullptr) {
      return false;
    }
    if (sqlite3_step(st) != SQLITE_ROW) {
      *error = reader.Message();
      sqlite3_reset(st);
      return false;
    }
    *count = sqlite3_column_int64(st, 0);
    sqlite3_reset(st);
    return true;
  }

  // Fills the counts for statuses 0, 1 and 2, leaving 0 for a status with no runs. Rows with any
  // other status are skipped.
  bool CountRunsByStatus(std::int64_t counts[3], std::string* error) override {
    ReaderLease lease(&readers_);
    Connection& reader = *lease;
    sqlite3_stmt* st = reader.Prepare("SELECT status, COUNT(*) FROM runs GROUP BY status", error);
    if (st == nullptr) {
      return false;
    }
    counts[0] = counts[1] = counts[2] = 0;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      const int status = sqlite3_column_int(st, 0);
      if (status >= 0 && status < 3) {
        counts[status] = sqlite3_column_int64(st, 1);
      }
    }
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) {
      *error = reader.Message();
      return false;
    }
    return true;
  }

  // Returns one page of a board: the top `limit` entries, or, when aroundPlayer is set, a page
  // with that player near its middle. Entries are ordered by highest score, then earlier
  // submission, then lower run id, and each carries its absolute rank.
  bool ReadBoard(const BoardQuery& query, std::vector<BoardEntry>* entries,
                 std::string* error) override {
    entries->clear();
    // Period 0 is the all-time board. A weekly board is keyed by its start time, the value
    // FinishClaim writes from WeekStartMs.
    const std::int64_t period = query.weekOnly ? query.sinceMs : 0;
    ReaderLease lease(&readers_);
    Connection& reader = *lease;
    std::int64_t offset = 0;
    // Where the page starts when it is centred on a player: the entry there,
    // found by walking the ranking index alone, so the table rows read are
    // only the page's own, however far down the board the player is.
    bool fromEntry = false;
    std::int64_t fromScore = 0;
    std::int64_t fromSubmitted = 0;
    std::int64_t fromRun = 0;
    // Begun only for a page centred on a player, whose four reads must see one board. The top page
    // is a single statement and needs no snapshot.
    ReadSnapshot snapshot(&reader);
    if (query.aroundPlayer != 0 && !snapshot.Begin(error)) {
      return false;
    }
    if (query.aroundPlayer != 0) {
      sqlite3_stmt* mine = reader.Prepare(
          "SELECT score, submitted_at, run_id FROM board_best "
          "WHERE kind = ?1 AND period_start = ?2 AND player_id = ?3",
          error);
      if (mine == nullptr) {
        return false;
      }
      // The player's own best entry on this board is the key the rest of the page is placed
      // around.
      BindText(mine, 1, query.kind);
      sqlite3_bind_int64(mine, 2, period);
      sqlite3_bind_int64(mine, 3, query.aroundPlayer);
      int rc = sqlite3_step(mine);
      if (rc != SQLITE_ROW) {
        sqlite3_reset(mine);
        if (rc != SQLITE_DONE) {
          *error = reader.Message();
          return false;
        }
        return true;  // not on this board: an empty page
      }
      const std::int64_t score = sqlite3_column_int64(mine, 0);
      const std::int64_t submitted = sqlite3_column_int64(mine, 1);
      const std::int64_t run = sqlite3_column_int64(mine, 2);
      sqlite3_reset(mine);
      // Two ranges of the index rather than one OR, which it cannot serve.
      sqlite3_stmt* ahead = reader.Prepare(
          "SELECT (SELECT COUNT(*) FROM board_best INDEXED BY board_rank "
          "        WHERE kind = ?1 AND period_start = ?2 AND score > ?3) + "
          "       (SELECT COUNT(*) FROM board_best INDEXED BY board_rank "
          "        WHERE kind = ?1 AND period_start = ?2 AND score = ?3 "
          "        AND (submitted_at, run_id) < (?4, ?5))",
          error);
      if (ahead == nullptr) {
        return false;
      }
      // Counts the entries ranked ahead of the player: every higher score, plus equal scores with
      // an earlier (submitted_at, run_id) pair. That total is the player's rank minus one.
      BindText(ahead, 1, query.kind);
      sqlite3_bind_int64(ahead, 2, period);
      sqlite3_bind_int64(ahead, 3, score);
      sqlite3_bind_int64(ahead, 4, submitted);
      sqlite3_bind_int64(ahead, 5, run);
      if (sqlite3_step(ahead) != SQLITE_ROW) {
        *error = reader.Message();
        sqlite3_reset(ahead);
        return false;
      }
      // Starts the page half a page above the player. For example, with 57 entries ahead and limit
      // 20, offset is 47 and the page shows ranks 48 to 67, with the player at 58. With 3 entries
      // ahead, -7 is raised to 0.
      offset = sqlite3_column_int64(ahead, 0) - query.limit / 2;
      sqlite3_reset(ahead);
      if (offset < 0) {
        offset = 0;
      }
      // Walks the index to the entry at that offset, which gives the key where the page begins.
      // offset stays the number of entries before that key and is used for the ranks.
      sqlite3_stmt* from = reader.Prepare(
          "SELECT score, submitted_at, run_id FROM board_best INDEXED BY board_rank "
          "WHERE kind = ?1 AND period_start = ?2 "
          "ORDER BY score DESC, submitted_at, run_id LIMIT 1 OFFSET ?3",
          error);
      if (from == nullptr) {
        return false;
      }
      BindText(from, 1, query.kind);
      sqlite3_bind_int64(from, 2, period);
      sqlite3_bind_int64(from, 3, offset);
      rc = sqlite3_step(from);
      if (rc != SQLITE_ROW) {
        // Cannot happen inside one snapshot, as the player's entry is on
        // the board; should it, that entry still starts a sound page.
        sqlite3_reset(from);
        if (rc != SQLITE_DONE) {
          *error = reader.Message();
          return false;
        }
        fromScore = score;
        fromSubmitted = submitted;
        fromRun = run;
      } else {
        fromScore = sqlite3_column_int64(from, 0);
        fromSubmitted = sqlite3_column_int64(from, 1);
        fromRun = sqlite3_column_int64(from, 2);
        sqlite3_reset(from);
      }
      fromEntry = true;
    }
    // The centred page starts at the found key: it takes a lower score, or the same score at or
    // after the key's (submitted_at, run_id). The top page simply takes the first limit entries.
    sqlite3_stmt* st =
        fromEntry
            ? reader.Prepare(
                  "SELECT b.player_id, p.name, b.score, b.run_id, b.submitted_at "
                  "FROM board_best b INDEXED BY board_rank JOIN players p ON p.id = b.player_id "
                  "WHERE b.kind = ?1 AND b.period_start = ?2 AND b.score <= ?4 "
                  "AND (b.score < ?4 OR (b.submitted_at, b.run_id) >= (?5, ?6)) "
                  "ORDER BY b.score DESC, b.submitted_at, b.run_id LIMIT ?3",
                  error)
            : reader.Prepare(
                  "SELECT b.player_id, p.name, b.score, b.run_id, b.submitted_at "
                  "FROM board_best b JOIN players p ON p.id = b.player_id "
                  "WHERE b.kind = ?1 AND b.period_start = ?2 "
                  "ORDER BY b.score DESC, b.submitted_at, b.run_id LIMIT ?3",
                  error);
    if (st == nullptr) {
      return false;
    }
    BindText(st, 1, query.kind);
    sqlite3_bind_int64(st, 2, period);
    sqlite3_bind_int64(st, 3, query.limit);
    // Only the centred statement has parameters 4 to 6.
    if (fromEntry) {
      sqlite3_bind_int64(st, 4, fromScore);
      sqlite3_bind_int64(st, 5, fromSubmitted);
      sqlite3_bind_int64(st, 6, fromRun);
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      BoardEntry e;
      // Ranks count on from offset, so skipping 47 entries makes the first entry rank 48, matching
      // the ranks on the top page.
      e.rank = offset + static_cast<std::int64_t>(entries->size()) + 1;
      e.playerId = sqlite3_column_int64(st, 0);
      e.name = ColumnText(st, 1);
      e.score = sqlite3_column_int64(st, 2);
      e.runId = sqlite3_column_int64(st, 3);
      e.submittedAtMs = sqlite3_column_int64(st, 4);
      entries->push_back(std::move(e));
    }
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) {
      *error = reader.Message();
      return false;
    }
    return true;
  }

  // Upserts a single heartbeat row with id 1, so repeated probes never add rows. A false return
  // means the file cannot be written right now. Open calls it with 0 after migrating.
  bool ProbeWrite(std::int64_t nowMs, std::string* error) override {
    std::lock_guard<std::mutex> lock(writer_.mutex);
    sqlite3_stmt* st = writer_.Prepare(
        "INSERT INTO heartbeat(id, beat_at) VALUES (1, ?1) "
        "ON CONFLICT (id) DO UPDATE SET beat_at = excluded.beat_at",
        error);
    if (st == nullptr) {
      return false;
    }
    sqlite3_bind_int64(st, 1, nowMs);
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) {
      *error = writer_.Message();
      return false;
    }
    return true;
  }

  bool OldestPending(std::int64_t* submittedAtMs, bool* any, std::string* error) override {
    ReaderLease lease(&readers_);
    Connection& reader = *lease;
    sqlite3_stmt* st = reader.Prepare(
        "SELECT MIN(submitted_at) FROM runs WHERE status = 0 AND crashes < ?1", error);
    if (st == nullptr) {
      return false;
    }
    // A run set aside waits for the operator, not for a worker.
    sqlite3_bind_int(st, 1, kMostVerifierCrashes);
    // MIN over no rows still returns one row holding NULL. In that case any is false and
    // submittedAtMs reads as 0.
    const int rc = sqlite3_step(st);
    if (rc != SQLITE_ROW) {
      *error = reader.Message();
      sqlite3_reset(st);
      return false;
    }
    *any = sqlite3_column_type(st, 0) != SQLITE_NULL;
    *submittedAtMs = sqlite3_column_int64(st, 0);
    sqlite3_reset(st);
    return true;
  }

  // Binds the run id as parameter 1 and takes the timeline from column 0 of the first row, if
  // there is one.
  bool GetTimeline(std::int64_t runId, std::string* timeline, bool* found,
                   std::string* error) override {
    ReaderLease lease(&readers_);
    Connection& reader = *lease;
    sqlite3_stmt* st = reader.Prepare(kGetTimelineSql, error);
    if (st == nullptr) {
      return false;
    }
    sqlite3_bind_int64(st, 1, runId);
    const int rc = sqlite3_step(st);
    *found = rc == SQLITE_ROW;
    if (rc == SQLITE_ROW) {
      *timeline = ColumnText(st, 0);
    }
    sqlite3_reset(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
      *error = reader.Message();
      return false;
    }
    return true;
  }

  // Takes the writer lock, then does the same insert that FinishClaim does inside its transaction.
  bool AddTimeline(std::int64_t runId, const std::string& timeline, std::string* error) override {
    std::lock_guard<std::mutex> lock(writer_.mutex);
    return InsertTimeline(runId, timeline, error);
  }

  // Binds afterRunId and most as parameters 1 and 2, and collects column 0 of every row into the
  // cleared list.
  bool RunsWithoutTimeline(std::int64_t afterRunId, int most, std::vector<std::int64_t>* runIds,
                           std::string* error) override {
    runIds->clear();
    ReaderLease lease(&readers_);
    Connection& reader = *lease;
    sqlite3_stmt* st = reader.Prepare(kRunsWithoutTimelineSql, error);
    if (st == nullptr) {
      return false;
    }
    sqlite3_bind_int64(st, 1, afterRunId);
    sqlite3_bind_int(st, 2, most);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      runIds->push_back(sqlite3_column_int64(st, 0));
    }
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) {
      *error = reader.Message();
      return false;
    }
    return true;
  }

  // With the writer's lock held.
  bool InsertTimeline(std::int64_t runId, const std::string& timeline, std::string* error) {
    // Called by AddTimeline, which locks and writes alone, and by FinishClaim, where the row joins
    // the verdict's transaction and is rolled back with it.
    sqlite3_stmt* st = writer_.Prepare(kAddTimelineSql, error);
    if (st == nullptr) {
      return false;
    }
    sqlite3_bind_int64(st, 1, runId);
    BindText(st, 2, timeline);
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) {
      *error = writer_.Message();
      return false;
    }
    return true;
  }

  // found is false when no player has this id. Renaming a player to the name it already has still
  // counts as found, because SQLite counts the matched row as changed.
  bool RenamePlayer(std::int64_t playerId, const std::string& name, bool* found,
                    std::string* error) override {
    std::lock_guard<std::mutex> lock(writer_.mutex);
    sqlite3_stmt* st = writer_.Prepare("UPDATE players SET name = ?1 WHERE id = ?2", error);
    if (st == nullptr) {
      return false;
    }
    BindText(st, 1, name);
    sqlite3_bind_int64(st, 2, playerId);
    if (sqlite3_step(st) != SQLITE_DONE) {
      *error = writer_.Message();
      return false;
    }
    *found = sqlite3_changes(writer_.Handle()) > 0;
    return true;
  }

  // Adds a verification's CPU to its player's hour, starting a new hour
  // when theirs has passed. Called in the writer's transaction.
  bool ChargeCpu(std::int64_t playerId, std::int64_t nowMs, std::int64_t cpuMs,
                 std::string* error) {
    // A window lasts one hour from its start. With a window started at t and now at t+30 min,
    // cpuMs is added. At t+60 min or later, the window restarts at now holding cpuMs alone. Both
    // CASEs test the old start, because SET expressions read the row as it was before the update.
    sqlite3_stmt* st = writer_.Prepare(
        "UPDATE players SET cpu_window_ms = CASE WHEN cpu_window_start <= ?2 - 3600000 THEN ?3 "
        "ELSE cpu_window_ms + ?3 END, cpu_window_start = CASE WHEN cpu_window_start <= "
        "?2 - 3600000 THEN ?2 ELSE cpu_window_start END WHERE id = ?1",
        error);
    if (st == nullptr) {
      return false;
    }
    sqlite3_bind_int64(st, 1, playerId);
    sqlite3_bind_int64(st, 2, nowMs);
    sqlite3_bind_int64(st, 3, cpuMs);
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) {
      *error = writer_.Message();
      return false;
    }
    return true;
  }

  // Records a failed attempt: faults rises by one, crashes rises only when the verifier crashed,
  // and the run waits until retryAtMs. The CPU spent is charged to the player in the same
  // transaction.
  bool PostponeClaim(const PendingRun& run, const RunFault& fault, std::string* error) {
    std::lock_guard<std::mutex> lock(writer_.mutex);
    Transaction tx(&writer_);
    if (!tx.Begin(error)) {
      return false;
    }
    // The status test leaves a run that is no longer pending untouched. That case returns no
    // error.
    sqlite3_stmt* st = writer_.Prepare(
        "UPDATE runs SET faults = faults + 1, crashes = crashes + ?2, retry_at = ?3, fault = ?4 "
        "WHERE id = ?1 AND status = 0",
        error);
    if (st == nullptr) {
      return false;
    }
    sqlite3_bind_int64(st, 1, run.id);
    sqlite3_bind_int(st, 2, fault.crashed ? 1 : 0);
    sqlite3_bind_int64(st, 3, fault.retryAtMs);
    BindText(st, 4, fault.reason);
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) {
      *error = writer_.Message();
      return false;
    }
    if (!ChargeCpu(run.playerId, fault.atMs, fault.cpuMs, error)) {
      return false;
    }
    return tx.Commit(error);
  }

  // Records a verdict in one transaction: the run row, the player's CPU and, for an accepted run,
  // its board entries, trace and timeline. Any failing step rolls all of them back.
  bool FinishClaim(const PendingRun& run, const Verdict& verdict, std::string* error) {
    std::lock_guard<std::mutex> lock(writer_.mutex);
    Transaction tx(&writer_);
    if (!tx.Begin(error)) {
      return false;
    }
    sqlite3_stmt* st = writer_.Prepare(
        "UPDATE runs SET status = ?2, reason = ?3, score = ?4, frames = ?5, ending = ?6, "
        "verified_at = ?7 WHERE id = ?1 AND status = 0 RETURNING player_id",
        error);
    if (st == nullptr) {
      return false;
    }
    sqlite3_bind_int64(st, 1, run.id);
    sqlite3_bind_int(st, 2, static_cast<int>(verdict.status));
    BindText(st, 3, verdict.reason);
    sqlite3_bind_int64(st, 4, verdict.score);
    sqlite3_bind_int64(st, 5, verdict.frames);
    BindText(st, 6, verdict.ending);
    sqlite3_bind_int64(st, 7, verdict.verifiedAtMs);
    // RETURNING yields the player only when the row was still pending. A run already finished
    // comes back as SQLITE_DONE and fails the whole call.
    int rc = sqlite3_step(st);
    if (rc != SQLITE_ROW) {
      sqlite3_reset(st);
      if (rc == SQLITE_DONE) {
        *error = "run " + std::to_string(run.id) + " was no longer pending";
      } else {
        *error = writer_.Message();
      }
      return false;
    }
    const std::int64_t playerId = sqlite3_column_int64(st, 0);
    sqlite3_reset(st);
    if (!ChargeCpu(playerId, verdict.verifiedAtMs, verdict.cpuMs, error)) {
      return false;
    }
    if (verdict.status == RunStatus::Accepted) {
      // An accepted run goes on two boards: the all-time board (period 0) and the board for the
      // week it was submitted.
      for (const std::int64_t period : {std::int64_t{0}, WeekStartMs(run.submittedAtMs)}) {
        // Keeps one best entry per player per board. It is replaced only by a run that ranks
        // higher in the board's order: higher score, then earlier submission, then lower run id. A
        // later run with an equal score leaves the old entry in place.
        sqlite3_stmt* best = writer_.Prepare(
            "INSERT INTO board_best(kind, period_start, player_id, run_id, score, submitted_at) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT(kind, period_start, player_id) DO UPDATE "
            "SET run_id = excluded.run_id, score = excluded.score, "
            "submitted_at = excluded.submitted_at "
            "WHERE excluded.score > board_best.score OR (excluded.score = board_best.score AND "
            "(excluded.submitted_at < board_best.submitted_at OR (excluded.submitted_at = "
            "board_best.submitted_at AND excluded.run_id < board_best.run_id)))",
            error);
        if (best == nullptr) {
          return false;
        }
        BindText(best, 1, run.kind);
        sqlite3_bind_int64(best, 2, period);
        sqlite3_bind_int64(best, 3, playerId);
        sqlite3_bind_int64(best, 4, run.id);
        sqlite3_bind_int64(best, 5, verdict.score);
        sqlite3_bind_int64(best, 6, run.submittedAtMs);
        if (sqlite3_step(best) != SQLITE_DONE) {
          *error = writer_.Message();
          sqlite3_reset(best);
          return false;
        }
        sqlite3_reset(best);
      }
      // An empty trace, or an empty timeline below, writes no row.
      if (!verdict.trace.empty()) {
        sqlite3_stmt* trace = writer_.Prepare(
            "INSERT INTO run_traces(run_id, kind, score, trace) VALUES (?1, ?2, ?3, ?4)", error);
        if (trace == nullptr) {
          return false;
        }
        sqlite3_bind_int64(trace, 1, run.id);
        BindText(trace, 2, run.kind);
        sqlite3_bind_int64(trace, 3, verdict.score);
        sqlite3_bind_blob(trace, 4, verdict.trace.data(), static_cast<int>(verdict.trace.size()),
                          SQLITE_TRANSIENT);
        const int traced = sqlite3_step(trace);
        sqlite3_reset(trace);
        if (traced != SQLITE_DONE) {
          *error = writer_.Message();
          return false;
        }
      }
      if (!verdict.timeline.empty() && !InsertTimeline(run.id, verdict.timeline, error)) {
        return false;
      }
    }
    // If the commit fails, the transaction's destructor rolls back everything above.
    return tx.Commit(error);
  }

  // Called from SqliteClaim's destructor. It takes only the claims mutex, so it never waits for
  // the writer.
  void Release(std::int64_t runId) {
    std::lock_guard<std::mutex> lock(claimsMutex_);
    claimed_.erase(runId);
  }

 private:
  // Brings the schema up to the newest migration. Each migration runs in its own transaction
  // together with its version row, so a failure leaves the database at the last version that fully
  // committed. For example, at version 2 with five migrations known, versions 3, 4 and 5 run in
  // turn.
  bool Migrate(std::string* error) {
    std::lock_guard<std::mutex> lock(writer_.mutex);
    if (!writer_.Exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)",
                      error)) {
      return false;
    }
    sqlite3_stmt* st =
        writer_.Prepare("SELECT COALESCE(MAX(version), 0) FROM schema_version", error);
    // When the prepare fails, error has already been set by Prepare.
    if (st == nullptr || sqlite3_step(st) != SQLITE_ROW) {
      if (st != nullptr) {
        *error = writer_.Message();
      }
      return false;
    }
    const int current = sqlite3_column_int(st, 0);
    sqlite3_reset(st);
    const std::span<const Migration> migrations = SqliteMigrations();
    const int known = static_cast<int>(migrations.size());
    // A database at a newer schema version than this code knows is refused, not opened.
    if (current > known) {
      *error = "the database is at schema version " + std::to_string(current) +
               ", newer than this server knows (" + std::to_string(known) + ")";
      return false;
    }
    for (int version = current + 1; version <= known; ++version) {
      Transaction tx(&writer_);
      if (!tx.Begin(error)) {
        return false;
      }
      // Version n is migrations[n - 1]. On failure, the error names that migration's files.
      if (!writer_.Exec(migrations[version - 1].sql, error)) {
        *error = "migration " + std::string(migrations[version - 1].files) + ": " + *error;
        return false;
      }
      sqlite3_stmt* note =
          writer_.Prepare("INSERT INTO schema_version(version) VALUES (?1)", error);
      if (note == nullptr) {
        return false;
      }
      sqlite3_bind_int(note, 1, version);
      if (sqlite3_step(note) != SQLITE_DONE) {
        *error = writer_.Message();
        sqlite3_reset(note);
        return false;
      }
      sqlite3_reset(note);
      if (!tx.Commit(error)) {
        return false;
      }
    }
    return true;
  }

  SqliteFileLock lock_;  // first in, last out: held while any connection is open
  Connection writer_;
  ReaderPool readers_;
  // Where both mutexes are taken, as in ClaimPendingRun, this one comes first and writer_.mutex
  // second.
  std::mutex claimsMutex_;
  // Held in memory only, so no claim survives a restart, and a run held when the process stops can
  // be claimed again on the next start.
  std::set<std::int64_t> claimed_;
};

// The run is released whether or not its verdict was recorded, so a failed Finish leaves it
// claimable again.
SqliteClaim::~SqliteClaim() {
  owner_->Release(run_.id);
}

// Forwards to the owner along with the run the claim holds, so the owner need not look it up
// again.
bool SqliteClaim::Finish(const Verdict& verdict, std::string* error) {
  return owner_->FinishClaim(run_, verdict, error);
}

bool SqliteClaim::Postpone(const RunFault& fault, std::string* error) {
  return owner_->PostponeClaim(run_, fault, error);
}

}  // namespace

// Returns null with error set when any step of Open fails. The half-opened storage is then
// destroyed, closing whatever it had opened.
std::unique_ptr<Storage> OpenSqliteStorage(const std::string& path, std::string* error) {
  auto storage = std::make_unique<SqliteStorage>();
  if (!storage->Open(path, error)) {
    return nullptr;
  }
  return storage;
}

}  // namespace korvane_server
