#include "online/client.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

#include "online/http.h"
#include "online/outbox.h"
#include "online/protocol.h"
#include "online/response.h"
#include "online/token_file.h"
#include "online/worker.h"

namespace {

using Clock = std::chrono::steady_clock;

Clock::duration Seconds(double s) {
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
}

enum class JobKind { Submit, Check, Board, Replay };

struct Job {
  JobKind kind = JobKind::Submit;
  int ticket = 0;
  Clock::time_point due{};
  std::string path;   // Submit: the outbox file, or "" when `bytes` hold the run
  std::string bytes;  // Submit without an outbox
  std::int64_t runId = 0;
  Clock::time_point deadline{};  // Check: follow the check until then
  double delay = 0.25;           // Check: the wait before the next look
  std::string boardKind;
  std::string period;
  int limit = 10;
  bool aroundMe = false;
};

struct Fetch {
  FetchState state = FetchState::Waiting;
  Board board;
  std::string bytes;
  std::string error;
};

constexpr const char* kKeptForNextStart = "kept in the outbox, sent at the next start";

void Say(const std::string& message) {
  std::fprintf(stderr, "korvane: online: %s\n", message.c_str());
}

}  // namespace

struct OnlineClient {
  OnlineConfig config;
  OnlineWorker* worker = nullptr;
  std::atomic<bool> stopping{false};
  std::atomic<std::int64_t> playerId{0};
  std::atomic<int> outboxCount{0};
  // `notBefore` as the frame thread may read it, for the screens to say how
  // long the worker waits out a busy server.
  std::atomic<Clock::rep> busyUntil{0};

  // Shared with the frame thread, under `mutex`.
  std::mutex mutex;
  std::deque<Job> jobs;
  std::map<int, RunReport> runs;
  std::map<int, Fetch> fetches;
  std::map<std::string, int> ticketOfPath;
  int nextTicket = 1;
  bool working = false;
  std::string runningPath;     // the outbox file the worker is sending
  std::vector<LoggedRun> log;  // newest first
  std::map<int, std::string> keyOfTicket;
  bool logDirty = false;

  // The worker's own.
  StoredToken token;
  bool haveToken = false;
  Clock::time_point notBefore{};  // a 429 or 503 asked to wait until then
  Clock::time_point nextFlush{};
  int keptAtQuit = 0;          // outbox runs whose sending the quit cut short
  bool renameSettled = false;  // the server took the name, or refused it for good
  std::string nameProblem;     // under `mutex`
};

