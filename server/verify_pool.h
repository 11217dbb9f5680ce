// The verification workers: threads that claim pending runs from storage,
// re-play each in a child process (verify.h) and store what it showed.
//
// main.cpp starts the pool once the database is open and stops it after the
// HTTP side has stopped; the upload handler wakes it when a run was stored.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "verify.h"

namespace korvane_server {

struct ServerContext;

// How the workers verify; main.cpp fills it from the options.
struct VerifyPoolSettings {
  int workers = 1;      // 0 starts none: the server only stores runs
  int cpuSeconds = 60;  // one verification's CPU cap (--cpu-seconds)
  // Verification CPU one player's runs may use per hour; 0: no cap
  // (--player-cpu-per-hour).
  int playerCpuSecondsPerHour = 600;
  std::string verifier;  // VerifierExecutable()
  // A run that failed by the server's fault is tried again after this, then
  // twice as long each time, up to kMostRetryMs. The test-only environment
  // variable KORVANE_SERVER_TEST_FIRST_RETRY_MS shortens it
  // (FirstRetryMsFromEnvironment).
  std::int64_t firstRetryMs = 5000;
};

constexpr std::int64_t kMostRetryMs = 10 * 60 * 1000;
// The delay before the try after `faults` failed ones.
std::int64_t RetryDelayMs(std::int64_t firstRetryMs, int faults);
std::int64_t FirstRetryMsFromEnvironment(std::int64_t otherwise);

// What one worker last said of itself, for /readyz: it promises to speak
// again by `dueMs` (a nap, or the longest a verification may take on the
// wall clock). A worker silent past that and kWorkerGraceMs is stuck in a
// call that never returned, which a count of started threads cannot see.
struct WorkerBeat {
  std::atomic<std::int64_t> dueMs{0};
  std::atomic<bool> ended{false};
};
// Room for a database call that waits on a lock or a slow disk.
constexpr std::int64_t kWorkerGraceMs = 30 * 1000;
// Whether a worker with this beat still works at `nowMs`.
bool WorkerAnswers(std::int64_t dueMs, bool ended, std::int64_t nowMs);

struct VerifyPool {
  ServerContext* context = nullptr;
  const std::vector<DataSet>* dataSets = nullptr;
  VerifyPoolSettings settings;
  // Set by StopVerifyPool; a worker re-playing a run then ends its child at
  // once and leaves the run pending.
  std::atomic<bool> stopping{false};
  // Signalled when a run was stored, so an idle worker takes it at once.
  std::mutex wakeMutex;
  std::condition_variable wake;
  std::vector<std::thread> threads;
  std::unique_ptr<WorkerBeat[]> beats;  // one per thread
  int beatCount = 0;
};

// Starts settings.workers threads.
void StartVerifyPool(VerifyPool* pool, ServerContext* context, const std::vector<DataSet>* dataSets,
                     const VerifyPoolSettings& settings);
// An idle worker looks for a run now rather than at its next second.
// `pool` may be null (a server without workers, the fuzzer).
void WakeVerifyPool(VerifyPool* pool);
// The workers that answer now (WorkerAnswers); 0 for a pool never started.
int LiveWorkers(const VerifyPool* pool, std::int64_t nowMs);
// Stops the workers and waits for them; a run being verified stays pending.
void StopVerifyPool(VerifyPool* pool);

}  // namespace korvane_server
