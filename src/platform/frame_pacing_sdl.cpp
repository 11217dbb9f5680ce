// Frame pacing on SDL2: each frame presented at its 60 Hz boundary, by the
// display's retrace, the timer or the browser's animation frames, and the
// next frame's input read as late before its present as the frames' own
// work allows.
#include <SDL.h>

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

#include <algorithm>
#include <cstdint>
#include <ctime>

#include "platform/platform_internal.h"
#include "platform/window.h"

namespace {

using platform::GetCore;
using platform::Options;

// Pacing: deadlines are computed from the start of the run (start + k/60 s in
// exact integer arithmetic), so rounding never accumulates into drift.
enum class Pacing { None, Retrace, Timer, Browser };
Pacing pacing = Pacing::None;
std::uint64_t counterFrequency = 0;
std::uint64_t timerStart = 0;
std::uint64_t timerFrame = 0;
// Retrace pacing is checked against the clock for its first frames: some
// drivers ignore the vsync request and would run the game too fast.
constexpr int kRetraceProbeFrames = 30;
std::uint64_t retraceProbeStart = 0;
int retraceProbeCount = 0;
double retraceIntervals[kRetraceProbeFrames] = {};

double lastWaitSeconds = 0.0;
std::uint64_t lastPresentCounter = 0;

bool DisplayRefreshesAt60(SDL_Window* window) {
  const int display = SDL_GetWindowDisplayIndex(window);
  SDL_DisplayMode mode;
  if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) {
    return false;
  }
  return mode.refresh_rate >= 59 && mode.refresh_rate <= 61;
}

void StartTimerPacing() {
  pacing = Pacing::Timer;
  counterFrequency = SDL_GetPerformanceFrequency();
  timerStart = SDL_GetPerformanceCounter();
  timerFrame = 0;
}

BetweenFramesTask betweenFramesTask = nullptr;

std::uint64_t DeadlineOf(std::uint64_t frame) {
  // start + frame * frequency / 60, split so the product cannot overflow.
  const std::uint64_t whole = (frame / 60) * counterFrequency;
  const std::uint64_t part = (frame % 60) * counterFrequency / 60;
  return timerStart + whole + part;
}

void WaitForNextTimerFrame() {
  timerFrame += 1;
  const std::uint64_t deadline = DeadlineOf(timerFrame);
  std::uint64_t now = SDL_GetPerformanceCounter();
  if (now > deadline + counterFrequency / 4) {
    // Far behind (the window was dragged, the machine stalled): start a new
    // schedule rather than racing through the missed frames.
    timerStart = now;
    timerFrame = 0;
    return;
  }
  // Sleep to within 2 ms of the deadline, then spin: sleeps overshoot by up
  // to a millisecond or more, spinning is exact.
  const std::uint64_t margin = counterFrequency / 500;
  while (now + margin < deadline) {
    const std::uint64_t ms = (deadline - now - margin) * 1000 / counterFrequency;
    SDL_Delay(static_cast<Uint32>(std::max<std::uint64_t>(ms, 1)));
    now = SDL_GetPerformanceCounter();
  }
  while (SDL_GetPerformanceCounter() < deadline) {
  }
}