namespace {

// The log's entry of `key`, made from the run's bytes when it has none;
// null without a log. Called under the lock.
LoggedRun* LogEntry(OnlineClient* c, const std::string& key, const std::string& bytes) {
  if (c->config.runLogPath.empty() || key.empty()) {
    return nullptr;
  }
  for (LoggedRun& run : c->log) {
    if (run.key == key) {
      return &run;
    }
  }
  LoggedRun fresh;
  if (bytes.empty() || !LogEntryFor(key, bytes, &fresh)) {
    return nullptr;
  }
  c->log.insert(c->log.begin(), std::move(fresh));
  if (static_cast<int>(c->log.size()) > kRunLogCapacity) {
    c->log.resize(kRunLogCapacity);
  }
  c->logDirty = true;
  return &c->log.front();
}

// The log follows the run of `ticket` as it changes. Called under the lock.
void SyncLog(OnlineClient* c, int ticket) {
  const auto key = c->keyOfTicket.find(ticket);
  if (key == c->keyOfTicket.end()) {
    return;
  }
  LoggedRun* entry = LogEntry(c, key->second, "");
  const RunReport& r = c->runs[ticket];
  if (entry == nullptr || r.standing == RunStanding::None) {
    return;
  }
  entry->standing = r.standing;
  entry->reason = r.reason;
  entry->rank = r.rank;
  if (r.runId != 0) {
    entry->runId = r.runId;
  }
  if (!r.kind.empty()) {
    entry->kind = r.kind;
  }
  if (r.score != 0) {
    entry->score = r.score;
  }
  c->logDirty = true;
}

template <typename Change>
void UpdateRun(OnlineClient* c, int ticket, Change change) {
  std::lock_guard<std::mutex> lock(c->mutex);
  change(&c->runs[ticket]);
  SyncLog(c, ticket);
}

// Writes the log when it changed; the lock is held on entry and on return,
// and released for the file's writing.
void SaveLog(OnlineClient* c, std::unique_lock<std::mutex>& lock) {
  if (!c->logDirty) {
    return;
  }
  c->logDirty = false;
  const std::vector<LoggedRun> copy = c->log;
  lock.unlock();
  std::string error;
  if (!WriteRunLog(c->config.runLogPath, copy, &error)) {
    std::fprintf(stderr, "korvane: online: %s\n", error.c_str());
  }
  lock.lock();
}

void Schedule(OnlineClient* c, Job job) {
  {
    std::lock_guard<std::mutex> lock(c->mutex);
    c->jobs.push_back(std::move(job));
  }
  WakeWorker(c->worker);
}

std::string Url(const OnlineClient& c, const std::string& path) {
  std::string base = c.config.server;
  while (!base.empty() && base.back() == '/') {
    base.pop_back();
  }
  return base + path;
}

HttpAnswer Exchange(OnlineClient* c, const char* method, const std::string& path,
                    const std::string& body, const char* contentType, bool withToken) {
  HttpCall call;
  call.method = method;
  call.url = Url(*c, path);
  call.body = body;
  call.contentType = contentType;
  if (withToken) {
    call.bearer = c->token.token;
  }
  call.connectSeconds = c->config.connectSeconds;
  call.totalSeconds = c->config.requestSeconds;
  call.cancel = &c->stopping;
  return HttpExchange(call);
}

// What went wrong with an exchange, in the player's words, the cause
// first and the server named short, so a line cut to fit a screen keeps
// the cause; the server's own sentence when it gave one.
std::string Trouble(const OnlineClient& c, const HttpAnswer& a) {
  const std::string server = ShortServerName(c.config.server);
  if (a.status == 0) {
    return server + " cannot be reached: " + a.failure;
  }
  std::string sentence = ErrorSentence(a.body);
  if (sentence.empty()) {
    sentence = "no reason given";
  }
  return server + " answered " + std::to_string(a.status) + ": " + sentence.substr(0, 200);
}

// A 429 or 503: nothing goes to the server before it said to come back.
bool Busy(OnlineClient* c, const HttpAnswer& a, double* waitSeconds) {
  if (a.status != 429 && a.status != 503) {
    return false;
  }
  const int seconds = a.retryAfter >= 0 ? std::max(a.retryAfter, 1) : 30;
  *waitSeconds = seconds;
  c->notBefore = Clock::now() + Seconds(seconds);
  c->busyUntil = c->notBefore.time_since_epoch().count();
  c->nextFlush = std::max(c->nextFlush, c->notBefore);
  Say(Trouble(*c, a) + "; trying again in " + std::to_string(seconds) + " s");
  return true;
}

void DropToken(OnlineClient* c) {
  c->haveToken = false;
  c->token = StoredToken{};
  c->playerId = 0;
  std::remove(c->config.tokenPath.c_str());
}

// The player registered under another name than the settings give now:
// the server is asked to rename them. A refusal is said, on stderr and to
// the screens, with the server's reason; no answer is asked again later.
void RenameIfAsked(OnlineClient* c) {
  if (c->renameSettled || c->token.name == c->config.name) {
    return;
  }
  const nlohmann::json body = {{api::kName, c->config.name}};
  const HttpAnswer a = Exchange(c, "PATCH", api::PlayerPath(c->token.playerId),
                                body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                                "application/json", true);
  double wait = 0;
  if (a.status == 0 || a.status == 401 || Busy(c, a, &wait)) {
    return;  // no answer, or a token to replace first: the next need asks again
  }
  c->renameSettled = true;
  const std::string was = c->token.name;
  if (a.status == 200) {
    c->token.name = c->config.name;
    std::string error;
    if (!WriteTokenFile(c->config.tokenPath, c->token, &error)) {
      Say(error);
    }
    Say("player " + std::to_string(c->token.playerId) + " is now \"" + c->config.name + "\" on " +
        ShortServerName(c->config.server) +
        (was.empty() ? std::string() : " (was \"" + was + "\")"));
    std::lock_guard<std::mutex> lock(c->mutex);
    c->nameProblem.clear();
    return;
  }
  std::string sentence = ErrorSentence(a.body);
  if (sentence.empty()) {
    sentence = "it answered " + std::to_string(a.status);
  }
  const std::string problem = "The boards keep the name " +
                              (was.empty() ? std::string("you registered") : "\"" + was + "\"") +
                              ": " + ShortServerName(c->config.server) + " refused \"" +
                              c->config.name + "\": " + sentence.substr(0, 200);
  Say(problem);
  std::lock_guard<std::mutex> lock(c->mutex);
  c->nameProblem = problem;
}

// The token for this server: the kept one, or a new registration. False
// with `problem` when there is none (the run waits).
bool EnsureToken(OnlineClient* c, std::string* problem, bool* busy, double* waitSeconds) {
  if (c->haveToken) {
    RenameIfAsked(c);
    return true;
  }
  std::string error;
  std::string warning;
  StoredToken stored;
  if (ReadTokenFile(c->config.tokenPath, &stored, &error, &warning)) {
    if (!warning.empty()) {
      Say(warning);
    }
    if (stored.server == c->config.server) {
      c->token = stored;
      c->haveToken = true;
      c->playerId = stored.playerId;
      if (c->token.name.empty()) {
        // An older game kept no name: the player is taken to have registered
        // under the one the settings give now, and later changes rename.
        c->token.name = c->config.name;
        if (!WriteTokenFile(c->config.tokenPath, c->token, &error)) {
          Say(error);
        }
      }
      RenameIfAsked(c);
      return true;
    }
  } else if (!error.empty()) {
    Say(error);
  }
  const nlohmann::json body = {{api::kName, c->config.name}};
  const HttpAnswer a = Exchange(c, "POST", api::kPlayersPath,
                                body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                                "application/json", false);
  if (a.status != 201) {
    *busy = Busy(c, a, waitSeconds);
    *problem = Trouble(*c, a) + " (registering \"" + c->config.name + "\")";
    return false;
  }
  Registration r;
  if (!ParseRegistration(a.body, &r, &error)) {
    *problem = "cannot register: " + error;
    return false;
  }
  c->token = StoredToken{c->config.server, r.playerId, r.token, c->config.name};
  c->haveToken = true;
  c->playerId = r.playerId;
  if (!WriteTokenFile(c->config.tokenPath, c->token, &error)) {
    // Play goes on with the token in memory; the next start registers anew.
    Say(error);
  }
  Say("registered \"" + c->config.name + "\" as player " + std::to_string(r.playerId) + " on " +
      c->config.server);
  return true;
}

void Queue(OnlineClient* c, int ticket, const std::string& why) {
  UpdateRun(c, ticket, [&](RunReport* r) {
    r->standing = RunStanding::Queued;
    r->reason = why;
  });
}

void Reject(OnlineClient* c, int ticket, const std::string& why) {
  UpdateRun(c, ticket, [&](RunReport* r) {
    r->standing = RunStanding::Rejected;
    r->reason = why;
  });
}

void CountOutbox(OnlineClient* c) {
  if (!c->config.outboxPath.empty()) {
    c->outboxCount = static_cast<int>(OutboxFiles(c->config.outboxPath).size());
  }
}

void Forget(OnlineClient* c, const std::string& path) {
  if (path.empty()) {
    return;
  }
  std::string error;
  if (!RemoveFromOutbox(path, &error)) {
    Say(error);
  }
  {
    std::lock_guard<std::mutex> lock(c->mutex);
    c->ticketOfPath.erase(path);
  }
  CountOutbox(c);
}

// The place of an accepted run on its all-time board: the board holds the
// player's best run, which may be an earlier one.
void FindRank(OnlineClient* c, int ticket, const RunRecord& run) {
  const HttpAnswer a =
      Exchange(c, "GET", api::BoardPath(run.kind, api::kPeriodAll, 3, c->playerId), "", "", false);
  Board board;
  std::string error;
  if (a.status != 200 || !ParseBoard(a.body, &board, &error)) {
    Say("run " + std::to_string(run.runId) + " was accepted, but its rank cannot be read: " +
        (a.status == 200 ? error : Trouble(*c, a)));
    return;
  }
  for (const BoardEntry& e : board.entries) {
    if (e.runId == run.runId) {
      UpdateRun(c, ticket, [&](RunReport* r) { r->rank = e.rank; });
      return;
    }
    if (e.playerId == c->playerId) {
      UpdateRun(c, ticket, [&](RunReport* r) {
        r->reason = "your best run on this board is another one, at rank " + std::to_string(e.rank);
      });
    }
  }
}

void Settle(OnlineClient* c, int ticket, const RunRecord& run) {
  UpdateRun(c, ticket, [&](RunReport* r) {
    r->runId = run.runId;
    r->kind = run.kind;
    r->score = run.score;
    r->frames = run.frames;
  });
  if (run.status == api::kAccepted) {
    FindRank(c, ticket, run);
    UpdateRun(c, ticket, [&](RunReport* r) { r->standing = RunStanding::Accepted; });
  } else {
    Say("run " + std::to_string(run.runId) + " was rejected: " + run.reason);
    Reject(c, ticket, run.reason);
  }
}

void FollowCheck(OnlineClient* c, Job job, const RunRecord& run) {
  if (run.status != api::kPending) {
    Settle(c, job.ticket, run);
    return;
  }
  UpdateRun(c, job.ticket, [&](RunReport* r) {
    r->standing = RunStanding::Checking;
    r->runId = run.runId;
    if (!run.kind.empty()) {
      r->kind = run.kind;
    }
  });
  const Clock::time_point now = Clock::now();
  if (now >= job.deadline) {
    Say("run " + std::to_string(run.runId) + " is still waiting for the server's check; see " +
        Url(*c, api::RunPath(run.runId)));
    return;
  }
  job.kind = JobKind::Check;
  job.runId = run.runId;
  job.due = now + Seconds(job.delay);
  job.delay = std::min(job.delay * 1.5, 2.0);
  Schedule(c, std::move(job));
}

void RunSubmit(OnlineClient* c, Job job) {
  std::string bytes = job.bytes;
  if (!job.path.empty()) {
    std::error_code gone;
    if (!std::filesystem::exists(job.path, gone)) {
      return;  // the same run was sent by an earlier job
    }
    std::string error;
    if (!TakeOutboxFile(c->config.outboxPath, job.path, &bytes, &error)) {
      Say(error);
      Reject(c, job.ticket, error);
      {
        std::lock_guard<std::mutex> lock(c->mutex);
        c->ticketOfPath.erase(job.path);
      }
      CountOutbox(c);
      return;
    }
  }
  {
    // A run kept by an earlier game, or before the log was kept, joins it
    // when it is first sent.
    std::lock_guard<std::mutex> lock(c->mutex);
    const std::string key =
        job.path.empty() ? OutboxName(bytes) : std::filesystem::path(job.path).filename().string();
    if (LogEntry(c, key, bytes) != nullptr) {
      c->keyOfTicket[job.ticket] = key;
    }
  }
  UpdateRun(c, job.ticket, [](RunReport* r) { r->standing = RunStanding::Sending; });
  const std::string what = job.path.empty() ? "the run" : "the run " + job.path;
  // The game quitting cuts an exchange short: no failure, the run stays in
  // the outbox and StopOnline says so once.
  const auto cutByQuit = [c, &job]() {
    if (!c->stopping) {
      return false;
    }
    Queue(c, job.ticket, kKeptForNextStart);
    c->keptAtQuit += job.path.empty() ? 0 : 1;
    return true;
  };
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::string problem;
    bool busy = false;
    double wait = 0;
    if (!EnsureToken(c, &problem, &busy, &wait)) {
      if (cutByQuit()) {
        return;
      }
      if (!busy) {
        Say(problem + (job.path.empty() ? "" : "; the run waits in the outbox"));
      }
      Queue(c, job.ticket, problem);
      if (busy) {
        job.due = c->notBefore;
        Schedule(c, std::move(job));
      }
      return;
    }
    const HttpAnswer a =
        Exchange(c, "POST", api::kRunsPath, bytes, "application/octet-stream", true);
    if (a.status == 0 && cutByQuit()) {
      return;
    }
    if (a.status == 200 || a.status == 202) {
      RunRecord run;
      std::string error;
      if (!ParseRunRecord(a.body, &run, &error)) {
        Say("sending " + what + ": " + error + "; it will be sent again");
        Queue(c, job.ticket, error);
        return;
      }
      Forget(c, job.path);
      job.deadline = Clock::now() + Seconds(c->config.checkSeconds);
      FollowCheck(c, std::move(job), run);
      return;
    }
    if (a.status == 401) {
      Say("the server " + c->config.server + " does not know our token; registering again");
      DropToken(c);
      continue;
    }
    if (Busy(c, a, &wait)) {
      Queue(c, job.ticket, Trouble(*c, a));
      job.due = c->notBefore;
      Schedule(c, std::move(job));
      return;
    }
    if (a.status == 400 || a.status == 413) {
      // The server can never take these bytes: sending them again is no use.
      const std::string why = Trouble(*c, a);
      Say(what + " was refused: " + why);
      Forget(c, job.path);
      Reject(c, job.ticket, ErrorSentence(a.body).empty() ? why : ErrorSentence(a.body));
      return;
    }
    const std::string why = Trouble(*c, a);
    Say("cannot send " + what + ": " + why +
        (job.path.empty() ? "" : "; it waits in the outbox and goes again later"));
    Queue(c, job.ticket, why);
    return;
  }
  Queue(c, job.ticket, "the server refused a fresh token");
}

