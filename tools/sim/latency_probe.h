// Event-to-present latency of a windowed run: key presses queued as a real
// keyboard's would be, at random moments within frames, each timed from the
// moment SDL had it to the return of the present that first showed a World
// which had read it.
#pragma once

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

struct LatencyEvent {
  int key;           // scan code
  double queued;     // seconds, LastPresentSeconds' clock
  unsigned sdlMs;    // SDL's own millisecond stamp
  long long frame;   // the frame whose input read it
  double readAt;     // that frame's input moment
  double leadMs;     // how long before its present the read was planned
  bool worldSawKey;  // the frame's key counter showed the key down
  double presented;  // that frame's present returned
};

struct LatencyProbe {
  std::thread injector;
  std::atomic<bool> stop{false};
  // The injector queues an event only when armed: one at a time, a frame
  // apart, so each is told apart from the next.
  std::atomic<bool> armed{false};
  std::atomic<bool> queued{false};
  std::atomic<int> key{0};
  std::atomic<double> queuedAt{0.0};
  std::atomic<unsigned> sdlMs{0};
  // Read and written by the frame loop's thread only.
  std::vector<LatencyEvent> events;
  bool awaitingPresent = false;
  long long quietFrames = 0;
  std::FILE* out = nullptr;
};

// Opens `path` for one line per event and starts the injector; false (with
// the reason in `error`) when the file cannot be written.
bool StartLatencyProbe(LatencyProbe* probe, const std::string& path, unsigned seed,
                       std::string* error);
// After each frame of the loop: settles the event its input read, and the
// present of the previous frame's event.
void LatencyAfterFrame(LatencyProbe* probe, long long frame);
// Stops the injector and prints the summary on stderr, ending with the
// line `korvane-sim: latency: median X ms, p99 Y ms, max Z ms over N events`.
// False when the file could not be written.
bool FinishLatencyProbe(LatencyProbe* probe, long long lateFramesInRun);