#if defined(__EMSCRIPTEN__)
// In the browser a frame must hand control back to the page, which draws it
// and runs the next one at its animation frame. Where animation frames come
// at 60 Hz (the median gap of the last 30 between 15.5 and 18 ms, as the
// desktop's retrace check), each one runs a frame: a schedule of our own
// beside the page's drifts against it, and where the two cross, jitter made
// the page skip or double frames. At other rates, those that arrive well
// before the next 60 Hz deadline are let pass. Returns 1 while locked to
// the animation frames.
// The page's tests and figures read when each frame was shown
// (Module.korvaneFrameTimes, the last ten minutes' worth) and whether the
// page keeps to its animation frames (Module.korvaneOnAnimationFrames).
// clang-format off
EM_ASYNC_JS(int, WaitForBrowserFrame, (double deadlineMs), {
  var times = Module['korvaneFrameTimes'] || (Module['korvaneFrameTimes'] = []);
  times.push(performance.now());
  if (times.length > 36000)
    times.splice(0, 18000);
  var pace = Module['korvanePace'] || (Module['korvanePace'] = {gaps: [], last: 0, locked: false});
  var stamp;
  do {
    stamp = await new Promise(function(resolve) { requestAnimationFrame(resolve); });
    if (pace.last > 0) {
      pace.gaps.push(stamp - pace.last);
      if (pace.gaps.length >= 30) {
        var sorted = pace.gaps.slice().sort(function(a, b) { return a - b; });
        var median = sorted[15];
        pace.locked = median >= 15.5 && median <= 18.0;
        Module['korvaneOnAnimationFrames'] = pace.locked;
        pace.gaps.length = 0;
      }
    }
    pace.last = stamp;
  } while (!pace.locked && performance.now() < deadlineMs - 8);
  return pace.locked ? 1 : 0;
});
// clang-format on

void WaitForNextBrowserFrame() {
  timerFrame += 1;
  const double ms = 1000.0 / static_cast<double>(counterFrequency);
  const std::uint64_t now = SDL_GetPerformanceCounter();
  if (now > DeadlineOf(timerFrame) + counterFrequency / 4) {
    timerStart = now;  // far behind (a hidden tab): a new schedule
    timerFrame = 1;
  }
  // SDL's counter is performance.now() in the browser.
  if (WaitForBrowserFrame(static_cast<double>(DeadlineOf(timerFrame)) * ms) != 0) {
    // The page sets the pace: should its rate change, our own schedule
    // starts from here.
    timerStart = SDL_GetPerformanceCounter();
    timerFrame = 0;
  }
}
#endif

void CheckRetracePacing() {
  if (retraceProbeCount >= kRetraceProbeFrames) {
    return;
  }
  const std::uint64_t now = SDL_GetPerformanceCounter();
  retraceIntervals[retraceProbeCount] =
      static_cast<double>(now - retraceProbeStart) / static_cast<double>(counterFrequency);
  retraceProbeStart = now;
  retraceProbeCount += 1;
  if (retraceProbeCount != kRetraceProbeFrames) {
    return;
  }
  // The median, not the mean: the first frames include start-up's long
  // ones, which made an ignored vsync request look like a 60 Hz retrace.
  std::sort(retraceIntervals, retraceIntervals + kRetraceProbeFrames);
  const double perFrame = retraceIntervals[kRetraceProbeFrames / 2];
  if (perFrame < 0.0155 || perFrame > 0.0180) {
    SDL_RenderSetVSync(GetCore().renderer, 0);
    StartTimerPacing();
  }
}

}  // namespace

namespace platform {

void ChoosePacing() {
  platform::Core& core = GetCore();
  if (core.window == nullptr) {
    if (Options().paceHeadless) {
      StartTimerPacing();
    } else {
      pacing = Pacing::None;
    }
    return;
  }
#if defined(__EMSCRIPTEN__)
  StartTimerPacing();
  pacing = Pacing::Browser;
  return;
#endif
  if (Options().vsync && DisplayRefreshesAt60(core.window) &&
      SDL_RenderSetVSync(core.renderer, 1) == 0) {
    pacing = Pacing::Retrace;
    retraceProbeCount = 0;
    retraceProbeStart = SDL_GetPerformanceCounter();
    counterFrequency = SDL_GetPerformanceFrequency();
  } else {
    SDL_RenderSetVSync(core.renderer, 0);
    StartTimerPacing();
  }
}
}  // namespace platform

void SetBetweenFramesTask(BetweenFramesTask task) {
  betweenFramesTask = task;
}