void RunCheck(OnlineClient* c, Job job) {
  const HttpAnswer a = Exchange(c, "GET", api::RunPath(job.runId), "", "", false);
  RunRecord run;
  std::string error;
  if (a.status == 200 && ParseRunRecord(a.body, &run, &error)) {
    FollowCheck(c, std::move(job), run);
    return;
  }
  double wait = 0;
  if (!Busy(c, a, &wait) && a.status != 0 && !c->stopping) {
    Say("following run " + std::to_string(job.runId) + ": " +
        (a.status == 200 ? error : Trouble(*c, a)));
  }
  // A lost answer is asked again until the check's time runs out.
  RunRecord pending;
  pending.runId = job.runId;
  pending.status = api::kPending;
  FollowCheck(c, std::move(job), pending);
}

// The fetch of `ticket` while the frame thread still wants it, else null.
// Called under the lock.
Fetch* WantedFetch(OnlineClient* c, int ticket) {
  const auto it = c->fetches.find(ticket);
  return it == c->fetches.end() ? nullptr : &it->second;
}

void FinishFetch(OnlineClient* c, int ticket, FetchState state, const std::string& error) {
  std::lock_guard<std::mutex> lock(c->mutex);
  if (Fetch* f = WantedFetch(c, ticket)) {
    f->state = state;
    f->error = error;
  }
}

