// Window, back buffer, messages and frame pacing on SDL2.
#include <SDL.h>
#include <SDL_image.h>

#include <dirent.h>
#include <unistd.h>

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/datafile.h"
#include "platform/fullscreen_key.h"
#include "platform/headless.h"
#include "platform/platform_internal.h"
#include "platform/window.h"

namespace platform {

Core& GetCore() {
  static Core core;
  return core;
}

}  // namespace platform

namespace {

using platform::GetCore;

PlatformOptions options;
int iconResource = 0;
const char* windowTitle = "";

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

bool fullscreen = false;
// The window's size before it went fullscreen, given back when it leaves.
int windowedWidth = 0;
int windowedHeight = 0;

std::string initError;
std::string rendererName;
double lastWaitSeconds = 0.0;
std::uint64_t lastPresentCounter = 0;

bool headlessWindowActive = true;

int FailInit(const std::string& reason) {
  initError = reason;
  SDL_Quit();
  return -1;
}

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

void ChoosePacing() {
  platform::Core& core = GetCore();
  if (core.window == nullptr) {
    if (options.paceHeadless) {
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
  if (options.vsync && DisplayRefreshesAt60(core.window) &&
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

// The game's own window icon, drawn here so it shows even with no asset
// files: a white-and-azure arrowhead with a golden blade on deep blue.
SDL_Surface* MakeWindowIcon() {
  constexpr int kSize = 32;
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, kSize, kSize, 32, SDL_PIXELFORMAT_RGBA32);
  if (icon == nullptr) {
    return nullptr;
  }
  auto* pixels = static_cast<std::uint8_t*>(icon->pixels);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      std::uint8_t* p = pixels + y * icon->pitch + x * 4;
      const int dx = x - 16;
      const int dy = y - 16;
      const bool inDisc = dx * dx + dy * dy <= 15 * 15;
      const int ay = dy < 0 ? -dy : dy;
      // Arrowhead pointing right: its half-height shrinks towards the nose.
      const bool hull = x >= 5 && x <= 27 && ay <= (27 - x) / 2 + 1;
      const bool cockpit = (x - 17) * (x - 17) + dy * dy * 4 <= 9;
      const bool blade = y >= 24 && y <= 25 && x >= 6 && x <= 26;
      std::uint8_t r = 0, g = 0, b = 0, a = 0;
      if (inDisc) {
        r = 16;
        g = 40;
        b = static_cast<std::uint8_t>(110 + y * 3);
        a = 255;
      }
      if (hull) {
        r = 236;
        g = 246;
        b = 255;
        a = 255;
      }
      if (cockpit) {
        r = 40;
        g = 150;
        b = 240;
      }
      if (blade) {
        r = 250;
        g = 200;
        b = 60;
        a = 255;
      }
      p[0] = r;
      p[1] = g;
      p[2] = b;
      p[3] = a;
    }
  }
  return icon;
}

// Below 640 x 480 whole-number scaling would show a cropped field; there the
// field is scaled down to fit instead, letterboxed the same way.
void FitFieldToWindow() {
  platform::Core& core = GetCore();
  if (core.window == nullptr || core.renderer == nullptr) {
    return;
  }
  int width = 0;
  int height = 0;
  if (SDL_GetRendererOutputSize(core.renderer, &width, &height) != 0) {
    return;
  }
  const bool roomForWholeField = width >= kScreenWidth && height >= kScreenHeight;
  SDL_RenderSetIntegerScale(core.renderer, roomForWholeField ? SDL_TRUE : SDL_FALSE);
  SDL_RenderSetLogicalSize(core.renderer, kScreenWidth, kScreenHeight);
}

void ToggleFullscreen() {
  platform::Core& core = GetCore();
  if (core.window == nullptr) {
    return;
  }
  if (!fullscreen) {
    SDL_GetWindowSize(core.window, &windowedWidth, &windowedHeight);
  }
  fullscreen = !fullscreen;
  SDL_SetWindowFullscreen(core.window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  if (!fullscreen && windowedWidth > 0 && windowedHeight > 0) {
    // Some window systems keep the fullscreen size, or report the old size
    // to the renderer late, which left the field drawn at the fullscreen
    // scale and cropped: give the window its old size and have the renderer
    // work out its scale and letterbox again.
    SDL_SetWindowSize(core.window, windowedWidth, windowedHeight);
  }
  platform::MakeWindowMatchSdl(core.window);
  FitFieldToWindow();
}

// The largest whole-number scale of the 640 x 480 field that fits in about
// 85% of the display, so the window opens at a comfortable size (the
// browser page scales its canvas itself).
[[maybe_unused]] int InitialWindowScale() {
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
    return 1;
  }
  const int scale =
      std::min(usable.w * 85 / 100 / kScreenWidth, usable.h * 85 / 100 / kScreenHeight);
  return std::max(1, scale);
}

// The scale the settings ask for, or a smaller one when that window would
// not fit on the display: a window larger than the screen is mostly unseen
// and costs many times the drawing.
[[maybe_unused]] int FittingWindowScale(int wanted) {
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
    return wanted;
  }
  const int fits = std::max(1, std::min(usable.w / kScreenWidth, usable.h / kScreenHeight));
  if (wanted <= fits) {
    return wanted;
  }
  std::fprintf(stderr,
               "korvane: window_scale = %d would open a %d x %d window on a %d x %d display; "
               "opening it at scale %d (%d x %d) instead\n",
               wanted, kScreenWidth * wanted, kScreenHeight * wanted, usable.w, usable.h, fits,
               kScreenWidth * fits, kScreenHeight * fits);
  return fits;
}

// Without a GPU device node no OpenGL can be anything but software, and
// probing it would load the rasteriser's tens of megabytes for nothing.
[[maybe_unused]] bool HasGpuDevice() {
  if (access("/dev/nvidiactl", R_OK | W_OK) == 0) {
    return true;
  }
  bool found = false;
  if (DIR* dri = opendir("/dev/dri")) {
    while (const dirent* entry = readdir(dri)) {
      const std::string node = entry->d_name;
      if ((node.rfind("renderD", 0) == 0 || node.rfind("card", 0) == 0) &&
          access(("/dev/dri/" + node).c_str(), R_OK | W_OK) == 0) {
        found = true;
        break;
      }
    }
    closedir(dri);
  }
  return found;
}

// What OpenGL says it draws with, "" when the renderer is not OpenGL's.
std::string OpenGlRendererString(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) {
    return "";
  }
  using GetStringFn = const unsigned char* (*)(unsigned int);
  constexpr unsigned int kGlRenderer = 0x1F01;
  auto getString = reinterpret_cast<GetStringFn>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* text = getString != nullptr ? getString(kGlRenderer) : nullptr;
  return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

bool IsSoftwareRasteriser(const std::string& glRenderer) {
  for (const char* name : {"llvmpipe", "softpipe", "Software Rasterizer", "SwiftShader"}) {
    if (glRenderer.find(name) != std::string::npos) {
      return true;
    }
  }
  return false;
}

#if defined(__EMSCRIPTEN__)
// What draws the browser's WebGL: the unmasked renderer name where the
// browser tells it (SDL's GL_RENDERER says only "WebKit WebGL").
// clang-format off
EM_JS(char*, BrowserWebGlRendererText, (), {
  var name = "";
  try {
    var gl = document.createElement("canvas").getContext("webgl");
    var info = gl && gl.getExtension("WEBGL_debug_renderer_info");
    name = info ? String(gl.getParameter(info.UNMASKED_RENDERER_WEBGL)) : "";
    var lose = gl && gl.getExtension("WEBGL_lose_context");
    if (lose) lose.loseContext();
  } catch (e) {
    name = "";
  }
  return stringToNewUTF8(name);
});
// clang-format on

std::string BrowserWebGlRenderer() {
  char* text = BrowserWebGlRendererText();
  std::string name = text != nullptr ? text : "";
  std::free(text);
  return name;
}
#endif

PlatformOptions::Renderer RendererWanted(std::string* why) {
  const char* forced = std::getenv("KORVANE_RENDERER");
  if (forced != nullptr && *forced != '\0') {
    if (std::strcmp(forced, "software") == 0) {
      *why = "KORVANE_RENDERER=software";
      return PlatformOptions::Renderer::Software;
    }
    if (std::strcmp(forced, "accelerated") == 0) {
      *why = "KORVANE_RENDERER=accelerated";
      return PlatformOptions::Renderer::Accelerated;
    }
    std::fprintf(stderr,
                 "korvane: KORVANE_RENDERER=%s is neither \"software\" nor \"accelerated\"; "
                 "ignoring it\n",
                 forced);
  }
  if (options.renderer != PlatformOptions::Renderer::Auto) {
    *why = "as the settings ask";
  }
  return options.renderer;
}

SDL_Renderer* CreateSoftwareRenderer(SDL_Window* window) {
  // SDL would otherwise present its software frames through an OpenGL
  // texture, bringing the rasteriser back in.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
}

// Creates the window's renderer and says once on stderr which one and why.
SDL_Renderer* CreateWindowRenderer(SDL_Window* window) {
  std::string why;
  const PlatformOptions::Renderer wanted = RendererWanted(&why);
  SDL_Renderer* renderer = nullptr;
#if defined(__EMSCRIPTEN__)
  // WebGL on a GPU beats SDL's software renderer; WebGL on the browser's
  // own rasteriser (SwiftShader, llvmpipe) does not: it measured 26 frames a
  // second on the title against 38 in software on this machine.
  const std::string webGl = BrowserWebGlRenderer();
  const bool gpuMayBeThere = !IsSoftwareRasteriser(webGl);
#else
  const bool gpuMayBeThere = HasGpuDevice();
#endif
  if (wanted == PlatformOptions::Renderer::Auto && !gpuMayBeThere) {
#if defined(__EMSCRIPTEN__)
    why = "the browser's WebGL is " + webGl + ", a software rasteriser";
#else
    why = "no GPU device under /dev";
#endif
  } else if (wanted != PlatformOptions::Renderer::Software) {
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (renderer == nullptr) {
      why = std::string("no accelerated renderer: ") + SDL_GetError();
    } else {
      const std::string gl = OpenGlRendererString(renderer);
      if (wanted == PlatformOptions::Renderer::Auto && IsSoftwareRasteriser(gl)) {
        why = "OpenGL here is " + gl + ", a software rasteriser";
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
      } else if (why.empty()) {
        why = gl.empty() ? "a GPU" : "OpenGL here is " + gl;
      }
    }
  }
  if (renderer == nullptr) {
    renderer = CreateSoftwareRenderer(window);
  }
  if (renderer == nullptr) {
    return nullptr;
  }
  SDL_RendererInfo info;
  rendererName = SDL_GetRendererInfo(renderer, &info) == 0 ? info.name : "unknown";
  std::fprintf(stderr, "korvane: drawing with SDL's %s renderer (%s)\n", rendererName.c_str(),
               why.c_str());
  return renderer;
}

}  // namespace