// Late input read: the frame's work is measured from its input moment to
// its present, and the next frame's input is read that long (a high
// percentile of the last seconds, plus a margin) before its present is due.
namespace {

constexpr int kWorkSamples = 240;  // four seconds of frames
constexpr int kWorkSamplesBeforeLateRead = 30;
// Covers a sleep's overshoot and a frame a little heavier than the recent
// ones; a late frame adds to it.
constexpr double kInputMarginSeconds = 0.0015;
constexpr double kLateFrameMarginStep = 0.001;
constexpr double kMostExtraMargin = 0.008;
// The present under a retrace copies the frame before it blocks, and the
// retrace cannot be waited for again when missed: more room there.
constexpr double kRetraceExtraMargin = 0.003;
// Retrace pacing gives the late read up after this many late frames.
constexpr int kRetraceLateFramesAllowed = 3;
// A frame still late with the whole extra margin taken (a machine busy with
// other work stretches frames beyond any measure of their own) reads at once
// for this many frames before trying late again.
constexpr int kLateReadPauseFrames = 600;

double workSamples[kWorkSamples] = {};
int workSampleCount = 0;
int workSampleNext = 0;
double extraMargin = 0.0;
std::uint64_t inputMomentCounter = 0;  // 0: none since the last present
std::uint64_t lastInputMomentCounter = 0;
double inputLead = 0.0;
long long lateFrames = 0;
int retraceLateFrames = 0;
int lateReadPausedFrames = 0;
bool readAtOnce = false;

double SecondsOf(std::uint64_t ticks) {
  return static_cast<double>(ticks) / static_cast<double>(SDL_GetPerformanceFrequency());
}

// The second largest of the samples: about the 99.5th percentile of four
// seconds, so one stall does not hold the read early for long.
double HighWorkPercentile() {
  double first = 0.0;
  double second = 0.0;
  for (int i = 0; i < workSampleCount; ++i) {
    const double v = workSamples[i];
    if (v > first) {
      second = first;
      first = v;
    } else if (v > second) {
      second = v;
    }
  }
  return second;
}

// Called as the present begins: the frame's work since its input moment.
void NoteFrameWork(std::uint64_t now) {
  if (inputMomentCounter == 0) {
    return;
  }
  workSamples[workSampleNext] = SecondsOf(now - inputMomentCounter);
  workSampleNext = (workSampleNext + 1) % kWorkSamples;
  workSampleCount = std::min(workSampleCount + 1, kWorkSamples);
  inputMomentCounter = 0;
}

void NoteLateFrame(bool readLate) {
  lateFrames += 1;
  if (!readLate) {
    return;
  }
  if (extraMargin >= kMostExtraMargin) {
    lateReadPausedFrames = kLateReadPauseFrames;
    extraMargin = 0.0;
    return;
  }
  extraMargin = std::min(extraMargin + kLateFrameMarginStep, kMostExtraMargin);
}

void ResetLateInput() {
  workSampleCount = 0;
  workSampleNext = 0;
  extraMargin = 0.0;
  inputMomentCounter = 0;
  lastInputMomentCounter = 0;
  inputLead = 0.0;
  lateFrames = 0;
  retraceLateFrames = 0;
  lateReadPausedFrames = 0;
  readAtOnce = false;
}

}  // namespace

void WaitForInputMoment() {
  const std::uint64_t start = SDL_GetPerformanceCounter();
  inputLead = 0.0;
  std::uint64_t dueCounter = 0;
  if (pacing == Pacing::Timer) {
    dueCounter = DeadlineOf(timerFrame + 1);
  } else if (pacing == Pacing::Retrace && lastPresentCounter != 0) {
    dueCounter = lastPresentCounter + counterFrequency / 60;
  }
  if (lateReadPausedFrames > 0) {
    lateReadPausedFrames -= 1;
  }
  const bool readLate =
      lateReadPausedFrames == 0 && !readAtOnce && Options().lateInput && dueCounter != 0 &&
      workSampleCount >= kWorkSamplesBeforeLateRead &&
      !(pacing == Pacing::Retrace && retraceLateFrames >= kRetraceLateFramesAllowed);
  if (readLate) {
    double lead = HighWorkPercentile() * 1.25 + kInputMarginSeconds + extraMargin;
    if (pacing == Pacing::Retrace) {
      lead += kRetraceExtraMargin;
    }
    const std::uint64_t leadTicks =
        static_cast<std::uint64_t>(lead * static_cast<double>(counterFrequency));
    if (dueCounter > start + leadTicks) {
      // A plain sleep, not a spin: a read a little late only eats into the
      // margin, and spinning would cost a core's share every frame.
      const std::uint64_t moment = dueCounter - leadTicks;
      std::uint64_t now = start;
      while (now < moment) {
        const double left = SecondsOf(moment - now);
        struct timespec pause = {
            static_cast<time_t>(left),
            static_cast<long>((left - static_cast<double>(static_cast<time_t>(left))) * 1e9)};
        nanosleep(&pause, nullptr);
        now = SDL_GetPerformanceCounter();
      }
      inputLead = lead;
    }
  }
  const std::uint64_t end = SDL_GetPerformanceCounter();
  lastWaitSeconds += SecondsOf(end - start);
  if (pacing != Pacing::None) {
    inputMomentCounter = end;
  }
  lastInputMomentCounter = end;
}

