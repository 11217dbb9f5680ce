// The desktop's worker: a thread and a condition variable.
#include <condition_variable>
#include <thread>

#include "online/worker.h"

// Holds the thread that runs work and the condition variable WorkerWait sleeps on with the
// caller's mutex.
struct OnlineWorker {
  std::thread thread;
  std::condition_variable wake;
};

OnlineWorker* MakeWorker() {
  return new OnlineWorker;
}

void StartWorker(OnlineWorker* w, void (*work)(void*), void* arg) {
  w->thread = std::thread(work, arg);
}

void JoinWorker(OnlineWorker* w) {
  // Notifies before join so that a worker sleeping in WorkerWait wakes up and can see it has been
  // told to stop.
  w->wake.notify_all();
  w->thread.join();
  delete w;
}

void WorkerWait(OnlineWorker* w, std::unique_lock<std::mutex>& lock,
                WorkerClock::time_point until) {
  w->wake.wait_until(lock, until);
}

void WakeWorker(OnlineWorker* w) {
  w->wake.notify_all();
}

bool WorkerYield() {
  return false;
}