void RunBoard(OnlineClient* c, const Job& job) {
  if (job.aroundMe && c->playerId == 0) {
    std::string problem;
    bool busy = false;
    double wait = 0;
    // Reading a board needs no token, but "around me" needs an id; a player
    // who never registered has no place on any board yet.
    if (!EnsureToken(c, &problem, &busy, &wait)) {
      FinishFetch(c, job.ticket, FetchState::Failed, problem);
      return;
    }
  }
  const HttpAnswer a = Exchange(
      c, "GET",
      api::BoardPath(job.boardKind, job.period, job.limit, job.aroundMe ? c->playerId.load() : 0),
      "", "", false);
  Board board;
  std::string error;
  double wait = 0;
  if (a.status != 200) {
    Busy(c, a, &wait);
    error = Trouble(*c, a);
  } else if (ParseBoard(a.body, &board, &error)) {
    std::lock_guard<std::mutex> lock(c->mutex);
    if (Fetch* f = WantedFetch(c, job.ticket)) {
      f->board = std::move(board);
      f->state = FetchState::Done;
    }
    return;
  }
  if (!c->stopping) {
    Say("reading the " + job.boardKind + " board: " + error);
  }
  FinishFetch(c, job.ticket, FetchState::Failed, error);
}

void RunReplay(OnlineClient* c, const Job& job) {
  const HttpAnswer a = Exchange(c, "GET", api::RunReplayPath(job.runId), "", "", false);
  double wait = 0;
  if (a.status != 200) {
    Busy(c, a, &wait);
    const std::string error = Trouble(*c, a);
    if (!c->stopping) {
      Say("downloading the replay of run " + std::to_string(job.runId) + ": " + error);
    }
    FinishFetch(c, job.ticket, FetchState::Failed, error);
    return;
  }
  std::lock_guard<std::mutex> lock(c->mutex);
  if (Fetch* f = WantedFetch(c, job.ticket)) {
    f->bytes = a.body;
    f->state = FetchState::Done;
  }
}

