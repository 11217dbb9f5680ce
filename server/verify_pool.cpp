#include "verify_pool.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "api.h"
#include "run_trace.h"
#include "storage.h"

namespace korvane_server {
namespace {

void Worker(VerifyPool* pool) {
  ServerContext* context = pool->context;
  while (!pool->stopping) {
    std::string error;
    std::unique_ptr<RunClaim> claim = context->storage->ClaimPendingRun(&error);
    if (claim == nullptr) {
      if (!error.empty()) {
        std::fprintf(stderr, "korvane-server: storage: claiming a run: %s\n", error.c_str());
      }
      // Other servers on the same database may have stored runs: look again
      // within a second even when no upload here wakes us.
      std::unique_lock<std::mutex> lock(pool->wakeMutex);
      if (!pool->stopping) {
        pool->wake.wait_for(lock, std::chrono::seconds(1));
      }
      continue;
    }
    const PendingRun& run = claim->Run();
    const auto start = std::chrono::steady_clock::now();
    const Judgement j = JudgeInChild(run.replay, *pool->dataSets, pool->cpuSeconds);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    context->metrics.ObserveVerification(seconds);
    Verdict verdict;
    verdict.status = j.accepted ? RunStatus::Accepted : RunStatus::Rejected;
    verdict.reason = j.reason;
    verdict.score = j.score;
    verdict.frames = j.frames;
    verdict.ending = j.ending;
    verdict.verifiedAtMs = NowMs(*context);
    if (!RefuseCopy(context->storage, run, j.trace, &verdict, &error)) {
      std::fprintf(stderr,
                   "korvane-server: storage: run %lld stays pending: comparing its play: %s\n",
                   static_cast<long long>(run.id), error.c_str());
      std::unique_lock<std::mutex> lock(pool->wakeMutex);
      if (!pool->stopping) {
        pool->wake.wait_for(lock, std::chrono::seconds(1));
      }
      continue;
    }
    if (!claim->Finish(verdict, &error)) {
      std::fprintf(stderr, "korvane-server: storage: run %lld stays pending: %s\n",
                   static_cast<long long>(run.id), error.c_str());
      // A database that refuses the verdict will refuse the next one too:
      // give it a moment rather than re-play the run in a tight loop.
      std::unique_lock<std::mutex> lock(pool->wakeMutex);
      if (!pool->stopping) {
        pool->wake.wait_for(lock, std::chrono::seconds(1));
      }
      continue;
    }
    std::fprintf(stderr, "korvane-server: run %lld %s: score %lld (claimed %lld), %s, %.3f s%s%s\n",
                 static_cast<long long>(run.id),
                 verdict.status == RunStatus::Accepted ? "accepted" : "rejected",
                 static_cast<long long>(j.score), static_cast<long long>(run.claimedScore),
                 j.ending.empty() ? "not played" : j.ending.c_str(), seconds,
                 verdict.status == RunStatus::Accepted ? "" : ": ", verdict.reason.c_str());
  }
}

}  // namespace

void StartVerifyPool(VerifyPool* pool, ServerContext* context, const std::vector<DataSet>* dataSets,
                     int cpuSeconds, int workers) {
  pool->context = context;
  pool->dataSets = dataSets;
  pool->cpuSeconds = cpuSeconds;
  pool->stopping = false;
  context->verifyPool = pool;
  for (int i = 0; i < workers; ++i) {
    pool->threads.emplace_back(Worker, pool);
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
  for (std::thread& t : pool->threads) {
    t.join();
  }
  pool->threads.clear();
}

}  // namespace korvane_server
