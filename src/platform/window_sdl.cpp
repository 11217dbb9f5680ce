// Window, back buffer, messages and frame pacing on SDL2.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/datafile.h"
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
enum class Pacing { None, Retrace, Timer };
Pacing pacing = Pacing::None;
std::uint64_t counterFrequency = 0;
std::uint64_t timerStart = 0;
std::uint64_t timerFrame = 0;
// Retrace pacing is checked against the clock for its first frames: some
// drivers ignore the vsync request and would run the game too fast.
constexpr int kRetraceProbeFrames = 30;
std::uint64_t retraceProbeStart = 0;
int retraceProbeCount = 0;

bool fullscreen = false;
// The window's size before it went fullscreen, given back when it leaves.
int windowedWidth = 0;
int windowedHeight = 0;

std::string initError;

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

void ChoosePacing() {
  platform::Core& core = GetCore();
  if (core.headless) {
    if (options.paceHeadless) {
      StartTimerPacing();
    } else {
      pacing = Pacing::None;
    }
    return;
  }
  if (DisplayRefreshesAt60(core.window) && SDL_RenderSetVSync(core.renderer, 1) == 0) {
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

void CheckRetracePacing() {
  retraceProbeCount += 1;
  if (retraceProbeCount != kRetraceProbeFrames) {
    return;
  }
  const double seconds = static_cast<double>(SDL_GetPerformanceCounter() - retraceProbeStart) /
                         static_cast<double>(counterFrequency);
  const double perFrame = seconds / kRetraceProbeFrames;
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
  SDL_RenderSetLogicalSize(core.renderer, kScreenWidth, kScreenHeight);
}

// The largest whole-number scale of the 640 x 480 field that fits in about
// 85% of the display, so the window opens at a comfortable size.
int InitialWindowScale() {
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
    return 1;
  }
  const int scale =
      std::min(usable.w * 85 / 100 / kScreenWidth, usable.h * 85 / 100 / kScreenHeight);
  return std::max(1, scale);
}

}  // namespace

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
    const int scale = InitialWindowScale();
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (fullscreen) {
      flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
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
    core.renderer = SDL_CreateRenderer(core.window, -1, SDL_RENDERER_ACCELERATED);
    if (core.renderer == nullptr) {
      core.renderer = SDL_CreateRenderer(core.window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (core.renderer == nullptr) {
      const std::string reason = std::string("cannot draw into the window: ") + SDL_GetError();
      SDL_DestroyWindow(core.window);
      core.window = nullptr;
      return FailInit(reason);
    }
    // The field keeps its 640 x 480 pixels: whole-number scaling, black bars
    // around it when the window's shape differs.
    SDL_RenderSetLogicalSize(core.renderer, kScreenWidth, kScreenHeight);
    SDL_RenderSetIntegerScale(core.renderer, SDL_TRUE);
  }
  SDL_SetRenderDrawBlendMode(core.renderer, SDL_BLENDMODE_NONE);
  IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
  platform::InitInput();
  platform::InitSound();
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

int PumpMessages() {
  platform::Core& core = GetCore();
  if (!core.initialised) {
    return -1;
  }
  if (core.headless) {
    return core.quitRequested ? -1 : 0;
  }
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    switch (event.type) {
      case SDL_QUIT:
        core.quitRequested = true;
        break;
      case SDL_KEYDOWN:
        if (event.key.keysym.scancode == SDL_SCANCODE_F11 && event.key.repeat == 0) {
          ToggleFullscreen();
        }
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED) {
          ChoosePacing();
        }
        break;
      default:
        platform::HandleInputEvent(event);
        break;
    }
  }
  return core.quitRequested ? -1 : 0;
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
  if (pacing == Pacing::Timer) {
    WaitForNextTimerFrame();
  }
  SDL_RenderPresent(core.renderer);
  if (pacing == Pacing::Retrace) {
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
  IMG_Quit();
  SDL_Quit();
  const long long frames = core.presentedFrames;
  core = platform::Core{};
  core.ended = true;
  core.presentedFrames = frames;
  pacing = Pacing::None;
  return 0;
}

long long PresentedFrameCount() {
  return GetCore().presentedFrames;
}

int FramePacingMode() {
  switch (pacing) {
    case Pacing::Retrace:
      return 1;
    case Pacing::Timer:
      return 2;
    default:
      return 0;
  }
}