// Every outbox file not already on its way gets a Submit job.
void SendOutbox(OnlineClient* c) {
  if (c->config.outboxPath.empty()) {
    return;
  }
  const std::vector<std::string> files = OutboxFiles(c->config.outboxPath);
  c->outboxCount = static_cast<int>(files.size());
  std::lock_guard<std::mutex> lock(c->mutex);
  for (const std::string& path : files) {
    bool queued = false;
    for (const Job& j : c->jobs) {
      queued = queued || (j.kind == JobKind::Submit && j.path == path);
    }
    if (queued) {
      continue;
    }
    auto [it, fresh] = c->ticketOfPath.try_emplace(path, 0);
    if (fresh) {
      it->second = c->nextTicket++;
      c->runs[it->second].standing = RunStanding::Queued;
      c->keyOfTicket[it->second] = std::filesystem::path(path).filename().string();
    }
    Job job;
    job.kind = JobKind::Submit;
    job.ticket = it->second;
    job.path = path;
    job.due = Clock::now();
    c->jobs.push_back(std::move(job));
  }
}

void Work(void* arg) {
  OnlineClient* c = static_cast<OnlineClient*>(arg);
  {
    // A name changed in the settings since the last start is asked for at
    // once, so the boards show it before the next run is sent.
    StoredToken stored;
    std::string error;
    std::string warning;
    const bool read = ReadTokenFile(c->config.tokenPath, &stored, &error, &warning);
    if (!warning.empty()) {
      Say(warning);  // the file is made private here: said here, once
    }
    if (read && stored.server == c->config.server && !stored.name.empty() &&
        stored.name != c->config.name) {
      bool busy = false;
      double wait = 0;
      EnsureToken(c, &error, &busy, &wait);
    }
  }
  c->nextFlush =
      c->config.sendOutboxAtStart ? Clock::now() : Clock::now() + Seconds(c->config.retrySeconds);
  std::unique_lock<std::mutex> lock(c->mutex);
  while (!c->stopping) {
    SaveLog(c, lock);
    // Writing the log lets go of the lock: a stop that came meanwhile has
    // already sent its wake-up, and waiting now would sleep through it.
    if (c->stopping) {
      break;
    }
    const Clock::time_point now = Clock::now();
    const Clock::time_point gate = std::max(now, c->notBefore);
    if (!c->config.outboxPath.empty() && c->nextFlush <= now && c->notBefore <= now) {
      c->nextFlush = now + Seconds(c->config.retrySeconds);
      c->working = true;
      lock.unlock();
      SendOutbox(c);
      lock.lock();
      c->working = false;
      continue;
    }
    auto next = c->jobs.end();
    for (auto it = c->jobs.begin(); it != c->jobs.end(); ++it) {
      if (next == c->jobs.end() || it->due < next->due) {
        next = it;
      }
    }
    Clock::time_point wakeAt =
        c->config.outboxPath.empty() ? now + std::chrono::hours(1) : std::max(c->nextFlush, gate);
    if (next != c->jobs.end()) {
      const Clock::time_point start = std::max(next->due, c->notBefore);
      if (start <= now) {
        Job job = std::move(*next);
        c->jobs.erase(next);
        c->working = true;
        c->runningPath = job.kind == JobKind::Submit ? job.path : std::string();
        lock.unlock();
        switch (job.kind) {
          case JobKind::Submit:
            RunSubmit(c, std::move(job));
            break;
          case JobKind::Check:
            RunCheck(c, std::move(job));
            break;
          case JobKind::Board:
            RunBoard(c, job);
            break;
          case JobKind::Replay:
            RunReplay(c, job);
            break;
        }
        lock.lock();
        c->working = false;
        c->runningPath.clear();
        continue;
      }
      wakeAt = std::min(wakeAt, start);
    }
    WorkerWait(c->worker, lock, wakeAt);
  }
}

}  // namespace

