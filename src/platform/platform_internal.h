// State the platform's SDL-backed files share. Nothing outside src/platform
// includes this header.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace platform {

struct Core {
  bool initialised = false;
  bool ended = false;
  bool headless = false;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Surface* headlessTarget = nullptr;  // XRGB, so screenshots never carry alpha
  long long presentedFrames = 0;
  bool quitRequested = false;
};

Core& GetCore();

// Sound, input and pictures set up and tear down their own parts.
void InitSound();
void EndSound();
void InitInput();
void EndInput();
void HandleInputEvent(const SDL_Event& event);
void ReleaseImages();

// X11 only, nothing elsewhere (x11_window.cpp). The game's handlers of X
// errors and of a broken connection, from the window's creation until the
// window has been destroyed; true once an X error said the window is gone.
void WatchDisplayLoss(SDL_Window* window);
void StopWatchingDisplayLoss();
bool WindowWasLost();
// Without a window manager, gives the window the place and size SDL
// believes it has: the whole screen in fullscreen.
void MakeWindowMatchSdl(SDL_Window* window);

}  // namespace platform
