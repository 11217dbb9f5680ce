// The online client's one worker. On the desktop it is a thread. Where
// there are no threads (the browser build, which must run without the
// cross-origin isolation threads need) it is a fiber that the frame loop
// resumes once per frame, between the present and the wait for the next
// frame; it hands the frame back whenever it would wait, for the network or
// for its next job, so a slow server never costs a frame there either.
#pragma once

#include <chrono>
#include <mutex>

struct OnlineWorker;

using WorkerClock = std::chrono::steady_clock;

// Made first and started second, so `work` finds its worker already known.
OnlineWorker* MakeWorker();
void StartWorker(OnlineWorker* worker, void (*work)(void*), void* arg);
// Waits until `work` has returned (the fiber is resumed until it has), then
// frees the worker. Whatever `work` waits on must be told to stop first.
void JoinWorker(OnlineWorker* worker);
// On the worker: sleeps until WakeWorker or `until`, `lock` released meanwhile.
void WorkerWait(OnlineWorker* worker, std::unique_lock<std::mutex>& lock,
                WorkerClock::time_point until);
void WakeWorker(OnlineWorker* worker);
// On the worker, while an exchange is under way elsewhere (the page's
// fetch): gives the frame back until the next one. False when the caller is
// not on a fiber and so cannot wait this way (a thread just polls again).
bool WorkerYield();