OnlineClient* StartOnline(const OnlineConfig& config) {
  HttpStartUp();
  OnlineClient* c = new OnlineClient;
  c->config = config;
  // Until the worker's first look at the outbox, it is not settled.
  c->working = !config.outboxPath.empty() && config.sendOutboxAtStart;
  if (c->config.name.empty()) {
    c->config.name = "Player";
  }
  CountOutbox(c);
  if (!c->config.runLogPath.empty()) {
    std::string error;
    if (!ReadRunLog(c->config.runLogPath, &c->log, &error)) {
      Say(error + "; a new list of runs is begun");
    }
    // A check still under way when the game last stopped is followed again:
    // its verdict may have come meanwhile.
    for (const LoggedRun& run : c->log) {
      if (run.runId <= 0 ||
          (run.standing != RunStanding::Checking && run.standing != RunStanding::Sending)) {
        continue;
      }
      Job job;
      job.kind = JobKind::Check;
      job.ticket = c->nextTicket++;
      job.runId = run.runId;
      job.due = Clock::now();
      job.deadline = Clock::now() + Seconds(c->config.checkSeconds);
      c->keyOfTicket[job.ticket] = run.key;
      RunReport& report = c->runs[job.ticket];
      report.standing = RunStanding::Checking;
      report.runId = run.runId;
      report.kind = run.kind;
      report.score = run.score;
      c->jobs.push_back(std::move(job));
    }
  }
  c->worker = MakeWorker();
  StartWorker(c->worker, Work, c);
  return c;
}

