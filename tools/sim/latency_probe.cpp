#include "latency_probe.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <random>

#include "core/input.h"
#include "platform/headless.h"
#include "platform/input.h"
#include "platform/window.h"

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;

// The injector sleeps on this until the frame loop arms it.
std::mutex armLock;
std::condition_variable armSignal;

void InjectorMain(LatencyProbe* probe, unsigned seed) {
  // Its own generator: the game's shared one must stay untouched, or the
  // run would differ from the same run without the probe.
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> withinFrame(0.0, kFrameSeconds);
  int nextKey = kKeyUp;
  while (true) {
    {
      std::unique_lock<std::mutex> lock(armLock);
      armSignal.wait(lock, [&] { return probe->stop.load() || probe->armed.load(); });
      if (probe->stop.load()) {
        return;
      }
      probe->armed.store(false);
    }
    // Armed as a frame ends: a delay uniform over one frame lands the key at
    // a uniformly random moment within the frame that follows.
    std::this_thread::sleep_for(std::chrono::duration<double>(withinFrame(random)));
    if (probe->stop.load()) {
      return;
    }
    unsigned sdlMs = 0;
    const double queuedAt = HeadlessQueueKeyDown(nextKey, &sdlMs);
    probe->key.store(nextKey);
    probe->queuedAt.store(queuedAt);
    probe->sdlMs.store(sdlMs);
    probe->queued.store(true);
    // Up and down in turn, so the ship jiggles in place over a long run.
    nextKey = nextKey == kKeyUp ? kKeyDown : kKeyUp;
  }
}

double Percentile(const std::vector<double>& sorted, double share) {
  const std::size_t rank =
      static_cast<std::size_t>(std::ceil(share * static_cast<double>(sorted.size())));
  return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

}  // namespace

bool StartLatencyProbe(LatencyProbe* probe, const std::string& path, unsigned seed,
                       std::string* error) {
  probe->out = std::fopen(path.c_str(), "w");
  if (probe->out == nullptr) {
    *error = "cannot write " + path;
    return false;
  }
  std::fprintf(probe->out,
               "# event key frame queued_s sdl_ms read_s lead_ms presented_s latency_ms "
               "latency_frames world_saw_key\n");
  probe->injector = std::thread(InjectorMain, probe, seed);
  return true;
}

void LatencyAfterFrame(LatencyProbe* probe, long long frame) {
  if (probe->awaitingPresent) {
    // This frame began by presenting the previous one, which read the event.
    LatencyEvent& event = probe->events.back();
    event.presented = LastPresentSeconds();
    const double ms = (event.presented - event.queued) * 1000.0;
    std::fprintf(probe->out, "%zu %d %lld %.6f %u %.6f %.3f %.6f %.3f %.3f %d\n",
                 probe->events.size(), event.key, event.frame, event.queued, event.sdlMs,
                 event.readAt, event.leadMs, event.presented, ms, ms / 1000.0 / kFrameSeconds,
                 event.worldSawKey ? 1 : 0);
    probe->awaitingPresent = false;
  }
  if (probe->queued.load()) {
    const double queuedAt = probe->queuedAt.load();
    const double readAt = LastInputMomentSeconds();
    const int key = probe->key.load();
    // The frame that read the key is the first whose World counts it as just
    // pressed. Its input moment, when the window's messages were fetched,
    // must have come after the key was queued; a key the script holds
    // anyway is placed by that moment alone. A key queued well before a
    // moment yet not counted is a fault, and is told as one.
    const bool fresh = keyHeld[key] == 1;
    const bool before = queuedAt < readAt;
    const bool seen = fresh || (before && keyHeld[key] > 1);
    const bool lost = before && !seen && readAt - queuedAt > 0.002;
    if (seen || lost) {
      LatencyEvent event{};
      event.key = key;
      event.queued = queuedAt;
      event.sdlMs = probe->sdlMs.load();
      event.frame = frame;
      event.readAt = readAt;
      event.leadMs = InputLeadSeconds() * 1000.0;
      event.worldSawKey = seen;
      probe->events.push_back(event);
      probe->queued.store(false);
      probe->awaitingPresent = true;
      probe->quietFrames = 0;
    }
  }
  if (!probe->queued.load() && !probe->awaitingPresent && !probe->armed.load()) {
    // A frame with no key between two events, so each is its own press.
    probe->quietFrames += 1;
    if (probe->quietFrames >= 2) {
      {
        std::lock_guard<std::mutex> lock(armLock);
        probe->armed.store(true);
      }
      armSignal.notify_one();
      probe->quietFrames = 0;
    }
  }
}

bool FinishLatencyProbe(LatencyProbe* probe, long long lateFramesInRun) {
  {
    std::lock_guard<std::mutex> lock(armLock);
    probe->stop.store(true);
  }
  armSignal.notify_one();
  if (probe->injector.joinable()) {
    probe->injector.join();
  }
  bool written = probe->out != nullptr && std::ferror(probe->out) == 0;
  if (probe->out != nullptr && std::fclose(probe->out) != 0) {
    written = false;
  }
  std::vector<double> ms;
  std::vector<double> frames;
  double leadSum = 0.0;
  int sawKey = 0;
  double stampLow = 1e300;
  double stampHigh = -1e300;
  for (const LatencyEvent& event : probe->events) {
    if (event.presented <= 0.0) {
      continue;  // the run ended before its present
    }
    const double latency = (event.presented - event.queued) * 1000.0;
    ms.push_back(latency);
    frames.push_back(latency / 1000.0 / kFrameSeconds);
    leadSum += event.leadMs;
    sawKey += event.worldSawKey ? 1 : 0;
    const double offset = event.queued * 1000.0 - event.sdlMs;
    stampLow = std::min(stampLow, offset);
    stampHigh = std::max(stampHigh, offset);
  }
  if (ms.empty()) {
    std::fprintf(stderr, "korvane-sim: latency: no key was read and presented; run longer\n");
    return false;
  }
  std::sort(ms.begin(), ms.end());
  std::sort(frames.begin(), frames.end());
  const double n = static_cast<double>(ms.size());
  std::fprintf(stderr,
               "korvane-sim: latency in frames of 16.67 ms: median %.2f, p99 %.2f, max %.2f; "
               "input read %.2f ms before its present on average; %d of %zu keys seen by the "
               "World's key counter; SDL's millisecond stamps agree within %.2f ms; "
               "%lld late frames\n",
               Percentile(frames, 0.5), Percentile(frames, 0.99), frames.back(), leadSum / n,
               sawKey, ms.size(), stampHigh - stampLow, lateFramesInRun);
  std::fprintf(stderr,
               "korvane-sim: latency: median %.2f ms, p99 %.2f ms, max %.2f ms over %zu events\n",
               Percentile(ms, 0.5), Percentile(ms, 0.99), ms.back(), ms.size());
  return written;
}