void SetBetweenFramesTask(BetweenFramesTask task) {
  betweenFramesTask = task;
}

void SetPlatformOptions(const PlatformOptions& newOptions) {
  options = newOptions;
}

int SetWindowIconResource(int resourceId) {
  iconResource = resourceId;
  return 0;
}

int SetWindowedMode(int windowed) {
  fullscreen = windowed == 0;
  return 0;
}

int PlatformInit() {
  platform::Core& core = GetCore();
  if (core.initialised) {
    return 0;
  }
  core = platform::Core{};
  core.headless = options.headless;
  initError.clear();
  rendererName.clear();
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");

  if (core.headless) {
    if (SDL_Init(0) != 0) {
      return FailInit(std::string("cannot start SDL: ") + SDL_GetError());
    }
    core.headlessTarget =
        SDL_CreateRGBSurfaceWithFormat(0, kScreenWidth, kScreenHeight, 32, SDL_PIXELFORMAT_RGB888);
    if (core.headlessTarget == nullptr) {
      return FailInit(std::string("cannot make the headless frame: ") + SDL_GetError());
    }
    core.renderer = SDL_CreateSoftwareRenderer(core.headlessTarget);
    if (core.renderer == nullptr) {
      SDL_FreeSurface(core.headlessTarget);
      core.headlessTarget = nullptr;
      return FailInit(std::string("cannot draw headless: ") + SDL_GetError());
    }
    rendererName = "software";
  } else {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
      return FailInit(std::string("cannot open a window: ") + SDL_GetError() +
                      " (is DISPLAY or WAYLAND_DISPLAY set?)");
    }
    // With no display SDL falls back to drivers that draw nowhere; the game
    // would then run unseen for ever.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "offscreen") == 0 ||
        std::strcmp(driver, "dummy") == 0) {
      return FailInit(std::string("cannot open a window: there is no display (SDL offers only "
                                  "its \"") +
                      (driver != nullptr ? driver : "none") +
                      "\" video driver; is DISPLAY or WAYLAND_DISPLAY set?)");
    }
