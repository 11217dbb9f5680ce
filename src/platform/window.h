// Window, back buffer and frame pacing.
//
// Every operation returns 0 on success and nonzero on failure, the way the
// game's main loop expects. The window is 640 x 480 logical pixels; the real
// window may be resized (integer scaling with letterboxing) and F11 toggles
// borderless fullscreen. In headless mode there is no window: drawing goes to
// a 640 x 480 software surface and sound is silent but recorded.
#pragma once

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;

// Chosen before PlatformInit; the game binary never calls it (it always opens
// a window), the headless runner, tests and benchmarks do.
struct PlatformOptions {
  bool headless = false;
  // Headless frames normally run as fast as they can; a pacing benchmark
  // turns the 60 Hz timer on.
  bool paceHeadless = false;
};
void SetPlatformOptions(const PlatformOptions& options);

int SetWindowIconResource(int resourceId);
int SetWindowedMode(int windowed);
// Nonzero when there is no window to draw into: the game cannot play
// without one, so a display that only offers SDL's invisible offscreen or
// dummy drivers counts as a failure too. PlatformInitError says why.
int PlatformInit();
// Why the last PlatformInit failed, in one line; "" after a success.
const char* PlatformInitError();
int SetDrawTargetBack();
int SetWindowTitle(const char* text);
// Processes window messages; nonzero once the program must end.
int PumpMessages();
int ClearDrawTarget();
// Shows the back buffer and waits for the next 1/60 s frame boundary.
int PresentFrame();
int PlatformEnd();

// Frames presented since PlatformInit. Headless sound uses it as its clock.
long long PresentedFrameCount();

// How PresentFrame paces: 1 by the display's vertical retrace (a 60 Hz
// display), 2 by the high-resolution timer, 0 not at all (headless).
int FramePacingMode();
