// The platform's core on SDL2: the state its parts share, the order they
// start and end in, and the window's messages handed to the part they are
// for. Window, renderer choice, frame pacing, input, sound and pictures each
// keep a file of their own and reach one another only through here.
#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <string>

#include "platform/datafile.h"
#include "platform/fullscreen_key.h"
#include "platform/platform_internal.h"
#include "platform/window.h"

namespace {

using platform::GetCore;

// What SetPlatformOptions last gave; PlatformInit reads headless and injectedInput from it when it
// starts.
PlatformOptions options;
// Holds the reason for the last failed start so PlatformInitError can return it; each new start
// clears it.
std::string initError;
// SDL's name for the renderer in use, "software" when headless; PlatformEnd leaves it as it was.
std::string rendererName;

// Each failed start ends here. It records the reason and shuts SDL down, so the next PlatformInit
// begins from nothing; callers free what they had made before calling it.
int FailInit(const std::string& reason) {
  initError = reason;
  SDL_Quit();
  return -1;
}

}  // namespace

namespace platform {

// A function-local static, so the core exists on first use, whichever part asks for it first.
Core& GetCore() {
  static Core core;
  return core;
}

const PlatformOptions& Options() {
  return options;
}

}  // namespace platform

void SetPlatformOptions(const PlatformOptions& newOptions) {
  options = newOptions;
}

// Returns 0 at once if already started. Otherwise it resets the core, so a start after PlatformEnd
// also clears the ended flag.
int PlatformInit() {
  platform::Core& core = GetCore();
  if (core.initialised) {
    return 0;
  }
  core = platform::Core{};
  core.headless = options.headless;
  initError.clear();
  rendererName.clear();
  // Set before any renderer exists, so scaled textures use nearest-neighbour sampling.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");

  // Headless runs start no video subsystem and draw into a surface in memory with SDL's software
  // renderer.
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
    core.window = platform::OpenWindow();
    if (core.window == nullptr) {
      return FailInit(std::string("cannot open a window: ") + SDL_GetError());
    }
    core.renderer = platform::CreateWindowRenderer(core.window, &rendererName);
    if (core.renderer == nullptr) {
      const std::string reason = std::string("cannot draw into the window: ") + SDL_GetError();
      SDL_DestroyWindow(core.window);
      core.window = nullptr;
      return FailInit(reason);
    }
    // Letterboxing needs the renderer, so it comes only after one exists.
    platform::ShowFieldInWindow(core.window);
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
  // Marked as started before pacing is chosen, once the window and renderer are in place.
  core.initialised = true;
  platform::ChoosePacing();
  return 0;
}

const char* PlatformInitError() {
  return initError.c_str();
}

// Returns -1 after a quit request or before a start, and 0 otherwise. Without a window no events
// are read; only quitRequested counts.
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
        // F11 toggles fullscreen on its first press only, not on auto-repeat, and only when the
        // key is enabled. The key event still goes to input either way.
        if (event.key.keysym.scancode == SDL_SCANCODE_F11 && event.key.repeat == 0 &&
            FullscreenKeyEnabled()) {
          platform::ToggleFullscreen();
        }
        platform::HandleInputEvent(event);
        break;
      case SDL_WINDOWEVENT:
        // A move to another display chooses the pacing again, and a size change refits the field.
        // Other window events are dropped.
        if (event.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED) {
          platform::ChoosePacing();
        } else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          platform::FitFieldToWindow();
        }
        break;
      default:
        platform::HandleInputEvent(event);
        break;
    }
  }
  // Once an X error reports the window gone, this counts as a quit and stays one.
  core.quitRequested = core.quitRequested || platform::WindowWasLost();
  return core.quitRequested ? -1 : 0;
}

int PlatformEnd() {
  platform::Core& core = GetCore();
  if (!core.initialised) {
    return 0;
  }
  // Sound, pictures and input end before the renderer and window they may rely on; SDL_Quit comes
  // after every SDL object is gone.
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
  // The reset keeps the presented-frame count and sets ended, so PresentedFrameCount still answers
  // after the end.
  const long long frames = core.presentedFrames;
  core = platform::Core{};
  core.ended = true;
  core.presentedFrames = frames;
  platform::EndPacing();
  return 0;
}

long long PresentedFrameCount() {
  return GetCore().presentedFrames;
}

const char* RendererName() {
  return rendererName.c_str();
}
