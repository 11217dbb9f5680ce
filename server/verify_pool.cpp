/*
 * Runs the verification workers: each thread claims a pending run from storage, re-plays it with
 * JudgeInChild and then either stores the verdict through the claim or postpones the run with a
 * growing retry delay. StartVerifyPool must come before WakeVerifyPool and StopVerifyPool, and it
 * fills the pool's fields before any thread reads them. The stopping flag is shared by every
 * thread: Nap watches it under wakeMutex, and JudgeInChild watches it to kill a running child.
 * Each worker keeps its own WorkerBeat, which LiveWorkers reads for /readyz.
 */
#include "verify_pool.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "routes.h"
#include "run_trace.h"
#include "storage.h"

namespace korvane_server {
namespace {

// Waits up to a second for an upload, or less when the pool stops.
void Nap(VerifyPool* pool) {
  std::unique_lock<std::mutex> lock(pool->wakeMutex);
  // Reading the flag under the same mutex that StopVerifyPool holds while setting it means the
  // stop is either seen here or arrives as a notify while this thread waits; it is never lost
  // between the check and the wait.
  if (!pool->stopping) {
    pool->wake.wait_for(lock, std::chrono::seconds(1));
  }
}

// A nap lasts at most a second; the rest of the grace covers the database.
constexpr std::int64_t kNapMs = 1000;

void Worker(VerifyPool* pool, WorkerBeat* beat) {
  ServerContext* context = pool->context;
  const VerifyPoolSettings& settings = pool->settings;
  while (!pool->stopping) {
    // While it claims or naps, the worker promises to report again within a second; kWorkerGraceMs
    // adds room for a slow database call.
    beat->dueMs = NowMs(*context) + kNapMs;
    std::string error;
    ClaimRules rules;
    rules.nowMs = NowMs(*context);
    // Seconds become milliseconds: the default 600 gives 600000, and 0 stays 0, which means no
    // cap.
    rules.cpuMsPerHour = static_cast<std::int64_t>(settings.playerCpuSecondsPerHour) * 1000;
    std::unique_ptr<RunClaim> claim = context->storage->ClaimPendingRun(rules, &error);
    if (claim == nullptr) {
      if (!error.empty()) {
        std::fprintf(stderr, "korvane-server: storage: claiming a run: %s\n", error.c_str());
      }
      // Other servers on the same database may have stored runs, and runs
      // waiting out a back-off or their player's CPU hour come due: look
      // again within a second even when no upload here wakes us.
      Nap(pool);
      continue;
    }
    const PendingRun& run = claim->Run();
    // A verification may take the whole wall-clock limit, so the promise is pushed out that far
    // before the child starts.
    beat->dueMs = NowMs(*context) + VerifyWallLimitMs(settings.cpuSeconds);
    const auto start = std::chrono::steady_clock::now();
    const Judgement j = JudgeInChild(run.replay, *pool->dataSets, settings.cpuSeconds,
                                     settings.verifier, &pool->stopping);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Rounded to the nearest millisecond: 1.2345 s of CPU becomes 1234.5 + 0.5, stored as 1235 ms.
    const auto cpuMs = static_cast<std::int64_t>(j.cpuSeconds * 1000.0 + 0.5);
    if (j.serverFault && pool->stopping) {
      // Not the run's doing nor a fault: dropping the claim leaves it
      // pending for the next start.
      std::fprintf(stderr, "korvane-server: run %lld stays pending: the server is stopping\n",
                   static_cast<long long>(run.id));
      continue;
    }
    if (j.serverFault) {
      RunFault fault;
      fault.reason = j.reason;
      fault.crashed = j.crashed;
      fault.atMs = NowMs(*context);
      // The fault count includes this one. After two earlier faults with the default 5000 ms,
      // RetryDelayMs(5000, 3) gives 20000 ms.
      fault.retryAtMs = fault.atMs + RetryDelayMs(settings.firstRetryMs, run.faults + 1);
      fault.cpuMs = cpuMs;
      // The count includes this crash, so the run is set aside on the very fault that reaches
      // kMostVerifierCrashes.
      const int crashes = run.crashes + (j.crashed ? 1 : 0);
      if (!claim->Postpone(fault, &error)) {
        std::fprintf(stderr, "korvane-server: storage: run %lld stays pending: %s\n",
                     static_cast<long long>(run.id), error.c_str());
        // The run stays claimed by no one and pending; napping keeps a failing database from being
        // asked again at once.
        Nap(pool);
      } else if (crashes >= kMostVerifierCrashes) {
        std::fprintf(stderr,
                     "korvane-server: run %lld is set aside for the operator, still pending: "
                     "the verifier failed on it %d times, last: %s\n",
                     static_cast<long long>(run.id), crashes, j.reason.c_str());
      } else {
        std::fprintf(stderr,
                     "korvane-server: run %lld stays pending after a fault of the server's "
                     "(try %d): %s; tried again in %.1f s\n",
                     static_cast<long long>(run.id), run.faults + 1, j.reason.c_str(),
                     static_cast<double>(fault.retryAtMs - fault.atMs) / 1000.0);
      }
      // Counted once the run's state and the log say so, so /metrics never
      // runs ahead of them.
      context->metrics.CountVerifyFault();
      continue;
    }
    // Only runs that got a verdict are timed, so server faults and stops never skew the
    // verification times.
    context->metrics.ObserveVerification(seconds);
    Verdict verdict;
    verdict.status = j.accepted ? RunStatus::Accepted : RunStatus::Rejected;
    verdict.reason = j.reason;
    verdict.score = j.score;
    verdict.frames = j.frames;
    verdict.ending = j.ending;
    verdict.verifiedAtMs = NowMs(*context);
    verdict.cpuMs = cpuMs;
    if (j.accepted) {
      verdict.timeline = j.timeline;
    }
    // RefuseCopy gets the verdict by pointer and may change it, so the status is read again after
    // this call.
    if (!RefuseCopy(context->storage, run, j.trace, &verdict, &error)) {
      std::fprintf(stderr,
                   "korvane-server: storage: run %lld stays pending: comparing its play: %s\n",
                   static_cast<long long>(run.id), error.c_str());
      Nap(pool);
      continue;
    }
    if (verdict.status != RunStatus::Accepted) {
      verdict.timeline.clear();
    }
    if (!claim->Finish(verdict, &error)) {
      std::fprintf(stderr, "korvane-server: storage: run %lld stays pending: %s\n",
                   static_cast<long long>(run.id), error.c_str());
      // A database that refuses the verdict will refuse the next one too:
      // give it a moment rather than re-play the run in a tight loop.
      Nap(pool);
      continue;
    }
    const bool accepted = verdict.status == RunStatus::Accepted;
    std::fprintf(stderr,
                 "korvane-server: run %lld %s: score %lld (claimed %lld), %s, %.3f s (%.3f s "
                 "CPU)%s%s\n",
                 static_cast<long long>(run.id), accepted ? "accepted" : "rejected",
                 static_cast<long long>(j.score), static_cast<long long>(run.claimedScore),
                 j.ending.empty() ? "not played" : j.ending.c_str(), seconds, j.cpuSeconds,
                 accepted ? "" : ": ", accepted ? "" : verdict.reason.c_str());
  }
  // Marked only after the loop ends, so a joined worker stops counting as live right away instead
  // of when its due time expires.
  beat->ended = true;
}

}  // namespace

// A worker counts as live until 30 s past its promise. With dueMs 1000 it still answers at 31000
// but not at 31001.
bool WorkerAnswers(std::int64_t dueMs, bool ended, std::int64_t nowMs) {
  return !ended && nowMs <= dueMs + kWorkerGraceMs;
}

int LiveWorkers(const VerifyPool* pool, std::int64_t nowMs) {
  if (pool == nullptr) {
    return 0;
  }
  int live = 0;
  for (int i = 0; i < pool->beatCount; ++i) {
    live += WorkerAnswers(pool->beats[i].dueMs, pool->beats[i].ended, nowMs) ? 1 : 0;
  }
  return live;
}

// The first try after a fault waits firstRetryMs, and each later one waits twice the one before.
// With 5000 ms the waits are 5000, 10000, 20000 and so on; 640000 would be the eighth, which the
// cap cuts to 600000. A faults value of 0 or 1 gives firstRetryMs.
std::int64_t RetryDelayMs(std::int64_t firstRetryMs, int faults) {
  std::int64_t delay = firstRetryMs;
  for (int i = 1; i < faults && delay < kMostRetryMs; ++i) {
    delay *= 2;
  }
  return delay < kMostRetryMs ? delay : kMostRetryMs;
}

std::int64_t FirstRetryMsFromEnvironment(std::int64_t otherwise) {
  const char* text = std::getenv("KORVANE_SERVER_TEST_FIRST_RETRY_MS");
  if (text == nullptr || text[0] == '\0') {
    return otherwise;
  }
  // Text that does not start with digits gives 0, and a negative number is also refused, so both
  // keep the default; "250ms" reads as 250.
  const long long ms = std::strtoll(text, nullptr, 10);
  return ms > 0 ? ms : otherwise;
}

void StartVerifyPool(VerifyPool* pool, ServerContext* context, const std::vector<DataSet>* dataSets,
                     const VerifyPoolSettings& settings) {
  pool->context = context;
  pool->dataSets = dataSets;
  pool->settings = settings;
  pool->stopping = false;
  // Lets the upload handler find this pool and wake it.
  context->verifyPool = pool;
  if (settings.verifier != "/proc/self/exe") {
    std::fprintf(stderr, "korvane-server: test hook: verifying with %s, not this executable\n",
                 settings.verifier.c_str());
  }
  // Compared with a default-built settings value, so only a changed first retry is logged.
  if (settings.firstRetryMs != VerifyPoolSettings{}.firstRetryMs) {
    std::fprintf(stderr, "korvane-server: test hook: first retry after a fault in %lld ms\n",
                 static_cast<long long>(settings.firstRetryMs));
  }
  // A negative worker count starts no threads, the same as 0.
  pool->beatCount = settings.workers > 0 ? settings.workers : 0;
  // The beats are allocated before any thread starts and never reallocated after, so each worker's
  // pointer stays valid until the pool ends.
  pool->beats = std::make_unique<WorkerBeat[]>(static_cast<std::size_t>(pool->beatCount));
  const std::int64_t now = NowMs(*context);
  for (int i = 0; i < pool->beatCount; ++i) {
    // Set before the thread starts, so /readyz counts it as live while it starts up.
    pool->beats[i].dueMs = now + kNapMs;
    pool->threads.emplace_back(Worker, pool, &pool->beats[i]);
  }
}

void WakeVerifyPool(VerifyPool* pool) {
  if (pool == nullptr) {
    return;
  }
  { std::lock_guard<std::mutex> lock(pool->wakeMutex); }
  pool->wake.notify_one();
}

void StopVerifyPool(VerifyPool* pool) {
  {
    std::lock_guard<std::mutex> lock(pool->wakeMutex);
    pool->stopping = true;
  }
  pool->wake.notify_all();
  // Each join returns once that worker's child has been killed and the loop has seen the flag, so
  // no child outlives the pool.
  for (std::thread& t : pool->threads) {
    t.join();
  }
  pool->threads.clear();
}

}  // namespace korvane_server
