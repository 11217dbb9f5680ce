// Window, back buffer and frame pacing.
//
// The int operations from SetWindowIconResource to PlatformEnd return 0 on
// success and nonzero on failure, the way the game's main loop expects
// (PumpMessages' nonzero says the program must end). The others answer a
// question, each as its comment says: IsWindowActive 1 for yes,
// FramePacingMode a mode, the rest a count, a time in seconds or a text.
//
// The window is 640 x 480 logical pixels; the real window may be resized
// (integer scaling with letterboxing) and F11 toggles borderless
// fullscreen. In headless mode there is no window: drawing goes to a
// 640 x 480 software surface and sound is silent but recorded.
#pragma once

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;

// Chosen before PlatformInit: the headless runner, tests and benchmarks
// choose headless; the game binary fills the window fields from the
// player's settings. The defaults are the game's behaviour without them.
// The largest window scale the settings and the options screen offer.
constexpr int kMaxWindowScale = 8;

struct PlatformOptions {
  bool headless = false;
  // Headless frames normally run as fast as they can; a pacing benchmark
  // turns the 60 Hz timer on.
  bool paceHeadless = false;
  // The window's first size in whole multiples of 640 x 480; 0 picks the
  // largest that fills no more than about 85% of the display.
  int windowScale = 0;
  // Opens in borderless fullscreen (F11 still toggles).
  bool startFullscreen = false;
  // false never waits for the vertical retrace: the timer paces every frame.
  bool vsync = true;
  // Reads the input as late before each present as the frames' measured
  // work allows (WaitForInputMoment), rather than right after the previous
  // present: a frame less between a key and the picture that shows it.
  bool lateInput = true;

  // How a window is drawn. Auto keeps SDL's accelerated renderer on a real
  // GPU and takes SDL's software renderer when there is none or when OpenGL
  // turns out to be a software rasteriser (llvmpipe, softpipe): that one
  // costs more CPU and memory than drawing in software directly. The
  // environment variable KORVANE_RENDERER=software|accelerated overrides it.
  enum class Renderer { Auto, Software, Accelerated };
  Renderer renderer = Renderer::Auto;
  // A real window whose input comes from the Headless* hooks, as the
  // scripted runner's window mode needs; sound plays as in the game.
  bool injectedInput = false;
};
void SetPlatformOptions(const PlatformOptions& options);

// Runs when the connection to the display breaks for good (the X server
// went away, or another program closed the game's connection): nothing can
// be drawn or asked of the window system any more, so the hook saves what
// must not be lost, and the process then ends with status 0 as a close
// would have ended it. A window destroyed by another program instead makes
// PumpMessages end the loop, as a close does.
using DisplayLostHook = void (*)();
void SetDisplayLostHook(DisplayLostHook hook);

// Runs once per frame inside PresentFrame, after the picture went out and
// before the wait for the next frame. Where there are no threads (the
// browser build) work that must not stall a frame gets its turn here, a
// little at a time; nullptr clears it.
using BetweenFramesTask = void (*)();
void SetBetweenFramesTask(BetweenFramesTask task);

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

// 1 while the window has the input focus and is not minimised, 0 otherwise;
// always 1 headless unless HeadlessSetWindowActive says otherwise.
int IsWindowActive();

// Frames presented since PlatformInit. Headless sound uses it as its clock.
long long PresentedFrameCount();

// How PresentFrame paces: 1 by the display's vertical retrace (a 60 Hz
// display), 2 by the high-resolution timer, 0 not at all (headless).
int FramePacingMode();

// How long the last PresentFrame waited for its frame boundary under timer
// pacing (0 otherwise): a frame's own work is its time less this wait.
double LastPresentWaitSeconds();
// When the last frame was handed to the display, in seconds on a steady clock
// of arbitrary origin: the difference between two frames is what a player
// sees as their spacing, whatever each frame's own work was.
double LastPresentSeconds();

// Under pacing, waits until this frame's input should be read: its present
// is due at the next frame boundary (timer) or retrace, and the read comes a
// running high percentile of the recent frames' work plus a margin before
// it. The margin grows whenever a frame still comes late. Returns at once
// headless, with lateInput off, or before enough frames have been measured.
// Call it once per frame, after PresentFrame and before the input is read.
void WaitForInputMoment();
// While set, WaitForInputMoment returns at once, as with lateInput off. The
// late read narrows every frame's margin before its present to take a frame
// off the controls' latency; while a replay is watched nothing steers the
// ship, and the margin is worth more. Clearing it measures the lead afresh.
void ReadInputAtOnce(bool atOnce);
// When the last WaitForInputMoment returned, on LastPresentSeconds' clock.
double LastInputMomentSeconds();
// How long before its present the last frame's input was read, as planned:
// 0 when it was read at once.
double InputLeadSeconds();
// Now, on LastPresentSeconds' clock.
double PlatformNowSeconds();
// Frames presented after their boundary or retrace since PlatformInit.
long long LateFrameCount();

// The renderer a window is drawn with, as SDL names it ("software",
// "opengl", ...), "" before PlatformInit; headless runs say "software".
const char* RendererName();