void StopOnline(OnlineClient* client) {
  if (client == nullptr) {
    return;
  }
  {
    std::lock_guard<std::mutex> lock(client->mutex);
    client->stopping = true;
  }
  JoinWorker(client->worker);
  // Runs the quit cut short or that never got their turn wait in the
  // outbox: that is no failure, and the player is told where they are.
  int kept = client->keptAtQuit;
  for (const Job& job : client->jobs) {
    kept += job.kind == JobKind::Submit && !job.path.empty() ? 1 : 0;
  }
  if (kept > 0) {
    Say(std::string(kept == 1 ? "the last run is" : std::to_string(kept) + " runs are") +
        " kept in " + client->config.outboxPath + " and sent at the next start");
  }
  {
    std::unique_lock<std::mutex> lock(client->mutex);
    SaveLog(client, lock);
  }
  delete client;
}

int SubmitRun(OnlineClient* c, const std::string& replayBytes) {
  Job job;
  job.kind = JobKind::Submit;
  job.due = Clock::now();
  if (!c->config.outboxPath.empty()) {
    std::string error;
    if (!AddToOutbox(c->config.outboxPath, replayBytes, &job.path, &error)) {
      Say(error + "; the run is sent from memory and lost if that fails");
      job.bytes = replayBytes;
    }
  } else {
    job.bytes = replayBytes;
  }
  {
    std::lock_guard<std::mutex> lock(c->mutex);
    if (job.path.empty()) {
      job.ticket = c->nextTicket++;
    } else {
      // One ticket per outbox file: the worker's look at the outbox may
      // have found this run already, and its job then reports here.
      auto [it, fresh] = c->ticketOfPath.try_emplace(job.path, 0);
      if (fresh) {
        it->second = c->nextTicket++;
      }
      job.ticket = it->second;
    }
    c->runs[job.ticket].standing = RunStanding::Sending;
    const std::string key = job.path.empty() ? OutboxName(replayBytes)
                                             : std::filesystem::path(job.path).filename().string();
    if (LoggedRun* entry = LogEntry(c, key, replayBytes); entry != nullptr) {
      c->keyOfTicket[job.ticket] = key;
      SyncLog(c, job.ticket);
    }
    bool taken = !job.path.empty() && c->runningPath == job.path;
    for (const Job& other : c->jobs) {
      taken =
          taken || (!job.path.empty() && other.kind == JobKind::Submit && other.path == job.path);
    }
    if (!taken) {
      c->jobs.push_back(job);
    }
  }
  WakeWorker(c->worker);
  return job.ticket;
}

