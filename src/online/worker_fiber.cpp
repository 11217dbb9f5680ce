// The browser's worker: a fiber (Asyncify keeps its stack) that the frame
// loop resumes from PresentFrame. Mutexes are no-ops there (one thread), so
// the worker holds no lock across a switch that matters.
#include <emscripten.h>
#include <emscripten/fiber.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "online/worker.h"
#include "platform/window.h"

struct OnlineWorker {
  emscripten_fiber_t fiber;
  emscripten_fiber_t main;
  std::vector<char> stack = std::vector<char>(256 * 1024);
  std::vector<char> asyncifyStack = std::vector<char>(64 * 1024);
  std::vector<char> mainAsyncifyStack = std::vector<char>(64 * 1024);
  void (*work)(void*) = nullptr;
  void* arg = nullptr;
  bool onFiber = false;
  bool finished = false;
  bool woken = false;
};

namespace {

// One worker at a time: the game runs one online client.
OnlineWorker* current = nullptr;

void Enter(void* arg) {
  OnlineWorker* w = static_cast<OnlineWorker*>(arg);
  w->work(w->arg);
  w->finished = true;
  // A fiber's entry must never return: it switches away for good.
  w->onFiber = false;
  emscripten_fiber_swap(&w->fiber, &w->main);
}

void Resume(OnlineWorker* w) {
  if (w->finished || w->onFiber) {
    return;
  }
  w->onFiber = true;
  emscripten_fiber_swap(&w->main, &w->fiber);
}

void ResumeCurrent() {
  if (current != nullptr) {
    Resume(current);
  }
}

// Hands the frame back to the main loop until it resumes the fiber.
void GiveBack(OnlineWorker* w) {
  w->onFiber = false;
  emscripten_fiber_swap(&w->fiber, &w->main);
}

}  // namespace

OnlineWorker* MakeWorker() {
  return new OnlineWorker;
}

void StartWorker(OnlineWorker* w, void (*work)(void*), void* arg) {
  if (current != nullptr) {
    std::fprintf(stderr, "korvane: online: a second online worker in the page\n");
    std::abort();
  }
  w->work = work;
  w->arg = arg;
  emscripten_fiber_init_from_current_context(&w->main, w->mainAsyncifyStack.data(),
                                             w->mainAsyncifyStack.size());
  emscripten_fiber_init(&w->fiber, Enter, w, w->stack.data(), w->stack.size(),
                        w->asyncifyStack.data(), w->asyncifyStack.size());
  current = w;
  SetBetweenFramesTask(ResumeCurrent);
}

void JoinWorker(OnlineWorker* w) {
  w->woken = true;
  // The worker ends at its next turn; an exchange under way sees its cancel
  // flag once the page's event loop has run, hence the sleep between turns.
  for (int turn = 0; !w->finished && turn < 2000; ++turn) {
    Resume(w);
    if (!w->finished) {
      emscripten_sleep(5);
    }
  }
  SetBetweenFramesTask(nullptr);
  current = nullptr;
  if (!w->finished) {
    std::fprintf(stderr, "korvane: online: the worker did not stop within 10 s; left as it is\n");
    return;
  }
  delete w;
}

void WorkerWait(OnlineWorker* w, std::unique_lock<std::mutex>& lock,
                WorkerClock::time_point until) {
  w->woken = false;
  lock.unlock();
  while (!w->woken && WorkerClock::now() < until) {
    GiveBack(w);
  }
  lock.lock();
}

void WakeWorker(OnlineWorker* w) {
  w->woken = true;
}

bool WorkerYield() {
  if (current == nullptr || !current->onFiber) {
    return false;
  }
  GiveBack(current);
  return true;
}
