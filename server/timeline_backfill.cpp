#include "timeline_backfill.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "routes.h"
#include "storage.h"

namespace korvane_server {
namespace {

constexpr int kRunsPerRead = 32;

// Sleeps up to `ms`, less when the server stops; false once it does.
bool Pause(const TimelineBackfill* backfill, std::int64_t ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!backfill->stopping) {
    if (std::chrono::steady_clock::now() >= until) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// Linux keeps the policy and the nice value per thread, and a child takes
// them from the thread that starts it.
void LowerThisThread() {
  sched_param none{};
  if (sched_setscheduler(0, SCHED_IDLE, &none) != 0) {
    std::perror("korvane-server: timelines: idle priority refused, nice 19 only");
  }
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
}

// Waits until no run is pending: a player's verdict never waits on a
// timeline. False when the server stops or the storage cannot be read.
bool WaitForNoPending(TimelineBackfill* backfill, Storage* storage) {
  for (;;) {
    std::int64_t pending = 0;
    std::string error;
    if (!storage->CountPending(&pending, &error)) {
      std::fprintf(stderr, "korvane-server: timelines: stopped, storage: %s\n", error.c_str());
      return false;
    }
    if (pending == 0) {
      return true;
    }
    if (!Pause(backfill, 1000)) {
      return false;
    }
  }
}

// Re-plays one run and keeps its timeline. What goes wrong is logged and
// leaves the run as it stands; false only when the server stops.
bool Backfill(TimelineBackfill* backfill, ServerContext* context,
              const std::vector<DataSet>& dataSets, int cpuSeconds, const std::string& verifier,
              std::int64_t runId, int* kept) {
  Storage* storage = context->storage;
  std::string error;
  RunRecord run;
  std::string replay;
  bool found = false;
  bool replayFound = false;
  if (!storage->GetRun(runId, &run, &found, &error) ||
      !storage->GetReplay(runId, &replay, &replayFound, &error) || !found || !replayFound) {
    std::fprintf(stderr, "korvane-server: timelines: run %lld cannot be read: %s\n",
                 static_cast<long long>(runId), error.empty() ? "gone" : error.c_str());
    return true;
  }
  const auto start = std::chrono::steady_clock::now();
  const Judgement j = JudgeInChild(replay, dataSets, cpuSeconds, verifier, &backfill->stopping);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
  if (backfill->stopping) {
    return false;
  }
  if (j.serverFault || !j.accepted || j.score != run.score || j.frames != run.frames ||
      j.timeline.empty()) {
    // The run was judged once; only its chart is at stake here.
    std::fprintf(stderr,
                 "korvane-server: timelines: run %lld keeps no timeline, its standing unchanged: "
                 "the re-play %s (score %lld, frames %lld; stored %lld, %lld)\n",
                 static_cast<long long>(runId),
                 j.serverFault ? j.reason.c_str()
                 : j.accepted  ? "differs"
                               : j.reason.c_str(),
                 static_cast<long long>(j.score), static_cast<long long>(j.frames),
                 static_cast<long long>(run.score), static_cast<long long>(run.frames));
  } else if (!storage->AddTimeline(runId, j.timeline, &error)) {
    std::fprintf(stderr, "korvane-server: timelines: run %lld: storage: %s\n",
                 static_cast<long long>(runId), error.c_str());
  } else {
    ++*kept;
  }
  return Pause(backfill, took);
}

void Run(TimelineBackfill* backfill, ServerContext* context, const std::vector<DataSet>* dataSets,
         int cpuSeconds, std::string verifier) {
  LowerThisThread();
  std::int64_t after = 0;
  int kept = 0;
  int seen = 0;
  for (;;) {
    std::vector<std::int64_t> ids;
    std::string error;
    if (!context->storage->RunsWithoutTimeline(after, kRunsPerRead, &ids, &error)) {
      std::fprintf(stderr, "korvane-server: timelines: stopped, storage: %s\n", error.c_str());
      return;
    }
    if (ids.empty()) {
      break;
    }
    if (seen == 0) {
      std::fprintf(stderr,
                   "korvane-server: timelines: re-playing the accepted runs without one, in the "
                   "background\n");
    }
    for (const std::int64_t id : ids) {
      after = id;
      ++seen;
      if (!WaitForNoPending(backfill, context->storage) ||
          !Backfill(backfill, context, *dataSets, cpuSeconds, verifier, id, &kept)) {
        return;
      }
    }
  }
  if (seen > 0) {
    std::fprintf(stderr, "korvane-server: timelines: %d of %d runs without one have one now\n",
                 kept, seen);
  }
}

}  // namespace

void StartTimelineBackfill(TimelineBackfill* backfill, ServerContext* context,
                           const std::vector<DataSet>* dataSets, int cpuSeconds,
                           const std::string& verifier) {
  backfill->stopping = false;
  backfill->thread = std::thread(Run, backfill, context, dataSets, cpuSeconds, verifier);
}

void StopTimelineBackfill(TimelineBackfill* backfill) {
  backfill->stopping = true;
  if (backfill->thread.joinable()) {
    backfill->thread.join();
  }
}

}  // namespace korvane_server
