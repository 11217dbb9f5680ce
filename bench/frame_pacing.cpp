// Frame pacing in timer mode: presents 600 headless frames paced by the
// platform's 60 Hz timer and prints how far each frame interval strays from
// 1/60 s and how long the 600 frames took in all. Prints figures; asserts
// nothing (timing is no business of the test suite).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/window.h"

int main(int argc, char** argv) {
  int frames = 600;
  if (argc > 1) {
    frames = std::max(2, std::atoi(argv[1]));
  }
  PlatformOptions options;
  options.headless = true;
  options.paceHeadless = true;
  SetPlatformOptions(options);
  if (PlatformInit() != 0) {
    std::fprintf(stderr, "frame_pacing: platform start failed\n");
    return 1;
  }
  using Clock = std::chrono::steady_clock;
  std::vector<double> intervals;
  PresentFrame();  // the schedule starts here
  Clock::time_point last = Clock::now();
  const Clock::time_point start = last;
  for (int i = 0; i < frames; ++i) {
    ClearDrawTarget();
    PresentFrame();
    const Clock::time_point now = Clock::now();
    intervals.push_back(std::chrono::duration<double, std::milli>(now - last).count());
    last = now;
  }
  const double total = std::chrono::duration<double>(last - start).count();
  const double ideal = 1000.0 / 60.0;
  std::vector<double> deviations;
  for (double interval : intervals) {
    deviations.push_back(std::fabs(interval - ideal));
  }
  std::sort(deviations.begin(), deviations.end());
  std::sort(intervals.begin(), intervals.end());
  const double median = deviations[deviations.size() / 2];
  std::printf("pacing mode %d, %d frames\n", FramePacingMode(), frames);
  std::printf("median |interval - 16.667 ms|: %.4f ms\n", median);
  std::printf("interval min %.3f ms, median %.3f ms, max %.3f ms\n", intervals.front(),
              intervals[intervals.size() / 2], intervals.back());
  std::printf("total %.4f s (ideal %.4f s, drift %+.2f ms)\n", total, frames / 60.0,
              (total - frames / 60.0) * 1000.0);
  PlatformEnd();
  return 0;
}