void ReadInputAtOnce(bool atOnce) {
  if (readAtOnce && !atOnce) {
    // The frames read at once did other work than the ones to come (sixteen
    // replay frames stepped in one, say): the lead is measured anew.
    workSampleCount = 0;
    workSampleNext = 0;
    extraMargin = 0.0;
  }
  readAtOnce = atOnce;
}

double LastInputMomentSeconds() {
  return SecondsOf(lastInputMomentCounter);
}

double InputLeadSeconds() {
  return inputLead;
}

double PlatformNowSeconds() {
  return SecondsOf(SDL_GetPerformanceCounter());
}

long long LateFrameCount() {
  return lateFrames;
}

int PresentFrame() {
  platform::Core& core = GetCore();
  if (core.renderer == nullptr) {
    return -1;
  }
  lastWaitSeconds = 0.0;
  const bool readLate = inputLead > 0.0;
  const std::uint64_t workEnd = SDL_GetPerformanceCounter();
  NoteFrameWork(workEnd);
  if (pacing == Pacing::Timer) {
    if (timerFrame > 0 && workEnd > DeadlineOf(timerFrame + 1)) {
      NoteLateFrame(readLate);
    } else if (readLate) {
      // Frames on time give the margin back slowly: a millisecond in 100.
      extraMargin = std::max(extraMargin - kLateFrameMarginStep / 100.0, 0.0);
    }
    const std::uint64_t before = SDL_GetPerformanceCounter();
    WaitForNextTimerFrame();
    lastWaitSeconds = static_cast<double>(SDL_GetPerformanceCounter() - before) /
                      static_cast<double>(counterFrequency);
  }
  const std::uint64_t previousPresent = lastPresentCounter;
  SDL_RenderPresent(core.renderer);
  if (betweenFramesTask != nullptr) {
    betweenFramesTask();
  }
#if defined(__EMSCRIPTEN__)
  if (pacing == Pacing::Browser) {
    const std::uint64_t before = SDL_GetPerformanceCounter();
    WaitForNextBrowserFrame();
    lastWaitSeconds = static_cast<double>(SDL_GetPerformanceCounter() - before) /
                      static_cast<double>(counterFrequency);
  }
#endif
  lastPresentCounter = SDL_GetPerformanceCounter();
  if (pacing == Pacing::Retrace) {
    // A present that missed its retrace blocks for a second one.
    if (previousPresent != 0 && lastPresentCounter - previousPresent > counterFrequency / 40) {
      NoteLateFrame(readLate);
      retraceLateFrames += readLate ? 1 : 0;
    }
    CheckRetracePacing();
  }
  core.presentedFrames += 1;
  return 0;
}

namespace platform {

void EndPacing() {
  pacing = Pacing::None;
  ResetLateInput();
}

}  // namespace platform

double LastPresentWaitSeconds() {
  return lastWaitSeconds;
}

double LastPresentSeconds() {
  return static_cast<double>(lastPresentCounter) /
         static_cast<double>(SDL_GetPerformanceFrequency());
}

int FramePacingMode() {
  switch (pacing) {
    case Pacing::Retrace:
      return 1;
    case Pacing::Timer:
    case Pacing::Browser:
      return 2;
    default:
      return 0;
  }
}