#if defined(__EMSCRIPTEN__)
    // The page scales the 640 x 480 canvas itself, by whole numbers.
    const int scale = 1;
    Uint32 flags = 0;
#else
    const int scale =
        options.windowScale > 0 ? FittingWindowScale(options.windowScale) : InitialWindowScale();
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
#endif
    fullscreen = fullscreen || options.startFullscreen;
    if (fullscreen) {
      flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
      // What F11 gives back: SDL would keep the screen's size.
      windowedWidth = kScreenWidth * scale;
      windowedHeight = kScreenHeight * scale;
    }
    core.window = SDL_CreateWindow(windowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   kScreenWidth * scale, kScreenHeight * scale, flags);
    if (core.window == nullptr) {
      return FailInit(std::string("cannot open a window: ") + SDL_GetError());
    }
    SDL_SetWindowMinimumSize(core.window, kScreenWidth / 2, kScreenHeight / 2);
    if (iconResource != 0) {
      if (SDL_Surface* icon = MakeWindowIcon()) {
        SDL_SetWindowIcon(core.window, icon);
        SDL_FreeSurface(icon);
      }
    }
    core.renderer = CreateWindowRenderer(core.window);
    if (core.renderer == nullptr) {
      const std::string reason = std::string("cannot draw into the window: ") + SDL_GetError();
      SDL_DestroyWindow(core.window);
      core.window = nullptr;
      return FailInit(reason);
    }
    platform::WatchDisplayLoss(core.window);
    platform::MakeWindowMatchSdl(core.window);
    // The field keeps its 640 x 480 pixels: whole-number scaling, black bars
    // around it when the window's shape differs.
    FitFieldToWindow();
  }
  SDL_SetRenderDrawBlendMode(core.renderer, SDL_BLENDMODE_NONE);
  IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
  // Injected input reads the headless hooks, but the sound stays real: a
  // scripted window run should cost what the game costs.
  core.headless = options.headless || options.injectedInput;
  platform::InitInput();
  core.headless = options.headless;
  platform::InitSound();
  core.headless = options.headless || options.injectedInput;
  core.initialised = true;
  ChoosePacing();
  return 0;
}

