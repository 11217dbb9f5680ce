// The verification workers: threads that claim pending runs from storage,
// re-play each in a child process (verify.h) and store what it showed.
//
// main.cpp starts the pool once the database is open and stops it after the
// HTTP side has stopped; the upload handler wakes it when a run was stored.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "verify.h"

namespace korvane_server {

struct ServerContext;

struct VerifyPool {
  ServerContext* context = nullptr;
  const std::vector<DataSet>* dataSets = nullptr;
  int cpuSeconds = 60;
  // Set by StopVerifyPool; a worker re-playing a run then ends its child at
  // once and leaves the run pending.
  std::atomic<bool> stopping{false};
  // Signalled when a run was stored, so an idle worker takes it at once.
  std::mutex wakeMutex;
  std::condition_variable wake;
  std::vector<std::thread> threads;
};

// Starts `workers` threads (0 starts none: the server only stores runs).
void StartVerifyPool(VerifyPool* pool, ServerContext* context,
                     const std::vector<DataSet>* dataSets, int cpuSeconds, int workers);
// An idle worker looks for a run now rather than at its next second.
// `pool` may be null (a server without workers, the fuzzer).
void WakeVerifyPool(VerifyPool* pool);
// Stops the workers and waits for them; a run being verified stays pending.
void StopVerifyPool(VerifyPool* pool);

}  // namespace korvane_server