RunReport RunReportOf(OnlineClient* c, int ticket) {
  std::lock_guard<std::mutex> lock(c->mutex);
  const auto it = c->runs.find(ticket);
  return it == c->runs.end() ? RunReport{} : it->second;
}

namespace {

// Board and replay fetches share one life: a ticket handed out at once, the
// worker filling the Fetch, the frame thread copying what it holds.
int QueueFetch(OnlineClient* c, Job* job) {
  {
    std::lock_guard<std::mutex> lock(c->mutex);
    job->ticket = c->nextTicket++;
    c->fetches[job->ticket] = Fetch{};
    c->jobs.push_back(*job);
  }
  WakeWorker(c->worker);
  return job->ticket;
}

template <typename T>
FetchState TakeFetch(OnlineClient* c, int ticket, T Fetch::*field, T* out, std::string* error) {
  std::lock_guard<std::mutex> lock(c->mutex);
  const auto it = c->fetches.find(ticket);
  if (it == c->fetches.end()) {
    *error = "no such request";
    return FetchState::Failed;
  }
  if (it->second.state == FetchState::Done) {
    *out = it->second.*field;
  }
  *error = it->second.error;
  return it->second.state;
}

}  // namespace

int RequestBoard(OnlineClient* c, const std::string& kind, const std::string& period, int limit,
                 bool aroundMe) {
  Job job;
  job.kind = JobKind::Board;
  job.due = Clock::now();
  job.boardKind = kind;
  job.period = period;
  job.limit = limit;
  job.aroundMe = aroundMe;
  return QueueFetch(c, &job);
}

FetchState BoardResult(OnlineClient* c, int ticket, Board* board, std::string* error) {
  return TakeFetch(c, ticket, &Fetch::board, board, error);
}

int RequestReplay(OnlineClient* c, std::int64_t runId) {
  Job job;
  job.kind = JobKind::Replay;
  job.due = Clock::now();
  job.runId = runId;
  return QueueFetch(c, &job);
}

FetchState ReplayResult(OnlineClient* c, int ticket, std::string* bytes, std::string* error) {
  return TakeFetch(c, ticket, &Fetch::bytes, bytes, error);
}

void ForgetFetch(OnlineClient* c, int ticket) {
  std::lock_guard<std::mutex> lock(c->mutex);
  c->fetches.erase(ticket);
}

double OnlineBusySeconds(OnlineClient* c) {
  const Clock::time_point until{Clock::duration(c->busyUntil.load())};
  const double left = std::chrono::duration<double>(until - Clock::now()).count();
  return left > 0.0 ? left : 0.0;
}

std::int64_t OnlinePlayerId(OnlineClient* c) {
  return c->playerId;
}

bool OnlineSettled(OnlineClient* c) {
  std::lock_guard<std::mutex> lock(c->mutex);
  if (c->working) {
    return false;
  }
  for (const Job& job : c->jobs) {
    // A job waiting out a busy server counts as settled: it is queued.
    if (job.due <= Clock::now() + Seconds(1)) {
      return false;
    }
  }
  return true;
}

std::string OnlineNameProblem(OnlineClient* c) {
  std::lock_guard<std::mutex> lock(c->mutex);
  return c->nameProblem;
}

std::vector<LoggedRun> RecentRuns(OnlineClient* c) {
  std::lock_guard<std::mutex> lock(c->mutex);
  return c->log;
}

int OutboxCount(OnlineClient* c) {
  return c->outboxCount;
}

std::string ShortServerName(const std::string& server) {
  std::string name = server;
  if (name.rfind("http://", 0) == 0) {
    name.erase(0, 7);
  }
  while (name.size() > 1 && name.back() == '/') {
    name.pop_back();
  }
  return name;
}