const char* PlatformInitError() {
  return initError.c_str();
}

int SetDrawTargetBack() {
  return GetCore().renderer != nullptr ? 0 : -1;
}

int SetWindowTitle(const char* text) {
  windowTitle = text;
  platform::Core& core = GetCore();
  if (core.window != nullptr) {
    SDL_SetWindowTitle(core.window, text);
  }
  return 0;
}

namespace {
bool fullscreenKeyEnabled = true;
}  // namespace

void SetFullscreenKeyEnabled(bool enabled) {
  fullscreenKeyEnabled = enabled;
}

bool FullscreenKeyEnabled() {
  return fullscreenKeyEnabled;
}

int PumpMessages() {
  platform::Core& core = GetCore();
  if (!core.initialised) {
    return -1;
  }
  if (core.window == nullptr) {
    return core.quitRequested ? -1 : 0;
  }
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    switch (event.type) {
      case SDL_QUIT:
        core.quitRequested = true;
        break;
      case SDL_KEYDOWN:
        if (event.key.keysym.scancode == SDL_SCANCODE_F11 && event.key.repeat == 0 &&
            fullscreenKeyEnabled) {
          ToggleFullscreen();
        }
        platform::HandleInputEvent(event);
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED) {
          ChoosePacing();
        } else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          FitFieldToWindow();
        }
        break;
      default:
        platform::HandleInputEvent(event);
        break;
    }
  }
  core.quitRequested = core.quitRequested || platform::WindowWasLost();
  return core.quitRequested ? -1 : 0;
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
      lateReadPausedFrames == 0 && options.lateInput && dueCounter != 0 &&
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

int ClearDrawTarget() {
  platform::Core& core = GetCore();
  if (core.renderer == nullptr) {
    return -1;
  }
  SDL_SetRenderDrawColor(core.renderer, 0, 0, 0, 255);
  return SDL_RenderClear(core.renderer) == 0 ? 0 : -1;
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

int PlatformEnd() {
  platform::Core& core = GetCore();
  if (!core.initialised) {
    return 0;
  }
  platform::EndSound();
  platform::ReleaseImages();
  platform::EndInput();
  CloseDataArchives();
  if (core.renderer != nullptr) {
    SDL_DestroyRenderer(core.renderer);
  }
  if (core.headlessTarget != nullptr) {
    SDL_FreeSurface(core.headlessTarget);
  }
  if (core.window != nullptr) {
    SDL_DestroyWindow(core.window);
  }
  platform::StopWatchingDisplayLoss();
  IMG_Quit();
  SDL_Quit();
  const long long frames = core.presentedFrames;
  core = platform::Core{};
  core.ended = true;
  core.presentedFrames = frames;
  pacing = Pacing::None;
  ResetLateInput();
  return 0;
}

int IsWindowActive() {
  platform::Core& core = GetCore();
  if (core.window == nullptr) {
    return headlessWindowActive ? 1 : 0;
  }
  const Uint32 flags = SDL_GetWindowFlags(core.window);
  return (flags & SDL_WINDOW_INPUT_FOCUS) != 0 && (flags & SDL_WINDOW_MINIMIZED) == 0 ? 1 : 0;
}

void HeadlessSetWindowActive(bool active) {
  headlessWindowActive = active;
}

long long PresentedFrameCount() {
  return GetCore().presentedFrames;
}

double LastPresentWaitSeconds() {
  return lastWaitSeconds;
}

double LastPresentSeconds() {
  return static_cast<double>(lastPresentCounter) /
         static_cast<double>(SDL_GetPerformanceFrequency());
}

const char* RendererName() {
  return rendererName.c_str();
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
