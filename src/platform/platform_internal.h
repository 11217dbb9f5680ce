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

}  // namespace platform
