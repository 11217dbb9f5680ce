// The platform's core on SDL2 (platform_sdl.cpp): the state its SDL-backed
// files share and the calls by which the core starts, feeds and ends each of
// them. Every part reaches the others only through the core: window,
// renderer choice, frame pacing, input, sound and pictures call nothing of
// one another. Nothing outside src/platform includes this header.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

#include "platform/window.h"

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
// What SetPlatformOptions last gave.
const PlatformOptions& Options();

// The window (window_sdl.cpp). OpenWindow makes it at the size the options
// ask for, nullptr when SDL cannot (SDL_GetError says why);
// ShowFieldInWindow, once it has a renderer, letterboxes the field in it.
SDL_Window* OpenWindow();
void ShowFieldInWindow(SDL_Window* window);
void ToggleFullscreen();
// Below 640 x 480 whole-number scaling would show a cropped field; there the
// field is scaled down to fit instead, letterboxed the same way.
void FitFieldToWindow();

// Creates the window's renderer (renderer_choice_sdl.cpp) and says once on
// stderr which one and why; `name` is SDL's name for it. nullptr when none
// can be made.
SDL_Renderer* CreateWindowRenderer(SDL_Window* window, std::string* name);

// Frame pacing (frame_pacing_sdl.cpp): chosen once the window and renderer
// are there, again when the window moves to another display; EndPacing
// forgets it and the late read's measures.
void ChoosePacing();
void EndPacing();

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
