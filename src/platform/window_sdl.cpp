// The window on SDL2: its size and scale, fullscreen, the icon, the field
// letterboxed in it, and its back buffer.
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "platform/fullscreen_key.h"
#include "platform/headless.h"
#include "platform/platform_internal.h"
#include "platform/window.h"

namespace {

using platform::GetCore;
using platform::Options;

int iconResource = 0;
const char* windowTitle = "";

bool fullscreen = false;
// The window's size before it went fullscreen, given back when it leaves.
int windowedWidth = 0;
int windowedHeight = 0;

bool headlessWindowActive = true;
bool fullscreenKeyEnabled = true;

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

}  // namespace

namespace platform {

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
  MakeWindowMatchSdl(core.window);
  FitFieldToWindow();
}

SDL_Window* OpenWindow() {
#if defined(__EMSCRIPTEN__)
  // The page scales the 640 x 480 canvas itself, by whole numbers.
  const int scale = 1;
  Uint32 flags = 0;
#else
  const int scale =
      Options().windowScale > 0 ? FittingWindowScale(Options().windowScale) : InitialWindowScale();
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
#endif
  fullscreen = fullscreen || Options().startFullscreen;
  if (fullscreen) {
    flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // What F11 gives back: SDL would keep the screen's size.
    windowedWidth = kScreenWidth * scale;
    windowedHeight = kScreenHeight * scale;
  }
  SDL_Window* window = SDL_CreateWindow(windowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        kScreenWidth * scale, kScreenHeight * scale, flags);
  if (window == nullptr) {
    return nullptr;
  }
  SDL_SetWindowMinimumSize(window, kScreenWidth / 2, kScreenHeight / 2);
  if (iconResource != 0) {
    if (SDL_Surface* icon = MakeWindowIcon()) {
      SDL_SetWindowIcon(window, icon);
      SDL_FreeSurface(icon);
    }
  }
  return window;
}

void ShowFieldInWindow(SDL_Window* window) {
  WatchDisplayLoss(window);
  MakeWindowMatchSdl(window);
  // The field keeps its 640 x 480 pixels: whole-number scaling, black bars
  // around it when the window's shape differs.
  FitFieldToWindow();
}

}  // namespace platform

int SetWindowIconResource(int resourceId) {
  iconResource = resourceId;
  return 0;
}

int SetWindowedMode(int windowed) {
  fullscreen = windowed == 0;
  return 0;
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

void SetFullscreenKeyEnabled(bool enabled) {
  fullscreenKeyEnabled = enabled;
}

bool FullscreenKeyEnabled() {
  return fullscreenKeyEnabled;
}

int ClearDrawTarget() {
  platform::Core& core = GetCore();
  if (core.renderer == nullptr) {
    return -1;
  }
  SDL_SetRenderDrawColor(core.renderer, 0, 0, 0, 255);
  return SDL_RenderClear(core.renderer) == 0 ? 0 : -1;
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
